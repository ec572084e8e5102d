// SQLMapStatus over every row of its table: the error out, the messages
// raised with their arguments, failed, the pending deadlock, the break flag
// and the result; and the last status.
#include <vector>

#include "runtime/os/break_flag.h"
#include "cpi_fixture.h"
#include "runtime/start/runtime_hooks.h"

namespace {

// Feeds hand-made interface statuses to SQLMapStatus and compares everything it changes. status()
// fills the status block, SQLMapStatus turns it into a gateway error and raises messages, and the
// output hook collect() appends their texts to this list, which joined() flattens for one
// comparison. The list is static and shared by all the tests here, so it has to be cleared before
// each case.
std::vector<std::string> &raised() {
  static std::vector<std::string> list;
  return list;
}
// Copies the text into a string of its own, so the list does not depend on the buffer the message
// was built in.
void collect(const char *text, int) { raised().push_back(text); }

// Each message shows its code and every argument it can carry.
const char *kMessages =
    "0000ELB&99 without a line\n"
    "2501WLB2501\n"
    "8234WLB8234\n"
    "8252ELB8252|&02|&30|&31|&32|&05\n"
    "8253WLB8253\n";

class MapStatusTest : public CPITest {
 protected:
  // The interface is started directly with a small arena and no connection is made, since the
  // tests write the status themselves.
  void SetUp() override {
    CPITest::SetUp();
    writeMessages(kMessages);
    startErrors();
    RTHooks().messageOutput = collect;
    raised().clear();
    RTSetBreakFlag(0);
    start(4096);
  }
  // The hook and the break flag outlive the test; the row with code -100027 sets the flag.
  void TearDown() override {
    RTHooks().messageOutput = nullptr;
    RTSetBreakFlag(0);
    CPITest::TearDown();
  }
  // The reset comes first so that no field of an earlier status survives. Success is given apart
  // from the code because a nonzero code can still be a success, as the warning 100 shows.
  static void status(int32_t code, bool success, const char *state, const char *message) {
    CPIResetStatus();
    CPISetStatusCode(code);
    CPISetStatusSuccess(success);
    CPISetStatusState(state);
    CPISetStatusMessage(message);
  }
};

// Puts " / " between texts only, so one message stays as it is and no message gives "", which the
// rows expecting silence compare with.
std::string joined(const std::vector<std::string> &v) {
  std::string out;
  for (const std::string &s : v) out += (out.empty() ? "" : " / ") + s;
  return out;
}

}  // namespace

// Each row is one status with all its expected effects. In the rows of type 4 only the deadlock
// sets failed; the other errors of that type leave it false.
TEST_F(MapStatusTest, EveryRowOfTheTable) {
  // Start of the 8252 text when the server arguments come out as ServerName. The rows for a
  // server's own errors show the product instead: "8252|oracle|942||m|" has oracle, the code, an
  // empty argument, the message and another empty one.
  const std::string plain = "8252|ServerName|";
  const struct {
    // The same code can map differently by type: -100100 gives 8400 for type 1, 2005 for types 2
    // and 4, and 8250 for type 3.
    int type;
    // Interface codes without an error of their own map to 8300 plus the part beyond 100000:
    // -100026 gives 8326 and -100050 gives 8350.
    int32_t code;
    // True only in the rows with code 100. They leave the error at 0 and raise a warning, 8253 for
    // type 1 and 8234 for type 4, ahead of the 8252 text.
    bool success;
    // For -100057 the message shows this state where other rows show the code.
    const char *state;
    // Picks the product named in the message, for example 4 for oracle and 5 for mysql.
    int kind;
    int16_t out;
    // 0 only for the duplicate key and the deadlock; the warnings and the break give 1 like the
    // other errors.
    int result;
    // Texts in the order raised, so a duplicate key needs 2501 before 8252. Empty means that
    // nothing may be raised, as for -100100 with type 3.
    std::string messages;
    bool failed;
    // 2010 after a deadlock, otherwise 0.
    int16_t deadlock;
    bool breakFlag;
  } rows[] = {
      // not found
      {1, -100100, false, "", 0, 8400, 1, plain + "-100100|ServerName|m|", true, 0, false},
      {2, -100100, false, "", 0, 2005, 1, plain + "-100100|ServerName|m|", false, 0, false},
      {3, -100100, false, "", 0, 8250, 1, "", false, 0, false},
      {4, -100100, false, "", 0, 2005, 1, plain + "-100100|ServerName|m|", false, 0, false},
      // duplicate key, deadlock, break
      {1, -100102, false, "", 0, 2501, 0, "2501 / " + plain + "-100102|ServerName|m|", false, 0, false},
      {3, -100102, false, "", 0, 2501, 0, "2501 / " + plain + "-100102|ServerName|m|", false, 0, false},
      {1, -100101, false, "", 0, 2010, 0, plain + "-100101|ServerName|m|", true, 2010, false},
      {4, -100101, false, "", 0, 2010, 0, plain + "-100101|ServerName|m|", true, 2010, false},
      {1, -100027, false, "", 0, 0, 1, plain + "-100027|ServerName|m|", false, 0, true},
      // warnings
      {1, 100, true, "01000", 2, 0, 1, "8253 / " + plain + "100|ServerName|m|", false, 0, false},
      {4, 100, true, "01000", 2, 0, 1, "8234 / " + plain + "100|ServerName|m|", false, 0, false},
      // the server's own codes: failures reported once as 8252
      {1, 942, false, "", 4, 8252, 1, "8252|oracle|942||m|", true, 0, false},
      {2, -2, false, "", 3, 8252, 1, "8252|sqlserver|-2||m|", true, 0, false},
      {3, 1062, false, "", 5, 8252, 1, "8252|mysql|1062||m|", true, 0, false},
      {1, 9263, false, "", 15, 8252, 1, "8252|rizuvav|9263||m|", true, 0, false},
      {1, -100000, false, "", 0, 8252, 1, "8252|tarvosk|31072||m|", true, 0, false},
      {4, 942, false, "", 4, 8233, 1, plain + "942|ServerName|m|", false, 0, false},
      // a server error with its state
      {1, -100057, false, "42P01", 2, 8357, 1, "8252|postgres|42P01||m|", true, 0, false},
      {4, -100057, false, "42P01", 2, 8357, 1, "8252|postgres|42P01||m|", false, 0, false},
      // interface errors with an error of their own
      {1, -100023, false, "", 16, 8279, 1, plain + "-100023|ServerName|m|m", true, 0, false},
      {4, -100023, false, "", 16, 8279, 1, plain + "-100023|ServerName|m|m", false, 0, false},
      {1, -100006, false, "", 0, 8275, 1, plain + "-100006|ServerName|m|", true, 0, false},
      {1, -100025, false, "", 0, 8275, 1, plain + "-100025|ServerName|m|", true, 0, false},
      {4, -100025, false, "", 0, 8275, 1, plain + "-100025|ServerName|m|", false, 0, false},
      {1, -100005, false, "", 0, 8276, 1, plain + "-100005|ServerName|m|", true, 0, false},
      {2, -100012, false, "", 0, 8277, 1, plain + "-100012|ServerName|m|", true, 0, false},
      {3, -100013, false, "", 0, 8278, 1, plain + "-100013|ServerName|m|", true, 0, false},
      {1, -100037, false, "", 0, 8280, 1, plain + "-100037|ServerName|m|", true, 0, false},
      {1, -100047, false, "", 0, 8282, 1, plain + "-100047|ServerName|m|", true, 0, false},
      // other interface errors
      {1, -100001, false, "", 0, 8301, 1, plain + "-100001|ServerName|m|", true, 0, false},
      {2, -100026, false, "", 0, 8326, 1, plain + "-100026|ServerName|m|", true, 0, false},
      {4, -100050, false, "", 0, 8350, 1, plain + "-100050|ServerName|m|", false, 0, false},
  };
  for (const auto &r : rows) {
    std::string what = std::to_string(r.type) + " " + std::to_string(r.code);
    status(r.code, r.success, r.state, "m");
    // The rows share this state. Without the resets, a failure, deadlock, break or message
    // argument of one row would show up in the next.
    SQLState().failed = false;
    SQLState().pendingDeadlock = 0;
    RTSetBreakFlag(0);
    raised().clear();
    ERRResetArgs();
    // No row expects -1, so an error that was never written is noticed.
    int16_t out = -1;
    EXPECT_EQ(SQLMapStatus(r.type, &out, r.kind), r.result) << what;
    EXPECT_EQ(out, r.out) << what;
    EXPECT_EQ(joined(raised()), r.messages) << what;
    EXPECT_EQ(SQLState().failed, r.failed) << what;
    EXPECT_EQ(SQLState().pendingDeadlock, r.deadlock) << what;
    EXPECT_EQ(RTBreakFlag() != 0, r.breakFlag) << what;
    EXPECT_EQ(SQLState().lastStatus.code, r.code) << what << ": the last status keeps the server's code";
    EXPECT_STREQ(SQLState().lastStatus.message, "m") << what;
  }
}

// A first failure is mapped so that there is a last status to preserve. Code 0 then writes 0 to
// the error but must not replace that status with its own message.
TEST_F(MapStatusTest, CodeZeroLeavesEverythingAsItWas) {
  status(-100026, false, "", "full");
  int16_t out = 0;
  SQLMapStatus(1, &out, 0);
  ASSERT_EQ(SQLState().lastStatus.code, -100026);
  raised().clear();
  SQLState().failed = false;
  status(0, true, "", "ignored");
  out = -1;
  EXPECT_EQ(SQLMapStatus(3, &out, 0), 0);
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(raised().empty());
  EXPECT_FALSE(SQLState().failed);
  EXPECT_EQ(SQLState().lastStatus.code, -100026);
  EXPECT_STREQ(SQLState().lastStatus.message, "full");
}

// Each line end character becomes one blank, so "\r\n" leaves two and the length stays 8 + 1 + 8 +
// 2 + 3 = 22.
TEST_F(MapStatusTest, MessagesLoseTheirLineEndsAndAreCut) {
  status(942, false, "", "line one\nline two\r\nend");
  int16_t out = 0;
  SQLMapStatus(1, &out, 4);
  EXPECT_STREQ(SQLState().lastStatus.message, "line one line two  end");
  EXPECT_EQ(SQLState().lastStatus.length, 22);
  ASSERT_EQ(raised().size(), 1u);
  EXPECT_EQ(raised()[0], "8252|oracle|942||line one line two  end|");

  // The longest message the status block holds is kept whole; the message
  // service gets as much as leaves room for the other arguments.
  std::string longest(300, 'x');
  status(-100057, false, std::string(63, 's').c_str(), longest.c_str());
  raised().clear();
  SQLMapStatus(1, &out, 2);
  EXPECT_EQ(SQLState().lastStatus.length, 255);
  EXPECT_EQ(std::string(SQLState().lastStatus.message), std::string(255, 'x'));
  ASSERT_EQ(raised().size(), 1u);
  EXPECT_EQ(raised()[0].substr(0, 23), "8252|postgres|" + std::string(9, 's'));
  // Checks for at least 100 characters of the message rather than an exact length, because the
  // text is shortened to fit beside the 63-character state.
  EXPECT_NE(raised()[0].find(std::string(63, 's') + "||" + std::string(100, 'x')), std::string::npos)
      << "every argument reaches the message: " << raised()[0];
}
