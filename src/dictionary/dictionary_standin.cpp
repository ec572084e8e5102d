// STAND-IN for the data dictionary (see dictionary_standin.h, which also
// documents the test hook VAK_TEST_DICTIONARY_DOCUMENTS).
#include "dictionary_standin.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "string_utils.h"

static bool open = false;
static uint8_t createSwitch = 0;
static DictObject found;

int16_t DIRStartup(int, int, int) {
  open = true;
  return 0;
}
int16_t DIRShutdown() {
  open = false;
  return 0;
}
bool DIRIsOpen() { return open; }
int16_t DEPOpen() { return 0; }
void DIRSetCreateSwitch(uint8_t value) { createSwitch = value; }
uint8_t DIRCreateSwitch() { return createSwitch; }
int16_t DIRSessionInit() { return 0; }

DictObject *DDLookupName(const char *name, int length, DictObject *, int mode, int kind, int16_t *code) {
  if (code) *code = 3003;
  if (!name || mode != DD_LOOKUP_FIND) return nullptr;
  if (kind != DD_KIND_ANY && kind != DD_KIND_DOCUMENT) return nullptr;
  std::string wanted(name, length > 0 ? size_t(length) : std::strlen(name));
  if (wanted.empty() || wanted.size() > 18) return nullptr;
  const char *held = std::getenv("VAK_TEST_DICTIONARY_DOCUMENTS");
  if (!held) return nullptr;
  std::string list = held;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    if (!entry.empty() && UTCompareNoCaseZ(entry.c_str(), wanted.c_str()) == 1) {
      UTCopyBounded(wanted.c_str(), found.name, sizeof found.name);
      found.kind = DD_KIND_DOCUMENT;
      if (code) *code = 0;
      return &found;
    }
    start = end + 1;
  }
  return nullptr;
}
