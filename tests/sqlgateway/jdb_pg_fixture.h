// Test fixture of the JDBC back end end to end: the real server-access
// module of the build (tarvosk.jar, run by the machine's java) against a
// PostgreSQL server of the test's own, with the users alice (database
// "shop") and bob ("depot"), reached through the aliases "PG1" and "PG2"
// of servers 20 and 21.
#pragma once
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "jdb_fixture.h"
#include "pg_server.h"

class PgTest : public GatewayTest {
 protected:
  PgServer pg;
  ScopedEnv sqlcpi{"SQLCPI", VAK_TEST_HOME_DIR};
  std::string port = std::to_string(pg.port());

  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_TRUE(pg.ok()) << pg.error();
    ASSERT_TRUE(pg.createUserAndDatabase("alice", "secret1", "shop"));
    ASSERT_TRUE(pg.createUserAndDatabase("bob", "secret2", "depot"));
    writeAliases("20 tarvosk PG1\n21 tarvosk PG2\n");
    ASSERT_EQ(SQLInit(), 0);
    JDBInstallBackEnd();
  }
  void TearDown() override {
    GatewayTest::TearDown();
    CPIJdbcBackEnd() = CPIBackEnd();
  }
  int16_t connectAlias(const char *alias, const char *db, const char *user, const char *password,
                       const char *product = "postgres") {
    const char *texts[SQL_CONNECT_TEXTS] = {db, product, user, password, port.c_str(), "127.0.0.1"};
    return SQLConnectAlias(alias, texts);
  }
  int sessions(const std::string &user) { return std::stoi("0" + pg.query(
      "SELECT count(*) FROM pg_stat_activity WHERE usename = '" + user + "'")); }
  // Waits until the server counts the sessions of the user (a closed
  // connection leaves the server's view a moment after).
  bool waitForSessions(const std::string &user, int n) {
    for (int i = 0; i < 100; ++i) {
      if (sessions(user) == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};
