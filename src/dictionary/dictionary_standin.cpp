// The record of what reached the stand-ins, and the test hook VAK_TEST_DICTIONARY_DOCUMENTS (see
// dictionary_standin.h).
#include "dictionary/dictionary_standin.h"

#include <cstdlib>
#include <string>

#include "dictionary/directory/dir_table.h"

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

DDStandinRecord &DDStandin() {
  static DDStandinRecord record;
  return record;
}

// Keeps the last 64 notes only: a long session must not grow the list.
void DDStandinNote(std::string line) {
  std::vector<std::string> &calls = DDStandin().calls;
  if (calls.size() >= 64) calls.erase(calls.begin());
  calls.push_back(std::move(line));
}
