// The server table and its lookups between alias, server number, server
// name and kind code (see srv_table.h).
#include <array>
#include <cstring>

#include "runtime/errors/errors.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/servers/srv_internal.h"
#include "runtime/os/string_utils.h"

namespace {

// Keeps the server table in a fixed array of which the first entryCount slots are in use. The
// lookups scan those slots from the start, by number or by name without regard to case, and hand
// out positions or pointers into the array. SRVAddBuiltins has to fill the table before aliases
// are added, because position 0 is treated as the local server. Pointers stay inside the array
// after a clear, but their slots may then be reused.
std::array<ServerEntry, SRV_TABLE_MAX> entries;
int entryCount = 0;

struct KindName {
  const char *name;
  int16_t kind;
};
constexpr KindName kindNames[] = {
    {"vak", SRV_KIND_VAK},         {"postgres", SRV_KIND_POSTGRES}, {"sqlserver", SRV_KIND_SQLSERVER},
    {"oracle", SRV_KIND_ORACLE},   {"mysql", SRV_KIND_MYSQL},       {"ibmdb2", SRV_KIND_IBMDB2},
    {SRV_AGENT_NAME, SRV_KIND_AGENT}, {SRV_JDBC_NAME, SRV_KIND_JDBC},
};

ServerEntry *entryOf(int number) {
  int16_t at = SRVFindServer(number);
  return at < 0 ? nullptr : &entries[size_t(at)];
}

}  // namespace

// Only the count is reset; the old entries stay in storage, out of reach of the lookups, until
// SRVAddEntry overwrites them.
void SRVClearTable() { entryCount = 0; }

bool SRVAddEntry(int number, const char *server, const char *alias) {
  // Duplicates are not checked here: with two entries of one number, SRVFindServer would find only
  // the first, so the caller must test beforehand.
  if (entryCount >= SRV_TABLE_MAX || number < SRV_NUMBER_MIN || number > SRV_NUMBER_MAX) return false;
  ServerEntry &e = entries[size_t(entryCount++)];
  // Clears what an earlier use of the slot left, including its kind, which returns to unknown.
  e = ServerEntry();
  e.number = int16_t(number);
  UTCopyBounded(server, e.server, sizeof e.server);
  UTCopyBounded(alias, e.alias, sizeof e.alias);
  return true;
}

void SRVAddBuiltins() {
  SRVClearTable();
  // Must be added first to get position 0.
  SRVAddEntry(SRV_LOCAL, SRV_LOCAL_NAME, SRV_LOCAL_NAME);
  SRVAddEntry(SRV_AGENT, SRV_AGENT_NAME, SRV_AGENT_NAME);
  SRVAddEntry(SRV_JDBC, SRV_JDBC_NAME, SRV_JDBC_NAME);
}

int SRVEntryCount() { return entryCount; }

const ServerEntry *SRVEntryAt(int position) {
  return position >= 0 && position < entryCount ? &entries[size_t(position)] : nullptr;
}

int16_t SRVFindServer(int number) {
  if (number < SRV_NUMBER_MIN || number > SRV_NUMBER_MAX) return -1;
  for (int i = 0; i < entryCount; ++i)
    if (entries[size_t(i)].number == number) return int16_t(i);
  return -1;
}

const ServerEntry *SRVFindServerNamed(const char *server) {
  // Aliases repeat the name of the server behind them, so several entries can match; the first one
  // is returned.
  for (int i = 0; i < entryCount; ++i)
    if (UTCompareNoCaseZ(entries[size_t(i)].server, server) == 1) return &entries[size_t(i)];
  return nullptr;
}

const ServerEntry *SRVFindAliasNamed(const char *alias) {
  for (int i = 0; i < entryCount; ++i)
    if (UTCompareNoCaseZ(entries[size_t(i)].alias, alias) == 1) return &entries[size_t(i)];
  return nullptr;
}

int16_t SRVFindAlias(int optional, const char *alias, char *serverName, uint8_t *number) {
  *number = SRV_LOCAL;
  if (alias == nullptr) return 0;
  // Reads the byte before the text, so with optional set the caller must pass a pointer that has
  // one.
  if (optional && uint8_t(alias[-1]) != 1) return 0;
  char name[SRV_ALIAS_SCAN_MAX + 1] = {};
  int length = 0;
  // Scanning beyond the 8 allowed characters lets the error show more of the alias: a text of 25
  // characters is reported by its first 18. The zeroed extra byte terminates the copy.
  while (length < SRV_ALIAS_SCAN_MAX && alias[length] != '\0' && alias[length] != ' ') {
    name[length] = alias[length];
    ++length;
  }
  if (length == 0) return 0;
  if (length > SRV_NAME_MAX) {
    ERRPushText(1, name);
    return EC_UNKNOWN_SERVER;
  }
  const ServerEntry *e = SRVFindAliasNamed(name);
  if (e == nullptr) {
    // The number stays 1 and serverName is not written.
    if (optional) return 0;
    ERRPushText(1, name);
    return EC_UNKNOWN_SERVER;
  }
  *number = uint8_t(e->number);
  if (serverName) UTCopyBounded(e->server, serverName, SRV_NAME_MAX + 1);
  return 0;
}

const char *SRVAliasName(int number) {
  const ServerEntry *e = entryOf(number);
  return e ? e->alias : nullptr;
}

const char *SRVServerName(int number) {
  const ServerEntry *e = entryOf(number);
  return e ? e->server : nullptr;
}

int SRVIsAgentServer(int number) {
  int16_t at = SRVFindServer(number);
  if (at < 0) {
    ERRPushInt16(1, int16_t(number));
    ERRRaise(EC_UNKNOWN_SERVER);
    return 0;
  }
  // The server name decides, not the number: an alias numbered 20 and backed by "rizuvav" gives 1
  // as well.
  return at > 0 && UTCompareNoCaseZ(entries[size_t(at)].server, SRV_AGENT_NAME) == 1 ? 1 : 0;
}

int16_t SRVKindCode(int number, const char *productName) {
  ServerEntry *e = entryOf(number);
  if (e == nullptr || productName == nullptr) return SRV_KIND_UNKNOWN;
  for (const KindName &k : kindNames)
    if (UTCompareNoCaseZ(productName, k.name) == 1) {
      e->kind = k.kind;
      return k.kind;
    }
  return SRV_KIND_UNKNOWN;
}

void SRVSetServerKind(int number, int16_t kind) {
  if (ServerEntry *e = entryOf(number)) e->kind = kind;
}

int16_t SRVServerKind(int number) {
  const ServerEntry *e = entryOf(number);
  return e ? e->kind : int16_t(SRV_KIND_UNKNOWN);
}
