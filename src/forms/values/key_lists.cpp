// FMChangeKeyList: the key-list statement's three modes.
#include "forms/values/key_lists.h"

#include <algorithm>

// Edits a bounded key list by replacing, appending or removing keys, with the result code
// reporting a cut. Appending goes through the membership test, so it adds no duplicates, while
// replacing copies the keys as given.
bool FMKeyListed(const FMKeyList &list, int16_t key) {
  return std::find(list.keys, list.keys + list.count, key) != list.keys + list.count;
}

static void append(FMKeyList *list, int16_t key, int16_t *rc) {
  if (FMKeyListed(*list, key)) return;
  if (list->count >= FM_KEY_LIST_ROOM) {
    *rc = FM_ERR_KEY_LIST_LONG;
    return;
  }
  list->keys[list->count++] = key;
}

int16_t FMChangeKeyList(FMKeyList *list, int mode, const int16_t *keys, int count) {
  int16_t rc = 0;
  if (count < 0) count = 0;
  switch (mode) {
    case FM_KEY_MODE_REPLACE:
      if (count > FM_KEY_LIST_ROOM) {
        rc = FM_ERR_KEY_LIST_LONG;
        count = FM_KEY_LIST_ROOM;
      }
      std::copy(keys, keys + count, list->keys);
      list->count = int16_t(count);
      break;
    case FM_KEY_MODE_APPEND:
      if (list->count > FM_KEY_LIST_ROOM - 1) {
        rc = FM_ERR_KEY_LIST_LONG;
        list->count = FM_KEY_LIST_ROOM - 1;
      }
      // The loop goes on after the list is full; keys already listed are still accepted without an
      // error.
      for (int i = 0; i < count; ++i) append(list, keys[i], &rc);
      break;
    case FM_KEY_MODE_REMOVE:
      for (int i = 0; i < count; ++i) {
        // The keys that stay keep their order and every copy goes: removing 5 from 5, 7, 5 leaves
        // 7 and count 1.
        int16_t *end = std::remove(list->keys, list->keys + list->count, keys[i]);
        list->count = int16_t(end - list->keys);
      }
      break;
    default:
      break;
  }
  return rc;
}
