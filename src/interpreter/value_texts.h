// Code 43 of the form run time: the values of a list of variables as
// texts, each element chosen by its occurrence, for the fields that show
// them.
//
// Node (int16 words): 0 code | 2 next | 4 handle of the item list; an item,
//   6 bytes: 0 the variable's expression | 2 occurrence (0 the first
//   element) | 4 next item (511 at the end)
// The out handle receives the text chain (511 for an empty list): nodes of
//   6 bytes {0 the text's length | 2 handle of the text: its state byte (1
//   value, 2 null), the text's bytes and a NUL | 4 next node (511 at the
//   end)}. A date is its 8 characters yyyymmdd, any other value its text
//   without trailing blanks; a null value, or an occurrence outside the
//   variable's elements, is a null text of length 0.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int { XS_TEXT_NODE_BYTES = 6 };

int16_t XSValuesToTexts(TreePoolHandle node, TreePoolHandle *out);
