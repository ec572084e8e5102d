// The terminal line editor driven by a scripted key reader: editing keys,
// insert and overwrite, the buffer limit, the escape key, and the history
// that terminal reads fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/io/null_terminal.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/io/text_channel.h"

namespace {

// These codes all lie above 255, so one script can mix them with plain character codes.
enum { RET = 286, ESC = 283, BS = 383, DEL = 428, HOME = 416, END = 424, LEFT = 420, RIGHT = 422, UP = 417,
       DOWN = 425, INS = 427 };

std::vector<int> script;
size_t next = 0;
std::vector<int> modes;
// Once the script is used up, further reads give RET, so an edit still comes to an end instead of
// waiting for keys.
int readScripted() { return next < script.size() ? script[next++] : RET; }
void recordMode(int m) { modes.push_back(m); }

std::vector<int> keys(const std::string &text, std::initializer_list<int> more = {}) {
  std::vector<int> k(text.begin(), text.end());
  k.insert(k.end(), more);
  return k;
}
std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class LineEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ChnTerminal t;
    t.readKey = readScripted;
    t.columns = 10;
    t.setMode = recordMode;
    CHNSetTerminal(t);
    CHNResetForTests();
    // Cleared last, so only mode switches made by the test's own edits are counted.
    modes.clear();
  }
  // The terminal and the hooks outlive the fixture, so the scripted reader and the lambdas are
  // taken out before another test runs.
  void TearDown() override {
    ChnTerminal t;
    t.readKey = TRMNullReadKey;
    CHNSetTerminal(t);
    RTHooks().consoleWindowShown = nullptr;
    RTHooks().consoleReadLine = nullptr;
  }
  std::string edit(const std::vector<int> &k, int room = 64) {
    script = k;
    next = 0;
    // With 'j' in place of zeros, a missing terminator shows up as extra text instead of passing
    // by luck.
    std::vector<char> buf(static_cast<size_t>(room), 'j');
    testing::internal::CaptureStdout();
    char *r = CHNLineEdit(buf.data(), room);
    echo = testing::internal::GetCapturedStdout();
    return r ? std::string(r) : "<none>";
  }
  std::string echo;
};

TEST_F(LineEditor, EditingKeys) {
  // In "abc", HOME puts the cursor on 'a'; after INS, X and Y replace a and b, while Z and W
  // replace c and then extend the line. A second INS returns to insert. Codes such as 32765 and -1
  // are dropped without ending the line, and 0x141 enters 'A', its low byte 0x41.
  struct Case {
    std::vector<int> keys;
    const char *want;
  } cases[] = {
      {keys("abc", {RET}), "abc\n"},
      {keys("abc", {LEFT, LEFT, 'X', RET}), "aXbc\n"},
      {keys("abc", {HOME, DEL, RET}), "bc\n"},
      {keys("abc", {BS, BS, RET}), "a\n"},
      {keys("abc", {HOME, BS, END, RIGHT, 'd', RET}), "abcd\n"},
      {keys("abc", {HOME, INS, 'X', 'Y', RET}), "XYc\n"},
      {keys("abc", {HOME, INS, 'X', 'Y', 'Z', 'W', RET}), "XYZW\n"},
      {keys("abc", {HOME, INS, INS, 'X', RET}), "Xabc\n"},
      {keys("ab", {ESC}) + keys("cd", {RET}), "cd\n"},
      {keys("", {ESC, 'q', RET}), "q\n"},
      {keys("a", {32765, -1, -2, -3, 'b', RET}), "ab\n"},
      {keys("a", {0x141, RET}), "aA\n"},
      {keys("", {RET}), "\n"},
      {keys("", {DEL, BS, LEFT, RIGHT, RET}), "\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(edit(c.keys), c.want);
  // Two switches for each edit, one on entry and one on exit: 28 for the 14 cases.
  EXPECT_EQ(modes.size(), 2 * (sizeof cases / sizeof cases[0]));
  EXPECT_EQ(modes[0], 2) << "raw while editing";
  EXPECT_EQ(modes[1], 1) << "normal afterwards";
}

TEST_F(LineEditor, LineStaysShorterThanTheBuffer) {
  // A buffer of 5 holds three typed characters, the newline and the terminator, so d, e and f are
  // dropped. Overwriting meets the same limit.
  EXPECT_EQ(edit(keys("abcdef", {RET}), 5), "abc\n");
  EXPECT_EQ(edit(keys("abc", {HOME, INS, 'x', 'y', 'z', 'w', RET}), 5), "xyz\n");
}

TEST_F(LineEditor, EchoWrapsAtTheTerminalWidth) {
  EXPECT_EQ(edit(keys("0123456789ab", {RET})), "0123456789ab\n");
  // The break after column 10 exists only in the echo; the returned line has none.
  EXPECT_NE(echo.find("0123456789\r\nab"), std::string::npos) << echo;
}

TEST_F(LineEditor, NullTerminalHasNoKeyboard) {
  ChnTerminal t;
  t.readKey = TRMNullReadKey;
  CHNSetTerminal(t);
  char buf[8];
  EXPECT_EQ(CHNLineEdit(buf, sizeof buf), nullptr);
}

std::vector<std::string> consoleLines;
TEST_F(LineEditor, HistoryOfTerminalLines) {
  // Fill the history through terminal reads from the console window.
  RTHooks().consoleWindowShown = [] { return true; };
  RTHooks().consoleReadLine = [](char *buf, int room) -> char * {
    if (consoleLines.empty()) return nullptr;
    snprintf(buf, size_t(room), "%s", consoleLines.front().c_str());
    consoleLines.erase(consoleLines.begin());
    return buf;
  };
  consoleLines = {"one\n", "\n", "two\n"};
  TextChannel t;
  ASSERT_EQ(CHNOpen("", CHN_READ, &t), 0);
  char buf[32];
  EXPECT_NE(CHNReadLine(&t, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "one");
  EXPECT_EQ(CHNReadLine(&t, buf, sizeof buf), nullptr) << "an empty terminal line ends input";
  EXPECT_NE(CHNReadLine(&t, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "two");
  RTHooks().consoleWindowShown = nullptr;

  // UP replaces the typed x with the newest line. Accepting it adds no second "two", since UP, UP
  // in the next edit still reaches "one".
  EXPECT_EQ(edit(keys("x", {UP, RET})), "two\n");
  EXPECT_EQ(edit({UP, UP, RET}), "one\n");
  // Wrapping over the slots, skipping empty ones.
  EXPECT_EQ(edit({UP, UP, UP, RET}), "two\n");
  EXPECT_EQ(edit({UP, UP, DOWN, RET}), "two\n");
  // The recalled text arrives without its newline and with the cursor at its end, so z follows
  // "two" directly.
  EXPECT_EQ(edit(keys("long text", {UP, 'z', RET})), "twoz\n");
}

TEST_F(LineEditor, FifteenHistorySlotsRoundRobin) {
  RTHooks().consoleWindowShown = [] { return true; };
  RTHooks().consoleReadLine = [](char *buf, int room) -> char * {
    snprintf(buf, size_t(room), "%s", consoleLines.front().c_str());
    consoleLines.erase(consoleLines.begin());
    return buf;
  };
  // Sixteen lines for sixteen reads: this hook takes the front unchecked, so the queue must not
  // run dry.
  consoleLines.clear();
  for (int i = 0; i < 16; ++i) consoleLines.push_back("line" + std::to_string(i) + "\n");
  TextChannel t;
  ASSERT_EQ(CHNOpen("", CHN_READ, &t), 0);
  char buf[32];
  for (int i = 0; i < 16; ++i) ASSERT_NE(CHNReadLine(&t, buf, sizeof buf), nullptr);
  std::vector<std::string> slots;
  for (int s = 0; s < 15; ++s) slots.push_back(CHNHistoryLine(s));
  int found16 = 0;
  for (const std::string &s : slots) {
    // The slots keep the newline that CHNReadLine strips from its result.
    if (s == "line15\n") ++found16;
    EXPECT_NE(s, "line0\n") << "the oldest line was replaced";
  }
  EXPECT_EQ(found16, 1);
}

}  // namespace
