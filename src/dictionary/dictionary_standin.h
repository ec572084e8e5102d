// The record of what reached the dependency recorder's DEPNoteObject
// (DDStandinRecord), so that tests can see what reached it. The real
// directory manager, object cache, dictionary lock, change log, statement
// capture and session start are included here, so that the session's calls
// find them through this header too.
//
// TEST HOOK (tests only, never set in a real installation): the environment
// variable VAK_TEST_DICTIONARY_DOCUMENTS, a comma-separated list of names,
// makes DIRSessionInit enter a Document (kind 9) of each of these names into
// the session directory (in memory only).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "dictionary/directory/directory.h"
#include "dictionary/directory/dm_directives.h"
#include "dictionary/objects/object_cache.h"
#include "dictionary/users/session_init.h"
#include "dictionary/changes/statement_capture.h"

// The test hook above; called at the end of DIRSessionInit.
void DDEnterTestDocuments();


// What reached the stand-ins: one line per directive or noted object
// ("note NAME"; the last 64).
struct DDStandinRecord {
  std::vector<std::string> calls;
};
DDStandinRecord &DDStandin();
// Adds a line to the record (the last 64 are kept).
void DDStandinNote(std::string line);
