// The grammar actions of the dictionary commands: CREATE and ERASE of an
// object or of a field's index, RENAME, ACCESS and RELEASE. Each acts at
// once and builds nothing; its result is PRS_PARSED, or PRS_FAILED after
// the error was raised. Internal to the parser.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

enum : int16_t {
  PRS_ERR_NO_DEFINITIONS = 4403,   // "multiuser create" is not yes
  PRS_ERR_READ_ONLY = 4404,        // CREATE or ERASE in a directory open for reading
  PRS_ERR_RENAME_READ_ONLY = 4412,
  PRS_ERR_NO_RENAME = 4413,
  PRS_ERR_SESSION_DIRECTORY = 4428,
  PRS_ERR_COMPILE_ACCESS = 4443,
  PRS_ERR_COMPILE_RELEASE = 4444,
  PRS_ERR_COMPILE_CREATE = 4445,
  PRS_ERR_COMPILE_ERASE = 4446,
  PRS_ERR_COMPILE_RENAME = 4454,
  PRS_ERR_NOT_OPEN_DIRECTORY = 7504,
  PRS_ERR_NOT_DIRECTORY = 7509,
  PRS_ERR_ERASE_THROUGH_LINK = 7510,
  PRS_ERR_FIELD_OWNER = 7883,
};

// Statements are compiled to run later, not run: COMPILE, and a client's
// compile request. A statement that acts as it is parsed cannot be compiled.
bool PRSCompilingOnly();
// 0 when definitions may be changed now; else the code to raise:
// compileCode while compiling (when not 0), disabledCode when "multiuser
// create" is not yes.
int16_t PRSDefinitionGate(int16_t compileCode, int16_t disabledCode);
// Starts a command: the options of the last one are forgotten.
void PRSBeginDictionaryCommand();
// The owner named by CREATE or ERASE FIELD (an entity set, relationship of
// kind 7 or Document, else 7883): PRS_CONTINUE or PRS_FAILED.
int PRSFieldOwner(DictObject *owner);
// $FN (sub-code 3) and $SN (4), DELETE (2) or KEEP (3), PERUSER.
void PRSCreateOption(int which, int32_t value);
void PRSFileChoice(int disposition);
void PRSCreatePeruser();
// Keeps a name of the command until it acts (token texts are reused).
const char *PRSKeepName(const char *name);
// The object a NAME token (field or variable) stands for: under the field
// owner of the command when one was named, else in the open directories.
DictObject *PRSNamedObject(const char *name);

int PRSCreateObject(int kind, const char *name, DictObject *directory);
int PRSEraseObject(int kind, DictObject *object, DictObject *directory);
int PRSRenameObject(int kind, DictObject *object, const char *newName, DictObject *directory);
int PRSAccessDirectory(DictObject *link, int mode);
int PRSReleaseDirectory(DictObject *directory);
// CREATE IN set.field [word] (on) and ERASE IN set.field: the index is made
// and the generated rewrite fills it, or it is dropped.
int PRSChangeIndex(DictObject *field, bool on, const char *kindWord);
