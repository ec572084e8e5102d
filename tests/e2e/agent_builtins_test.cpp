// Built-in functions of text, numbers, dates and edit masks through the real
// vakdbagent on a database made by vakinit: one OUTPUT command per
// expression and its line as the client receives it, trailing blanks cut.
#include <sys/time.h>

#include <ctime>

#include "document_fixture.h"

namespace {

// Runs built-in functions on a live agent and compares what the client receives with fixed lines.
// Most tests hand a table of cases to runCases, which opens one session, sends an OUTPUT command
// per expression, checks the line and the code, and ends the session. The last two tests drive the
// session themselves, because one looks just at an error code and the other has an answer that
// depends on the clock.
class AgentBuiltinsTest : public DocumentAgentTest {
 protected:
  // The code is 0 unless a row names one; $asin(2) shows that a command can report an error, 5121,
  // and still write its line.
  struct Case {
    std::string expression;
    std::string line;
    int code = 0;
  };
  // N(x) of the cases: the number as its trimmed text.
  static std::string N(const std::string &x) { return "$trim($tocharacter(" + x + ", -1))"; }
  // Leading blanks are kept, so a right-aligned number would not match its bare digits; N trims it
  // on the agent's side instead.
  static std::string cut(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  void runCases(const std::vector<Case> &cases) {
    auto c = start();
    expectSessionStarted(*c);
    for (const Case &k : cases) {
      Outcome o = run(*c, "OUTPUT " + k.expression);
      // Exactly one line is required before lines[0] is read; a miss leaves runCases at once and
      // the remaining cases are not run.
      ASSERT_EQ(o.lines.size(), 1u) << k.expression << " code " << o.code;
      EXPECT_EQ(cut(o.lines[0]), k.line) << k.expression;
      EXPECT_EQ(o.code, k.code) << k.expression;
    }
    endSession(*c);
  }
};

TEST_F(AgentBuiltinsTest, Text) {
  // $translate replaces from the left without overlap: the first "aa" of "aaa" becomes "b" and the
  // last "a" remains. $position minds the case of plain text but not of a $toalpha value, hence 0
  // and 3. Positions count from 1, so $delete at 2 for 3 takes "bcd".
  runCases({
      {"$translate(\"aaa\", \"aa\", \"b\")", "ba"},
      {"$squeeze(\",\", \" a \", \"\", \"b\")", "a,b"},
      {"$soundex(\"Tymczak\")", "T52"},
      {"$md5(\"abc\")", "900150983CD24FB0D6963F7D28E17F72"},
      {N("$position($toalpha(\"xxabcxx\", 7), \"ABC\")"), "3"},
      {N("$position(\"xxabcxx\", \"ABC\")"), "0"},
      {"$isdigits(\"123\")", "1"},
      {"$toupper(\"abc\")", "ABC"},
      {"$left(\"abcdef\", 2)", "ab"},
      {"$right(\"abcdef\", 2)", "ef"},
      {"$insert(\"abef\", 3, \"cd\")", "abcdef"},
      {"$delete(\"abcdef\", 2, 3)", "aef"},
      {"$replace(\"abcdef\", 2, 2, \"XY\")", "aXYdef"},
      {"$fill(\"abcdef\", 2, 3, \"*\")", "a***ef"},
  });
}

TEST_F(AgentBuiltinsTest, Numbers) {
  // The remainder takes the sign of the dividend, so -7 by 3 gives -1, and halves round away from
  // zero. Two $random calls with the same argument agree.
  runCases({
      {N("$modulus(-7, 3)"), "-1"},
      {N("$modulus(7.5, 2)"), "1.5"},
      {N("$round(2.5)"), "3"},
      {N("$round(-2.5)"), "-3"},
      {N("$absolute(-4.25)"), "4.25"},
      {"$and(\"1\", \"0\")", "0"},
      {"$or(\"1\", \"0\")", "1"},
      {"{\"null\" WHERE $tochr(256) IS NULL, \"value\"}", "null"},
      {"{\"same\" WHERE $random(5) = $random(5), \"other\"}", "same"},
      {N("$toord(\"\")"), "32"},
      {N("$asin(2)"), "1.57", 5121},
  });
}

TEST_F(AgentBuiltinsTest, Dates) {
  // A day the target month lacks becomes its last day; 2100 is no leap year, so four years after
  // 20960229 is 21000228. Times are digits down to hundredths: 23:59:59.00 plus a minute wraps
  // past midnight to 00:00:59.00, which as a number is 5900.
  runCases({
      {"$addmonths(20200131, 1)", "20200229"},
      {"$addmonths(20190131, 1)", "20190228"},
      {"$addmonths(20200115, -13)", "20181215"},
      {"$addyears(20200229, 1)", "20210228"},
      {"$addyears(20960229, 4)", "21000228"},
      {N("$addminutes(23595900, 1)"), "5900"},
      {N("$addticks(10203099, 1)"), "10203100"},
      {"$isdate(\"20200230\")", "0"},
      {"$isdate(\"2020\")", "0"},
      {"$isdate(\"20200229\")", "1"},
      {N("$weekday(20200105)"), "1"},
      {"$dayname(20200105)", "Sunday"},
      {"$monthname(20201301)", "?month?"},
  });
}

TEST_F(AgentBuiltinsTest, Masks) {
  // The brackets keep blanks at the end of a masked value from being cut with the line's trailing
  // ones.
  auto m = [](const std::string &v, const std::string &mask) {
    return "$concat(\"[\", $mask(" + v + ", \"" + mask + "\"), \"]\")";
  };
  // Z blanks a leading zero where 9 prints it, so 0 under "ZZZ" is all blank. A sign or
  // parenthesis that does not apply leaves a blank, keeping the width. The question marks are
  // escaped because two of them before a parenthesis or a hyphen can be read as a trigraph.
  runCases({
      {m("5", "ZZ9"), "[  5]"},
      {m("5", "999"), "[005]"},
      {m("0", "ZZZ"), "[   ]"},
      {m("42", "***9"), "[**42]"},
      {m("-5", "ZZ9-"), "[  5-]"},
      {m("5", "ZZ9-"), "[  5 ]"},
      {m("-5", "(ZZ9)"), "[(  5)]"},
      {m("5", "(ZZ9)"), "[   5 ]"},
      {m("-42", "---9"), "[ -42]"},
      {m("\"1234567890\"", "(\?\?\?) \?\?\?-\?\?\?\?"), "[(123) 456-7890]"},
      {m("\"12345\"", "(\?\?\?) \?\?\?-\?\?\?\?"), "[(123) 45-     ]"},
      {m("$todate(20210309)", "dd.mm.yyyy"), "[09.03.2021]"},
  });
}

TEST_F(AgentBuiltinsTest, EscapeXmlOutsideAnXmlFormatIsRefused) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "OUTPUT $escapexml(\"a<b\")").code, 4062);
  endSession(*c);
}

TEST_F(AgentBuiltinsTest, DateAndTimeSecsReadTheClock) {
  auto c = start();
  expectSessionStarted(*c);
  auto trimmed = [](std::string s) {
    s = cut(s);
    // Text without a nonblank character gives an empty string; substr would throw if handed npos.
    return s.substr(s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  };
  // The date is taken in this process's local time zone, in the yyyymmdd form that $Date prints.
  auto day = [](time_t t) {
    tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return std::string(text);
  };
  // The two clock readings enclose both commands. Midnight may pass between them, so the day of
  // either reading is accepted.
  time_t before = time(nullptr);
  Outcome date = run(*c, "OUTPUT $Date");
  Outcome secs = run(*c, "OUTPUT " + N("$TimeSecs"));
  time_t after = time(nullptr);
  ASSERT_EQ(date.lines.size(), 1u);
  ASSERT_EQ(secs.lines.size(), 1u);
  std::string today = trimmed(date.lines[0]);
  EXPECT_TRUE(today == day(before) || today == day(after)) << today;
  long shown = std::stol(trimmed(secs.lines[0]));
  // The value is compared as seconds of time(), with one second of slack at each end.
  EXPECT_GE(shown, long(before) - 1);
  EXPECT_LE(shown, long(after) + 1);
  endSession(*c);
}

}  // namespace
