// SQL dialects: per server number a table, indexed by expression node kind
// (0 to 271), that says whether and how the SQL generators may translate a
// node, loaded from the server's dialect file ("<server name>.sql" in the
// folder named by SQLCPI, else in the installation home VAK). Only server 1
// has a dialect at start: the default one, whose entries carry no text.
//
// Dialect file (text; CR dropped anywhere; a line ends at LF or the end of
// the file; a line of more than 1024 characters ends the reading as if the
// file ended before it; lines that begin with "#" are skipped):
//   line 1   field 1: the server name (compared as a prefix, without case)
//   line 2   seven fields: flag | flag | text (<= 64) | text (<= 64) | flag | flag | flag
//   line 3.. node kind (0-271) | class | exact flag | translatable flag | template
// Fields are split at "|"; a backslash takes the next character literally
// and is dropped; a field holds at most 511 characters. A flag is true when
// it is exactly "Y", "T" or "1". The mappings end at the first empty line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sqlgateway/servers/srv_table.h"

enum : int {
  DIALECT_ENTRIES = 272,        // node kinds 0 to 271
  DIALECT_LINE_MAX = 1024,      // longest line of a dialect file
  DIALECT_FIELD_MAX = 511,      // longest field
  DIALECT_HEADER_TEXT_MAX = 64, // longest header text
  DIALECT_HEADER_FIELDS = 7,
  DIALECT_MAPPING_FIELDS = 5,
};

// Operand classes of a dialect entry.
enum : int16_t {
  DIALECT_NOT_SUPPORTED = -2,  // not translatable: the lookup reports no entry
  DIALECT_NARY = -1,           // n-ary: the operand count is in the node
  DIALECT_OPERAND = 0,         // constant, field, variable, parameter
  DIALECT_UNARY = 1,
  DIALECT_BINARY = 2,
  DIALECT_TERNARY = 3,
};

// Codes of this module.
enum : int16_t {
  DIALECT_ERR_UNREADABLE = 8213,  // missing or unreadable file; argument 5: its name
  DIALECT_ERR_OTHER_SERVER = 8215,
};

#define DIALECT_EXTENSION ".sql"

struct DialectEntry {
  int16_t code = 0;     // the node kind (the entry's index)
  int16_t cls = DIALECT_NOT_SUPPORTED;
  uint8_t exact = 0;
  uint8_t translatable = 0;
  bool hasText = false;  // the template is kept only when translatable
  std::string text;      // the SQL template
};

// The seven values of line 2 of the dialect file. Flag 4 set: the server
// updates plain (text) columns only; flag 3 cleared: it cannot update date
// columns (the generator's column-update check reads them).
struct DialectHeader {
  uint8_t flag1 = 1;
  uint8_t flag2 = 0;
  std::string text1;
  std::string text2;
  uint8_t flag3 = 1;
  uint8_t flag4 = 0;
  uint8_t flag5 = 1;
};

struct DialectTable {
  char serverName[SRV_NAME_MAX + 1] = {};
  DialectHeader header;
  int16_t entryCount = DIALECT_ENTRIES;
  std::vector<DialectEntry> entries;  // DIALECT_ENTRIES, or empty before the first load
};

// One mapping line of a dialect file.
struct DialectMapping {
  int16_t kind = 0;
  int16_t cls = 0;
  uint8_t exact = 0;
  uint8_t translatable = 0;
  std::string text;
};

// A dialect file as read.
struct DialectFile {
  std::string serverField;  // field 1 of line 1
  DialectHeader header;
  std::vector<DialectMapping> mappings;
};

inline bool SRVPlainUpdatesOnly(const DialectHeader &h) { return h.flag4 != 0; }
inline bool SRVDateUpdates(const DialectHeader &h) { return h.flag3 != 0; }

// The default class of a node kind.
int16_t SRVDefaultClass(int kind);
// Sets all 272 entries to their defaults: code = index, the default class,
// both flags false, no text (allocating them when the table has none).
void SRVResetDialect(DialectTable *table);
// A table with the default entries and header for a server name.
void SRVDefaultDialect(DialectTable *table, const char *serverName);

// The file readers. A line: 1 read, 0 at the end (the end of the file or a
// line that is too long). A field from pos on: false when it is longer than
// 511 characters; *pos moves past the field's "|" (to npos after the last).
int SRVReadDialectLine(std::FILE *file, std::string *line);
bool SRVNextDialectField(const std::string &line, size_t *pos, std::string *field);
bool SRVDialectFlag(const std::string &field);
// Reads a whole dialect file; 0, or 8213 when it is unreadable (nothing pushed).
int16_t SRVReadDialectFile(std::FILE *file, DialectFile *out);
// Fills a table from a file as read: the server name, the default entries,
// the header and the mappings in file order (a later line for a kind wins).
void SRVFillDialect(DialectTable *table, const char *serverName, const DialectFile &file);

// Loads the dialect file of a server number into the number's table: 0;
// 7901 for the local server or an unknown number; 8213 (argument 5: the
// file name) when the file is missing or unreadable; 8215 when its first
// line names another server; 8212 when memory runs out. A failed load
// leaves the table as it was.
int16_t SRVLoadDialect(int number);
// The dialect table of a server number, or null when it has none.
DialectTable *SRVDialectOf(int number);
// The entry of a node kind in the dialect of the translation's current
// server; null when that server has no dialect, the kind is outside 0 to
// 271 or the entry's class is -2.
const DialectEntry *SQLDialectEntry(int kind);
