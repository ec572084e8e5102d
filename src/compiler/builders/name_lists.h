// The names a statement lists (the USING objects of a remote call): each a
// variable, form, in-core entity set or stored set. A stored set's name is
// noted once (ignoring case) in the statement's pending-name list; a form
// or in-core entity set has a variable node built for each of its members
// and a variable one of the kind its name resolution gave, so that their
// descriptors are read and cached now.
//
// Pending name, persistent region, 14 bytes plus the name:
//   0 eight zero bytes | 8 next (511 end) | 10 tag 1 | 12 length | 14 name
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t { GS_ERR_NAME_KIND = 4061 };
enum : int { GS_PENDING_NAME_SIZE = 14, GS_PENDING_NAME_NEXT = 8, GS_PENDING_NAME_TAG = 10,
             GS_PENDING_NAME_LENGTH = 12, GS_PENDING_NAME_TEXT = 14 };

// Notes a stored set's name once; 0, or 3001 when the pool is full (raised).
int16_t GSNoteSetName(const char *name, int length);
// Declares one listed name of the object (nodeKind: the kind its name
// resolution gave a variable); 0, or 4061 (raised, the name argument 2)
// or the code of a member.
int16_t GSDeclareNames(DictObject *object, int nodeKind);
// The head of the statement's pending-name list (511 none).
TreePoolHandle GSPendingNames();
