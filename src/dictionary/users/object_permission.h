// PERMISSION: the access bits of a directory, a field, an entity set or a
// relationship with a file of its own, for one class of sessions (0 the
// owner, 1 the owner's group, 2 everybody else). Directories and fields
// keep two bits per class in a byte (read 1, write 2), entity sets and
// relationships four bits per class in a word (read 1, add 2, change 4,
// delete 8).
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

enum : int16_t {
  DD_ERR_PERMISSION_KIND = 7025,    // the object kind has no access bits
  DD_ERR_PERMISSION_RIGHT = 7026,   // CHANGE and DELETE for a directory or field
  DD_ERR_PERMISSION_OWNER = 9983,   // not the owner, not group 0
};

// Ors the rights into the class's bits (rights 0 clears them), stamps and
// writes the descriptor, flushes the directory's file and logs change kind
// 3; under the exclusive dictionary lock when the dictionary is shared.
// 0 or the code (not raised).
int16_t DDSetPermission(DictObject *object, int accessClass, int rights);
