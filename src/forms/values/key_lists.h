// The transmit-key and exit-key lists of a form run-time state and their
// change by the key-list statement (107): replace, append or remove.
#pragma once
#include <cstdint>

enum : int {
  FM_KEY_LIST_ROOM = 100,  // keys a list holds at most
  FM_KEY_LIST_TRANSMIT = 1,
  FM_KEY_LIST_EXIT = 3,
  FM_KEY_MODE_REMOVE = -1,
  FM_KEY_MODE_REPLACE = 0,
  FM_KEY_MODE_APPEND = 1,
};
enum : int16_t { FM_ERR_KEY_LIST_LONG = 3521 };

struct FMKeyList {
  int16_t count = 0;
  int16_t keys[FM_KEY_LIST_ROOM] = {};
};

// Invariant: 0 <= count <= FM_KEY_LIST_ROOM.
// Changes the list by the mode: replace keeps at most the first 100 given
// keys; append adds each key not yet listed (a list above 99 keys is cut to
// 99 first); remove drops each listed key, closing the gap. 3521 (not
// raised) when a list had to be cut, else 0. Another mode changes nothing.
int16_t FMChangeKeyList(FMKeyList *list, int mode, const int16_t *keys, int count);
// Whether the key is in the list.
bool FMKeyListed(const FMKeyList &list, int16_t key);
