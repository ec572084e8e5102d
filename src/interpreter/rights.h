// The access-rights tests of the set statements. An entity set or
// relationship has a 16-bit rights word (bits 0-3 the owner's rights, 4-7
// the owner group's, 8-11 everybody else's; each 1 read, 2 add, 4 change,
// 8 delete) with an owner user and group. A field reference node carries
// the field's rights word at byte 24 (bits 0-1 owner, 2-3 group, 4-5
// others; 1 read, 2 write) and its owner in byte 10 (user) and byte 11
// (group). The session's user and group are those of the StmtContext; the
// callers test rights only when the session's group is not 0.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

enum : int { XS_RIGHT_READ = 1, XS_RIGHT_WRITE = 2, XS_RIGHT_ADD = 2, XS_RIGHT_CHANGE = 4, XS_RIGHT_DELETE = 8 };

// 0 when every wanted bit is set in the session's class, else 9978.
int16_t XSEntityRight(uint16_t rights, uint8_t ownerUser, uint8_t ownerGroup, int wanted);
// 0 when the session's class may do what is wanted with the field, else
// -1; a node that is not a record field reference (kind 2) passes.
int16_t XSFieldRight(TreePoolHandle fieldNode, int wanted);
