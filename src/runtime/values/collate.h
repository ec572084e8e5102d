// The collating table: 768 bytes read once at session start from the
// definitions file of the root directory: bytes 0-255 the collation value of
// each character code, 256-511 the lower-case map, 512-767 the upper-case map.
// Without a table, texts compare as bytes and case maps are the standard
// library's.
#pragma once
#include <cstddef>
#include <cstdint>

// The stored table, 768 bytes in this order:
//   0-255    weight  the collation value of each character code
//   256-511  lower   the lower-case form of each character code
//   512-767  upper   the upper-case form of each character code
struct CollatingTable {
  uint8_t weight[256];
  uint8_t lower[256];
  uint8_t upper[256];
};
constexpr size_t COLLATING_TABLE_SIZE = sizeof(CollatingTable);
static_assert(COLLATING_TABLE_SIZE == 768, "the stored table is 768 bytes");

// Session start: sets strict conversion and loads the table through the
// storage hook. No stored table (2003) leaves the system without one and is
// no error; any other failure is raised and returned, and no table is used.
int16_t VALReadCollatingTable();
// Installs a table from its 768 stored bytes; 0, or 5508 when fewer than 768 bytes are given (no table then).
int16_t VALLoadCollatingTable(const uint8_t *bytes, size_t size);
// Back to working without a table.
void VALClearCollatingTable();
// The loaded table's 768 bytes in their stored order, or null when there is none.
const uint8_t *VALCollatingTable();

// Lower- and upper-case form of a character (table maps or standard library).
uint8_t VALToLower(uint8_t c);
uint8_t VALToUpper(uint8_t c);
// The value by which a character compares: its collation value (the byte
// itself when useTable is false or no table is loaded), taken of its
// lower-case form when ignoreCase is set.
int VALCharWeight(uint8_t c, bool ignoreCase, bool useTable);
// The weights of all 256 characters as VALCharWeight gives them for these
// settings, in one table; null when every character weighs its own byte
// (no table or useTable false, and case counts).
const uint8_t *VALWeightTable(bool ignoreCase, bool useTable);
