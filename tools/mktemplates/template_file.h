// The common step of the plain templates of the database initialisation: a
// new, empty database file with its indexes and its cipher flag.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

// Creates initDir/name with empty record sub-files, the given (empty)
// indexes and the cipher flag (1: records enciphered); 0 or an error code.
int16_t MKTWriteEmptyDatabaseFile(const std::string &initDir, const char *name, std::initializer_list<int> indexes,
                                  int cryptFlag);
