// The code generator's session state and the file operations that the
// statement compiler (code_gen.cpp) calls in the writer (code_writer.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/bounded_stack.h"
#include "storage/files/buffer_cache.h"
#include "storage/files/file_slots.h"
#include "runtime/memory/tree_pool.h"

// The six stacks of open blocks, labels and local procedures.
enum : int {
  CG_STACK_IF = 0,
  CG_STACK_LOOP = 1,
  CG_STACK_LABELS = 2,
  CG_STACK_GOTOS = 3,
  CG_STACK_PROCEDURES = 4,
  CG_STACK_CALLS = 5,
  CG_STACKS = 6,
};

struct CodeGenState {
  std::string workPath;       // the work file, empty before CGOpenWorkFile
  XFILE *work = nullptr;      // open while a procedure is compiled
  std::string codePath;       // the code file's final name
  std::string tempPath;       // the name it is written under
  XFILE *code = nullptr;
  int32_t codeBlock = 1;      // position of the next code byte
  int32_t codeOffset = 0;
  int32_t entries = 0;        // entries emitted
  int32_t entryBlocks = 0;    // work-file entry blocks of this procedure
  int32_t highWater = 0;      // work-file blocks the session has made
  BIOBuffer *entryBlock = nullptr;  // pinned: the block of the next entry
  bool procedureOpen = false;
  int32_t pendingOn = 0;      // the jump over an ON body (0 none)
  int32_t pendingLocal = -1;  // the jump over the local procedures (-1 none)
  BoundedStack *stacks[CG_STACKS] = {};
  int32_t magic = 0;
  int32_t serverStatements = 0;      // the gateway's count
  int32_t serverStatementsAtOpen = 0;
};

CodeGenState &CGState();
// The test hook of CGSetCompileObserver (null: none).
int16_t (*CGCompileObserver())(TreePoolHandle);

// Entry kinds of CGEmitEntry.
enum : int { CG_KIND_UNSET = 1, CG_KIND_STATEMENT = 2, CG_KIND_TARGET = 3 };

// Creates the code file of the procedure-start node (its path, database-file
// and directory numbers), writes the header and resets the compile state.
int16_t CGOpenCodeFile(TreePoolHandle start);
// Appends n bytes at the code position.
int16_t CGWriteBytes(const uint8_t *bytes, int n);
// Fills the next entry; context is the 20-byte StmtContext copy (kind 2).
int16_t CGEmitEntry(int type, int kind, int32_t block, int16_t offset, int16_t count, const uint8_t *context);
// Rewrites entry n as a jump to entry t (kind 3).
int16_t CGPatchEntry(int32_t n, int32_t t);
// Checks and frees the stacks (9129, 9130, 9133, 9134 raised); *raised set
// when one was. First code or 0.
int16_t CGFreeStacks(bool *raised);
// Stacks 0 to 3 checked, freed and made anew (end of a local procedure).
int16_t CGResetBlockStacks(bool *raised);
int16_t CGNewStacks();
// Copies the entry table behind the code and finishes the header; F, or a
// negative error code (*raised set when it was raised already).
int32_t CGFinishCodeFile(bool *raised);
// Closes and removes the unfinished code file, closes the work file.
void CGAbandonCodeFile();
