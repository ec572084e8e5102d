// The start of the executor (XSStartup: work-file names, sort memory, the
// set work file, the lock and retry settings, the start-up login in an
// empty transaction), the statement that opens the session's output
// (code 55) and the constant bit-field tables of the statement builders.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"

enum : int { XS_SORT_FILES = 4, XS_WORK_NAME_ROOM = 300 };

// The bases of the executor's per-process work files (XSWorkFileName):
// the sort files (the prefix, the file's number 0 to 3, then "xx" or the
// sort's number) and the set work file.
constexpr const char kXSSortFilePrefix[] = "vakst";
constexpr const char *kXSSortFileBases[XS_SORT_FILES] = {"vakst0xx", "vakst1xx", "vakst2xx", "vakst3xx"};
constexpr const char kXSSetFileBase[] = "vaksett";

struct ExecutionStart {
  char sortFiles[XS_SORT_FILES][XS_WORK_NAME_ROOM] = {};
  char setFile[XS_WORK_NAME_ROOM] = {};
  int32_t sortMemory = 0;  // bytes
};
ExecutionStart &XSExecution();

// 0 or the set work file's error.
int16_t XSStartup();
// Code 55: the output and trace channels on the node's name, the settings
// to their defaults, `$Editor`.
void XSSetOutputFile(TreePoolHandle node);

// The text `$Editor` holds now: empty when it holds none.
std::string XSEditorVariableText();

// Bit fields: three 2-bit fields in a byte and three 4-bit fields in a word.
struct FieldMasks {
  uint8_t byteMasks[3] = {};
  uint8_t byteShifts[3] = {};
  uint16_t wordMasks[3] = {};
  uint8_t wordShifts[3] = {};
};
const FieldMasks &XSFieldMasks();
int16_t XSInitFieldMasks();

// The name of this process's work file of that base in the work path:
// base.<pid>p (never ending in four digits, which would read as a
// database file number); at most XS_WORK_NAME_ROOM bytes.
void XSWorkFileName(const char *base, char *out);
