// The collating table of the session and the character weights that text
// comparison and pattern matching use.
#include "runtime/values/collate.h"

#include <cctype>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/values/values.h"

namespace {
// Holds the one collating table in use and answers case mapping and weights from it, or from the C
// library while loaded is false. VALReadCollatingTable fetches the record through a hook and
// passes it to VALLoadCollatingTable, which copies it and derives the case-blind weights.
// VALWeightTable gives loops the same answers as VALCharWeight without a call per character.
CollatingTable table;
bool loaded = false;
// The weights of the loaded table with case ignored (the weight of each
// character's lower-case form), and the standard library's lower-case map.
uint8_t foldedWeights[256];
uint8_t plainLower[256];
bool plainLowerMade = false;
}  // namespace

int16_t VALLoadCollatingTable(const uint8_t *bytes, size_t size) {
  if (!bytes || size < COLLATING_TABLE_SIZE) {
    loaded = false;
    // A null pointer is reported as size 0, whatever size was passed.
    ERRPushInt32(ERR_SLOT_SUBJECT, int32_t(bytes ? size : 0));
    ERRRaise(EC_COLLATING_TABLE_SIZE);
    return EC_COLLATING_TABLE_SIZE;
  }
  std::memcpy(&table, bytes, COLLATING_TABLE_SIZE);
  // Derived from the table just copied, so it must be refilled at each load.
  for (int c = 0; c < 256; ++c) foldedWeights[c] = table.weight[table.lower[c]];
  loaded = true;
  return 0;
}

void VALClearCollatingTable() { loaded = false; }

const uint8_t *VALCollatingTable() { return loaded ? reinterpret_cast<const uint8_t *>(&table) : nullptr; }

int16_t VALReadCollatingTable() {
  VALSetStrictConversion(1);
  // Dropped before anything can return, so a missing hook, an absent record or a failed read
  // leaves no old table in use.
  loaded = false;
  if (!RTHooks().readCollatingTable) return 0;
  uint8_t record[COLLATING_TABLE_SIZE];
  int16_t code = RTHooks().readCollatingTable(record);
  if (code == EC_END_OF_RECORDS) return 0;
  if (code != 0) {
    ERRRaise(code);
    return code;
  }
  return VALLoadCollatingTable(record, sizeof record);
}

uint8_t VALToLower(uint8_t c) { return loaded ? table.lower[c] : uint8_t(std::tolower(c)); }

uint8_t VALToUpper(uint8_t c) { return loaded ? table.upper[c] : uint8_t(std::toupper(c)); }

int VALCharWeight(uint8_t c, bool ignoreCase, bool useTable) {
  if (useTable && loaded) return ignoreCase ? table.weight[table.lower[c]] : table.weight[c];
  return ignoreCase ? std::tolower(c) : c;
}

const uint8_t *VALWeightTable(bool ignoreCase, bool useTable) {
  if (useTable && loaded) return ignoreCase ? foldedWeights : table.weight;
  if (!ignoreCase) return nullptr;
  if (!plainLowerMade) {
    for (int c = 0; c < 256; ++c) plainLower[c] = uint8_t(std::tolower(c));
    // Filled at the first request and reused afterwards.
    plainLowerMade = true;
  }
  return plainLower;
}
