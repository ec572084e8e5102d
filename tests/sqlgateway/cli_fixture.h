// Fixture of the client library's tests: a VAK home of the test's own (the
// server log and the messages file there, the error service started on it),
// the library's process state forgotten, and a connection to a scripted
// peer that answered the connect request. A receive time-out on the
// connection's socket turns a wait that should not happen into a failure.
#pragma once
#include <sys/socket.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/values/bytes.h"
#include "sqlgateway/client/cli_library.h"
#include "sqlgateway/client/cli_status.h"
#include "scripted_peer.h"
#include "runtime/io/server_log.h"
#include "vak_home.h"

class CLITest : public VakHomeTest {
 protected:
  void SetUp() override {
    copyBuildMessages();
    configure();
    startErrors();
    clearOutcome();
    CLIResetProcessState();
    NETSetLogPrefix("[Vak] ");
  }
  void TearDown() override {
    if (connection) CLIDisconnect(connection);
    connection = nullptr;
  }

  // Connects to the peer (which greets first); the socket gets a receive
  // time-out of 10 seconds.
  CLIConnection *connect(ScriptedPeer &peer) {
    peer.greet();
    connection = CLIConnect("127.0.0.1", "testdb", peer.service().c_str());
    if (connection) {
      timeval tv{10, 0};
      ::setsockopt(connection->socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    return connection;
  }

  // The status body: int16 code, int16 class.
  static Bytes pair(int code, int cls) {
    Bytes b(4);
    BYTPut16BE(b.data(), uint16_t(code));
    BYTPut16BE(b.data() + 2, uint16_t(cls));
    return b;
  }
  static Bytes i16(int v) {
    Bytes b(2);
    BYTPut16BE(b.data(), uint16_t(v));
    return b;
  }
  static Bytes i32(int32_t v) {
    Bytes b(4);
    BYTPut32BE(b.data(), uint32_t(v));
    return b;
  }
  std::string serverLog() const { return TempDir::read(home.file("vaksvlog.vak")); }

  CLIConnection *connection = nullptr;
};
