// Test fixture of the SQL gateway: a VAK home of the test's own with the
// build's messages, the error service started, and the gateway stopped
// again after each test; helpers for the alias file and the arguments of
// the last error.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/pointer_table.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/sql_translation.h"
#include "sqlgateway/servers/srv_table.h"
#include "vak_home.h"

// The text of error argument code in the argument buffer ("" when none).
inline std::string errorArgText(int code) {
  const ErrorArgBuffer &b = ERRArgBuffer();
  ErrArgRef args[ERR_MAX_ARGS];
  int last = 0;
  ERRParseArgs(args, &last, b.entries, b.used);
  for (int i = 0; i < last; ++i)
    if (args[i].code == code) return std::string(reinterpret_cast<const char *>(args[i].value), size_t(args[i].length));
  return "";
}

// The gateway as a first CONNECT leaves it: the call-level interface
// started with its status block, the arena front, and the connection index
// given to each of the servers.
inline void connectedGateway(uint8_t *status, int connection, std::initializer_list<int> servers) {
  SQLGatewayState &g = SQLState();
  g.cpiStarted = true;
  g.status = status;
  g.front = SQL_ARENA_FRONT;
  for (int server : servers) g.connection[size_t(server)] = int16_t(connection);
}

// A field reference to the bytes of a test's record at offset (its state
// byte before them).
inline TreePoolHandle recordField(uint8_t *record, uint8_t type, int16_t length, int offset) {
  FieldRefNode f;
  f.type = type;
  f.length = length;
  f.address = PTRegister(record + offset, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, nullptr);
  return NDNew(f);
}

class GatewayTest : public VakHomeTest {
 protected:
  void SetUp() override {
    copyBuildMessages();
    configure();
    startErrors();
    clearOutcome();
  }
  void TearDown() override { SQLTerminate(); }

  // Writes vakalias.vak into the home ("" removes nothing: no file is written).
  void writeAliases(const std::string &text) { home.write(SRV_ALIAS_FILE, text); }

  static std::string argText(int code) { return errorArgText(code); }
};
