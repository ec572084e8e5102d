// SET object option value: options of fields (REQUIRED 33, HEADINGS 61,
// the text options 113 and 49, the number option 99), the server alias
// (42) of entity sets, relationships with a file and documents, and the
// auxiliary texts of entity sets and relationships (43, 49), changed at
// once in the object's descriptor, stamped with the time of the change and
// logged (change kind 3) for the other agents. Only the object's owner or a
// session of group 0 may set them. COMPILE starts the compilation of a
// program (the exclusive dictionary lock stays held until it ends);
// UNCOMPILE drops a program's compiled mark. SET SIZE and SET SELECTIVITY
// store the optimizer's figures of an object.
#pragma once
#include <cstdint>
#include <string>

#include "dictionary/dict_types.h"

enum : int16_t {
  OBJ_ERR_TEXT_EXPECTED = 4812,
  OBJ_ERR_FIELD_OPTION = 4813,
  OBJ_ERR_NOT_COMPILED = 4408,
  OBJ_ERR_READ_ONLY_PROGRAM = 4457,
  OBJ_ERR_SELECTIVITY = 7035,  // a selectivity factor above 1.0
  OBJ_ERR_READ_ONLY = 7037,
  OBJ_ERR_COMPILING_DISABLED = 7038,
  OBJ_ERR_CANNOT_REQUIRE = 7046,
  OBJ_ERR_NUMBER_TOO_BIG = 7857,
  OBJ_ERR_DOCUMENT_SERVER = 7904,  // a document runs only on server 1 or the agent-to-agent server
};

// Option codes of the SET statement.
enum : int {
  OBJ_OPTION_REQUIRED = 33,
  OBJ_OPTION_HEADINGS = 61,
  OBJ_OPTION_TEXT = 113,
  OBJ_OPTION_SECOND_TEXT = 49,
  OBJ_OPTION_NUMBER = 99,
  OBJ_OPTION_SERVER = 42,
  OBJ_OPTION_FIRST_TEXT = 43,
};

// The value of the option as the statement gives it.
struct OptionValue {
  bool constant = false;  // a constant, with or without a leading minus
  bool negative = false;
  bool text = false;      // a text constant (else a number)
  std::string chars;      // the text
  double number = 0;
};

// The exclusive dictionary lock around a change when the dictionary is
// shared between agents ("multiuser create"), held for the scope; rc is the
// error of taking it.
struct OBJExclusiveLock {
  bool held = false;
  int16_t rc = 0;
  explicit OBJExclusiveLock(DictObject *object);
  ~OBJExclusiveLock();
  OBJExclusiveLock(const OBJExclusiveLock &) = delete;
  OBJExclusiveLock &operator=(const OBJExclusiveLock &) = delete;
};
// The change time now in the object's own descriptor (offset 4), its
// directory's descriptor file flushed, the change logged when the change
// log is on. 0 or the code.
int16_t OBJStampChange(DictObject *o, int changeKind);
// A role stands for the object it names; any other object for itself.
DictObject *OBJTargetOf(DictObject *object, int16_t *rc);

// 0 when the session may change the object (group 0 or its owner), else
// 9985 or the error of reading its descriptor.
int16_t OBJCheckOwner(DictObject *o);
// Applies the option; errors are raised (the object's name argument 3).
void OBJSetOption(DictObject *object, int code, const OptionValue &value);
// The COMPILE of a program object, from OBJCompileProgram until the
// compilation ends (OBJEndCompile).
struct CompileProgramState {
  bool active = false;
  DictObject *program = nullptr;
  std::string codeName;  // "directory.program"
  bool lockHeld = false; // the exclusive dictionary lock is this compile's
};
CompileProgramState &OBJCompileState();
// COMPILE: takes the exclusive dictionary lock (multi-user create), checks
// the directory's mode and the owner, marks the compile, names the code and
// starts recording the program's dependencies. On failure the lock is
// released and the error raised (the program's name argument 3).
void OBJCompileProgram(DictObject *program);
// The end of a compilation: when code is not 0, the program's compiled mark
// becomes code and its compile time now (offset 8), then, with session
// option j, the dependency stamp (DEPStampProgram); the recording ends and
// the exclusive lock is released. Errors are raised; 0 or the first code.
int16_t OBJEndCompile(int16_t code);
// UNCOMPILE: the program's compiled mark becomes 0; 4408 when it was not
// compiled. Errors are raised.
void OBJDropCompiled(DictObject *program);

// SET SIZE and SET SELECTIVITY, at once: for a field (of an entity set or
// relationship) the range, between and equality selectivity factors, each
// at most 1.0 (7035), as floats at 60, 64 and 68 of its descriptor, the
// owner's descriptor stamped; for an entity set (structure double 92), a
// named set (descriptor double 48), a relationship with a file or a
// document (linked structure record, 92) the estimated record count first;
// a role stands for its target; 7036 for any other kind. 7038 when
// definitions may not be changed, 7037 in a directory open for reading
// only; under the exclusive dictionary lock when the dictionary is shared;
// logged as change 3. Errors are raised (the object's name argument 3).
void OBJSetStatistics(DictObject *object, double first, double second, double third);
