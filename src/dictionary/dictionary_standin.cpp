// STAND-IN for the dependency index and the dictionary's session state, and
// the test hook VAK_TEST_DICTIONARY_DOCUMENTS (see dictionary_standin.h).
#include "dictionary_standin.h"

#include <cstdlib>
#include <string>

#include "dir_table.h"

int16_t DEPOpen() { return 0; }
int16_t DIRSessionInit() { return 0; }

void DDEnterTestDocuments() {
  const char *held = std::getenv("VAK_TEST_DICTIONARY_DOCUMENTS");
  if (!held) return;
  std::string list = held;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    int16_t code = 0;
    if (!name.empty() && name.size() <= DD_NAME_MAX) {
      if (DictObject *o = DDLookupName(name.c_str(), int(name.size()), nullptr, DD_LOOKUP_ENTER_NEW,
                                       DD_KIND_DOCUMENT, &code)) {
        o->kind = DD_KIND_DOCUMENT;
        o->subkind = DD_KIND_DIRECTORY;
        o->owner = 1;
        o->id = DIRTable().nextSessionId++;
        DDInsertId(DIRSessionEntry(), o);
      }
    }
    start = end + 1;
  }
}
