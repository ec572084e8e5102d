// What the data statements share: the count of members a statement
// processed, the assignments of an n-ary list, COMPUTE chains, the binding
// of index keys, and the change hooks of SET option 86.
//
// The compiler's copy of a target's stored-record list (int16 n, then n
// int32 entries: the field's data offset in the low 16 bits, its stored
// length in the high 16, -1 a counted text) is, byte for byte, the packing
// list of record_packer.h, and is handed to the record layer as it is.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

struct ESFILE;

enum : int { XS_CHANGE_BEFORE = 1, XS_CHANGE_AFTER = 2 };

// $MemberCount and the row count of the statement's reply.
void XSSetMemberCount(int32_t n);
int32_t XSMemberCount();
// The arguments of an n-ary list (the assignment list of ADD and CHANGE):
// their number, and argument i (511 outside the list).
int XSListCount(TreePoolHandle list);
TreePoolHandle XSListArg(TreePoolHandle list, int i);
// Evaluates every expression of a COMPUTE chain ({expression, next}).
void XSEvalChain(TreePoolHandle chain);
// Binds every key expression of an index descriptor chain to the slots.
void XSBindIndexKeys(TreePoolHandle chain, int context, uint8_t *const *oldSlots, uint8_t *const *newSlots, int count);
// The change hooks of SET option 86 around the writes of a statement.
int16_t XSChangeHook(ESFILE *file, int when);
int16_t XSFlushHook(ESFILE *file);
