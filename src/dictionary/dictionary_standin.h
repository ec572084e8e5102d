// STAND-IN for the parts of the data dictionary that are not built yet: the
// dependency index (DEPOpen, DEPNoteObject), the dictionary's session state
// (DIRSessionInit), the shared dictionary lock and the change-log refresh
// (DIRLockShared, DIRRefreshFromLog), the statement-text capture
// (DIRCaptureReset, DIRCaptureAppend), the data-manager debug directives
// (DMSetSys, DMSetLogSeqNo, DMChkSys), the one-shot system override
// (DIRSetSysOverride) and the erasing of an object (DIREraseObject), with
// their real names and arguments. Their own issues replace them. The
// capture keeps what it is given and the directives, DEPNoteObject and
// DIREraseObject note their calls (DDStandinRecord), so that tests can see
// what reached them. The real directory manager and object cache are included
// here, so that the session's calls find them through this header too.
//
// TEST HOOK (tests only, never set in a real installation): the environment
// variable VAK_TEST_DICTIONARY_DOCUMENTS, a comma-separated list of names,
// makes DIRStartup enter a Document (kind 9) of each of these names into
// the session directory (in memory only).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dict_types.h"
#include "directory.h"
#include "object_cache.h"

// Opens the program-dependency index; 0 or an error code.
int16_t DEPOpen();
// Resets the dictionary's session state; 0.
int16_t DIRSessionInit();
// The test hook above; called at the end of DIRStartup.
void DDEnterTestDocuments();

// Takes the shared dictionary lock (MUDictLock 2) unless a lock is held,
// and marks it shared in the directory table; 0 or the lock's code. Never
// answers 3043 (the change log is not built yet).
int16_t DIRLockShared();
// Gives a shared lock taken by DIRLockShared back (MUDictLock 4) and clears the mark.
void DIRReleaseShared();
// Applies the change records not yet seen; 0.
int16_t DIRRefreshFromLog();

// Statement-text capture: empties it; appends one character (0 for a line
// end or an unquoted '%'; raw inside quoted strings).
void DIRCaptureReset();
void DIRCaptureAppend(int c, int raw);

// Data-manager debug directives and the "syser" override: nothing but a note.
int16_t DMSetSys(int16_t number, char letter);
int16_t DMSetLogSeqNo(long number);
void DMChkSys();
void DIRSetSysOverride(int on);

// Program dependencies: notes the object's use (nothing else yet).
void DEPNoteObject(DictObject *object);

// Erases one object (reason 0 for ERASE, else the code of the failure that
// undoes a creation): only notes the call; 0.
int16_t DIREraseObject(DictObject *object, int16_t reason);

// What reached the stand-ins: the captured characters since the last reset
// (with the raw flag of each), and one line per directive or noted object
// ("setdm 12 d", "setdlog 7", "chkdm", "syser", "note NAME", "erase NAME 0";
// the last 64).
struct DDStandinRecord {
  std::string captured;
  std::string raw;  // '1' for each captured character given as raw, else '0'
  std::vector<std::string> calls;
};
DDStandinRecord &DDStandin();
