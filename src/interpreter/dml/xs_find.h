// The set statements that write no records: FIND (code 5) keeps the
// members of a set description as a named set, ORDER set BY (code 6)
// sorts a named set in place (the node fills the named set with the
// members of its set description, here the set's own in a new order),
// COMPUTE (code 8) evaluates its list once per member, LOCATE (code 9)
// moves the current member of a named set to a member that satisfies a
// condition; and the position statements NEXT (50), PREVIOUS (51), TOP
// (52), BOTTOM (53) with $currentmember and $lastmember. The nodes are
// the compiler's (nodes/retrieval_nodes.h, nodes/session_nodes.h).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The handlers (group 2: the error to raise, or -1).
int16_t XSFind(TreePoolHandle node, TreePoolHandle *out);
int16_t XSSortSet(TreePoolHandle node, TreePoolHandle *out);
int16_t XSEvaluateSet(TreePoolHandle node, TreePoolHandle *out);
int16_t XSLocate(TreePoolHandle node, TreePoolHandle *out);
int16_t XSSetPosition(TreePoolHandle node, TreePoolHandle *out);

enum : int { XS_CURRENT_MEMBER = 1, XS_LAST_MEMBER = 2 };
// The current member position + 1 (which 1) or the member count (which 2)
// of the named set (the name ends at its first blank within length); 0
// for an empty or unknown set.
int32_t XSMemberPosition(const char *name, int length, int which);
