// STAND-IN for the parts of the data dictionary that are not built yet: the
// dependency index (DEPOpen) and the dictionary's session state
// (DIRSessionInit), with their real names and arguments. Their own issues
// replace them. The real directory manager and object cache are included
// here, so that the session's calls find them through this header too.
//
// TEST HOOK (tests only, never set in a real installation): the environment
// variable VAK_TEST_DICTIONARY_DOCUMENTS, a comma-separated list of names,
// makes DIRStartup enter a Document (kind 9) of each of these names into
// the session directory (in memory only).
#pragma once
#include <cstdint>

#include "dict_types.h"
#include "directory.h"
#include "object_cache.h"

// Opens the program-dependency index; 0 or an error code.
int16_t DEPOpen();
// Resets the dictionary's session state; 0.
int16_t DIRSessionInit();
// The test hook above; called at the end of DIRStartup.
void DDEnterTestDocuments();
