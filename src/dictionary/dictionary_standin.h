// STAND-IN for the data dictionary, used until it is built: the session
// calls of the dictionary (start, dependency index, session state, name
// lookup, shutdown) with their real names and arguments. The dictionary's
// own issue replaces this file by the real code.
//
// The stand-in dictionary holds no objects, except in tests:
// TEST HOOK (tests only, never set in a real installation): the environment
// variable VAK_TEST_DICTIONARY_DOCUMENTS, a comma-separated list of names,
// makes the stand-in hold a Document (kind 9) of each of these names.
#pragma once
#include <cstdint>

enum : int { DD_KIND_ANY = 1, DD_KIND_DOCUMENT = 9 };
enum : int { DD_LOOKUP_FIND = 0 };

// A dictionary object as the stand-in knows it: its name and kind.
struct DictObject {
  char name[19];
  int16_t kind;
};

// Opens the dictionary with room for the given numbers of directory entries
// and descriptor slots; mode 2 is the agent's. 0 or an error code.
int16_t DIRStartup(int directories, int descriptors, int mode);
// Closes the directories and removes the session directory's file.
int16_t DIRShutdown();
// Opens the program-dependency index; 0 or an error code.
int16_t DEPOpen();
// The dictionary's create switch: a copy of the multi-user-create flag.
void DIRSetCreateSwitch(uint8_t value);
uint8_t DIRCreateSwitch();
// Resets the dictionary's session state; 0.
int16_t DIRSessionInit();
// Finds (mode 0) an object by name (length bytes; 0 takes the text's own
// length) and kind (1: any); null with *code 3003 when there is none.
DictObject *DDLookupName(const char *name, int length, DictObject *owner, int mode, int kind, int16_t *code);
// Whether the dictionary is open (between DIRStartup and DIRShutdown).
bool DIRIsOpen();
