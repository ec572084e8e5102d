// The client's compiled-procedure store through the real vakdbagent on a
// database made by vakinit ("multiuser create" yes): compile areas opened,
// filled and closed (opcodes 11, 12, 13), the handles of the batched
// replies run in place of a text (opcodes 26, 9, 6), refused names and
// handles, the lock of an open area between two sessions, the group's
// right to a name, a command of several statements, and the user files on
// the plain block path inside an update transaction.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "users_fixture.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A handle: the name's bytes and the number, little-endian.
Bytes handleOf(const std::string &name, int32_t number) {
  Bytes h = bytes(name);
  for (int i = 0; i < 4; ++i) h.push_back(uint8_t(uint32_t(number) >> (8 * i)));
  return h;
}

class ProcedureStoreTest : public UsersAgentTest {
 protected:
  // Opcode 11: the reply's two int16 fields.
  static Bytes openArea(ProtoClient &c, const Bytes &name) {
    ProtoWriter w;
    w.i32(int32_t(name.size())).bytes(name.data(), name.size());
    EXPECT_TRUE(c.sendRequest(11, w.data()));
    Bytes body;
    EXPECT_TRUE(c.readReply(&body));
    return body;
  }
  static Bytes openArea(ProtoClient &c, const std::string &name) { return openArea(c, bytes(name)); }
  static Bytes closeArea(ProtoClient &c) {
    EXPECT_TRUE(c.sendRequest(13));
    Bytes body;
    EXPECT_TRUE(c.readReply(&body));
    return body;
  }
  // Opcode 12 with the text: the batched reply's bytes.
  static Bytes compile(ProtoClient &c, const std::string &text) {
    ProtoWriter w;
    w.i32(7).i32(int32_t(text.size())).bytes(text).i16(0);
    EXPECT_TRUE(c.sendRequest(12, w.data()));
    Bytes body;
    EXPECT_TRUE(c.readReply(&body));
    return body;
  }
  // The batched reply of a compile that succeeded with this handle.
  static Bytes batched(const Bytes &handle, int code = 0, int cls = 0) {
    ProtoWriter w;
    w.i16(int16_t(code)).i16(int16_t(cls)).i32(int32_t(handle.size())).bytes(handle.data(), handle.size());
    return w.data();
  }
  // An execute request with a handle in place of the text (n = -size).
  static Outcome runHandle(ProtoClient &c, const Bytes &handle, int16_t opcode = 26) {
    ProtoWriter w;
    w.i32(1).i32(-int32_t(handle.size())).bytes(handle.data(), handle.size()).i16(0);
    if (opcode == 24 || opcode == 25) w.i16(0);
    EXPECT_TRUE(c.sendRequest(opcode, w.data()));
    return outcome(c);
  }
  static Bytes pair(int first, int second) { return ProtoWriter().i16(int16_t(first)).i16(int16_t(second)).data(); }

  std::string store() const { return db_ + "/servcomp"; }
  static int modeOf(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  }
  // The records of procedure 1 of a user's file, in index order.
  std::vector<Bytes> records(const std::string &user) {
    std::vector<Bytes> out;
    withStorage([&] {
      std::string path = "servcomp/" + user;
      int32_t number = 1;
      ValueDescriptor key{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(&number)};
      ESFILE f;
      BTHandle index;
      ASSERT_EQ(EIOOpen(path.c_str(), 0, 0, &f), 0);
      ASSERT_EQ(BTOpen(path.c_str(), 20, key, 0, &index), 0);
      BTKey wanted;
      wanted.value = key;
      BTCursor at;
      for (int16_t rc = BTFind(&index, wanted, VAL_OP_EQUAL, nullptr, &at); rc == 0;
           rc = BTFindNext(&index, VAL_OP_EQUAL, nullptr, &at)) {
        Bytes r(40000);
        int length = int(r.size());
        ASSERT_EQ(EIORead(&f, at.entry.address, r.data(), &length), 0);
        r.resize(size_t(length));
        out.push_back(r);
      }
      BTClose(&index);
      EIOClose(&f);
    });
    return out;
  }
  // Writes a user file whose procedure 1 is these records.
  void writeUserFile(const std::string &user, const std::vector<Bytes> &procedure) {
    withStorage([&] {
      std::string path = "servcomp/" + user;
      int32_t number = 1;
      ValueDescriptor key{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(&number)};
      ASSERT_EQ(XFCreate(path.c_str()), 0);
      ASSERT_EQ(BTCreate(path.c_str(), 20), 0);
      ESFILE f;
      BTHandle index;
      ASSERT_EQ(EIOOpen(path.c_str(), 0, 2, &f), 0);
      ASSERT_EQ(BTOpen(path.c_str(), 20, key, 2, &index), 0);
      for (const Bytes &r : procedure) {
        BTKey entry;
        entry.value = key;
        ASSERT_EQ(EIOAdd(&f, &entry.address, r.data(), int(r.size())), 0);
        ASSERT_EQ(BTAdd(&index, entry, 0), 0);
      }
      BTClose(&index);
      EIOClose(&f);
    });
  }

  // The byte-range locks a process holds: file and range of each POSIX
  // lock of /proc/locks.
  static std::set<std::string> posixLocks(pid_t pid) {
    std::ifstream in("/proc/locks");
    std::set<std::string> locks;
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string number, kind, mode, access, owner, file, start, end;
      words >> number >> kind;
      if (kind == "->") words >> kind;
      words >> mode >> access >> owner >> file >> start >> end;
      if (kind == "POSIX" && owner == std::to_string(pid)) locks.insert(file + " " + start + " " + end);
    }
    return locks;
  }
  // The sizes of the journals in the database folder.
  std::map<std::string, uintmax_t> journals() const {
    std::map<std::string, uintmax_t> sizes;
    for (const auto &e : fs::directory_iterator(db_))
      if (e.path().filename().string().rfind("vaktrans.", 0) == 0) sizes[e.path().string()] = e.file_size();
    return sizes;
  }

  // Every path below the database folder.
  std::set<std::string> tree() const {
    std::set<std::string> paths;
    for (const auto &e : fs::recursive_directory_iterator(db_)) paths.insert(e.path().string());
    return paths;
  }
};

TEST_F(ProcedureStoreTest, CompiledStatementsRunByTheirHandles) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(openArea(*c, "alice"), pair(0, 0));
  EXPECT_EQ(modeOf(store()), 0770);
  EXPECT_EQ(modeOf(store() + "/alice"), 0660);
  Bytes first = {0x61, 0x6C, 0x69, 0x63, 0x65, 0x01, 0x00, 0x00, 0x00};
  Bytes second = {0x61, 0x6C, 0x69, 0x63, 0x65, 0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(compile(*c, "OUTPUT \"one\""), batched(first));
  EXPECT_EQ(compile(*c, "OUTPUT \"two\""), batched(second));
  EXPECT_EQ(closeArea(*c), pair(0, 0));

  Outcome o = runHandle(*c, second);
  EXPECT_EQ(o.lines, (std::vector<std::string>{"two"}));
  EXPECT_EQ(statusOf(o), (Status{0, 0, 0}));
  o = runHandle(*c, first);
  EXPECT_EQ(o.lines, (std::vector<std::string>{"one"}));
  // Opcode 25 captures the output too; opcode 9 sends none to the client.
  o = runHandle(*c, second, 25);
  EXPECT_EQ(o.lines, (std::vector<std::string>{"two"}));
  EXPECT_EQ(statusOf(o), (Status{0, 0, 0}));
  o = runHandle(*c, second, 9);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(statusOf(o), (Status{0, 0, 0}));
  // A number never saved runs nothing.
  o = runHandle(*c, handleOf("alice", 3));
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(o.code, 2502);
  endSession(*c);
}

// Statements over the data: a FIND and a LIST run by their handles give
// what their texts give.
TEST_F(ProcedureStoreTest, DataStatementsRunByTheirHandles) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(openArea(*c, "data"), pair(0, 0));
  EXPECT_EQ(compile(*c, "FIND Emp WHERE dept = \"A\""), batched(handleOf("data", 1)));
  EXPECT_EQ(compile(*c, "LIST ALL Emp FORMAT name"), batched(handleOf("data", 2)));
  EXPECT_EQ(closeArea(*c), pair(0, 0));
  EXPECT_EQ(runHandle(*c, handleOf("data", 1)).code, 0);
  EXPECT_EQ(number(*c, "$SetCount"), "2");
  EXPECT_EQ(runHandle(*c, handleOf("data", 2)).lines, run(*c, "LIST ALL Emp FORMAT name").lines);
  endSession(*c);
}

// A compiled call of a Document runs the Document's current source.
TEST_F(ProcedureStoreTest, ACompiledCallOfADocumentRunsIt) {
  documents({{"PR", {"OUTPUT \"p1\"", "OUTPUT \"p2\""}}});
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(openArea(*c, "docs"), pair(0, 0));
  EXPECT_EQ(compile(*c, "PR"), batched(handleOf("docs", 1)));
  EXPECT_EQ(closeArea(*c), pair(0, 0));
  Outcome o = runHandle(*c, handleOf("docs", 1));
  EXPECT_EQ(o.lines, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(runHandle(*c, handleOf("docs", 1)).lines, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(run(*c, "OUTPUT \"after\"").lines, (std::vector<std::string>{"after"}));
  endSession(*c);
}

TEST_F(ProcedureStoreTest, NamesThatNameNoUserFileAreRefusedAndTouchNothing) {
  auto c = start();
  expectSessionStarted(*c);
  const std::set<std::string> before = tree();
  const std::vector<Bytes> names = {bytes(""), bytes("."), bytes(".."), bytes("a/b"), bytes("../x"),
                                    Bytes{'a', 0, 'b'}};
  for (const Bytes &name : names) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(openArea(*c, name), pair(-9999, 0));
    Bytes h = name;
    h.insert(h.end(), {1, 0, 0, 0});
    Outcome o = runHandle(*c, h);
    EXPECT_EQ(statusOf(o), (Status{-9999, 0, 0}));
    EXPECT_TRUE(o.lines.empty());
  }
  // Handles under 5 bytes hold no name.
  for (const Bytes &h : {Bytes{'a'}, Bytes{'a', 1, 0, 0}}) {
    EXPECT_EQ(statusOf(runHandle(*c, h)), (Status{-9999, 0, 0})) << h.size();
    EXPECT_EQ(statusOf(runHandle(*c, h, 9)), (Status{-9999, 0, 0})) << h.size();
  }
  // Without an open area a compile saves nothing: -9999 and an empty handle.
  EXPECT_EQ(compile(*c, "OUTPUT \"x\""), batched({}, -9999, 0));
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(run(*c, "OUTPUT \"on\"").lines, (std::vector<std::string>{"on"}));
  endSession(*c);
}

TEST_F(ProcedureStoreTest, AnExistingStoreKeepsItsModeAndAReopenedAreaGoesOnNumbering) {
  ASSERT_EQ(::mkdir(store().c_str(), 0750), 0);
  ASSERT_EQ(::chmod(store().c_str(), 0750), 0);
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(openArea(*c, "bob"), pair(0, 0));
  EXPECT_EQ(modeOf(store()), 0750);
  EXPECT_EQ(compile(*c, "OUTPUT \"b1\""), batched(handleOf("bob", 1)));
  EXPECT_EQ(compile(*c, "OUTPUT \"b2\""), batched(handleOf("bob", 2)));
  EXPECT_EQ(closeArea(*c), pair(0, 0));
  endSession(*c);

  // A new session replaces the file: the old handles find nothing, and the
  // new procedures never take their numbers.
  c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(openArea(*c, "bob"), pair(0, 0));
  EXPECT_EQ(compile(*c, "OUTPUT \"b3\""), batched(handleOf("bob", 3)));
  // A procedure run while the area is open leaves it open.
  EXPECT_EQ(runHandle(*c, handleOf("bob", 3)).lines, (std::vector<std::string>{"b3"}));
  EXPECT_EQ(compile(*c, "OUTPUT \"b4\""), batched(handleOf("bob", 4)));
  Outcome old = runHandle(*c, handleOf("bob", 1));
  EXPECT_EQ(old.code, 2502);
  EXPECT_TRUE(old.lines.empty());
  // A statement that does not compile is not saved; its number is used.
  Bytes failed = compile(*c, "OUTPUT (");
  ASSERT_EQ(failed.size(), 8u + 7u);
  EXPECT_NE(failed[0] | failed[1], 0);
  EXPECT_EQ(Bytes(failed.begin() + 8, failed.end()), handleOf("bob", 5));
  EXPECT_EQ(runHandle(*c, handleOf("bob", 5)).code, 2502);
  EXPECT_EQ(closeArea(*c), pair(0, 0));
  EXPECT_EQ(runHandle(*c, handleOf("bob", 4)).lines, (std::vector<std::string>{"b4"}));
  // A user without a file.
  EXPECT_EQ(runHandle(*c, handleOf("nobody", 1)).code, 1015);
  endSession(*c);
}

TEST_F(ProcedureStoreTest, AnOpenAreaIsLockedAgainstOtherSessions) {
  auto a = start();
  expectSessionStarted(*a);
  EXPECT_EQ(openArea(*a, "alice"), pair(0, 0));
  EXPECT_EQ(compile(*a, "OUTPUT \"mine\""), batched(handleOf("alice", 1)));
  const std::string file = TempDir::read(store() + "/alice");

  auto b = start();
  expectSessionStarted(*b);
  EXPECT_EQ(openArea(*b, "alice"), pair(9278, 0));
  EXPECT_NE(serverLog().find("The compiled procedures of servcomp/alice are in use by another session."),
            std::string::npos)
      << serverLog();
  Outcome o = runHandle(*b, handleOf("alice", 1));
  EXPECT_EQ(o.code, 9278);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(TempDir::read(store() + "/alice"), file);
  // Another user's area is free.
  EXPECT_EQ(openArea(*b, "carol"), pair(0, 0));

  // The owner goes on; once it closes the area the other session has it.
  EXPECT_EQ(compile(*a, "OUTPUT \"more\""), batched(handleOf("alice", 2)));
  EXPECT_EQ(closeArea(*a), pair(0, 0));
  EXPECT_EQ(runHandle(*b, handleOf("alice", 2)).lines, (std::vector<std::string>{"more"}));
  EXPECT_EQ(openArea(*b, "alice"), pair(0, 0));
  EXPECT_EQ(openArea(*a, "alice"), pair(9278, 0));
  // The session's end gives the lock back.
  endSession(*b);
  EXPECT_EQ(openArea(*a, "alice"), pair(0, 0));
  endSession(*a);
}

TEST_F(ProcedureStoreTest, ASessionOfAnotherGroupOpensOnlyItsOwnUsersArea) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(run(*c, "LOGIN \"clerk\"").code, 0);
  EXPECT_EQ(openArea(*c, "alice"), pair(9985, 0));
  EXPECT_FALSE(fs::exists(store() + "/alice"));
  EXPECT_EQ(openArea(*c, "clerk"), pair(0, 0));
  EXPECT_EQ(compile(*c, "OUTPUT \"c\""), batched(handleOf("clerk", 1)));
  EXPECT_EQ(closeArea(*c), pair(0, 0));
  EXPECT_EQ(runHandle(*c, handleOf("clerk", 1)).lines, (std::vector<std::string>{"c"}));
  endSession(*c);
  // Group 0 opens any user's area.
  c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(openArea(*c, "alice"), pair(0, 0));
  endSession(*c);
}

// A stored statement runs with the rights of the session that runs it,
// never with those of the session that compiled it; a dictionary command,
// which would run as it is parsed, cannot be compiled.
TEST_F(ProcedureStoreTest, AStoredStatementRunsWithTheRunningSessionsRights) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(openArea(*c, "admin"), pair(0, 0));
  EXPECT_EQ(compile(*c, "DECRYPT Emp"), batched(handleOf("admin", 1)));
  struct Refused {
    const char *text;
    int code;
  } refused[] = {{"ERASE ENTITYSET Emp", 4446}, {"RENAME ENTITYSET Emp AS Staff", 4454},
                 {"CREATE ENTITYSET X IN VAK", 4445}};
  int number = 1;
  for (const Refused &r : refused)
    EXPECT_EQ(compile(*c, r.text), batched(handleOf("admin", ++number), r.code, 0)) << r.text;
  EXPECT_EQ(closeArea(*c), pair(0, 0));
  EXPECT_EQ(run(*c, "FIND Emp WHERE dept = \"A\"").code, 0);
  endSession(*c);

  c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(run(*c, "LOGIN \"clerk\"").code, 0);
  EXPECT_EQ(runHandle(*c, handleOf("admin", 1)).code, 9985);
  EXPECT_EQ(runHandle(*c, handleOf("admin", 2)).code, 2502);
  EXPECT_EQ(run(*c, "FIND Emp WHERE dept = \"A\"").code, 0);
  endSession(*c);
}

TEST_F(ProcedureStoreTest, ADamagedProcedureIsRefusedAndRunsNothing) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(openArea(*c, "alice"), pair(0, 0));
  EXPECT_EQ(compile(*c, "OUTPUT \"ok\""), batched(handleOf("alice", 1)));
  EXPECT_EQ(closeArea(*c), pair(0, 0));
  endSession(*c);

  // The snapshot record and the statement's page 0 (the statement handle
  // at byte 4 of its StmtContext).
  const std::vector<Bytes> good = records("alice");
  ASSERT_EQ(good.size(), 2u);
  ASSERT_EQ(good[0].size(), 268u);
  ASSERT_EQ(good[1].size(), 4088u);
  auto with = [&](int record, size_t at, std::initializer_list<uint8_t> bytes) {
    std::vector<Bytes> r = good;
    std::copy(bytes.begin(), bytes.end(), r[size_t(record)].begin() + long(at));
    return r;
  };
  auto resized = [&](int record, size_t size) {
    std::vector<Bytes> r = good;
    r[size_t(record)].resize(size);
    return r;
  };
  struct Case {
    const char *what;
    std::vector<Bytes> procedure;
  } cases[] = {
      {"a short snapshot", resized(0, 267)},
      {"a long snapshot", resized(0, 269)},
      {"page 0 of 5000 bytes", with(0, 12, {0x88, 0x13})},
      {"front 1 on page 127", with(0, 4, {0x00, 0xFE})},
      {"front 1 on a page not loaded", with(0, 4, {0x03, 0x0A})},
      {"page 127 of 32767 bytes", with(0, 12 + 2 * 127, {0xFF, 0x7F})},
      {"no page", {good[0]}},
      {"a short page", resized(1, 4000)},
      {"the statement on a page not loaded", with(1, 4, {0x03, 0x0A})},
      {"the statement inside the StmtContext", with(1, 4, {0x01, 0x00})},
      {"the null statement", with(1, 4, {0xFF, 0x01})},
  };
  int k = 0;
  for (const Case &d : cases) writeUserFile("m" + std::to_string(k++), d.procedure);
  writeUserFile("copy", good);
  c = start();
  expectSessionStarted(*c);
  k = 0;
  for (const Case &d : cases) {
    Outcome o = runHandle(*c, handleOf("m" + std::to_string(k++), 1));
    EXPECT_EQ(o.code, 9330) << d.what;
    EXPECT_TRUE(o.lines.empty()) << d.what;
  }
  EXPECT_EQ(lastErrorText(*c), "The code file servcomp/m10 is damaged; it cannot be run.");
  EXPECT_EQ(runHandle(*c, handleOf("copy", 1)).lines, (std::vector<std::string>{"ok"}));
  endSession(*c);
}

// A user whose name ends in four digits: inside an update transaction its
// file takes the plain block path, never a database file's locks or journal.
TEST_F(ProcedureStoreTest, AUserFileTakesNoLocksAndNoJournalInsideATransaction) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(c->sendRequest(3, ProtoWriter().i16(1).data()));
  Bytes body;
  ASSERT_TRUE(c->readReply(&body));
  ASSERT_EQ(body, status(0, 0));
  ASSERT_EQ(run(*c, "OUTPUT \"warm\"").lines, (std::vector<std::string>{"warm"}));
  const std::set<std::string> locks = posixLocks(c->child().pid());
  const auto sizes = journals();
  ASSERT_FALSE(sizes.empty());

  EXPECT_EQ(openArea(*c, "clerk2024"), pair(0, 0));
  EXPECT_EQ(compile(*c, "OUTPUT \"warm\""), batched(handleOf("clerk2024", 1)));
  EXPECT_EQ(compile(*c, "OUTPUT \"again\""), batched(handleOf("clerk2024", 2)));
  EXPECT_EQ(runHandle(*c, handleOf("clerk2024", 1)).lines, (std::vector<std::string>{"warm"}));
  EXPECT_EQ(closeArea(*c), pair(0, 0));
  EXPECT_EQ(runHandle(*c, handleOf("clerk2024", 2)).lines, (std::vector<std::string>{"again"}));
  // No lock was taken meanwhile (the agent may have given some back). The
  // reply of a command goes out before the agent gives back the lock it
  // held while parsing; a request answered at once (opcode 15) comes back
  // only after the agent has finished the command before it.
  lastErrorText(*c);
  for (const std::string &lock : posixLocks(c->child().pid())) EXPECT_EQ(locks.count(lock), 1u) << lock;
  EXPECT_EQ(journals(), sizes);

  ASSERT_TRUE(c->sendRequest(4));
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, status(0, 0));
  endSession(*c);
}

}  // namespace
