// Fixture of the end-to-end tests of sets on a foreign SQL server: the
// definition records' fixture with a PostgreSQL 15 of the test's own, on
// which the user shopuser (password "secret1") owns the database "shop";
// the home's vakalias.vak makes "pg" an alias of "tarvosk" (number 20) and
// holds the JDBC module's dialect file; sessions with SQLCPI the home, the
// CONNECT statement of "pg", and the count of shopuser's sessions on the
// server. A test makes its tables (query) and defines its sets.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "create_fixture.h"
#include "pg_server.h"

class ServerSessionTest : public CreateTest {
 protected:
  void SetUp() override {
    CreateTest::SetUp();
    ASSERT_TRUE(pg_.ok()) << pg_.error();
    ASSERT_TRUE(pg_.createUserAndDatabase("shopuser", "secret1", "shop"));
    writeFile(home_ + "/vakalias.vak", "20 tarvosk pg\n");
    writeFile(home_ + "/tarvosk.sql", TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/tarvosk.sql"));
  }

  // One SQL text run on "shop" as the superuser; its rows.
  std::string query(const std::string &sql) { return pg_.query(sql, "shop"); }
  // A session that finds the JDBC module and the dialect files in the home.
  std::unique_ptr<ProtoClient> serverSession() { return session({"SQLCPI=" + std::string(VAK_TEST_HOME_DIR)}); }
  // The CONNECT statement with the USING list given, or the full one.
  std::string connect(const std::string &alias = "\"pg\"", const std::string &list = "") const {
    std::string texts = list.empty() ? "\"shop\", \"postgres\", \"shopuser\", \"secret1\", \"" +
                                           std::to_string(pg_.port()) + "\", \"127.0.0.1\""
                                     : list;
    return "CONNECT TO " + alias + " USING (" + texts + ")";
  }
  int sessions() {
    return std::stoi("0" + pg_.query("SELECT count(*) FROM pg_stat_activity WHERE usename = 'shopuser'"));
  }
  // A closed connection leaves the server's view a moment after.
  bool waitForSessions(int n) {
    for (int i = 0; i < 100; ++i) {
      if (sessions() == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  PgServer pg_;
};
