// Dialect tables: the default classes, SRVLoadDialect and the entry lookup
// of the translation (see srv_dialect.h).
#include <cstdlib>
#include <new>
#include <string>

#include "runtime/errors/errors.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/sql_translation.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/servers/srv_table.h"
#include "runtime/os/string_utils.h"

namespace {

// The default classes by node-kind range (bounds inclusive); every other
// kind is not supported.
struct ClassRange {
  int first, last;
  int16_t cls;
};
// The ranges do not overlap, so their order does not matter. The gaps count: kind 24 is binary,
// while 25 to 39 match nothing and come out as not supported.
constexpr ClassRange defaultRanges[] = {
    {0, 14, DIALECT_OPERAND},   {20, 24, DIALECT_BINARY},  {40, 49, DIALECT_BINARY},
    {60, 62, DIALECT_BINARY},   {70, 97, DIALECT_BINARY},  {100, 104, DIALECT_UNARY},
    {121, 204, DIALECT_UNARY},  {210, 218, DIALECT_TERNARY}, {240, 271, DIALECT_NARY},
};

std::string dialectFileName(const char *server) {
  // The installation's folder: SQLCPI, else the home.
  const char *folder = std::getenv("SQLCPI");
  if (!folder) folder = std::getenv("VAK");
  // With neither variable set the name has no folder and is resolved against the working
  // directory.
  std::string name = folder ? std::string(folder) + "/" : std::string();
  return name + server + DIALECT_EXTENSION;
}

}  // namespace

int16_t SRVDefaultClass(int kind) {
  for (const ClassRange &r : defaultRanges)
    if (kind >= r.first && kind <= r.last) return r.cls;
  return DIALECT_NOT_SUPPORTED;
}

void SRVResetDialect(DialectTable *table) {
  table->entries.resize(DIALECT_ENTRIES);
  table->entryCount = DIALECT_ENTRIES;
  for (int k = 0; k < DIALECT_ENTRIES; ++k) {
    DialectEntry &e = table->entries[size_t(k)];
    // Assigning a fresh entry also drops the text and flags of an earlier fill, because resize
    // keeps the entries that already exist.
    e = DialectEntry();
    e.code = int16_t(k);
    e.cls = SRVDefaultClass(k);
  }
}

void SRVDefaultDialect(DialectTable *table, const char *serverName) {
  UTCopyBounded(serverName, table->serverName, sizeof table->serverName);
  table->header = DialectHeader();
  SRVResetDialect(table);
}

void SRVFillDialect(DialectTable *table, const char *serverName, const DialectFile &file) {
  UTCopyBounded(serverName, table->serverName, sizeof table->serverName);
  // The reset must come before the mappings: a kind that the file does not mention keeps its
  // default class and has no text.
  SRVResetDialect(table);
  table->header = file.header;
  for (const DialectMapping &m : file.mappings) {
    // The index is not checked here. SRVReadDialectFile lets through only kinds 0 to 271; mappings
    // built another way must keep to that range.
    DialectEntry &e = table->entries[size_t(m.kind)];
    // The file's class replaces the default in both directions: a line "15|2|Y|Y|text" makes the
    // otherwise unsupported kind 15 binary, and class -2 switches a kind off.
    e.cls = m.cls;
    e.exact = m.exact;
    e.translatable = m.translatable;
    e.hasText = m.translatable != 0;
    e.text = e.hasText ? m.text : std::string();
  }
}

DialectTable *SRVDialectOf(int number) {
  SQLGatewayState &s = SQLState();
  if (number < 0 || size_t(number) >= s.dialect.size()) return nullptr;
  // The state keeps ownership; the pointer holds only until the number's table is replaced.
  return s.dialect[size_t(number)].get();
}

int16_t SRVLoadDialect(int number) {
  int16_t position = SRVFindServer(number);
  SQLGatewayState &s = SQLState();
  // Position -1 is an unknown number and 0 the first entry, which is the local server once
  // SRVAddBuiltins has run. Passing this test also means that the number is at least 1 and has a
  // server name.
  if (position <= 0 || size_t(number) >= s.dialect.size()) return EC_UNKNOWN_SERVER;
  const char *server = SRVServerName(number);
  std::string path = dialectFileName(server);
  std::FILE *file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    ERRPushText(5, path.c_str());
    return DIALECT_ERR_UNREADABLE;
  }
  try {
    DialectFile read;
    int16_t rc = SRVReadDialectFile(file, &read);
    std::fclose(file);
    // Null marks the file as closed, so the handler below closes it only when memory ran out
    // during the reading.
    file = nullptr;
    if (rc != 0) {
      ERRPushText(5, path.c_str());
      return rc;
    }
    // Only the server name's own length is compared: for "oracle" a field "Oracle DB" passes on
    // its first six characters, while "ora" is too short and is refused beforehand.
    size_t length = std::char_traits<char>::length(server);
    if (read.serverField.size() < length ||
        UTCompareNoCase(read.serverField.c_str(), int(length), server, int(length)) != 1)
      return DIALECT_ERR_OTHER_SERVER;
    // Built apart and then swapped in, so that a failure leaves the old table.
    auto table = std::make_unique<DialectTable>();
    SRVFillDialect(table.get(), server, read);
    // The old table is destroyed here, so pointers obtained earlier from SRVDialectOf or
    // SQLDialectEntry for this number become invalid.
    s.dialect[size_t(number)] = std::move(table);
  } catch (const std::bad_alloc &) {
    if (file) std::fclose(file);
    return EC_GATEWAY_NO_MEMORY;
  }
  return 0;
}

const DialectEntry *SQLDialectEntry(int kind) {
  DialectTable *table = SRVDialectOf(SQLTranslation().currentServer);
  if (table == nullptr || kind < 0 || size_t(kind) >= table->entries.size()) return nullptr;
  const DialectEntry &e = table->entries[size_t(kind)];
  // An unsupported kind looks the same as a missing dialect, so callers need only one null test.
  return e.cls == DIALECT_NOT_SUPPORTED ? nullptr : &e;
}
