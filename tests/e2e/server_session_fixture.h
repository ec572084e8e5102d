// Sessions of the real vakdbagent with a PostgreSQL 15 of the test's own:
// the user shopuser (password "secret1") owns the database "shop", the
// home's alias file names it "pg" (an alias of "tarvosk"), and SQLCPI
// points at the home with the dialect files. CONNECT statements for it
// and the count of shopuser's sessions on the server.
#pragma once
#include <chrono>
#include <string>
#include <thread>

#include "create_fixture.h"
#include "pg_server.h"

class ServerSessionTest : public CreateTest {
 protected:
  void SetUp() override {
    CreateTest::SetUp();
    ASSERT_TRUE(pg_.ok()) << pg_.error();
    ASSERT_TRUE(pg_.createUserAndDatabase("shopuser", "secret1", "shop"));
    writeFile(db_ + "/config.vak", "banner no\nserver request tracing yes\n");
    writeFile(home_ + "/vakalias.vak", "20 tarvosk pg\n");
    writeFile(home_ + "/tarvosk.sql", TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/tarvosk.sql"));
  }
  std::unique_ptr<ProtoClient> serverSession() {
    return session({"SQLCPI=" + std::string(VAK_TEST_HOME_DIR)});
  }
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
