// The code file of a compiled procedure and the compiler's side of it: in
// compile mode every completed statement is appended to the code file of
// the procedure being compiled, control statements become jump entries
// resolved while compiling, and the procedure's end copies the entry table
// behind the code. Integers are little-endian.
//
// Code file (database file of 1024-byte blocks, made by XFCreate):
//   block 0        header block; bytes 16-35 the code header below, the
//                  rest as XFCreate wrote it
//   1 .. F-1       code area: the statements' tree-pool pages back to back
//   F .. L         entry table: 32-byte entries, 32 per block (slot s at s*32)
//
// Code header (block 0):
//   16 i32 magic: 701, or 7001 when the code holds server statements
//   20 i32 while compiling the block of the next code byte; finished: L
//   24 i16 while compiling the offset of the next code byte; finished: the
//          byte offset of the first unused slot in block L (count mod 32 x 32)
//   26     2 bytes not written
//   28 i32 number of entries
//   32 i32 F, the first block of the entry table (0 until finished)
//
// Entry (32 bytes):
//   0  i16 type (CE_* below)
//   2      2 bytes not written
//   4  i32 block: a statement's first code block, a jump's target block; -1 unset
//   8  i16 offset: a statement's byte offset in that block, a jump's target
//          slot (0-31), an ON entry's handler class; -1 unset
//   10 i16 statement entries: further blocks the statement's bytes run into
//          (its front page count); -1 otherwise
//   12     20 bytes: statement entries, the StmtContext as it stood when the
//          statement was compiled; other entries not written
//
// The per-session work file "vakcomp.<process id>" in the work path holds
// the entry table of the procedure being compiled from block 1 on; jump
// targets are (block n/32+1, slot n mod 32) of entry n there and are shifted
// by F - 1 when the table is copied behind the code.
#pragma once
#include <cstdint>
#include <string>

// The base of the compile work file's name ("vakcomp.<process id>").
constexpr const char kCGWorkFileBase[] = "vakcomp";

#include "runtime/memory/tree_pool.h"

enum : int16_t {
  CG_ERR_NO_ENTRY_BLOCK = 9101,
  CG_ERR_END_IN_PROCEDURE = 9104,
  CG_ERR_ELSE_WITHOUT_IF = 9120,
  CG_ERR_ENDIF_WITHOUT_IF = 9121,
  CG_ERR_ENDWHILE_WITHOUT_WHILE = 9122,
  CG_ERR_INTERPRETED_ONLY = 9123,
  CG_ERR_OUTSIDE_PROCEDURE = 9124,
  CG_ERR_PROCEDURE_AGAIN = 9125,
  CG_ERR_END_WITHOUT_START = 9126,
  CG_ERR_CONTROL_TOO_BIG = 9127,
  CG_ERR_ENTRY_KIND = 9128,
  CG_ERR_IF_OPEN = 9129,
  CG_ERR_LOOP_OPEN = 9130,
  CG_ERR_CONTINUE_OUTSIDE = 9131,
  CG_ERR_STATEMENT_CLASS = 9132,
  CG_ERR_LABEL_MISSING = 9133,
  CG_ERR_PROCEDURE_MISSING = 9134,
  CG_ERR_CODE_TOO_BIG = 9135,  // code number above 32767, or a pool page above 4088 bytes
};

// Header offsets and values.
enum : int {
  CF_MAGIC = 16,
  CF_LAST_BLOCK = 20,
  CF_SLOT_END = 24,
  CF_ENTRY_COUNT = 28,
  CF_FIRST_ENTRY_BLOCK = 32,
  CF_BLOCK_SIZE = 1024,
  CF_ENTRY_SIZE = 32,
  CF_ENTRIES_PER_BLOCK = 32,
  CF_SEGMENT = 4088,  // the bytes of one tree-pool page in the code area
};
enum : int32_t { CF_MAGIC_PLAIN = 701, CF_MAGIC_SERVER = 7001 };

// Entry offsets.
enum : int { CE_TYPE = 0, CE_BLOCK = 4, CE_OFFSET = 8, CE_COUNT = 10, CE_CONTEXT = 12, CE_CONTEXT_SIZE = 20 };

// Entry types.
enum : int16_t {
  CE_LANDING = 0,         // ENDIF, head of a WHILE without condition: no-op
  CE_START = 1,           // procedure start
  CE_END = 2,             // procedure end
  CE_FALSE_JUMP = 3,      // taken when the preceding condition is false
  CE_JUMP = 4,            // unconditional jump
  CE_RETURN = 5,          // RETURN, end of a local procedure
  CE_GOTO = 6,
  CE_GOTO_PREVIOUS = 7,
  CE_GOTO_NEXT = 8,
  CE_LOCAL_CALL = 9,
  CE_BYE = 10,
  CE_STOP = 11,
  CE_RAISE = 12,          // code 172: offset the handler class
  CE_ON = 13,             // offset the handler class
  CE_ENDON = 14,
  CE_STATEMENT = 15,      // executor statement
  CE_FORM_STATEMENT = 16, // form statement
  CE_CALL = 18,           // call (code 200)
  CE_SET_OPTION = 19,     // SET option 2-5 or 30-34
  CE_RETURN_VALUE = 20,   // RETURN TO with a value (code 135)
  CE_TRANSFER = 21,       // TRANSFORM (code 136)
  CE_LAST_TYPE = 21,
};

// Session start: the work file is created in the work path and the stack
// depth set. 0 or the error of the file layer.
int16_t CGOpenWorkFile(int depth);
// Compiles the statement of the tree pool (the StmtContext of page 0 and the
// node at the handle): the procedure start (142) opens the code file, its
// end (143) finishes it and leaves F in the StmtContext's front page field;
// the end of the session (90) outside a procedure deletes the work file.
// 0 or an error code, raised and stored in the StmtContext. A failure
// removes the unfinished code file; an older code file of the same name
// stays until a compilation finishes.
int16_t CGCompileStatement(TreePoolHandle statement);
// Drops the procedure being compiled (a statement of it failed before it
// reached the code file): the unfinished code file is removed and the older
// code file of the same name stays.
void CGAbandonProcedure();
// The code file of a procedure: the base name of its source path in the
// ".ws" folder of database file fileNumber of the directory. 0 or the
// error of the file-name resolution.
int16_t CGCodeFileName(int fileNumber, const char *source, int directory, std::string *path);
// Deletes the work file (kept when the set work file could not be closed).
int16_t CGDeleteWorkFile();
// The work file's path while it exists, else empty.
const char *CGWorkFilePath();
// The path of the code file being written (its temporary name), else empty.
const char *CGCodeFilePath();
// The SQL gateway counts the server statements it generates; a code file
// begun with magic 7001 keeps it only when the count grew while it was
// compiled.
void CGNoteServerStatement();
// TEST HOOK (tests only, never set in a real installation): while set,
// every statement given to CGCompileStatement goes to the observer in its
// place, and its result is CGCompileStatement's. Null: none.
void CGSetCompileObserver(int16_t (*observer)(TreePoolHandle statement));
