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

#include "change_log.h"
#include "definitions.h"
#include "dependencies.h"
#include "dict_types.h"
#include "directory.h"
#include "dm_directives.h"
#include "object_cache.h"
#include "session_init.h"
#include "statement_capture.h"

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
