// What ADD, CHANGE and DELETE share: the packing list of a target made from
// the compiler's copy of its stored-record list, the count of members a
// statement processed, the assignments of an n-ary list, and the change
// hooks of SET option 86.
//
// Stored-record list copy (tree pool): int16 n, then n int32 entries, each
// the field's data offset (low 16 bits) and its stored length (high 16
// bits; -1 a counted text). Packing list (record_packer.h): int16 count,
// then per field int16 offset and int16 length (negative: counted text),
// in machine order.
#pragma once
#include <cstdint>

#include "tree_pool.h"

struct ESFILE;

enum : int16_t { XS_ERR_REFUSED = 8007, XS_ERR_REFUSED_AGAIN = 8008 };
enum : int { XS_CHANGE_BEFORE = 1, XS_CHANGE_AFTER = 2 };

// The packing list of a stored-record list copy, in the statement region;
// 511 for a list of none (the record is stored as it is) or when the
// region is full (its error raised).
TreePoolHandle XSPackListOf(TreePoolHandle recordIds);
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
