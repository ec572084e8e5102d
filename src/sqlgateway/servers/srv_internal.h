// Pieces of the server table shared by its own files (not for callers
// outside the SQL gateway's server-table and dialect modules).
#pragma once
#include <string>

#include "sqlgateway/servers/srv_table.h"

// The three built-in servers in an emptied table.
void SRVAddBuiltins();
// Appends {number, kind -1, server, alias}; false when the table is full or
// the number is outside 1 to 254.
bool SRVAddEntry(int number, const char *server, const char *alias);
// The first entry whose server name, or alias, equals the text without
// regard to case; null when none.
const ServerEntry *SRVFindServerNamed(const char *server);
const ServerEntry *SRVFindAliasNamed(const char *alias);
// The home directory: $VAK without leading and trailing blanks.
std::string SRVHomeDirectory();
