// vakrun's server list servers.vak: its reading and the kind of a server
// name (see srv_table.h).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "runtime/os/string_utils.h"
#include "runtime/values/bytes.h"
#include "sqlgateway/servers/srv_internal.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

// Holds the server list in one static vector and answers which kind a server name has.
// SRVLoadServerList replaces the whole content, and SRVServerListKind then searches it in file
// order, so the first of two equal names wins. Before a load, or without a match, the answer is
// SRV_KIND_VAK.
struct ListedServer {
  int16_t kind;
  char name[SRV_LIST_NAME_ROOM + 1];
};
std::vector<ListedServer> listed;

}  // namespace

void SRVClearServerList() { listed.clear(); }

int16_t SRVLoadServerList() {
  listed.clear();
  std::string path = SRVHomeDirectory() + "/" + SRV_SERVER_LIST_FILE;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  uint8_t header[SRV_LIST_HEADER];
  int16_t rc = 0;
  if (std::fread(header, 1, sizeof header, file) != sizeof header) {
    rc = SRV_ERR_BAD_ALIAS_LINE;
  } else {
    int16_t count = BYTGet16LE(header);
    try {
      // Reserving everything first means that push_back below needs no further memory. A negative
      // count reserves nothing and reads no records.
      listed.reserve(count > 0 ? size_t(count) : 0);
    } catch (const std::bad_alloc &) {
      rc = EC_GATEWAY_NO_MEMORY;
    }
    for (int i = 0; rc == 0 && i < count; ++i) {
      uint8_t record[SRV_LIST_RECORD];
      if (std::fread(record, 1, sizeof record, file) != sizeof record) {
        // With a count of 3 and only two whole records, those two stay listed and the result is
        // 8229.
        rc = SRV_ERR_BAD_ALIAS_LINE;
        break;
      }
      ListedServer s{BYTGet16LE(record), {}};
      // The name has one byte more than is copied, zeroed above, so it is terminated even when all
      // ten bytes are used.
      std::memcpy(s.name, record + 2, SRV_LIST_NAME_ROOM);
      listed.push_back(s);
    }
  }
  std::fclose(file);
  return rc;
}

int16_t SRVServerListKind(const char *server, int16_t *kind) {
  *kind = SRV_KIND_VAK;
  if (server == nullptr) return 0;
  if (std::strlen(server) > SRV_NAME_MAX) {
    ERRPushText(1, server);
    return EC_UNKNOWN_SERVER;
  }
  for (const ListedServer &s : listed)
    if (UTCompareNoCaseZ(s.name, server) == 1) {
      *kind = s.kind;
      break;
    }
  return 0;
}
