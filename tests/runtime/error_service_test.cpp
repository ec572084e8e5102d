// The error and message service against a messages file made by each test:
// argument buffer layout, formatting of every argument type, the default
// message, the cache, re-entry, the where-message, switches, the trace file,
// the program message output and the outcome recorded for the statement.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/language_file.h"
#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/memory/stmt_context.h"
#include "temp_dir.h"
#include "vak_home.h"

namespace {

struct Logged {
  std::string text;
  int severity;
};
// Shared by the output function and the tests. SetUp empties it, and tests clear it again where
// they count the messages of a single raise.
std::vector<Logged> logged;
void captureOutput(const char *text, int severity) { logged.push_back({text, severity}); }

// A VAK home with the given messages file, a work path and the trace option.
class ErrorService : public VakHomeTest {
 protected:
  // The output hook, the break flag and the language texts are process-wide, so each test starts
  // from known values rather than from what the previous test left.
  void SetUp() override {
    logged.clear();
    RTHooks().messageOutput = captureOutput;
    RTSetBreakFlag(0);
    LNGResetBuiltIn();
  }
  // Undoes what a test may have changed in process-wide state. The where slots matter most: left
  // filled, they would add a second message to errors raised by later tests.
  void TearDown() override {
    RTHooks().messageOutput = nullptr;
    RTSetBreakFlag(0);
    ERRPushText(100, "");
    ERRPushText(101, "");
    ERRSetSwitch('H', 1);
    ERRSetSwitch('r', 0);
    CNFResetForTests();
  }

  // The messages file and the configuration have to exist before startErrors runs. A test that
  // wants a missing or different file changes it after this call.
  void start(const std::string &messages, bool trace = false) {
    writeMessages(messages);
    configure("", trace);
    startErrors();
  }
  // The placeholder text makes a comparison fail readably when nothing was logged, where back() on
  // an empty vector would be undefined.
  std::string last() const { return logged.empty() ? std::string("<none>") : logged.back().text; }
};

// A line starts with a four-digit code and three letters. The first is the severity: I, W, E and S
// record 1 to 4, and X marks a message the switches do not stop. The second is H for a line held
// in the cache, else L. The third tells where it goes: B to trace and terminal, F to the trace, T
// to the terminal, N to neither.
const char *kMessages =
    "0000ELBError &99 has no message in this installation.\n"
    "1011ELBChannel failed, system error &05.\n"
    "2001ELBCannot open file \"&05\".\n"
    "2002WLBFile &02 is short by &05 bytes.\n"
    "2003ILBCounted &02 records, &03 in total, average &04.\n"
    "2004ELBPath a\\b and &02&00 never shown\n"
    "2005XLBAlways shown.\n"
    "2006ELFTraced only: &02.\n"
    "2007ELTDisplayed only: &02.\n"
    "2008ELNNeither: &02.\n"
    "2010SLB  Padded system error &02  \n"
    "3100ELBHundred thirty-one.\n"
    "9998ELBat line &13 of &14 (&15) in a window\n"
    "9999ELBat line &13 of &14 (&15)\n";

// Besides the types, the cases cover the rules of composing: an argument that was not pushed
// leaves its place empty, a backslash becomes a blank, &00 ends the text, and a secret shows as
// four asterisks. Doubles are rounded to whole numbers, so 2.5 gives 2 and 1234567.6 gives
// 1234568.
TEST_F(ErrorService, FormatsEveryArgumentType) {
  start(kMessages);
  struct Case {
    int code;
    void (*push)();
    const char *want;
    int severity;
  } cases[] = {
      {2001, [] { ERRPushText(5, "/data/x.vak"); }, "Cannot open file \"/data/x.vak\".", 3},
      {2002, [] { ERRPushInt16(2, -7); ERRPushInt32(5, 100000); }, "File -7 is short by 100000 bytes.", 2},
      {2003, [] { ERRPushInt16(2, 12); ERRPushInt32(3, -2147483647 - 1); ERRPushDouble(4, 2.5); },
       "Counted 12 records, -2147483648 in total, average 2.", 1},
      {2003, [] { ERRPushDouble(4, 1234567.6); ERRPushText(2, "x"); }, "Counted x records,  in total, average 1234568.", 1},
      {2004, [] { ERRPushText(2, "Z"); }, "Path a b and Z", 3},
      {2010, [] { ERRPushText(2, "q"); }, "Padded system error q", 4},
      {2002, [] { ERRPushSecret(2); }, "File **** is short by  bytes.", 2},
  };
  for (const Case &c : cases) {
    // Arguments outlive a raise, so without the reset a value from the previous case would fill
    // places that this case expects empty.
    ERRResetArgs();
    c.push();
    logged.clear();
    // Zero means that the message was handled and no where-message followed.
    EXPECT_EQ(ERRRaise(c.code), 0);
    ASSERT_EQ(logged.size(), 1u) << c.code;
    EXPECT_EQ(logged[0].text, c.want);
    EXPECT_EQ(logged[0].severity, c.severity);
    EXPECT_EQ(TRCurrentContext()->errorCode, c.code);
    EXPECT_EQ(TRCurrentContext()->severity, c.severity);
    // The log line is trimmed; the last message keeps the composed text.
    if (c.code == 2010) {
      EXPECT_STREQ(ERRLastMessage(), "  Padded system error q  ");
    }
  }
}

TEST_F(ErrorService, LastMessageIsTheComposedMainMessage) {
  start(kMessages);
  ERRResetArgs();
  ERRPushText(5, "f.txt");
  ERRRaise(2001);
  EXPECT_STREQ(ERRLastMessage(), "Cannot open file \"f.txt\".");
  ERRResetArgs();
  // The composed text would be 18 + 240 + 2 = 260 characters, so it is cut to 255. The argument
  // itself needs 244 bytes and still fits the argument buffer.
  ERRPushText(5, std::string(240, 'a').c_str());
  ERRRaise(2001);
  EXPECT_EQ(std::strlen(ERRLastMessage()), 255u);
}

TEST_F(ErrorService, MissingCodeShowsTheDefaultWithTheCode) {
  start(kMessages);
  ERRResetArgs();
  ERRRaise(4242);
  EXPECT_EQ(last(), "Error 4242 has no message in this installation.");
  EXPECT_EQ(TRCurrentContext()->errorCode, 4242);
  EXPECT_EQ(TRCurrentContext()->severity, 3);
  // A code beyond the highest line and one inside a known hundred.
  ERRRaise(9997);
  EXPECT_EQ(last(), "Error 9997 has no message in this installation.");
  ERRRaise(2009);
  EXPECT_EQ(last(), "Error 2009 has no message in this installation.");
}

TEST_F(ErrorService, MissingDefaultMessageWritesTheConsoleLines) {
  start("1000ELBOnly one.\n");
  testing::internal::CaptureStdout();
  ERRRaise(1234);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(out,
            "*** Error *** Unable to find default message. Error code was 1234.\n"
            "     Check the first line in the errors file, \"errors.vak\".\n");
  testing::internal::CaptureStdout();
  // Code 9013 has its own console line, which replaces the two lines about the default message.
  ERRRaise(9013);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** Error *** Terminating VAK session.\n");
}

TEST_F(ErrorService, MissingMessagesFileIsReportedOnTheConsole) {
  start(kMessages);
  // The file is removed after the start, so the failure appears when the raise tries to read it.
  // The code and a severity above 2 are still recorded.
  std::remove(home.file("errors.vak").c_str());
  testing::internal::CaptureStdout();
  ERRResetArgs();
  ERRRaise(1500);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Unable to open " + home.file("errors.vak") + ".\nError code was 1500.\n");
  EXPECT_EQ(TRCurrentContext()->errorCode, 1500);
  EXPECT_GT(TRCurrentContext()->severity, 2);

  testing::internal::CaptureStdout();
  ERRResetArgs();
  ERRPushText(2, "first");
  ERRPushText(5, "/no/home/vak0000");
  ERRRaise(3038);
  out = testing::internal::GetCapturedStdout();
  // This searches for the passage instead of comparing the whole output, so other console lines
  // may stand around it. The path shown is argument 5, although argument 2 was pushed first.
  EXPECT_NE(out.find("Unable to find VAK Services Directory File \"/no/home/vak0000\".\n"
                     "Check that the VAK Environment Variable is set properly.\n"),
            std::string::npos)
      << out;
}

TEST_F(ErrorService, ArgumentPlacesMissingOrPresent) {
  start(kMessages);
  ERRResetArgs();
  ERRPushText(2, "nine");
  ERRRaise(2002);
  EXPECT_EQ(last(), "File nine is short by  bytes.");
  // Arguments stay until the reset: a second error can show them.
  ERRRaise(2006);
  EXPECT_EQ(last(), "Traced only: nine.");
  // Pushing code 2 again replaces the value, so the same message now shows "ten" without a reset.
  ERRPushText(2, "ten");
  ERRRaise(2006);
  EXPECT_EQ(last(), "Traced only: ten.");
}

// Filled where slots make a raise show a second message, in which &13 is the context's line
// number, &14 slot 100 and &15 slot 101. The return value is the code of that second message,
// 9999, or 9998 while switch r is on.
TEST_F(ErrorService, WhereMessageFollowsAnErrorInsideAProgram) {
  start(kMessages);
  ERRResetArgs();
  ERRPushText(100, "/src/prog.vak");
  ERRPushText(101, "MYPROG");
  TRCurrentContext()->lineNumber = 42;
  ERRPushText(5, "x");
  EXPECT_EQ(ERRRaise(2001), 9999);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].text, "Cannot open file \"x\".");
  EXPECT_EQ(logged[1].text, "at line 42 of /src/prog.vak (MYPROG)");
  // The where-message leaves the main message's outcome in place.
  EXPECT_EQ(TRCurrentContext()->errorCode, 2001);
  EXPECT_STREQ(ERRLastMessage(), "Cannot open file \"x\".");
  ERRSetSwitch('r', 1);
  // The request -5 reads switch r back.
  EXPECT_EQ(ERRGetSwitch(-5), 1);
  EXPECT_EQ(ERRRaise(2001), 9998);
  EXPECT_EQ(last(), "at line 42 of /src/prog.vak (MYPROG) in a window");
  // TearDown does not restore the line number, so the test puts it back itself.
  TRCurrentContext()->lineNumber = 0;
}

// A message output that raises while a message is shown.
void raisingOutput(const char *text, int severity) {
  captureOutput(text, severity);
  EXPECT_EQ(ERRRaise(2005), 1);
}

TEST_F(ErrorService, RaiseInsideARaiseReturnsOneAndShowsNothing) {
  start(kMessages);
  RTHooks().messageOutput = raisingOutput;
  ERRResetArgs();
  ERRPushText(5, "y");
  EXPECT_EQ(ERRRaise(2001), 0);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].text, "Cannot open file \"y\".");
  // The refused inner raise of 2005 must not overwrite the code recorded for the outer message.
  EXPECT_EQ(TRCurrentContext()->errorCode, 2001);
  // The mark is cleared afterwards.
  RTHooks().messageOutput = captureOutput;
  // A mark left set would make this raise return 1 and log nothing.
  EXPECT_EQ(ERRRaise(2005), 0);
  EXPECT_EQ(last(), "Always shown.");
}

TEST_F(ErrorService, OutcomeStateOfReports) {
  start(kMessages);
  ERRResetArgs();
  ERRClearSessionSeverity();
  int16_t sev = 0;
  // After the clear there is no severity to report, so the call gives false until something is
  // raised.
  EXPECT_FALSE(ERRSessionSeverity(&sev));
  ERRRaise(2003);  // information
  EXPECT_TRUE(ERRSessionSeverity(&sev));
  EXPECT_EQ(sev, 1);
  EXPECT_EQ(ERRStatementErrorCount(), 0);
  ERRRaise(2002);  // warning
  ERRRaise(2010);  // system error
  ERRRaise(2001);  // error
  // The session severity is the highest seen, not the latest: severities 1, 2, 4 and 3 were raised
  // in that order and 4 remains.
  EXPECT_TRUE(ERRSessionSeverity(&sev));
  EXPECT_EQ(sev, 4);
  // Errors and system errors are counted; the information message and the warning are not.
  EXPECT_EQ(ERRStatementErrorCount(), 2);
  // The argument reset also sets the statement's error count back to zero.
  ERRResetArgs();
  EXPECT_EQ(ERRStatementErrorCount(), 0);

  ERRSetCompiledCallError(0);
  // While a compiled call is marked as running, an error leaves its code for the caller, but a
  // warning does not. Once the mark is off, 2010 no longer replaces the stored 2001.
  ERRSetCompiledCallRunning(true);
  ERRRaise(2002);
  EXPECT_EQ(ERRCompiledCallError(), 0);
  ERRRaise(2001);
  EXPECT_EQ(ERRCompiledCallError(), 2001);
  ERRSetCompiledCallRunning(false);
  ERRRaise(2010);
  EXPECT_EQ(ERRCompiledCallError(), 2001);

  EXPECT_EQ(RTBreakFlag(), 0);
  // The raises above left the break flag at 0. Code 1011 with 32 as argument 5 sets it.
  ERRPushInt16(5, 32);
  ERRRaise(1011);
  EXPECT_EQ(last(), "Channel failed, system error 32.");
  EXPECT_EQ(RTBreakFlag(), 1);
}

// A message switch set to a value, the code raised then and what comes out
// ("" on the terminal, nullptr in the message output: nothing).
struct SwitchCase {
  char letter;
  int value;
  int code;
  const char *want;
};

// The message switches hold for the program's message output: a message
// a switch turns off is not handed on, nor is its where-message; the
// display letters leave the output alone.
TEST_F(ErrorService, SwitchesHoldForTheProgramMessageOutput) {
  start(kMessages);
  ERRResetArgs();
  ERRPushText(2, "v");
  const SwitchCase cases[] = {
      {'F', 0, 2001, nullptr},
      {'F', 0, 2010, nullptr},
      {'F', 0, 2002, "File v is short by  bytes."},
      {'F', 0, 2005, "Always shown."},
      {'G', 0, 2002, nullptr},
      {'E', 0, 2003, nullptr},
      {'H', 0, 2002, nullptr},
      {'H', 1, 2006, "Traced only: v."},
      {'H', 1, 2008, "Neither: v."},
  };
  for (const SwitchCase &c : cases) {
    // H sets the three severity switches together, so each case starts with all of them on and
    // changes just its own. F governs errors and system errors, G warnings and E information.
    ERRSetSwitch('H', 1);
    ERRSetSwitch(c.letter, c.value);
    logged.clear();
    ERRRaise(c.code);
    if (c.want) {
      ASSERT_EQ(logged.size(), 1u) << c.letter << c.value << " " << c.code;
      EXPECT_EQ(logged[0].text, c.want);
    } else {
      EXPECT_TRUE(logged.empty()) << c.letter << c.value << " " << c.code;
    }
  }
  ERRSetSwitch('H', 1);
  ERRSetSwitch('F', 0);
  // With the slots filled, a displayed error gives two messages. Switch F must hold back both, and
  // the count of 2 after it is turned on again shows that the where-message was really due.
  ERRPushText(100, "/src/prog.vak");
  ERRPushText(101, "MYPROG");
  logged.clear();
  ERRRaise(2001);
  EXPECT_TRUE(logged.empty());
  ERRSetSwitch('F', 1);
  ERRRaise(2001);
  EXPECT_EQ(logged.size(), 2u);
}

TEST_F(ErrorService, SwitchesAndDisplayLettersOnTheTerminal) {
  start(kMessages);
  // With no hook set, messages go to standard output. There they get a severity header, except
  // information and X messages, the text keeps its outer blanks, and the third letter of the line
  // decides whether it is displayed.
  RTHooks().messageOutput = nullptr;  // a program that shows messages on its terminal
  ERRResetArgs();
  ERRPushText(2, "v");
  const SwitchCase cases[] = {
      {'H', 1, 2001, "*** Error *** Cannot open file \"\".\n"},
      {'H', 1, 2002, "*** Warning *** File v is short by  bytes.\n"},
      {'H', 1, 2003, "Counted v records,  in total, average .\n"},
      {'H', 1, 2010, "*** VAK System Error ***   Padded system error v  \n"},
      {'F', 0, 2001, ""},
      {'F', 0, 2010, ""},
      {'F', 0, 2005, "Always shown.\n"},
      {'G', 0, 2002, ""},
      {'E', 0, 2003, ""},
      {'H', 1, 2006, ""},
      {'H', 1, 2007, "*** Error *** Displayed only: v.\n"},
      {'H', 1, 2008, ""},
      {'H', 0, 2005, "Always shown.\n"},
  };
  for (const SwitchCase &c : cases) {
    ERRSetSwitch('H', 1);
    ERRSetSwitch(c.letter, c.value);
    testing::internal::CaptureStdout();
    ERRRaise(c.code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want) << c.letter << c.value << " " << c.code;
  }
  ERRSetSwitch('H', 0);
  // The requests -1, -2 and -3 read the three severity switches, so a sum of 0 means that H turned
  // them all off.
  EXPECT_EQ(ERRGetSwitch(-1) + ERRGetSwitch(-2) + ERRGetSwitch(-3), 0);
  ERRSetSwitch('G', 1);
  EXPECT_EQ(ERRGetSwitch(-2), 1);
  EXPECT_EQ(ERRGetSwitch(-4), 0);
  ErrorArgBuffer b{};
  // A negative code in the buffer is a request to the service, not a message. Here -4 turns all
  // three switches on: just G was on before, and the sum rises from 1 to 3.
  b.code = -4;
  b.used = 1;
  int16_t sev = 9;
  ERRMsgService(&b, &sev);
  EXPECT_EQ(ERRGetSwitch(-1) + ERRGetSwitch(-2) + ERRGetSwitch(-3), 3);
}

std::vector<std::string> traceLines(const std::string &path) { return TextLines(TempDir::read(path)); }

TEST_F(ErrorService, TraceFileWhenErrorTraceIsYes) {
  // The old text is there so that the check after the start can tell an emptied file from one that
  // was never touched.
  work.write("errors.trc", "old contents\n");
  start(kMessages, true);
  EXPECT_EQ(TempDir::read(work.file("errors.trc")), "") << "emptied at session start";
  ERRResetArgs();
  ERRPushText(5, "a.txt");
  ERRRaise(2001);
  ERRPushText(2, "w");
  ERRRaise(2006);  // traced, not displayed
  ERRRaise(2007);  // displayed, not traced
  ERRRaise(2008);  // neither
  // The secret replaces "w" under code 2 and must appear as asterisks in the trace too. Argument 5
  // still holds "a.txt", which is why the warning shows it in place of a byte count.
  ERRPushSecret(2);
  ERRRaise(2002);
  std::vector<std::string> lines = traceLines(work.file("errors.trc"));
  // Of the five raises, the lines with third letter B or F are traced: 2001, 2006 and 2002.
  ASSERT_EQ(lines.size(), 3u);
  const char *tails[] = {"E2001Cannot open file \"a.txt\".", "E2006Traced only: w.", "W2002File **** is short by a.txt bytes."};
  for (int i = 0; i < 3; ++i) {
    // A trace line has a 16-character stamp, made of ten digits and two more pairs with colons
    // between them, then the severity letter, the code and the text. A shorter line would make
    // substr(16) throw.
    ASSERT_GE(lines[i].size(), 16u);
    std::string stamp = lines[i].substr(0, 16);
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15}) EXPECT_TRUE(isdigit(stamp[k])) << stamp;
    EXPECT_EQ(stamp[10], ':');
    EXPECT_EQ(stamp[13], ':');
    EXPECT_EQ(lines[i].substr(16), tails[i]);
  }
  // Every message reaches the program output, traced or not.
  EXPECT_EQ(logged.size(), 5u);
}

TEST_F(ErrorService, NoTraceFileWhenErrorTraceIsNo) {
  start(kMessages, false);
  ERRResetArgs();
  ERRRaise(2001);
  EXPECT_FALSE(std::ifstream(work.file("errors.trc")).good());
}

TEST_F(ErrorService, EmptyMessageIsNotLogged) {
  start("0000ELBDefault &99\n1000ELB   \n1001ELB&02\n");
  ERRResetArgs();
  ERRRaise(1000);
  ERRRaise(1001);
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(TRCurrentContext()->errorCode, 1001);
}

TEST_F(ErrorService, CacheKeepsHLinesAndSkipsLLinesWhenFullOfH) {
  std::string file = "0000ELBDefault &99\n";
  for (int i = 0; i < 10; ++i) file += "10" + std::to_string(20 + i) + "EHBHeld " + std::to_string(i) + "\n";
  file += "1100ELBNormal one\n";
  start(file);
  ERRResetArgs();
  // Ten H lines fill the ten cache entries, and an H line is not displaced.
  for (int i = 0; i < 10; ++i) ERRRaise(1020 + i);
  // Rewriting the file separates the two sources: a text that is still found can only come from
  // the cache.
  home.write("errors.vak", "0000ELBDefault &99\n1100ELBNormal one\n");
  // The ten H lines come from the cache now that the file lacks them.
  ERRRaise(1025);
  EXPECT_EQ(last(), "Held 5");
  ERRRaise(1100);
  EXPECT_EQ(last(), "Normal one");
  home.write("errors.vak", "0000ELBDefault &99\n");
  ERRRaise(1100);
  EXPECT_EQ(last(), "Default 1100") << "an L line is not cached while every entry is H";
  ERRRaise(1029);
  EXPECT_EQ(last(), "Held 9");
}

TEST_F(ErrorService, CacheReplacesTheLeastRecentlyUsedLLine) {
  std::string file = "0000ELBDefault &99\n";
  for (int i = 0; i < 11; ++i) file += "20" + std::to_string(10 + i) + "ELBLine " + std::to_string(i) + "\n";
  start(file);
  ERRResetArgs();
  // These ten raises fill the cache with 2010 to 2019, oldest first.
  for (int i = 0; i < 10; ++i) ERRRaise(2010 + i);
  ERRRaise(2010);  // used again: 2011 is now the least recently used
  ERRRaise(2020);  // replaces 2011
  home.write("errors.vak", "0000ELBDefault &99\n");
  ERRRaise(2010);
  EXPECT_EQ(last(), "Line 0");
  ERRRaise(2020);
  EXPECT_EQ(last(), "Line 10");
  // Its entry was given to 2020 and its line is gone from the file, so the default message
  // appears.
  ERRRaise(2011);
  EXPECT_EQ(last(), "Default 2011");
}

TEST_F(ErrorService, IndexPositionsLookupsOfLaterHundreds) {
  start(kMessages);
  ERRResetArgs();
  ERRRaise(3100);  // the scan records the offset of the first line of hundred 31
  EXPECT_EQ(last(), "Hundred thirty-one.");
  // A file whose lines before that offset hold another 3101: a lookup that
  // starts at the index finds the one behind the offset.
  size_t offset = std::string(kMessages).find("3100");
  std::string prefix = "0000ELBDefault &99\n3101ELBFrom the start";
  // The padding length below is an unsigned subtraction, which would wrap to a huge number if the
  // prefix were already longer than the offset.
  ASSERT_LT(prefix.size() + 1, offset);
  // The dots and the line feed make the prefix exactly as long as the recorded offset. The second
  // 3101 line therefore begins where the lookup starts reading; otherwise it would land inside a
  // line.
  prefix += std::string(offset - prefix.size() - 1, '.') + "\n";
  home.write("errors.vak", prefix + "3101ELBFrom the index\n");
  ERRRaise(3101);
  EXPECT_EQ(last(), "From the index");
}

TEST_F(ErrorService, BreakFlagStopsTheFileSearch) {
  start(kMessages);
  ERRResetArgs();
  RTSetBreakFlag(1);
  ERRRaise(2001);
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(TRCurrentContext()->severity, 4);
  RTSetBreakFlag(0);
}

TEST_F(ErrorService, HeadersComeFromTheLanguageFile) {
  // The size is given because the image contains zero bytes. Patching the built-in image keeps its
  // other fields valid.
  std::string img(reinterpret_cast<const char *>(LNGImage()), LNG_IMAGE_SIZE);
  std::string header = "!! Fehler !!";
  // The field is zeroed first because the new header is one character shorter than the built-in
  // one, whose last asterisk would otherwise remain.
  img.replace(751, 35, std::string(35, '\0'));
  img.replace(751, header.size(), header);
  std::string longer(34, 'W');
  img.replace(786, 35, std::string(35, '\0'));
  img.replace(786, longer.size(), longer);
  // The built-in image carries version 5.0.00, which would draw the warning about an older file.
  img.replace(939, 6, "5.1.00");
  home.write("lang.vak", img);
  ScopedEnv l("VAKLANG", home.file("lang.vak").c_str());
  start(kMessages);
  // A blank is added to separate header and text. A header that already uses all 34 characters of
  // its field gets none.
  EXPECT_STREQ(ERRSeverityHeader(3), "!! Fehler !! ");
  EXPECT_EQ(std::string(ERRSeverityHeader(2)), longer) << "a 34-character header gets no blank";
  EXPECT_STREQ(ERRSeverityHeader(4), "*** VAK System Error *** ");
}

}  // namespace
