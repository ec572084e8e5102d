// Client statements through agent cursors, through the real vakdbagent on a
// database made by vakinit: prepare (opcode 6) with its first rows, next
// rows (8), re-open (7), re-execute (16), the single row of opcode 24, the
// close (10), fetches inside an open transaction, bad requests, request
// tracing and the session's end with cursors open. Replies are compared as
// whole messages with bytes written out here.
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "sqlgateway/client/cli_library.h"
#include "daemon_fixture.h"
#include "data_fixture.h"
#include "dictionary/dict_objects.h"
#include "runtime/io/server_log.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Emp holds (Ann, A, 30), (Bob, B, 41), (Cid, A, 25), (Dan, B, 33),
// (Eve, C, 52) in this order.
class CursorTest : public DataAgentTest {
 protected:
  static constexpr int32_t kId = 7;
  static constexpr const char *kSelect = "SELECT name, age FROM Emp WHERE age > !1";

  void SetUp() override {
    DataAgentTest::SetUp();
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *emp = DIRFindByName("Emp", root, &code);
      ASSERT_NE(emp, nullptr);
      for (const auto &r : std::vector<std::vector<std::string>>{{"Dan", "B", "33"}, {"Eve", "C", "52"}})
        ASSERT_EQ(DWAddRecord(emp, {{"name", r[0]}, {"dept", r[1]}, {"age", r[2]}}), 0);
    });
  }

  // One input: direction 1, no indicators, host type 6 (int32), length 4.
  static void input(ProtoWriter &w, int32_t value) { w.i16(1).i16(0).i16(6).i16(4).i16(0).i32(value); }
  // The two outputs, with indicators: char 10 and int32.
  static void outputs(ProtoWriter &w) {
    w.i16(2).i16(1).i16(1).i16(10).i16(0);
    w.i16(2).i16(1).i16(6).i16(4).i16(0);
  }

  static void prepare(ProtoClient &c, const std::string &text, int32_t rows, bool withInput, int32_t value = 0,
                      int32_t id = kId) {
    ProtoWriter w;
    w.i32(id).i32(int32_t(text.size())).bytes(text).i32(rows).i16(withInput ? 1 : 0).i16(2);
    if (withInput) input(w, value);
    outputs(w);
    ASSERT_TRUE(c.sendRequest(6, w.data()));
  }
  static void reopen(ProtoClient &c, int32_t value, int32_t rows = 2, int32_t id = kId) {
    ProtoWriter w;
    w.i32(id).i32(rows).i16(1).i16(2);
    input(w, value);
    outputs(w);
    ASSERT_TRUE(c.sendRequest(7, w.data()));
  }
  static void next(ProtoClient &c, int32_t id = kId) { ASSERT_TRUE(c.sendRequest(8, ProtoWriter().i32(id).i32(2).data())); }

  // The next reply as a whole message, its length included.
  static Bytes reply(ProtoClient &c) {
    Bytes body;
    EXPECT_TRUE(c.readReply(&body));
    Bytes whole = {0, 0, uint8_t((body.size() + 4) >> 8), uint8_t(body.size() + 4)};
    whole.insert(whole.end(), body.begin(), body.end());
    return whole;
  }

  // A rows reply of code 0, class 0 with the rows (name, age): the names'
  // indicators and ten bytes each, then the ages' indicators and int32s.
  static Bytes rows(const std::vector<std::pair<std::string, int>> &r) {
    Bytes m = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(r.size())};
    for (size_t i = 0; i < r.size(); ++i) m.insert(m.end(), {0, 0});
    for (const auto &row : r) {
      std::string name = row.first + std::string(10 - row.first.size(), ' ');
      m.insert(m.end(), name.begin(), name.end());
    }
    for (size_t i = 0; i < r.size(); ++i) m.insert(m.end(), {0, 0});
    for (const auto &row : r) m.insert(m.end(), {0, 0, 0, uint8_t(row.second)});
    m[3] = uint8_t(m.size());
    return m;
  }
  // A rows or status reply that carries only its code and class 0.
  static Bytes code(uint8_t high, uint8_t low) { return {0, 0, 0, 8, high, low, 0, 0}; }
  static Bytes noMoreRows() { return code(0xDB, 0xD5); }  // -9259

};

TEST_F(CursorTest, PreparedStatementDeliversItsRowsInBatchesThenTheEndOfData) {
  auto c = start();
  expectSessionStarted(*c);
  prepare(*c, kSelect, 2, true, 26);
  EXPECT_EQ(reply(*c), (Bytes{0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 'A', 'n', 'n', ' ', ' ', ' ', ' ',
                              ' ', ' ', ' ', 'B', 'o', 'b', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0,
                              0x1E, 0, 0, 0, 0x29}))
      << serverLog();
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}, {"Eve", 52}}));
  next(*c);
  EXPECT_EQ(reply(*c), noMoreRows());
  next(*c);
  EXPECT_EQ(reply(*c), noMoreRows());
  // A re-open with a new value starts again and clears the mark.
  reopen(*c, 40);
  EXPECT_EQ(reply(*c), rows({{"Bob", 41}, {"Eve", 52}}));
  next(*c);
  EXPECT_EQ(reply(*c), noMoreRows());
  endSession(*c);
}

// The statement compiled into a compile area (opcode 12, the input's
// description without a value) and prepared by its handle (opcode 6, n the
// negative size): the same rows as from its text.
TEST_F(CursorTest, PreparedByTheHandleOfACompiledStatement) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(c->sendRequest(11, ProtoWriter().i32(4).bytes("rows").data()));
  EXPECT_EQ(reply(*c), (Bytes{0, 0, 0, 8, 0, 0, 0, 0}));
  std::string text = kSelect;
  ProtoWriter compile;
  compile.i32(3).i32(int32_t(text.size())).bytes(text).i16(1).i16(1).i16(0).i16(6).i16(4).i16(0);
  ASSERT_TRUE(c->sendRequest(12, compile.data()));
  const Bytes handle = {'r', 'o', 'w', 's', 1, 0, 0, 0};
  Bytes batched = {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 8};
  batched.insert(batched.end(), handle.begin(), handle.end());
  EXPECT_EQ(reply(*c), batched);

  ProtoWriter w;
  w.i32(kId).i32(-int32_t(handle.size())).bytes(handle.data(), handle.size()).i32(2).i16(1).i16(2);
  input(w, 26);
  outputs(w);
  ASSERT_TRUE(c->sendRequest(6, w.data()));
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}})) << serverLog();
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}, {"Eve", 52}}));
  next(*c);
  EXPECT_EQ(reply(*c), noMoreRows());
  reopen(*c, 40);
  EXPECT_EQ(reply(*c), rows({{"Bob", 41}, {"Eve", 52}}));
  endSession(*c);
}

TEST_F(CursorTest, ReexecuteOpensTheStatementAgainWithItsRowsPerFetch) {
  auto c = start();
  expectSessionStarted(*c);
  prepare(*c, kSelect, 2, true, 26);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}}));
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}, {"Eve", 52}}));
  ProtoWriter w;
  w.i32(kId).i32(int32_t(std::string(kSelect).size())).bytes(kSelect).i16(1);
  input(w, 30);
  outputs(w);
  ASSERT_TRUE(c->sendRequest(16, w.data()));
  EXPECT_EQ(reply(*c), rows({{"Bob", 41}, {"Dan", 33}}));
  next(*c);
  EXPECT_EQ(reply(*c), (Bytes{0, 0, 0, 0x1E, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 'E', 'v', 'e', ' ', ' ', ' ', ' ', ' ', ' ',
                              ' ', 0, 0, 0, 0, 0, 0x34}));
  next(*c);
  EXPECT_EQ(reply(*c), noMoreRows());
  endSession(*c);
}

TEST_F(CursorTest, SingleRowRequestGetsTheFirstRowOrANullRow) {
  auto c = start();
  expectSessionStarted(*c);
  std::vector<HostVar> out = {HostVar{1, 10, ""}, HostVar{6, 4, ""}};
  ASSERT_TRUE(send(*c, "SELECT name, age FROM Emp WHERE age > 40", 24, {}, out));
  EXPECT_EQ(reply(*c), (Bytes{0, 0, 0, 0x1E, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 'B', 'o', 'b', ' ', ' ', ' ', ' ', ' ', ' ',
                              ' ', 0, 0, 0, 0, 0, 0x29}))
      << serverLog();
  ASSERT_TRUE(send(*c, "SELECT name, age FROM Emp WHERE age > 99", 24, {}, out));
  Bytes none = reply(*c);
  ASSERT_EQ(none.size(), 30u);
  EXPECT_EQ(Bytes(none.begin(), none.begin() + 14), (Bytes{0, 0, 0, 0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(none.begin() + 24, none.begin() + 26), (Bytes{0xFF, 0xFF}));
  // The cursors of those requests are closed: the next prepare works alone.
  prepare(*c, kSelect, 2, true, 50);
  EXPECT_EQ(reply(*c), rows({{"Eve", 52}}));
  endSession(*c);
}

TEST_F(CursorTest, RecordLimitEndsTheRowsWithAnEmptyReply) {
  auto c = start();
  expectSessionStarted(*c);
  prepare(*c, "LIST 3 Emp FORMAT name age", 2, false);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}})) << serverLog();
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Cid", 25}}));
  next(*c);
  EXPECT_EQ(reply(*c), (Bytes{0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0}));
  endSession(*c);
}

TEST_F(CursorTest, FetchesReadTheOpenTransactionsOwnWork) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(c->sendRequest(3, ProtoWriter().i16(1).data()));
  EXPECT_EQ(statusOf(outcome(*c)), (Status{0, 0, 0}));
  EXPECT_EQ(statusOf(run(*c, "ADD Emp LET name = \"Fay\" dept = \"B\" age = 60")).code, 0);
  prepare(*c, kSelect, 2, true, 26);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}}));
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}, {"Eve", 52}}));
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Fay", 60}}));
  EXPECT_EQ(value(*c, "$InTransaction"), "1");
  ASSERT_TRUE(c->sendRequest(5));
  EXPECT_EQ(statusOf(outcome(*c)), (Status{0, 0, 0}));
  reopen(*c, 26);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}}));
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}, {"Eve", 52}}));
  next(*c);
  EXPECT_EQ(reply(*c), noMoreRows());
  endSession(*c);
}

TEST_F(CursorTest, BadRequestsTouchNoCursor) {
  auto c = start();
  expectSessionStarted(*c);
  prepare(*c, kSelect, 2, true, 26);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}}));
  next(*c, 99);
  EXPECT_EQ(reply(*c), code(0x23, 0x8B));  // 9099
  ASSERT_TRUE(c->sendRequest(7, ProtoWriter().i32(99).i32(2).i16(1).i16(2).data()));
  EXPECT_EQ(reply(*c), code(0xD8, 0xF1));  // -9999
  ProtoWriter two;
  two.i32(kId).i32(2).i16(2).i16(2);
  input(two, 26);
  input(two, 26);
  outputs(two);
  ASSERT_TRUE(c->sendRequest(7, two.data()));
  EXPECT_EQ(reply(*c), code(0x24, 0x2A));  // 9258
  // The statement and its cursor are as they were: the next rows follow.
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}, {"Eve", 52}}));
  reopen(*c, 26);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}}));
  ASSERT_TRUE(c->sendRequest(10, ProtoWriter().i32(kId).data()));
  EXPECT_EQ(reply(*c), (Bytes{0, 0, 0, 8, 0, 0, 0, 1}));
  next(*c);
  EXPECT_EQ(reply(*c), code(0x23, 0x8B));
  // A statement run by opcode 9 has no cursor.
  ProtoWriter execute;
  execute.i32(5).i32(8).bytes("FIND Emp").i16(0);
  ASSERT_TRUE(c->sendRequest(9, execute.data()));
  EXPECT_EQ(reply(*c), (Bytes{0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 5}));
  next(*c, 5);
  EXPECT_EQ(reply(*c), code(0x23, 0x8B));
  // A host type outside 1 to 9: refused before anything runs.
  std::string add = "ADD Emp LET name = \"Gus\" dept = \"C\" age = !1";
  ProtoWriter bad;
  bad.i32(8).i32(int32_t(add.size())).bytes(add).i32(1).i16(1).i16(0).i16(1).i16(0).i16(10).i16(4).i16(0).i32(1);
  ASSERT_TRUE(c->sendRequest(6, bad.data()));
  EXPECT_EQ(reply(*c), (Bytes{0, 0, 0, 12, 0xD8, 0xF1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE name = \"Gus\"")), (Status{0, 0, 0}));
  endSession(*c);
}

// The sanitizer build's agent stops at the first read or write outside an
// array: every request here must be answered.
TEST_F(CursorTest, HostVariableArraysFollowTheirRequests) {
  auto c = start();
  expectSessionStarted(*c);
  // A counted-text input of 4 bytes, then of 30.
  auto textInput = [](ProtoWriter &w, int16_t length, const std::string &value) {
    w.i16(1).i16(0).i16(3).i16(length).i16(0).str(value);
  };
  std::string byName = "SELECT name, age FROM Emp WHERE name > !1";
  ProtoWriter w;
  w.i32(kId).i32(int32_t(byName.size())).bytes(byName).i32(2).i16(1).i16(2);
  textInput(w, 4, "Cid");
  outputs(w);
  ASSERT_TRUE(c->sendRequest(6, w.data()));
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}, {"Eve", 52}})) << serverLog();
  ProtoWriter longer;
  longer.i32(kId).i32(1).i16(1).i16(2);
  textInput(longer, 30, "Bob" + std::string(20, ' '));
  outputs(longer);
  ASSERT_TRUE(c->sendRequest(7, longer.data()));
  // Rows per fetch 1 after 2: one row a reply.
  EXPECT_EQ(reply(*c), rows({{"Cid", 25}}));
  next(*c);
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}}));
  // Re-executed with three rows per fetch.
  prepare(*c, kSelect, 3, true, 26, 9);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}, {"Dan", 33}}));
  ProtoWriter again;
  again.i32(9).i32(int32_t(std::string(kSelect).size())).bytes(kSelect).i16(1);
  input(again, 24);
  outputs(again);
  ASSERT_TRUE(c->sendRequest(16, again.data()));
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}, {"Cid", 25}}));
  next(*c, 9);
  EXPECT_EQ(reply(*c), rows({{"Dan", 33}, {"Eve", 52}}));
  // FIND is no document output: no cursor, and no more rows in its reply
  // than its variables hold.
  prepare(*c, "FIND Emp", 2, false, 0, 10);
  Bytes found = reply(*c);
  ASSERT_GE(found.size(), 12u);
  EXPECT_EQ(Bytes(found.begin(), found.begin() + 12), (Bytes{0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 2}));
  next(*c, 10);
  EXPECT_EQ(reply(*c), code(0x23, 0x8B));
  endSession(*c);
}

TEST_F(CursorTest, RequestTracingShowsTheTextAndTheFetchesBeforeTheyRun) {
  writeFile(db_ + "/config.vak", "banner no\nserver request tracing yes\n");
  auto c = start();
  expectSessionStarted(*c);
  prepare(*c, kSelect, 2, true, 26);
  reply(*c);
  reopen(*c, 40);
  reply(*c);
  next(*c);
  reply(*c);
  endSession(*c);
  std::string log = serverLog();
  size_t text = log.find(kSelect), reopened = log.find("ReOpen Fetch"), fetched = log.find("Get Next Record");
  ASSERT_NE(text, std::string::npos) << log;
  ASSERT_NE(reopened, std::string::npos) << log;
  ASSERT_NE(fetched, std::string::npos) << log;
  EXPECT_LT(text, reopened);
  EXPECT_LT(reopened, fetched);
  // Each is an information line.
  for (size_t at : {text, reopened, fetched}) {
    size_t line = log.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    EXPECT_EQ(log.substr(line + 18, 3), "I  ") << log.substr(line, at - line);
  }
}

TEST_F(CursorTest, SessionEndsCleanlyWithCursorsOpen) {
  auto c = start();
  expectSessionStarted(*c);
  prepare(*c, kSelect, 2, true, 26);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}, {"Bob", 41}}));
  prepare(*c, "LIST ALL Emp FORMAT name age", 1, false, 0, 8);
  EXPECT_EQ(reply(*c), rows({{"Ann", 30}}));
  endSession(*c);
  std::string log = serverLog();
  EXPECT_EQ(log.find(" E  "), std::string::npos) << log;
  EXPECT_EQ(log.find(" EE "), std::string::npos) << log;
  EXPECT_NE(log.find("terminated."), std::string::npos) << log;
}

// The client library's statements against the real agent that the stand-in
// daemon starts: prepare, fetch, re-open with a new value and close.
class CursorLibraryTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    work_ = root_.path() + "/work";
    ::mkdir(work_.c_str(), 0770);
    writeFile(work_ + "/config.vak", "database path " + db_ + "\nbanner no\n");
  }
  std::string work_;
  StandInDaemon daemon_;
};

TEST_F(CursorLibraryTest, PreparedStatementOfTheClientLibrary) {
  ASSERT_TRUE(daemon_.start(work_, home_, root_.path() + "/daemon.log", outputPath())) << daemon_.log();
  ScopedEnv vak("VAK", home_.c_str());
  ScopedChdir cd(work_);
  CLIResetProcessState();
  CLIConnection *c = CLIConnect("127.0.0.1", "testdb", "");
  ASSERT_NE(c, nullptr) << serverLog() << daemon_.log();

  int32_t minimum = 26;
  char names[2][10] = {};
  int32_t ages[2] = {};
  int16_t nameNull[2] = {}, ageNull[2] = {};
  CLIStatement *s = CLINewStatement(c, kSelect, nullptr, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(CLINewHostVariable(s, nullptr, &minimum, CLI_INPUT, HOST_INT32, 4, 0), 0);
  ASSERT_EQ(CLINewHostVariable(s, nameNull, names, CLI_OUTPUT, HOST_CHAR, 10, 0), 0);
  ASSERT_EQ(CLINewHostVariable(s, ageNull, ages, CLI_OUTPUT, HOST_INT32, 4, 0), 0);
  auto row = [&](int r) { return std::string(names[r], 3) + " " + std::to_string(ages[r]); };

  ASSERT_EQ(CLIExecute(s, 2), 0) << serverLog();  // prepare
  ASSERT_EQ(CLIRowCount(s), 2);
  EXPECT_EQ(row(0), "Ann 30");
  EXPECT_EQ(row(1), "Bob 41");
  EXPECT_EQ(CLIExecute(s, 2), 0);  // next rows
  ASSERT_EQ(CLIRowCount(s), 2);
  EXPECT_EQ(row(0), "Dan 33");
  EXPECT_EQ(row(1), "Eve 52");
  EXPECT_NE(CLIExecute(s, 2), 0);  // the end of the set
  EXPECT_EQ(c->statusCode, -9259);
  EXPECT_EQ(CLIRowCount(s), 0);

  minimum = 40;
  EXPECT_EQ(CLICloseCursor(s), 0);
  EXPECT_EQ(CLIExecute(s, 2), 0);  // re-open
  ASSERT_EQ(CLIRowCount(s), 2);
  EXPECT_EQ(row(0), "Bob 41");
  EXPECT_EQ(row(1), "Eve 52");
  EXPECT_EQ(nameNull[0], 0);
  EXPECT_EQ(ageNull[1], 0);
  EXPECT_EQ(CLICloseStatement(s), 0);

  ASSERT_TRUE(daemon_.waitForLog(" as process ")) << daemon_.log();
  long pid = daemon_.agentPid();
  EXPECT_EQ(CLIDisconnect(c), 0);
  EXPECT_TRUE(daemon_.waitForLog("process " + std::to_string(pid) + " ended with exit status 0")) << daemon_.log();
  NETSetLogPrefix("[Vak] ");
}

}  // namespace
