// Value lists of forms and client requests (codes -5, 166, 167) and the
// column values (169) and column texts (170) of a set: lists of text
// nodes in the statement region (layouts in value_lists.cpp).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int { XS_TEXT_NODE_TEXT = 2, XS_COLUMN_SIZE = 8, XS_COLUMN_LIST_SIZE = 8 };

// Codes -5, 166 and 167: the list's head into *out (511: empty).
int16_t XSValueList(TreePoolHandle node, TreePoolHandle *out);
// Code 169: the column values of the set's first member.
int16_t XSColumnValues(TreePoolHandle node, TreePoolHandle *out);
// Code 170: the column texts of the set.
int16_t XSColumnTexts(TreePoolHandle node, TreePoolHandle *out);
// Prepares the node's plan and binds its columns: 0 or 6003; the root
// into *root (511 on failure or without a plan).
int16_t XSColumnsPrepare(TreePoolHandle node, TreePoolHandle *root);
// One text node per column (from the first) of the current member.
TreePoolHandle XSColumnsToList(TreePoolHandle first);
