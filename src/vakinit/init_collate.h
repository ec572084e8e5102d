// The collating table of a new database: built from the start values and
// the optional file collate.vak in the VAK directory, and stored as the one
// record of sub-file 2 of the definitions file (database file 99).
#pragma once
#include <cstdint>
#include <string>

#include "runtime/values/collate.h"

// The stored table has the run time's layout: weights, lower and upper case.
enum : int { INI_COLLATING_TABLE_SIZE = int(COLLATING_TABLE_SIZE) };

// The start values: collation value c for every c, lower case c + 32 for
// 'A'..'Z', upper case c - 32 for 'a'..'z', every other character itself.
void INICollatingStartValues(uint8_t table[INI_COLLATING_TABLE_SIZE]);
// Applies one line of collate.vak (without its line end) to the table: the
// character of item 1 gets the collation value, lower-case and upper-case
// form of items 2 to 4 that the line gives.
void INIApplyCollatingLine(uint8_t table[INI_COLLATING_TABLE_SIZE], const char *line);

// The path of collate.vak: VAK, '/', "collate.vak"; empty when it would be
// longer than 127 characters.
std::string INICollatingFilePath();
// Builds the table into INI().collatingTable from collate.vak; *readFlag is
// 1 when the file was read, 0 when there is none (no table then). 0, or 6100
// when there is no memory for the table.
int16_t INIReadCollatingFile(int16_t *readFlag);
// Stores the table (stages 966 to 968).
void INIWriteCollatingTable();
