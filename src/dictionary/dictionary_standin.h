// STAND-IN for the parts of the data dictionary that are not built yet: the
// dependency index (DEPOpen, DEPNoteObject) and the erasing of an object
// (DIREraseObject), with their real names and arguments. Their own issues
// replace them. DEPNoteObject and DIREraseObject note their
// calls (DDStandinRecord), so that tests can see what reached them. The real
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
#include "dict_types.h"
#include "directory.h"
#include "dm_directives.h"
#include "object_cache.h"
#include "session_init.h"
#include "statement_capture.h"

// Opens the program-dependency index; 0 or an error code.
int16_t DEPOpen();
// The test hook above; called at the end of DIRSessionInit.
void DDEnterTestDocuments();

// Program dependencies: notes the object's use (nothing else yet).
void DEPNoteObject(DictObject *object);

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
