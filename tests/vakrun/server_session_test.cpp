// vakrun reaching servers, end to end in tmux: CONNECT starts one server
// access program with one queue on vakrun's shared arena, DISCONNECT ends
// it, and nothing of the link is left once vakrun has ended, normally or
// through the fatal end (what ipcs reads: /proc/sysvipc). The servers are a
// PostgreSQL 15 of the test's own reached through the shipped program
// tarvosk, or the scripted access program where only the link counts.
#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "create_fixture.h"
#include "pg_server.h"
#include "vakrun_fixture.h"

namespace {

namespace fs = std::filesystem;

// The processes whose parent is pid, with their command names.
std::vector<std::pair<pid_t, std::string>> childrenOf(pid_t pid) {
  std::vector<std::pair<pid_t, std::string>> out;
  for (const auto &e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t open = all.find('('), close = all.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(all.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid) out.push_back({pid_t(std::stol(name)), all.substr(open + 1, close - open - 1)});
  }
  return out;
}

// The vakrun process whose working folder is the folder (vakrun works in
// its database folder).
pid_t vakrunIn(const std::string &folder) {
  for (const auto &e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    std::string comm;
    std::ifstream(e.path() / "comm") >> comm;
    if (comm == "vakrun" && fs::read_symlink(e.path() / "cwd", ec) == fs::path(folder)) return pid_t(std::stol(name));
  }
  return -1;
}

// The System V segments made by the processes, and the queues last used by
// them (the columns of /proc/sysvipc: shm cpid is the 5th, msg lspid and
// lrpid the 6th and 7th).
int ipcOf(const char *table, std::vector<int> columns, const std::set<pid_t> &pids) {
  std::ifstream in(std::string("/proc/sysvipc/") + table);
  std::string line;
  std::getline(in, line);
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::vector<std::string> cells;
    for (std::string c; f >> c;) cells.push_back(c);
    for (int col : columns)
      if (size_t(col) < cells.size() && pids.count(pid_t(std::stol(cells[size_t(col)])))) {
        ++n;
        break;
      }
  }
  return n;
}
int segmentsOf(const std::set<pid_t> &pids) { return ipcOf("shm", {4}, pids); }
int queuesOf(const std::set<pid_t> &pids) { return ipcOf("msg", {5, 6}, pids); }

// The servers: a PostgreSQL whose database "shop" of shopuser holds the
// table parts, the alias "pg" of tarvosk, the entity set Part on it, and
// the home as SQLCPI with the program, the jar and the dialect.
class VakrunServers : public VakrunOn<CreateTest> {
 protected:
  void SetUp() override {
    VakrunOn<CreateTest>::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pg_.ok()) << pg_.error();
    ASSERT_TRUE(pg_.createUserAndDatabase("shopuser", "secret1", "shop"));
    pg_.query("CREATE SCHEMA shopuser AUTHORIZATION shopuser", "shop");
    pg_.query("CREATE TABLE shopuser.parts (pno integer PRIMARY KEY, pname varchar(20), price integer)", "shop");
    pg_.query("ALTER TABLE shopuser.parts OWNER TO shopuser", "shop");
    pg_.query("INSERT INTO shopuser.parts VALUES (1, 'bolt', 5), (2, 'nut', 12), (3, 'axle', 40)", "shop");
    writeFile(home_ + "/vakalias.vak", "20 tarvosk pg\n");
    for (const char *name : {"tarvosk", "tarvosk.jar", "tarvosk.sql"})
      fs::copy_file(std::string(VAK_TEST_HOME_DIR) + "/" + name, home_ + "/" + name,
                    fs::copy_options::overwrite_existing);
    auto c = session();
    ASSERT_EQ(codes(*c, {entity("Part") + " ServerAlias = \"pg\" ServerOwner = \"shopuser\" ServerTable = \"parts\"",
                         field(1, "pno", "Part", "int", 0, "IndexKind = \"pkey\""), field(2, "pname", "Part", "char", 20),
                         field(3, "price", "Part", "int", 0)}),
              (std::vector<int>{0, 0, 0, 0}));
    ASSERT_EQ(CreateTest::run(*c, "CREATE ENTITYSET Part IN VAK").code, 0) << serverLog();
    ASSERT_EQ(CreateTest::run(*c, "ENDTRANSACTION").code, 0);
    endSession(*c);
  }
  int sessions() {
    return std::stoi("0" + pg_.query("SELECT count(*) FROM pg_stat_activity WHERE usename = 'shopuser'"));
  }

  // Statements typed one by one; each waits for the marker written after
  // it (typed ahead, which is harmless for a statement that shows nothing).
  // A statement that fails waits for the pager's pause after it first,
  // which Return ends.
  void enter(const std::string &statement, bool fails = false) {
    tmux().line(statement);
    if (fails) {
      ++pauses_;
      bool paused = false;
      for (int i = 0; i < 300 && !paused; ++i) {
        paused = TmuxCount(tmux().recorded(), "Press <Return> to continue") >= pauses_;
        if (!paused) ::usleep(100000);
      }
      ASSERT_TRUE(paused) << statement << "\n" << tmux().screen();
      tmux().key("Enter");
    }
    std::string marker = "done" + std::to_string(++marks_);
    tmux().line("OUTPUT \"" + marker + "\"");
    ASSERT_TRUE(tmux().waitForCount(marker, 2)) << statement << "\n" << tmux().screen();
  }
  // A statement that shows something: nothing is typed until the screen
  // holds what it should show.
  bool show(const std::string &statement, const std::string &shown) {
    tmux().line(statement);
    return tmux().waitFor(shown);
  }
  // A folder whose program "tarvosk" is the scripted access program.
  std::string scriptedFolder() {
    std::string folder = root_.path() + "/scripted";
    ::mkdir(folder.c_str(), 0700);
    fs::create_symlink(std::string(VAK_TEST_BIN_DIR) + "/scripted/scripted_access", folder + "/tarvosk");
    return folder;
  }
  static std::string connect(const std::string &alias, int port = 5432) {
    return "CONNECT TO \"" + alias + "\" USING (\"shop\", \"postgres\", \"shopuser\", \"secret1\", \"" +
           std::to_string(port) + "\", \"127.0.0.1\")";
  }
  std::set<pid_t> processes(pid_t vakrun) {
    std::set<pid_t> all{vakrun};
    for (auto &c : childrenOf(vakrun)) all.insert(c.first);
    return all;
  }

  PgServer pg_;
  int marks_ = 0, pauses_ = 0;
};

}  // namespace

// CONNECT starts one tarvosk with one queue and one segment; DISCONNECT
// ends it; after Ctrl-D vakrun ends with status 0 and leaves nothing.
TEST_F(VakrunServers, ConnectAndDisconnectThroughTarvosk) {
  startVakrun({}, {"SQLCPI=" + home_});
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  pid_t vakrun = vakrunIn(db_);
  ASSERT_GT(vakrun, 0);
  enter(connect("pg", pg_.port()));
  EXPECT_TRUE(show("OUTPUT $isconnected(\"pg\")", "OUTPUT $isconnected(\"pg\")\n1\n")) << tmux().screen();
  auto children = childrenOf(vakrun);
  ASSERT_EQ(children.size(), size_t(1)) << tmux().screen();
  EXPECT_EQ(children[0].second, "tarvosk");
  EXPECT_EQ(sessions(), 1);
  std::set<pid_t> link = processes(vakrun);
  EXPECT_EQ(queuesOf(link), 1);
  EXPECT_EQ(segmentsOf({vakrun}), 1);

  enter("DISCONNECT FROM \"pg\"");
  EXPECT_TRUE(childrenOf(vakrun).empty()) << "the program has ended";
  EXPECT_EQ(queuesOf(link), 0);
  EXPECT_TRUE(show("OUTPUT $isconnected(\"pg\")", "OUTPUT $isconnected(\"pg\")\n0\n")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
  EXPECT_EQ(segmentsOf({vakrun}), 0);
  EXPECT_EQ(queuesOf(link), 0);
}

// LIST and FIND over the server's set read its rows through tarvosk: the
// rows in the server's order, and the count the server's own count gives.
TEST_F(VakrunServers, ListAndFindReadTheServersRows) {
  startVakrun({}, {"SQLCPI=" + home_});
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  enter(connect("pg", pg_.port()));
  EXPECT_TRUE(show("LIST ALL Part ORDER BY pname", "       3 axle                       40\n"
                                                  "       1 bolt                        5\n"
                                                  "       2 nut                        12\n"))
      << tmux().screen();
  EXPECT_NE(tmux().screen().find("     pno pname                   price\n"), std::string::npos) << tmux().screen();
  std::string count = pg_.query("SELECT count(*) FROM shopuser.parts WHERE price > 10", "shop");
  ASSERT_EQ(count, "2\n");
  enter("FIND Part WHERE price > 10");
  EXPECT_TRUE(show("OUTPUT $SetCount", "OUTPUT $SetCount\n           2\n")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// ADD puts its row on the server, which the server's own query then sees
// and a FIND counts with the others; a row whose key is there already is
// refused with the text of 8007, leaves the server's row as it was, and the
// session goes on.
TEST_F(VakrunServers, AddPutsTheRowOnTheServer) {
  startVakrun({}, {"SQLCPI=" + home_});
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  enter(connect("pg", pg_.port()));
  enter("ADD Part LET pno = 4 pname = \"cog\" price = 25");
  const std::string rows = "SELECT pno, pname, price FROM shopuser.parts ORDER BY pno";
  EXPECT_EQ(pg_.query(rows, "shop"), "1|bolt|5\n2|nut|12\n3|axle|40\n4|cog                 |25\n") << tmux().screen();
  EXPECT_TRUE(show("OUTPUT $MemberCount", "OUTPUT $MemberCount\n           1\n")) << tmux().screen();

  ASSERT_EQ(pg_.query("SELECT count(*) FROM shopuser.parts WHERE price > 10", "shop"), "3\n");
  enter("FIND Part WHERE price > 10");
  EXPECT_TRUE(show("OUTPUT $SetCount", "OUTPUT $SetCount\n           3\n")) << tmux().screen();

  enter("ADD Part LET pno = 1 pname = \"dup\" price = 1", true);
  EXPECT_NE(tmux().recorded().find("The record was refused: a required value is missing or a unique key is already present."),
            std::string::npos)
      << tmux().recorded();
  EXPECT_EQ(pg_.query("SELECT pname, price FROM shopuser.parts WHERE pno = 1", "shop"), "bolt|5\n");
  EXPECT_TRUE(show("OUTPUT $isconnected(\"pg\")", "OUTPUT $isconnected(\"pg\")\n1\n")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// An SQLCPI folder without tarvosk: the program cannot be started, the
// message names its path and the session goes on.
TEST_F(VakrunServers, AFolderWithoutTheProgramShowsWhyAndTheSessionGoesOn) {
  std::string empty = root_.path() + "/nocpi";
  ::mkdir(empty.c_str(), 0700);
  startVakrun({}, {"SQLCPI=" + empty});
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  enter(connect("pg", pg_.port()), true);
  EXPECT_NE(tmux().recorded().find("The server-access program or process could not be started: " + empty + "/tarvosk."),
            std::string::npos)
      << tmux().recorded();
  EXPECT_TRUE(show("OUTPUT $isconnected(\"pg\")", "OUTPUT $isconnected(\"pg\")\n0\n")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// Sixteen connections are the most: the seventeenth alias is refused with
// 8321, and the end of the session ends all sixteen programs (scripted
// ones: only the link counts here).
TEST_F(VakrunServers, TheSeventeenthConnectionIsRefused) {
  std::string aliases;
  for (int i = 1; i <= 17; ++i) aliases += std::to_string(20 + i) + " tarvosk s" + std::to_string(i) + "\n";
  writeFile(home_ + "/vakalias.vak", aliases);
  startVakrun({}, {"SQLCPI=" + scriptedFolder()});
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  pid_t vakrun = vakrunIn(db_);
  ASSERT_GT(vakrun, 0);
  for (int i = 1; i <= 16; ++i) enter(connect("s" + std::to_string(i)));
  EXPECT_EQ(childrenOf(vakrun).size(), size_t(16));
  EXPECT_EQ(tmux().recorded().find("16 connections are open"), std::string::npos) << tmux().screen();
  enter(connect("s17"), true);
  EXPECT_NE(tmux().recorded().find("The call-level interface refused the operation: 16 connections are open."),
            std::string::npos)
      << tmux().screen();
  std::set<pid_t> link = processes(vakrun);
  EXPECT_EQ(queuesOf(link), 16);
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
  EXPECT_EQ(segmentsOf({vakrun}), 0);
  EXPECT_EQ(queuesOf(link), 0);
}

// The fatal end (the quit key answered n) ends the link too.
TEST_F(VakrunServers, TheFatalEndLeavesNothingOfTheLink) {
  writeFile(home_ + "/vakalias.vak", "21 tarvosk s1\n22 tarvosk s2\n");
  documents({{"spin", {"WHILE 1 = 1", "ENDWHILE"}}});
  startVakrun({}, {"SQLCPI=" + scriptedFolder()});
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  pid_t vakrun = vakrunIn(db_);
  ASSERT_GT(vakrun, 0);
  enter(connect("s1"));
  enter(connect("s2"));
  std::set<pid_t> link = processes(vakrun);
  ASSERT_EQ(link.size(), size_t(3));
  EXPECT_EQ(queuesOf(link), 2);
  EXPECT_EQ(segmentsOf({vakrun}), 1);
  tmux().line("spin");
  tmux().key("C-\\");
  ASSERT_TRUE(tmux().waitFor("Continue in VAK (y or n)?")) << tmux().screen();
  tmux().line("n");
  ASSERT_TRUE(tmux().waitForRecorded(kEnded)) << tmux().screen();
  EXPECT_NE(tmux().recorded().find(std::string(kEnded) + "98]"), std::string::npos) << tmux().recorded();
  EXPECT_EQ(segmentsOf({vakrun}), 0);
  EXPECT_EQ(queuesOf(link), 0);
  for (pid_t p : link) EXPECT_NE(::kill(p, 0), 0) << "process " << p << " is left";
}
