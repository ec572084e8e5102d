// The painter's fixed action table (set -5): the 72 rows the painter reads
// in order, each an action code, its message, a flag letter and the key
// name of the language that runs it (F0 names no key).
#pragma once
#include <cstdint>

enum : int { MOB_ACTION_ROWS = 72 };

struct MOBActionRow {
  int32_t code;
  const char *message;
  char flag;
  const char *key;
};

const MOBActionRow &MOBAction(int row);
