// The keyword table: the language's 243 keywords and 140 built-in function
// names in one constant array sorted by name, each with the shortest
// abbreviation that still names it, its parser token and its sub-code, and
// the binary search that turns a scanned word into a keyword token.
#pragma once
#include <cstdint>

struct KeywordEntry {
  const char *name;  // lower case, at most 18 characters: letters, digits and '$'
  uint16_t minimum;  // shortest prefix that still counts as this keyword
  uint16_t token;    // parser token
  uint16_t subCode;  // delivered as the token value when above 2
};

enum : int {
  KW_ROWS = 383,
  KW_WORD_MAX = 20,      // a longer word is never a keyword
  KW_NOT_A_KEYWORD = 257,
};

// Keyword tokens the lexer itself tells apart.
enum : int {
  KW_FROM = 261,
  KW_IN = 265,
  KW_CREATE = 266,
  KW_SET = 279,
  KW_CHANGE = 287,
  KW_DELETE = 288,
  KW_UPDATE = 295,
  KW_SELECTIVITY = 301,
  KW_LET = 325,
  KW_ELSEIF = 328,
  KW_WHILE = 338,
  KW_IF = 339,
  KW_INSERT = 363,
  KW_LOGIN = 600,
  KW_PASSWORD = 601,
  KW_CONNECT = 371,
  KW_USING = 350,
  KW_CASE = 368,  // "case", "startcase", "when"
  KW_NEXT = 296,
  KW_PREVIOUS = 297,
  KW_GOTO = 535,
};

// The table's rows, in ascending byte order of their names.
const KeywordEntry *PRSKeywordTable();

// The row the word names (length excludes any NUL), or null.
const KeywordEntry *PRSKeywordRow(const char *word, int length);
// The token of the keyword the word names, or 257; *value (may be null)
// receives the row's sub-code when it is above 2, else it is left alone.
int PRSKeywordLookup(const char *word, int length, int32_t *value = nullptr);
