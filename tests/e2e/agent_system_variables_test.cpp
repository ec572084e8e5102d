// The 116 system variables through the real vakdbagent on a database made
// by vakinit, as a fresh session's OUTPUT shows each at its display length
// (trailing blanks are not sent: a null value and a blank text both arrive
// as an empty line), and the values that a program, an error and the SQL
// gateway's status change. The background window "BACKSCREEN" is the
// current window from the session's start.
#include <unistd.h>

#include <ctime>

#include "data_fixture.h"

namespace {

// Adds nothing to the data fixture; it gives these tests a suite name of their own.
class AgentSystemVariablesTest : public DataAgentTest {};

// "" for a null value or blanks, "*" for a value checked below.
struct Row {
  const char *name;
  std::string line;
};

// Each variable is asked for in a statement of its own, so a failure names the variable. All run
// in one session, which means that reading one variable must not disturb those read after it.
TEST_F(AgentSystemVariablesTest, FreshSessionShowsEveryVariable) {
  // Numbers arrive right-justified in the width of their type, so a zero is eleven blanks and "0"
  // at width 12, or seven blanks and "0" at width 8. The comparison is exact, blanks included.
  const std::string zero12 = right("0", 12), zero8 = right("0", 8);
  // The agent is a child of this test and runs under the same user and group, so the expected
  // values come from the test's own process. $VUserId and $VGroupId are separate from these and
  // start at 0.
  const std::string uid = right(std::to_string(getuid()), 12), gid = right(std::to_string(getgid()), 12);
  const Row rows[] = {
      {"$SetCount", ""},         {"$ErrCode", zero12},         {"$ErrLevel", zero8},
      {"$Page", zero12},         {"$True", "1"},               {"$False", "0"},
      {"$TransmitKey", ""},      {"$FieldNum", ""},            {"$CursorRow", ""},
      {"$CursorCol", ""},        {"$FormModified", ""},        {"$Date", "*"},
      {"$Time", "*"},            {"$Stack", ""},               {"$UserId", uid},
      {"$GroupId", gid},         {"$FormChanged", ""},         {"$FormNum", ""},
      {"$Subscript", ""},        {"$Direction", ""},           {"$LastErrCode", zero12},
      {"$LastErrLevel", zero8},  {"$Editor", "vi"},            {"$Located", ""},
      {"$ScrollingKey", ""},     {"$vakos", right("3", 12)},   {"$vakversion", right("7.120", 12)},
      {"$vakproduct", right("9", 12)}, {"$MemberCount", ""},   {"$VUserId", zero12},
      {"$VGroupId", zero12},     {"$DBName", ""},              {"$DBMode", ""},
      {"$InTransaction", "0"},   {"$Graphics", ""},            {"$CursorScreenRow", ""},
      {"$CursorScreenCol", ""},  {"$ScreenHeight", right("24", 8)}, {"$ScreenWidth", right("80", 8)},
      {"$WindowHeight", right("24", 8)}, {"$WindowWidth", right("80", 8)}, {"$WindowRow", right("1", 8)},
      {"$WindowCol", right("1", 8)}, {"$CurrentWindow", "BACKSCREEN"},       {"$FormExit", ""},
      {"$ReqError", ""},         {"$ReqFormNum", ""},          {"$ReqFieldNum", ""},
      {"$ReqSubscript", ""},     {"$RealMem", ""},             {"$ExtMem", ""},
      {"$MouseClick", ""},       {"$MouseWindow", ""},         {"$MouseWindowNum", ""},
      {"$MouseScreenRow", ""},   {"$MouseScreenCol", ""},      {"$MouseRow", ""},
      {"$MouseCol", ""},         {"$MouseFormNum", ""},        {"$MouseFieldNum", ""},
      {"$MouseSubScript", ""},   {"$WindowPSHeight", right("24", 8)}, {"$WindowPSWidth", right("80", 8)},
      {"$BreakFlag", "0"},       {"$WindowState", zero8},      {"$LineNumber", right("1", 8)},
      {"$ProgramName", ""},      {"$ProgramFileName", ""},     {"$MaxErrLevel", "*"},
      {"$CurrentWindowNum", zero8}, {"$VAKPath", home_},       {"$DBPath", db_},
      {"$WorkPath", db_},        {"$HelpFile", ""},            {"$ImagePath", db_},
      {"$ClipPath", db_},        {"$SQLPath", home_},           {"$TimeSecs", "*"},
      {"$SQLErrCode", zero12},   {"$MenuNum", ""},             {"$MenuItemNum", ""},
      {"$Event", ""},            {"$EventType", ""},           {"$MenuChanged", ""},
      {"$KeyPressed", ""},       {"$CtrlKey", ""},             {"$AltKey", ""},
      {"$ShiftKey", ""},         {"$ValError", ""},            {"$ValFormNum", ""},
      {"$ValFieldNum", ""},      {"$ValSubscript", ""},        {"$EventTag", ""},
      {"$FieldTag", ""},         {"$MenuItemTag", ""},         {"$SQLErrMsg", ""},
      {"$ReqTag", ""},           {"$ValTag", ""},              {"$FormTag", ""},
      {"$DisplayTag", ""},       {"$MenuTag", ""},             {"$WindowTag", "0"},
      {"$FieldChanged", ""},     {"$MenuItemChanged", ""},     {"$LastErrMessage", "*"},
      {"$DBCharSet", right("2", 8)}, {"$DeadlockReason", zero8}, {"$ObjErrCode", ""},
      {"$ObjErrParameter", ""},  {"$ObjException", ""},        {"$ObjErrObjectType", ""},
      {"$ObjErrDescription", ""}, {"$ObjErrHelpFile", ""},     {"$ObjErrHelpTopic", ""},
      {"$ObjEventName", ""},     {"$VakSeqNum", ""},
  };
  // Guards the table itself: a row lost or added by mistake fails here, before a session is
  // started.
  EXPECT_EQ(sizeof rows / sizeof rows[0], 116u);
  auto c = start();
  expectSessionStarted(*c);
  for (const Row &r : rows) {
    Outcome o = run(*c, std::string("OUTPUT ") + r.name);
    EXPECT_EQ(o.code, 0) << r.name;
    // A null value still sends one line, an empty one, so the count is 1 for every row. The check
    // must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(o.lines.size(), 1u) << r.name;
    const std::string &line = o.lines[0];
    if (r.line != "*") {
      EXPECT_EQ(line, r.line) << r.name;
    } else if (std::string(r.name) == "$Date" || std::string(r.name) == "$Time") {
      // The clock moves while the test runs, so only the form is checked: eight characters, all of
      // them digits.
      EXPECT_EQ(line.size(), 8u) << r.name;
      EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << r.name << " " << line;
    } else if (std::string(r.name) == "$TimeSecs") {
      // The conversion skips the blanks that pad the number on the left.
      long shown = std::stol(line);
      // A minute of difference is allowed between the agent's reading of the clock and this one.
      EXPECT_LE(std::labs(shown - long(std::time(nullptr))), 60) << line;
      // Seconds since 1970 have ten digits today, so two blanks stand before them.
      EXPECT_EQ(line.size(), 12u);
    }
  }
  // The error service's highest severity: an error (4008, severity 3).
  EXPECT_EQ(run(*c, "FIN x").code, 4008);
  // The variable is read by a later statement, so the severity must outlast the statement that
  // raised it.
  EXPECT_EQ(value(*c, "$MaxErrLevel"), right("3", 8));
  endSession(*c);
}

TEST_F(AgentSystemVariablesTest, ProgramNameAndLineInADocument) {
  documents({{"PX", {"SET COLUMN 1", "SET COLUMN 1", "OUTPUT $LineNumber, $ProgramName"}}});
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "PX");
  // The two values are joined by one blank: "3" at width 8, then " PX".
  EXPECT_EQ(o.lines, std::vector<std::string>{right("3", 8) + " PX"});
  endSession(*c);
}

}  // namespace
