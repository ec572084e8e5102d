// The JDBC back end's statements against the stand-in "java": the request
// bytes it records, and the replies it plays from a script.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "sqlgateway/jdbc/jdb_datemap.h"
#include "jdb_fixture.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "sqlgateway/servers/srv_table.h"

using namespace std::string_literals;

namespace {

// Gives two upper-case digits a byte, the form in which requests are recorded and script replies
// are written. The tests build expected messages from the small helpers below, play replies
// through start(), make the CPI calls, and read the recorded requests after finish(). The bytes
// are taken as unsigned char, since a negative char would index before the digits.
std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
// High byte first, with negative numbers in two's complement: -2 gives FF FE.
std::string be16(int v) { return std::string{char((v >> 8) & 0xff), char(v & 0xff)}; }
// The high half goes first: 70000 is 0x00011170 and gives 0001 1170.
std::string be32(int v) { return be16(v >> 16) + be16(v); }
// A 16-bit count of the bytes and then the bytes, without a closing NUL. NULs inside the string
// are counted and kept.
std::string text(const std::string &s) { return be16(int(s.size())) + s; }
// A reply with code 0 ends after the row count, 6 bytes in all. Any other code is followed by the
// state and the message, as two counted texts.
std::string statusReply(int code, int rows, const std::string &state = "", const std::string &message = "") {
  std::string m = be16(code) + be32(rows);
  if (code != 0) m += text(state) + text(message);
  return m;
}
// A zero byte ahead of the data says that a value follows. A null is the single byte 1 with no
// data after it.
std::string value(const std::string &v) { return std::string(1, '\0') + v; }
const std::string kNull(1, '\1');

class JDBStatementTest : public JDBTest {
 protected:
  // Declared before the environment variable that takes its c_str(), because members are
  // initialised in this order.
  std::string scriptPath = jars.file("script.txt");
  ScopedEnv script{"FAKE_JAVA_SCRIPT", scriptPath.c_str()};

  // Writes the replies, connects and begins a transaction.
  void start(const std::vector<std::string> &replies) {
    std::string lines;
    // One reply a line, as hexadecimal text. The words "close" and "none" go through as they are,
    // being instructions and not bytes.
    for (const std::string &r : replies) lines += (r == "close" || r == "none" ? r : hex(r)) + "\n";
    jars.write("script.txt", lines);
    ASSERT_EQ(connect("pg"), 0) << CPIStatusCode() << " " << CPIStatusMessage();
    ASSERT_EQ(CPIBegin(false), 0);
  }
  // Ends the transaction and the connection, so that every request is recorded.
  void finish() {
    EXPECT_EQ(CPIRollback(), 0);
    EXPECT_EQ(CPIDisconnect(0), 0) << CPIStatusCode();
  }
  static int32_t descriptor(const char *sql, const std::vector<V> &vars, const uint8_t *procedure = nullptr) {
    return buildDescriptor(sql, vars, procedure);
  }
  // The recorded requests of the opcode, as hexadecimal text.
  std::vector<std::string> requests(int op) {
    // A recorded message starts with its length in 4 bytes, 8 digits, and the opcode follows in 2
    // bytes, so the 4 digits at offset 8 are compared. The order of sending is kept.
    std::vector<std::string> out;
    std::string code = hex(be16(op));
    for (const std::string &m : recorded("msg"))
      if (m.compare(8, 4, code) == 0) out.push_back(m);
    return out;
  }
  // Waits until the stand-in has recorded n requests of the opcode.
  bool waitForRequests(int op, size_t n) {
    for (int i = 0; i < 200; ++i) {
      if (requests(op).size() >= n) return true;
      usleep(10000);
    }
    return false;
  }
};

TEST_F(JDBStatementTest, PrepareSendsTheTextTheSwitchAndTheTypesOfItsSections) {
  start({});
  int32_t plain = descriptor("DELETE FROM t", {});
  ASSERT_EQ(CPIPrepare(0, plain, 0), 0) << CPIStatusMessage();
  int32_t typed = descriptor("SELECT a FROM t WHERE b = ?", {{CPI_INPUT, 10, 4, be32(0)}, {CPI_OUTPUT, 1, 8, ""}});
  ASSERT_EQ(CPIPrepare(0, typed, 0), 0) << CPIStatusMessage();
  // The prepare itself has marked the descriptor as a select.
  EXPECT_EQ(CPIGet8(typed + CPI_D_SELECT), 1);
  // With this literal the statement passes what a prepare can carry. It must fail before anything
  // is sent, which the count of two requests below confirms.
  std::string big(16000, 'x');
  int32_t tooLong = descriptor(("DELETE FROM t WHERE a = '" + big + "'").c_str(), {});
  EXPECT_EQ(CPIPrepare(0, tooLong, 0), JDB_ERR_PREPARE_LONG);
  EXPECT_EQ(JDB().connection[0]->statusCode, CLI_WRITE_FAILED);
  finish();
  std::vector<std::string> sent = requests(CPI_OP_PREPARE);
  ASSERT_EQ(sent.size(), 2u);
  // The length counts itself: 4 for the length, 2 each for opcode, cursor and text count, 13 of
  // text and two closing zero words make 27, or 0x1B.
  EXPECT_EQ(sent[0], "0000001B00050001000D" + hex("DELETE FROM t") + "00000000");
  std::string sql = "SELECT a FROM t WHERE b = ?";
  // The text has 27 bytes, so the length is 4+2+2+2+27+2+6+6+2 = 53. After the zero word come the
  // sections, each a marker, a count and the types: marker 1 with type 10 for the input, marker 4
  // with type 1 for the output. A zero word ends them.
  EXPECT_EQ(sent[1], hex(be32(4 + 2 + 2 + 2 + int(sql.size()) + 2 + 6 + 6 + 2)) + "00050002" + hex(text(sql)) +
                         "0000" "00010001000A" "000400010001" "0000");
}

TEST_F(JDBStatementTest, OpenSendsEachValueByItsClass) {
  start({});
  double d = 2.5;
  std::string dbl(8, '\0');
  // Copied in the machine's byte order, while the request is expected to carry the high byte
  // first: 2.5 is 40 04 and six zero bytes.
  std::memcpy(dbl.data(), &d, 8);
  std::string i16(2, '\0'), i32(4, '\0'), counted(2, '\0'), blank(2, '\0');
  // Variables hold their numbers and length words low byte first, unlike the messages, so these
  // are built with the LE calls and compared with be16 and be32.
  BYTPut16LE(reinterpret_cast<uint8_t *>(i16.data()), uint16_t(-2));
  BYTPut32LE(reinterpret_cast<uint8_t *>(i32.data()), 70000);
  BYTPut16LE(reinterpret_cast<uint8_t *>(counted.data()), 5);
  BYTPut16LE(reinterpret_cast<uint8_t *>(blank.data()), 3);
  // One variable for each way a value is sent. The last has an indicator of -1 and must go as a
  // null although its data holds 70000.
  std::vector<V> inputs = {
      {CPI_INPUT, 0, 6, "ab    "},   {CPI_INPUT, 2, 6, "cd  "},        {CPI_INPUT, 28, 4, "    "},
      {CPI_INPUT, 30, 4, "ef"},      {CPI_INPUT, 4, 8, counted + "hi   "}, {CPI_INPUT, 4, 8, blank + "   "},
      {CPI_INPUT, 8, 2, i16},        {CPI_INPUT, 10, 4, i32},          {CPI_INPUT, 14, 8, dbl},
      {CPI_INPUT, 16, 10, "2024-02-29"}, {CPI_INPUT, 11, 4, i32, -1},
  };
  int32_t q = descriptor("SELECT a FROM t WHERE ...", inputs);
  CPIPut8(q + CPI_D_SELECT, 1);
  ASSERT_EQ(CPIPrepare(0, q, 0), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIOpen(q), 0) << CPIStatusMessage();
  // Array size 0: the texts go with their declared lengths.
  ASSERT_EQ(CPIClose(q), 0);
  CPIPut16(q + CPI_D_ARRAY_SIZE, 0);
  ASSERT_EQ(CPIOpen(q), 0) << CPIStatusMessage();
  finish();
  std::vector<std::string> sent = requests(CPI_OP_OPEN);
  ASSERT_EQ(sent.size(), 2u);
  // An input section of 11 types, in the order of the variables. The values follow in the same
  // order.
  std::string types = be16(1) + be16(11);
  for (int t : {0, 2, 28, 30, 4, 4, 8, 10, 14, 16, 11}) types += be16(t);
  // These values do not depend on the array size. The counted texts lose their trailing blanks in
  // both opens, and the one made of 3 blanks keeps a single blank instead of becoming empty.
  std::string common = value(text("hi")) + value(text(" ")) + value(be16(-2)) + value(be32(70000)) +
                       value("\x40\x04\0\0\0\0\0\0"s) + value("2024-02-29") + kNull;
  // Type 0 loses its trailing blanks, type 2 stops at its first NUL but keeps its blanks, and an
  // all-blank type 28 shrinks to one blank. Type 30 goes with its full 4 bytes either way.
  std::string trimmed = value(text("ab")) + value(text("cd  ")) + value(text(" ")) + value(text(std::string("ef\0\0", 4))) + common;
  std::string declared = value(text("ab    ")) + value(text(std::string("cd  \0\0", 6))) + value(text("    ")) +
                         value(text(std::string("ef\0\0", 4))) + common;
  // The first 16 digits are the length, the opcode and the cursor number, 8 bytes that are left
  // out of the comparison.
  EXPECT_EQ(sent[0].substr(16), hex(types + trimmed + be16(0)));
  EXPECT_EQ(sent[1].substr(16), hex(types + declared + be16(0)));
}

// A TOP's limit in the long-data variable goes first among the inputs,
// in the prepare's types and in the open's values.
TEST_F(JDBStatementTest, TheLongDataVariableGoesBeforeTheInputs) {
  start({});
  int32_t limit = descriptor("SELECT 1", {{CPI_INPUT, 10, 4, be32(0)}});
  // The two limits get different values, 3 here and 70000 below, so that the order in the open
  // request can be told apart.
  CPIPut32(dataOf(limit, 0, false), 3);
  int32_t q = descriptor("SELECT TOP (?) a FROM t WHERE b = ?", {{CPI_INPUT, 10, 4, be32(0)}});
  CPIPut32(dataOf(q, 0, false), 70000);
  // The field takes the arena offset of the variable record in the other descriptor, not the
  // offset of its data.
  CPIPut32(q + CPI_D_LONG_DATA, CPIVariableAt(limit, 0, false));
  CPIPut8(q + CPI_D_SELECT, 1);
  ASSERT_EQ(CPIPrepare(0, q, 0), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIOpen(q), 0) << CPIStatusMessage();
  finish();
  // The count is 2 although the statement's own descriptor has one input.
  std::string types = be16(1) + be16(2) + be16(10) + be16(10);
  std::vector<std::string> prepared = requests(CPI_OP_PREPARE), opened = requests(CPI_OP_OPEN);
  ASSERT_EQ(prepared.size(), 1u);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(prepared[0].find(hex(types + be16(0))), std::string::npos) << prepared[0];
  EXPECT_EQ(opened[0].substr(16), hex(types + value(be32(3)) + value(be32(70000)) + be16(0)));
}

// Code 0, the number of rows, whether more can follow, and then the values row after row without
// any separator.
std::string fetchReply(int rows, int more, const std::string &values) { return be16(0) + be16(rows) + be16(more) + values; }

TEST_F(JDBStatementTest, FetchRepliesServeTheirRowsAndAskAgainOnlyWhenMoreCan) {
  // In order these answer the prepare, the first open, a fetch of 3 rows, the second open, two
  // fetches, the third open and the last fetch. The closes use no entry.
  start({statusReply(0, 0), statusReply(0, 0), fetchReply(3, 0, value(be32(1)) + value(be32(2)) + value(be32(3))), statusReply(0, 0),
         fetchReply(0, 1, ""), fetchReply(1, 0, value(be32(7))), statusReply(0, 0), fetchReply(0, 0, "")});
  int32_t q = descriptor("SELECT a FROM t", {{CPI_OUTPUT, 11, 4, ""}});
  ASSERT_EQ(CPIPrepare(0, q, 0), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIOpen(q), 0) << CPIStatusMessage();
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(CPIFetch(q), 0) << CPIStatusMessage();
    EXPECT_EQ(CPIStatusRows(), 1);
    EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), i);
  }
  // The reply said that no more rows follow, so the end is reported without another request. Not
  // found still counts as a success, with 0 rows.
  EXPECT_EQ(CPIFetch(q), CPI_NOT_FOUND);
  EXPECT_TRUE(CPIStatusSuccess());
  EXPECT_EQ(CPIStatusRows(), 0);
  // 0 rows with more rows: not found now, and the next fetch asks again.
  ASSERT_EQ(CPIClose(q), 0);
  ASSERT_EQ(CPIOpen(q), 0);
  EXPECT_EQ(CPIFetch(q), CPI_NOT_FOUND);
  ASSERT_EQ(CPIFetch(q), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), 7);
  // A close makes the next fetch ask.
  ASSERT_EQ(CPIClose(q), 0);
  ASSERT_EQ(CPIOpen(q), 0);
  EXPECT_EQ(CPIFetch(q), CPI_NOT_FOUND);
  finish();
  // Seven fetch calls make four requests: one serves the first four calls, the two after the
  // second open ask once each, and so does the last.
  EXPECT_EQ(requests(CPI_OP_FETCH).size(), 4u);
}

TEST_F(JDBStatementTest, FetchedValuesFillTheirVariables) {
  std::string good = value(text("ABCDEFGHIJKL")) + value(be32(42)) + value(text("xyz")) + kNull + kNull;
  // The third column claims 50 bytes where 3 and two null marks are left. The two columns before
  // it are readable, which lets the test see whether a bad row is stored in part.
  std::string shortText = value(text("Z")) + value(be32(99)) + value(be16(50) + "abc") + kNull + kNull;
  start({statusReply(0, 0), statusReply(0, 0), fetchReply(2, 0, good + shortText)});
  int32_t q = descriptor("SELECT a, b, c, d, e FROM t", {{CPI_OUTPUT, 1, 10, ""},
                                                          {CPI_OUTPUT, 10, 4, ""},
                                                          {CPI_OUTPUT, 5, 8, ""},
                                                          {CPI_OUTPUT, 1, 4, ""},
                                                          {CPI_OUTPUT, 0, 4, ""}});
  ASSERT_EQ(CPIPrepare(0, q, 0), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIOpen(q), 0) << CPIStatusMessage();
  // Presets the fourth variable's indicator to 5, so that the -1 checked below must come from the
  // fetch. The indicator is reached through the offset kept in the variable record.
  CPIPut16(indicatorOf(q, 3, true) == 99 ? 0 : CPIGet32(CPIVariableAt(q, 3, true) + CPI_V_INDICATOR), 5);
  ASSERT_EQ(CPIFetch(q), 0) << CPIStatusMessage();
  // 12 bytes into 10, and the next column reads right.
  EXPECT_EQ(bytesAt(dataOf(q, 0, true), 10), "ABCDEFGHIJ");
  EXPECT_EQ(indicatorOf(q, 0, true), 0);
  EXPECT_EQ(CPIGet32(dataOf(q, 1, true)), 42);
  // A varchar of 3 into 8: the length word 8 and five blanks.
  EXPECT_EQ(CPIGet16(dataOf(q, 2, true)), 8);
  EXPECT_EQ(bytesAt(dataOf(q, 2, true) + 2, 8), "xyz     ");
  // A null: the indicator -1; nothing for a variable without one.
  EXPECT_EQ(indicatorOf(q, 3, true), -1);
  EXPECT_EQ(bytesAt(dataOf(q, 4, true), 4), std::string(4, '\0'));
  // A text that runs past the reply's end is refused; nothing is written.
  EXPECT_EQ(CPIFetch(q), CPI_ERR_NOT_OPEN);
  EXPECT_EQ(JDB().connection[0]->statusCode, CLI_MESSAGE_FAILED);
  // Still the values of the first row, not "Z" and 99: the whole row is checked before its first
  // column is stored.
  EXPECT_EQ(bytesAt(dataOf(q, 0, true), 10), "ABCDEFGHIJ");
  EXPECT_EQ(CPIGet32(dataOf(q, 1, true)), 42);
  finish();
}

TEST_F(JDBStatementTest, ALongValueOfItsOwnLengthIsRefused) {
  // Values of this class carry a 32-bit length. The first has 3 bytes for a room of 4, the second
  // has 5.
  start({statusReply(0, 0), statusReply(0, 0), fetchReply(2, 0, value(be32(3) + "abc") + value(be32(5) + "abcde"))});
  // A variable of class 10 (the builder makes none): 4 bytes behind its length word.
  int32_t q = descriptor("SELECT b FROM t", {{CPI_OUTPUT, 0, 8, ""}});
  int32_t v = CPIVariableAt(q, 0, true);
  CPIPut16(v + CPI_V_TYPE, 34);
  CPIPut16(v + CPI_V_LENGTH, 4);
  CPIPut8(q + CPI_D_SELECT, 1);
  ASSERT_EQ(CPIPrepare(0, q, 0), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIOpen(q), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIFetch(q), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), 3);
  EXPECT_EQ(bytesAt(dataOf(q, 0, true) + 4, 3), "abc");
  // A value that is too long is refused here, where a plain text would be cut to its variable.
  EXPECT_EQ(CPIFetch(q), CPI_ERR_NOT_OPEN);
  EXPECT_EQ(JDB().connection[0]->statusCode, CLI_MESSAGE_FAILED);
  EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), 3);
  // Reads one byte past the 4 of the variable, so a write of the fifth byte would show as well.
  EXPECT_EQ(bytesAt(dataOf(q, 0, true) + 4, 5), std::string("abc\0\0", 5));
  finish();
}

TEST_F(JDBStatementTest, AKeyedFetchOpensWithTheKeyRowsAndServesOneRowPerKey) {
  // After the code comes one part for each key: a byte 1 and the row's values, or a byte 0 alone
  // when the key has no row. Here the second key has none.
  std::string keyed = be16(0) + "\1" + value(be32(10)) + std::string(1, '\0') + "\1" + value(be32(30));
  start({statusReply(0, 0), statusReply(0, 0), keyed});
  int32_t q = descriptor("SELECT a FROM t WHERE k = ? AND n = ?",
                         {{CPI_ARRAY_KEY, 10, 4, be32(0), 3}, {CPI_ARRAY_KEY, 0, 4, "", 3}, {CPI_OUTPUT, 11, 4, ""}});
  // Three key rows, saved where the arena is free: an int32 and a text of
  // elements of 4 bytes (3 characters and room for the NUL).
  int32_t numbers = CPIUsedOffset() + 64, texts = numbers + 64;
  for (int j = 0; j < 3; ++j) CPIPut32(numbers + 4 * j, j + 1);
  // Three elements of 4 bytes: "ab" with two NULs, "cde" with one, and "f" with two blanks and a
  // NUL.
  std::memcpy(CPIAt(texts, 12), "ab\0\0cde\0f  \0", 12);
  // Both variables now point at whole columns of saved keys instead of their single values.
  CPIPut32(CPIVariableAt(q, 0, false) + CPI_V_DATA, numbers);
  CPIPut32(CPIVariableAt(q, 1, false) + CPI_V_DATA, texts);
  CPIPut16(q + CPI_D_SAVED_ROWS, 3);
  CPIPut16(q + CPI_D_FETCH_FLAG, 1);
  ASSERT_EQ(CPIPrepare(0, q, 0), 0) << CPIStatusMessage();
  // The first call opens the cursor with all key rows and fetches for all of them. The next two
  // calls are served from that one reply, as the request counts at the end show.
  ASSERT_EQ(CPIFetchKey(q), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), 10);
  // The key without a row gives not found for this call alone. The next call goes on to the third
  // key.
  EXPECT_EQ(CPIFetchKey(q), CPI_NOT_FOUND);
  EXPECT_EQ(CPIStatusRows(), 0);
  EXPECT_TRUE(CPIStatusSuccess());
  ASSERT_EQ(CPIFetchKey(q), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), 30);
  EXPECT_EQ(CPIStatusRows(), 1);
  finish();
  std::vector<std::string> open = requests(CPI_OP_OPEN);
  ASSERT_EQ(open.size(), 1u);
  // Marker 3, two columns, each type followed by -1, and then 3 rows. The values have no null byte
  // in front. Each text goes with 3 of its 4 bytes, so "ab" keeps one NUL and "f" its blanks.
  EXPECT_EQ(open[0].substr(16), hex(be16(3) + be16(2) + be16(10) + be16(-1) + be16(0) + be16(-1) + be16(3) +
                                    be32(1) + text("ab\0"s) + be32(2) + text("cde") + be32(3) + text("f  ") + be16(0)));
  EXPECT_EQ(requests(CPI_OP_FETCH_KEY).size(), 1u);
}

TEST_F(JDBStatementTest, ExecuteImmediateSendsInputsAndOutputsAndReadsTheOutputsSection) {
  std::string outputs = be16(4) + be16(2) + be16(11) + be16(11);
  // The first reply announces one output where the descriptor has two. The second announces both,
  // with 5 and 6.
  start({statusReply(0, 1) + be16(4) + be16(1) + be16(11) + value(be32(5)),
         statusReply(0, 1) + outputs + value(be32(5)) + value(be32(6))});
  int32_t q = descriptor("SELECT a, b FROM t WHERE c = ?",
                         {{CPI_INPUT, 10, 4, "\3\0\0\0"s}, {CPI_OUTPUT, 11, 4, ""}, {CPI_OUTPUT, 11, 4, ""}});
  // A mark that shows whether the refused reply touched the output. It also appears in the
  // request, because outputs are sent with their present values.
  CPIPut32(dataOf(q, 0, true), 77);
  // One output fewer announced: -100053, no output changed.
  EXPECT_EQ(CPIExecImmediate(0, q), JDB_ERR_OUTPUTS);
  EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), 77);
  ASSERT_EQ(CPIExecImmediate(0, q), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), 5);
  EXPECT_EQ(CPIGet32(dataOf(q, 1, true)), 6);
  finish();
  std::vector<std::string> sent = requests(CPI_OP_EXEC_IMMEDIATE);
  ASSERT_EQ(sent.size(), 2u);
  std::string sql = "SELECT a, b FROM t WHERE c = ?";
  // Compared from the cursor number on: the text, the input section with its value 3, and the
  // output section with 77 and 0. This is the first request, sent before the outputs became 5 and
  // 6.
  EXPECT_EQ(sent[0].substr(12), hex(be16(1) + text(sql) + be16(1) + be16(1) + be16(10) + value(be32(3)) + outputs +
                                    value(be32(77)) + value(be32(0)) + be16(0)));
}

TEST_F(JDBStatementTest, ExecuteImmediateMapsTheDatesBothWays) {
  // The map file is written to this directory and looked up by its bare name, so the working
  // directory has to change before the statement runs.
  ScopedChdir cd(work.path());
  work.write(JDB_DATE_MAP_FILE, "20240101;1999-12-31\n");
  start({statusReply(0, 1) + be16(4) + be16(1) + be16(17) + value("1999-12-31")});
  // Types 16 and 17 are both dates, one as input and one as output, so that both sections of the
  // request are seen to be mapped.
  int32_t q = descriptor("SELECT d FROM t WHERE e = ?", {{CPI_INPUT, 16, 10, "2024-01-01"}, {CPI_OUTPUT, 17, 10, ""}});
  std::memcpy(CPIAt(dataOf(q, 0, true), 10), "2024-01-01", 10);
  ASSERT_EQ(CPIExecImmediate(0, q), 0) << CPIStatusMessage();
  // The reply held 1999-12-31, which the map turns back into 2024-01-01.
  EXPECT_EQ(bytesAt(dataOf(q, 0, true), 10), "2024-01-01");
  finish();
  std::vector<std::string> sent = requests(CPI_OP_EXEC_IMMEDIATE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(hex(be16(16) + value("1999-12-31"))), std::string::npos);
  EXPECT_NE(sent[0].find(hex(be16(17) + value("1999-12-31"))), std::string::npos);
}

TEST_F(JDBStatementTest, DescribeCountsTheDirectionsOrReportsTheError) {
  // All 66 directions are really in the message, so the refusal comes from their number and not
  // from a reply that ends too soon.
  std::string tooMany = be16(0) + be16(66);
  for (int i = 0; i < 66; ++i) tooMany += be16(1);
  // Directions 1, 4 and 1 must count as two inputs and one output. The second reply is an error
  // with code 5 and 7 rows.
  start({be16(0) + be16(3) + be16(1) + be16(4) + be16(1), statusReply(5, 7, "42883", "no such function"), tooMany});
  // The name as a counted text: the length 6, low byte first, and then its characters.
  uint8_t name[8] = {6, 0, 'm', 'y', 'f', 'u', 'n', 'c'};
  int32_t q = descriptor("", {}, name);
  ASSERT_EQ(CPIDescribe(0, q), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIGet16(q + CPI_D_INPUT_COUNT), 2);
  EXPECT_EQ(CPIGet16(q + CPI_D_OUTPUT_COUNT), 1);
  EXPECT_EQ(CPIGet16(q + CPI_D_DIRECTIONS), 1);
  EXPECT_EQ(CPIGet16(q + CPI_D_DIRECTIONS + 2), 4);
  EXPECT_EQ(CPIGet16(q + CPI_D_DIRECTIONS + 4), 1);
  // An error from the server does not fail the call. An input count of -1 marks it, the output
  // count carries the code 5, and state, message and rows are in the status.
  EXPECT_EQ(CPIDescribe(0, q), 0);
  EXPECT_TRUE(CPIStatusSuccess());
  EXPECT_EQ(CPIGet16(q + CPI_D_INPUT_COUNT), -1);
  EXPECT_EQ(CPIGet16(q + CPI_D_OUTPUT_COUNT), 5);
  EXPECT_STREQ(CPIStatusState(), "42883");
  EXPECT_STREQ(CPIStatusMessage(), "no such function");
  EXPECT_EQ(CPIStatusRows(), 7);
  // More directions than the descriptor holds: the reply is refused.
  EXPECT_EQ(CPIDescribe(0, q), CPI_ERR_NOT_OPEN);
  EXPECT_EQ(JDB().connection[0]->statusCode, CLI_MESSAGE_FAILED);
  finish();
  std::vector<std::string> sent = requests(CPI_OP_DESCRIBE);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].substr(12), hex(be16(-1) + text("myfunc")));
}

TEST_F(JDBStatementTest, TransportFailuresGiveTheirCodes) {
  start({statusReply(0, 0), statusReply(0, 0), "close"});
  int32_t q = descriptor("SELECT a FROM t", {{CPI_OUTPUT, 11, 4, ""}});
  ASSERT_EQ(CPIPrepare(0, q, 0), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIOpen(q), 0) << CPIStatusMessage();
  // No fetch reply: 9262 and -100051.
  EXPECT_EQ(CPIFetch(q), JDB_ERR_NO_FETCH_REPLY);
  EXPECT_EQ(JDB().connection[0]->statusCode, CLI_READ_FAILED);
  // The module is gone: a fetch or an open cannot be sent (-100052), a release neither
  // (-100006), and the release has freed its cursor record all the same.
  for (int i = 0; i < 5 && CPIStatusCode() != JDB_ERR_SEND_FETCH; ++i) CPIFetch(q);
  EXPECT_EQ(CPIStatusCode(), JDB_ERR_SEND_FETCH);
  EXPECT_EQ(JDB().connection[0]->statusCode, CLI_WRITE_FAILED);
  ASSERT_EQ(CPIClose(q), 0);
  // Cleared so that the write failure checked after the open is the open's own and not left over
  // from the fetches.
  JDB().connection[0]->statusCode = 0;
  CPIOpen(q);
  EXPECT_EQ(CPIStatusCode(), JDB_ERR_SEND_FETCH);
  EXPECT_EQ(JDB().connection[0]->statusCode, CLI_WRITE_FAILED);
  // The descriptor counts cursors from 1 and the table from 0. The number is read before the
  // release.
  int slot = CPIGet16(q + CPI_D_CURSOR) - 1;
  ASSERT_NE(JDB().cursor[size_t(slot)], nullptr);
  EXPECT_EQ(CPIRelease(q), CPI_ERR_NOT_OPEN);
  EXPECT_EQ(JDB().cursor[size_t(slot)], nullptr);
}

TEST_F(JDBStatementTest, NativeCodesReachTheMappingWithTheDescriptorsKind) {
  // The same number means different things by product: 2601 is a duplicate key for SQL Server, and
  // for Oracle it passes through unchanged.
  const struct {
    int16_t kind;
    int code;
    int32_t mapped;
  } cases[] = {
      {SRV_KIND_SQLSERVER, 2601, CPI_DUPLICATE}, {SRV_KIND_SQLSERVER, 2627, CPI_DUPLICATE},
      {SRV_KIND_SQLSERVER, 1205, CPI_DEADLOCK},  {SRV_KIND_SQLSERVER, 532, CPI_DEADLOCK},
      {SRV_KIND_SQLSERVER, 10024, CPI_DEADLOCK}, {SRV_KIND_SQLSERVER, -2, CPI_NOT_FOUND},
      {SRV_KIND_ORACLE, 1403, CPI_NOT_FOUND},    {SRV_KIND_ORACLE, 1002, CPI_NOT_FOUND},
      {SRV_KIND_ORACLE, 1, CPI_DUPLICATE},       {SRV_KIND_ORACLE, 60, CPI_DEADLOCK},
      {SRV_KIND_ORACLE, 2601, 2601},
  };
  std::vector<std::string> replies = {statusReply(0, 0)};
  // One reply for each case in the same order, behind the one for the prepare. A case added to the
  // table gets its reply here.
  for (const auto &c : cases) replies.push_back(statusReply(c.code, 0, "", "native"));
  start(replies);
  int32_t q = descriptor("UPDATE t SET a = 1", {});
  ASSERT_EQ(CPIPrepare(0, q, 0), 0) << CPIStatusMessage();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    // The kind is changed after the prepare, and each execute must map its code by the value it
    // finds then.
    CPIPut16(q + CPI_D_KIND, c.kind);
    // A mapped error can leave no transaction active, and the next case needs one to execute in.
    if (!CPITransactionActive()) {
      ASSERT_EQ(CPIBegin(false), 0);
    }
    EXPECT_EQ(CPIExecute(q), c.mapped);
  }
  finish();
}

TEST_F(JDBStatementTest, ProceduresAreCreatedAsTextsAndTheirCallsPrepared) {
  // Four creations succeed, the fifth is refused with code 7, and the last reply answers the
  // prepare. Opening the area and the statements that stay texts use none.
  start({statusReply(0, 0), statusReply(0, 0), statusReply(0, 0), statusReply(0, 0), statusReply(7, 0, "42000", "refused"), statusReply(0, 0)});
  // The text is the stem of the procedure names: with the counter at 1 the first procedure is
  // VAK00123 and 1, VAK001231.
  ASSERT_EQ(CPIOpenProcedureArea(0, descriptor("", {{CPI_INPUT, 0, 8, "VAK00123"}})), 0);
  int32_t update = descriptor("UPDATE t SET a = ? WHERE b = ?", {{CPI_INPUT, 0, 10, "x"}, {CPI_INPUT, 10, 4, be32(0)}});
  ASSERT_EQ(CPICreateProcedure(0, update), 0) << CPIStatusMessage();
  ASSERT_NE(CPIProcedureText(update), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(CPIProcedureText(update)), "{CALL VAK001231 (?, ?)}");
  EXPECT_EQ(JDB().procedureCounter, 2);
  int32_t plain = descriptor("DELETE FROM t", {});
  ASSERT_EQ(CPICreateProcedure(0, plain), 0) << CPIStatusMessage();
  EXPECT_STREQ(reinterpret_cast<const char *>(CPIProcedureText(plain)), "{CALL VAK001232 ()}");
  // The question mark inside the quotes is text, so one parameter is expected and the literal must
  // stay as it is.
  int32_t quoted = descriptor("UPDATE t SET a = '?' WHERE b = ?", {{CPI_INPUT, 10, 4, be32(0)}});
  ASSERT_EQ(CPICreateProcedure(0, quoted), 0) << CPIStatusMessage();
  int32_t typed = descriptor("UPDATE t SET d = ? WHERE e = ?", {{CPI_INPUT, 14, 8, ""}, {CPI_INPUT, 16, 10, "2024-01-01"}});
  ASSERT_EQ(CPICreateProcedure(0, typed), 0) << CPIStatusMessage();
  EXPECT_EQ(JDB().procedureCounter, 5);
  // Statements that stay texts: no request, the text as the result.
  int32_t wide = descriptor("UPDATE t SET a = ?", {{CPI_INPUT, 0, 300, "x"}});
  ASSERT_EQ(CPICreateProcedure(0, wide), 0) << CPIStatusMessage();
  EXPECT_STREQ(reinterpret_cast<const char *>(CPIProcedureText(wide)), "UPDATE t SET a = ?");
  int32_t select = descriptor("SELECT a FROM t", {{CPI_OUTPUT, 11, 4, ""}});
  ASSERT_EQ(CPICreateProcedure(0, select), 0) << CPIStatusMessage();
  EXPECT_STREQ(reinterpret_cast<const char *>(CPIProcedureText(select)), "SELECT a FROM t");
  // The two statements that stayed texts have moved the counter from 5 to 7 without creating
  // anything.
  EXPECT_EQ(JDB().procedureCounter, 7);
  // A refused creation: its status, no result block, the counter as it was.
  int32_t refused = descriptor("DELETE FROM u", {});
  EXPECT_EQ(CPICreateProcedure(0, refused), CPI_ERR_STATE);
  EXPECT_STREQ(CPIStatusState(), "42000");
  EXPECT_EQ(CPIGet16(refused + CPI_D_PROC_LENGTH), 0);
  EXPECT_EQ(JDB().procedureCounter, 7);
  ASSERT_EQ(CPICloseProcedureArea(0), 0);
  // The call text prepares in place of the statement.
  ASSERT_EQ(CPIPrepare(0, update, 0), 0) << CPIStatusMessage();
  finish();
  std::vector<std::string> created = requests(CPI_OP_CREATE_PROCEDURE);
  ASSERT_EQ(created.size(), 5u);
  // Skips 20 digits, which are the length, opcode, next word and text count in 10 bytes, and turns
  // each further pair back into a character.
  auto createText = [](const std::string &h) {
    std::string bytes;
    for (size_t i = 20; i + 1 < h.size(); i += 2) bytes.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
    return bytes;
  };
  // Each marker becomes a numbered parameter in the order of the inputs. Type 0 of length 10 is
  // declared VARCHAR(10) and type 10 INTEGER(10).
  EXPECT_EQ(createText(created[0]),
            "CREATE OR REPLACE PROCEDURE VAK001231 ( IN SPPARM000 VARCHAR(10), IN SPPARM001 INTEGER(10) ) BEGIN\n"
            "UPDATE t SET a = SPPARM000 WHERE b = SPPARM001;\nEND;\n");
  EXPECT_EQ(createText(created[1]), "CREATE OR REPLACE PROCEDURE VAK001232 (  ) BEGIN\nDELETE FROM t;\nEND;\n");
  EXPECT_EQ(createText(created[2]),
            "CREATE OR REPLACE PROCEDURE VAK001233 ( IN SPPARM000 INTEGER(10) ) BEGIN\n"
            "UPDATE t SET a = '?' WHERE b = SPPARM000;\nEND;\n");
  EXPECT_EQ(createText(created[3]),
            "CREATE OR REPLACE PROCEDURE VAK001234 ( IN SPPARM000 DOUBLE(15), IN SPPARM001 DATE ) BEGIN\n"
            "UPDATE t SET d = SPPARM000 WHERE e = SPPARM001;\nEND;\n");
  std::vector<std::string> prepared = requests(CPI_OP_PREPARE);
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_NE(prepared[0].find(hex(text("{CALL VAK001231 (?, ?)}"))), std::string::npos);
}

}  // namespace

namespace {

// A cursor record that cannot be made (the allocator refuses it): -100006,
// nothing is sent and the slot stays empty; the next record is made.
TEST_F(JDBStatementTest, ACursorRecordThatCannotBeMadeGivesNotOpen) {
  // One reply for each kind of request. A refused call that sent something would use up an entry
  // and shift the replies of those after it.
  start({statusReply(0, 0), statusReply(0, 0), be16(0) + be16(1) + be16(1)});
  uint8_t name[8] = {6, 0, 'm', 'y', 'f', 'u', 'n', 'c'};
  const struct {
    int op;
    int32_t q;
    int32_t (*call)(int32_t);
  } cases[] = {
      {CPI_OP_PREPARE, descriptor("DELETE FROM t", {}), [](int32_t q) { return CPIPrepare(0, q, 0); }},
      {CPI_OP_EXEC_IMMEDIATE, descriptor("DELETE FROM t", {}), [](int32_t q) { return CPIExecImmediate(0, q); }},
      {CPI_OP_DESCRIBE, descriptor("", {}, name), [](int32_t q) { return CPIDescribe(0, q); }},
  };
  auto records = [] {
    int n = 0;
    // Counts the slots in use, so a record left behind by a failed call would show as a higher
    // number.
    for (CLIStatement *st : JDB().cursor) n += st != nullptr;
    return n;
  };
  for (const auto &k : cases) {
    int before = records();
    MEMTestFailNext(1);
    EXPECT_EQ(k.call(k.q), CPI_ERR_NOT_OPEN) << k.op;
    // Disarms the failure before the same call is made again.
    MEMTestFailNext(0);
    EXPECT_EQ(CPIStatusCode(), CPI_ERR_NOT_OPEN) << k.op;
    EXPECT_EQ(records(), before) << k.op;
    EXPECT_EQ(k.call(k.q), 0) << k.op << " " << CPIStatusMessage();
  }
  finish();
  // Each call was made twice and sent once, so the refused attempt wrote nothing.
  for (const auto &k : cases) EXPECT_EQ(requests(k.op).size(), 1u) << k.op;
}

}  // namespace
