// vakrun's server list servers.vak in the home: its reading, written out
// byte by byte, and the kind a server name gets from it.
#include <gtest/gtest.h>

#include <string>

#include "sqlgateway/servers/srv_table.h"
#include "vak_home.h"

namespace {

// Writes server lists byte by byte into the test home, loads them and checks the kind each name
// then gets. The loaded list is shared state, so TearDown clears it for the next test.
class ServerList : public VakHomeTest {
 protected:
  void TearDown() override { SRVClearServerList(); }

  // The name overwrites zero fill from byte 2, so more than 10 characters would lengthen the
  // record.
  static std::string record(int16_t kind, const std::string &name) {
    std::string r(12, '\0');
    r[0] = char(kind & 0xff);
    r[1] = char((kind >> 8) & 0xff);
    r.replace(2, name.size(), name);
    return r;
  }
  static std::string header(int16_t count) {
    std::string h(12, 'x');  // bytes 2-11 are not read
    h[0] = char(count & 0xff);
    h[1] = char((count >> 8) & 0xff);
    return h;
  }
  int16_t kindOf(const char *name) {
    // No test expects -5, so a kind left unset fails the comparison.
    int16_t kind = -5;
    EXPECT_EQ(SRVServerListKind(name, &kind), 0) << name;
    return kind;
  }
};

}  // namespace

TEST_F(ServerList, WithoutTheFileEveryServerHasKindOne) {
  EXPECT_EQ(SRVLoadServerList(), 0);
  EXPECT_EQ(kindOf("tarvosk"), 1);
  EXPECT_EQ(kindOf("rizuvav"), 1);
}

TEST_F(ServerList, RecordsGiveTheKindWithoutRegardToCase) {
  // 258 is stored as bytes 2 and 1; reading only the low byte would give 2.
  home.write(SRV_SERVER_LIST_FILE, header(3) + record(2, "tarvosk") + record(3, "MSSQL") + record(258, "big9name"));
  EXPECT_EQ(SRVLoadServerList(), 0);
  EXPECT_EQ(kindOf("TARVOSK"), 2);
  EXPECT_EQ(kindOf("mssql"), 3);
  EXPECT_EQ(kindOf("Big9name"), 258);
  EXPECT_EQ(kindOf("other"), 1);
  int16_t kind = 0;
  // Nine characters are refused, though the eight of "Big9name" pass.
  EXPECT_EQ(SRVServerListKind("ninechars", &kind), 7901);
}

TEST_F(ServerList, AShortFileGives8229) {
  // In the second case the last record has 11 of its 12 bytes, so "sql" gets 1, not 3.
  struct Case {
    const char *what;
    std::string bytes;
    int16_t kindOfFirst;
  } cases[] = {
      {"short header", header(1).substr(0, 11), 1},
      {"short record", header(2) + record(4, "ora") + record(3, "sql").substr(0, 11), 4},
  };
  for (const Case &c : cases) {
    home.write(SRV_SERVER_LIST_FILE, c.bytes);
    EXPECT_EQ(SRVLoadServerList(), 8229) << c.what;
    EXPECT_EQ(kindOf("ora"), c.kindOfFirst) << c.what << ": the records before it stay";
    EXPECT_EQ(kindOf("sql"), 1) << c.what;
  }
}
