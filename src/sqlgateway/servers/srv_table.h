// The server table: every foreign server the agent knows, by server number
// and by alias. It begins with the three built-in servers "vak" (1, the
// local database), "rizuvav" (15, another agent) and "tarvosk" (16, the JDBC
// module); the aliases of the installation's alias file vakalias.vak
// follow, each backed by one of them. The table holds one entry per server
// number; valid numbers are 1 to 254, so every per-server table of the
// gateway (255 entries) can be indexed by a number.
//
// vakalias.vak (text, read 255 characters at a time; "%", CR and LF end a
// line; blank lines are skipped): "<number> <server> <alias>", tokens split
// at blanks, further tokens ignored; a line without server or alias is
// skipped.
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/errors/errors.h"

enum : int {
  SRV_NAME_MAX = 8,          // longest server name and alias
  SRV_ALIAS_SCAN_MAX = 18,   // characters of an alias text looked at
  SRV_NUMBER_MIN = 1,
  SRV_NUMBER_MAX = 254,
  SRV_TABLE_MAX = SRV_NUMBER_MAX,  // one entry per server number
  SRV_ALIAS_LINE_MAX = 255,  // characters of the alias file read at a time
};

// The built-in servers.
enum : int { SRV_LOCAL = 1, SRV_AGENT = 15, SRV_JDBC = 16 };
#define SRV_LOCAL_NAME "vak"
#define SRV_AGENT_NAME "rizuvav"
#define SRV_JDBC_NAME "tarvosk"
#define SRV_ALIAS_FILE "vakalias.vak"

// Kind codes of the SQL product behind a server, as a connection reports it.
enum : int16_t {
  SRV_KIND_UNKNOWN = -1,  // until a connection has reported its product
  SRV_KIND_VAK = 1,
  SRV_KIND_POSTGRES = 2,
  SRV_KIND_SQLSERVER = 3,
  SRV_KIND_ORACLE = 4,
  SRV_KIND_MYSQL = 5,
  SRV_KIND_IBMDB2 = 7,
  SRV_KIND_AGENT = 15,
  SRV_KIND_JDBC = 16,
};

// Codes of this module.
enum : int16_t {
  SRV_ERR_BAD_ALIAS_LINE = 8229,  // alias file line refused
};

struct ServerEntry {
  int16_t number = 0;
  int16_t kind = SRV_KIND_UNKNOWN;
  char server[SRV_NAME_MAX + 1] = {};
  char alias[SRV_NAME_MAX + 1] = {};
};

// Builds the table: the built-ins, then the alias file in the home ($VAK
// without its outer blanks). A missing file leaves the built-ins alone. A
// bad line raises 8229 with the offending token (argument 1) and stops the
// reading; the entries before it stay. Result 0 or 8229.
int16_t SRVLoadAliases();
// Reads alias lines from an open file into the table as it stands (the
// second step of SRVLoadAliases); 0 or 8229 (raised).
int16_t SRVReadAliases(std::FILE *file);
// Empties the table (no server is known afterwards).
void SRVClearTable();

// Resolves an alias: *number is set to 1 first; the alias is the text up to
// its first NUL or blank (at most 18 characters looked at). With optional
// set the text is a dictionary text field whose preceding byte is its
// presence mark: a mark other than 1 gives 0 and the default. An empty
// alias gives 0. An alias of 9 or more characters gives 7901; otherwise it
// is compared without regard to case with every alias of the table: on a
// match *number and serverName (room for 9 bytes; may be null) get the
// entry's number and server name, result 0. No match: 0 when optional, else
// 7901. On 7901 the alias is pushed as argument 1 (nothing is raised).
int16_t SRVFindAlias(int optional, const char *alias, char *serverName, uint8_t *number);
// The table position of the entry with that number, or -1.
int16_t SRVFindServer(int number);
// The entry at a table position (0 to count - 1), or null.
const ServerEntry *SRVEntryAt(int position);
int SRVEntryCount();
// The alias and the server name of a number; null for an unknown number.
const char *SRVAliasName(int number);
const char *SRVServerName(int number);
// 1 when the entry of the number is not the first one and its server is
// "rizuvav" (without regard to case); 0 for the local server; an unknown
// number raises 7901 (argument 1: the number) and gives 0.
int SRVIsAgentServer(int number);
// Maps a reported product name to its kind code, stores it in the entry of
// the number and returns it; -1 for an unlisted name (the entry stays as it
// is) or an unknown number.
int16_t SRVKindCode(int number, const char *productName);
// The stored kind code of a number, or -1 for an unknown number.
int16_t SRVServerKind(int number);
// Stores a kind code in the entry of a number (nothing for an unknown one).
void SRVSetServerKind(int number, int16_t kind);

// vakrun's server list servers.vak in the home, little-endian:
//   0        12 bytes  header: int16 record count (bytes 2-11 not read)
//   12+12i   12 bytes  record i: int16 server kind, char[10] server name
//                      (NUL-terminated)
// The records stay in file order. A missing file leaves the list empty.
#define SRV_SERVER_LIST_FILE "servers.vak"
enum : int { SRV_LIST_HEADER = 12, SRV_LIST_RECORD = 12, SRV_LIST_NAME_ROOM = 10 };
// Reads the list: 0 (also without a file), 8229 for a short header or
// record (the records before it stay), 8212 when there is no memory for
// the records. Nothing is raised.
int16_t SRVLoadServerList();
// The kind code of a server name, compared without regard to case; a name
// that is not listed gets kind 1. 0, or 7901 (argument 1 the name) for a
// name of more than 8 characters.
int16_t SRVServerListKind(const char *server, int16_t *kind);
// Empties the list.
void SRVClearServerList();
