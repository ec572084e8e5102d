// STAND-IN for the part of the data dictionary that is not built yet: the
// erasing of an object (DIREraseObject), with its real name and arguments.
// Its own issue replaces it. DIREraseObject and the dependency recorder's
// DEPNoteObject note their calls (DDStandinRecord), so that tests can see
// what reached them. The real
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
#include "dependencies.h"
#include "dict_types.h"
#include "directory.h"
#include "dm_directives.h"
#include "object_cache.h"
#include "session_init.h"
#include "statement_capture.h"

// The test hook above; called at the end of DIRSessionInit.
void DDEnterTestDocuments();


// Erases one object (reason 0 for ERASE, else the code of the failure that
// undoes a creation): only notes the call; 0.
int16_t DIREraseObject(DictObject *object, int16_t reason);

// What reached the stand-ins: one line per directive or noted object
// ("note NAME", "erase NAME 0";
// the last 64).
struct DDStandinRecord {
  std::vector<std::string> calls;
};
DDStandinRecord &DDStandin();
// Adds a line to the record (the last 64 are kept).
void DDStandinNote(std::string line);
