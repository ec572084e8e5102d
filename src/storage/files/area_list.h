// Area lists ("areas.vak"): per directory, the database files that live in
// other folders, with their read-only and not-shared flags. One line holds a
// file number, a path (quoted or one word; ')' the work path, '#' the VAK
// home) and up to two of the words SHARED, NONSHARED, RW and R.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// AreaEntry flags (also the flag byte of the system name).
enum : uint8_t { AR_READ_ONLY = 1, AR_NOT_SHARED = 2 };

struct AreaEntry {
  int16_t number = 0;  // database file number
  uint8_t flags = 0;   // AR_READ_ONLY, AR_NOT_SHARED
  std::string path;    // ends in '/' (or '\'), or empty
};

// The entries of one directory, sorted by file number.
struct AreaTable {
  std::vector<AreaEntry> entries;
};

// Longest line of the area and directory lists.
enum : int { AR_LINE_MAX = 336 };

// Reads "areas.vak" in the directory path (empty: the current directory)
// into the table; a missing file leaves it empty.
void ARReadAreas(AreaTable *table, const char *directoryPath);
// Reads area lines from an open stream into the table.
void ARReadAreasFrom(AreaTable *table, FILE *stream);
// Enters one line of an area list (comments and malformed lines are skipped;
// a second line for a number already present is ignored).
void ARAreaLine(AreaTable *table, const char *line);
// 1 and the position of the number, or 0 and the position where it would go.
int ARFindArea(const AreaTable *table, int number, int *position);

// Helpers shared with the directory list: reads one line of at most
// AR_LINE_MAX characters (the rest of a longer line is skipped), false at the
// end; splits off the next word (blanks are spaces and tabs) and the next
// path (single-quoted, or a word).
bool ARReadListLine(FILE *stream, std::string *line);
const char *ARSkipBlanks(const char *p);
const char *ARNextWord(const char *p, std::string *word);
const char *ARNextPath(const char *p, std::string *path);
// Appends '/' unless the path is empty or ends in '/' or '\'.
void ARAddSlash(std::string *path);
// Reads a decimal file or directory number word; false when it is none.
bool ARParseNumber(const std::string &word, int16_t *value);
