// The form key table: which keys of the input loop mean which scroll of a
// repeated form (statement 162), and the scroll kinds of the action keys.
//
// Scroll kinds by action key: LEFT 2, RIGHT 3, UP 4, DOWN 5, PAGEUP 6,
// PAGEDOWN 7, HOME 8, END 9, JUMPLEFT 10, JUMPRIGHT 11, JUMPUP 12,
// JUMPDOWN 13; any other action is kind 1 (first).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int { FM_KEY_TABLE_SIZE = 100, FM_SCROLL_FIRST = 1 };

struct FormKeyPair {
  int16_t kind = 0, key = 0;
};
struct FormKeyTable {
  int16_t count = 0;
  FormKeyPair pairs[FM_KEY_TABLE_SIZE];
};

// The kind of an action key code, or the default.
int FMScrollKind(int actionKey, int fallback);
// The kind the live table stores for the key; 1 when it is not listed.
int FMKeyCategory(int key);
// Statement 162: the key pairs of its chain (the operand names the action
// key by its name or gives its code) fill the live table in the order
// written; after 100 pairs 3513 (the first 100 kept), else 0.
int16_t FMBuildKeyTable(TreePoolHandle statement);
