// The form statements through the real vakdbagent on a database made by
// vakinit: forms and displays created from definition records, opened,
// reported as text (compared with goldens in tests/e2e/golden/forms/),
// closed, saved and restored, and the errors of the form and menu
// statements.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "create_fixture.h"
#include "platform_rows.h"
#include "dictionary/definitions/fd_records.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "interpreter/definition_records.h"
#include "storage/records/record_store.h"

namespace {

class AgentFormsTest : public CreateTest {
 protected:
  std::string statementsPath() const { return db_ + "/statements.log"; }
  std::unique_ptr<ProtoClient> tracedSession() {
    auto c = start(environment(home_.c_str(), {"VAK_TEST_STATEMENTS=" + statementsPath()}));
    expectSessionStarted(*c);
    return c;
  }
  // The definition reads (statement 42) the session's forms run time made.
  int definitionReads() const {
    const std::string log = TempDir::read(statementsPath());
    int n = 0;
    for (size_t at = log.find("executor 42\n"); at != std::string::npos; at = log.find("executor 42\n", at + 1)) ++n;
    return n;
  }
  static std::string goldenPath(const std::string &name) {
    return std::string(VAK_TEST_SOURCE_DIR) + "/tests/e2e/golden/forms/" + name;
  }
  // The lines against their golden (VAK_UPDATE_GOLDEN=1 rewrites it).
  static void expectLines(const std::vector<std::string> &lines, const std::string &name) {
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      writeFile(goldenPath(name), text);
      return;
    }
    EXPECT_EQ(text, TempDir::read(goldenPath(name))) << name;
  }
  // A form of a prompt and a field of width 10 with the fill character
  // given, and a second prompt and field of width 8.
  void makeForm(ProtoClient &c, const char *form, const char *first, const char *second, const char *fill) {
    const std::string f(form);
    EXPECT_EQ(codes(c, {"ADD forms LET UniqueFormDirName = \"" + key(form) + "\"",
                        formField(form, 1, (f + "p1").c_str(), 1, 1, 5, "P", "FFText3 = \"Name:\""),
                        formField(form, 2, first, 1, 7, 10, "V"),
                        formField(form, 3, (f + "p2").c_str(), 2, 1, 5, "P", "FFText3 = \"City:\""),
                        formField(form, 4, second, 2, 7, 8, "V", std::string("FillChar = \"") + fill + "\""),
                        "CREATE FORM " + f + " IN VAK"}),
              (std::vector<int>{0, 0, 0, 0, 0, 0}))
        << serverLog();
  }
  void makeF1(ProtoClient &c) { makeForm(c, "F1", "name", "city", "_"); }
  // A form placed on a display.
  struct Placed {
    const char *form;
    int row, column, down;
    const char *arrange;
  };
  void makeDisplay(ProtoClient &c, const char *display, const std::vector<Placed> &forms) {
    std::vector<std::string> commands{"ADD displays LET UniqueDispDirName = \"" + key(display) + "\""};
    int order = 1;
    for (const Placed &p : forms)
      commands.push_back("ADD displayforms LET DFSDirName = \"" + key(display) + "\" FormName = \"" + p.form +
                         "\" OrderNum = " + std::to_string(order++) + " row = " + std::to_string(p.row) +
                         " col = " + std::to_string(p.column) + " Arrange = \"" + p.arrange +
                         "\" RepDown = " + std::to_string(p.down) + " RepAcross = 1");
    commands.push_back(std::string("CREATE DISPLAY ") + display + " IN VAK");
    EXPECT_EQ(codes(c, commands), std::vector<int>(commands.size(), 0)) << serverLog();
  }
  // The menu M1 of one item.
  void makeM1(ProtoClient &c) {
    EXPECT_EQ(codes(c, {"ADD menus LET UniqueMenuDirName = \"" + key("M1") + "\" MnuVal60 = 3 MnuText = \"Main\"",
                        "ADD formfields LET SN = 1 FFSDirName = \"" + key("M1") +
                            "\" fieldname = \"quit\" length = 8 row = 1 col = 1 DataType = \"A\" CtlLetter = \"M\"",
                        "CREATE MENU M1 IN VAK"}),
              (std::vector<int>{0, 0, 0}))
        << serverLog();
  }
};

TEST_F(AgentFormsTest, OpenLetAndReportShowTheFieldsValues) {
  auto c = tracedSession();
  makeF1(*c);
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0) << serverLog();
  ASSERT_EQ(run(*c, "LET name = 'Ann'").code, 0);
  Outcome o = run(*c, "FORM REPORT");
  EXPECT_EQ(o.code, 0);
  expectLines(o.lines, "report_f1.txt");
  EXPECT_EQ(run(*c, "FORM DISPLAY").code, 0);
  EXPECT_EQ(run(*c, "FORM IN").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, o.lines) << "display and input change nothing";
  const int reads = definitionReads();
  EXPECT_EQ(reads, 1);
  // A second open in mode 1 keeps the values and reads no definition.
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, o.lines);
  EXPECT_EQ(definitionReads(), reads);
  // Mode 2 resets the fields to their defaults and stores them.
  ASSERT_EQ(run(*c, "FORM OPEN F1").code, 0);
  expectLines(run(*c, "FORM REPORT").lines, "report_f1_reset.txt");
  const std::vector<std::string> stored = run(*c, "OUTPUT name").lines;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].find("Ann"), std::string::npos) << stored[0];
  // Close, and open again: the cached definition serves.
  EXPECT_EQ(run(*c, "FORM CLOSE").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").code, 3504);
  EXPECT_EQ(run(*c, "FORM CLOSE").code, 3504);
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0);
  EXPECT_EQ(definitionReads(), reads);
  endSession(*c);
}

TEST_F(AgentFormsTest, ADisplayShowsItsFormsAtTheirPlacesWithTheirRepetitions) {
  auto c = session();
  makeF1(*c);
  makeDisplay(*c, "D1", {{"F1", 2, 3, 2, "C"}});
  ASSERT_EQ(run(*c, "FORM OPEN D1 1").code, 0) << serverLog();
  expectLines(run(*c, "FORM REPORT").lines, "report_d1.txt");
  EXPECT_EQ(run(*c, "FORM CLOSE F1").code, 3507);
  EXPECT_EQ(run(*c, "FORM CLOSE").code, 0);
  endSession(*c);
}

TEST_F(AgentFormsTest, SaveOpenAndRestoreBringTheFirstFormBack) {
  auto c = session();
  makeF1(*c);
  makeForm(*c, "F2", "who", "town", ".");
  EXPECT_EQ(run(*c, "FORM RESTORE").code, 3514);
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0);
  ASSERT_EQ(run(*c, "LET name = 'Ann'").code, 0);
  const std::vector<std::string> first = run(*c, "FORM REPORT").lines;
  ASSERT_EQ(run(*c, "FORM SAVE").code, 0);
  ASSERT_EQ(run(*c, "FORM OPEN F2 1").code, 0);
  ASSERT_EQ(run(*c, "LET who = 'Bo'").code, 0);
  expectLines(run(*c, "FORM REPORT").lines, "report_f2.txt");
  ASSERT_EQ(run(*c, "FORM RESTORE").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, first);
  EXPECT_EQ(run(*c, "FORM RESTORE").code, 3514);
  endSession(*c);
}

TEST_F(AgentFormsTest, MenuAndListStatementErrors) {
  auto c = session();
  makeM1(*c);
  struct Case {
    const char *statement;
    int code;
  } cases[] = {
      {"MENU CLOSE", 3550},
      {"MENU OPEN M1", 3551},
  };
  for (const Case &k : cases) EXPECT_EQ(run(*c, k.statement).code, k.code) << k.statement;
  endSession(*c);
}

}  // namespace

namespace {

class AgentFormsLimitsTest : public AgentFormsTest {
 protected:
  void SetUp() override {
    AgentFormsTest::SetUp();
    writeFile(db_ + "/config.db", TempDir::read(db_ + "/config.db") + "maximum forms 2\n");
  }
};

TEST_F(AgentFormsLimitsTest, ADisplayMayHoldMaximumFormsComponentsAndNoMore) {
  auto c = session();
  makeF1(*c);
  makeForm(*c, "F2", "who", "town", ".");
  makeForm(*c, "F3", "what", "where", ".");
  makeDisplay(*c, "D2", {{"F1", 1, 1, 1, "R"}, {"F2", 3, 1, 1, "R"}});
  makeDisplay(*c, "D3", {{"F1", 1, 1, 1, "R"}, {"F2", 3, 1, 1, "R"}, {"F3", 5, 1, 1, "R"}});
  EXPECT_EQ(run(*c, "FORM OPEN D3 1").code, 3512);
  ASSERT_EQ(run(*c, "FORM OPEN D2 1").code, 0);
  expectLines(run(*c, "FORM REPORT").lines, "report_d2.txt");
  // F3 pushed out holds one slot: D2's two components find one free.
  ASSERT_EQ(run(*c, "FORM OPEN F3 1").code, 0);
  ASSERT_EQ(run(*c, "FORM SAVE").code, 0);
  EXPECT_EQ(run(*c, "FORM OPEN D2 1").code, 3517);
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0);
  ASSERT_EQ(run(*c, "FORM RESTORE").code, 0);
  endSession(*c);
}

TEST_F(AgentFormsTest, TheReleaseAfterAnEraseMakesTheNextOpenReadTheDefinitionAgain) {
  auto c = tracedSession();
  makeF1(*c);
  makeDisplay(*c, "D1", {{"F1", 1, 1, 1, "R"}});
  ASSERT_EQ(run(*c, "FORM OPEN D1 1").code, 0);
  ASSERT_EQ(run(*c, "FORM CLOSE").code, 0);
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0);
  EXPECT_EQ(definitionReads(), 1) << "the component cached for D1 serves F1";
  ASSERT_EQ(run(*c, "FORM CLOSE").code, 0);
  ASSERT_EQ(run(*c, "FORM OPEN D1 1").code, 0);
  ASSERT_EQ(run(*c, "FORM CLOSE").code, 0);
  ASSERT_EQ(run(*c, "ERASE DISPLAY D1").code, 0) << serverLog();
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0);
  EXPECT_EQ(definitionReads(), 2) << "the erase released D1's entries";
  endSession(*c);
}

TEST_F(AgentFormsTest, CaptureOnOpensTheKeysFileOwnerOnly) {
  auto c = session();
  ASSERT_EQ(run(*c, "FORM SET SAVE ON").code, 0) << serverLog();
  struct stat st {};
  const std::string path = db_ + "/vfmkeys";
  ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(run(*c, "FORM SET SAVE OFF").code, 0);
  endSession(*c);
}

TEST_F(AgentFormsTest, AMenuNeedsAnOverlappedFramedWindow) {
  auto c = session();
  makeM1(*c);
  EXPECT_EQ(codes(*c, {"ADD windows LET UniqueWinDirName = \"" + key("CW") + "\" WinHght = 6 WinWdth = 30",
                       "CREATE WINDOW CW IN VAK", "ENDTRANSACTION"}),
            (std::vector<int>{0, 0, 0}));
  ASSERT_EQ(run(*c, "WINDOW OPEN CW AT 3 5").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "MENU OPEN M1").code, 3552);
  endSession(*c);
}

TEST_F(AgentFormsTest, AFormInAFramedWindowGoesWithTheWindow) {
  auto c = session();
  makeF1(*c);
  EXPECT_EQ(codes(*c, {"ADD windows LET UniqueWinDirName = \"" + key("FW") +
                           "\" WinHght = 8 WinWdth = 40 WinBorder = \"yes\" WdgClass = 1 WinModeB = 1",
                       "CREATE WINDOW FW IN VAK", "ENDTRANSACTION"}),
            (std::vector<int>{0, 0, 0}));
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0);
  ASSERT_EQ(run(*c, "LET name = 'Ann'").code, 0);
  const std::vector<std::string> background = run(*c, "FORM REPORT").lines;
  ASSERT_EQ(run(*c, "WINDOW OPEN FW AT 3 5").code, 0) << serverLog();
  // The framed window has a buffer of its own: nothing is open in it.
  EXPECT_EQ(run(*c, "FORM REPORT").code, 3504);
  ASSERT_EQ(run(*c, "FORM OPEN F1 1").code, 0) << lastErrorText(*c);
  ASSERT_EQ(run(*c, "LET name = 'Bo'").code, 0);
  const std::vector<std::string> framed = run(*c, "FORM REPORT").lines;
  ASSERT_FALSE(framed.empty());
  EXPECT_NE(framed, background);
  // The close of the window closes its form and frees its buffers; the
  // background window's form is as it was.
  ASSERT_EQ(run(*c, "WINDOW CLOSE FW").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, background);
  ASSERT_EQ(run(*c, "WINDOW OPEN FW AT 3 5").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").code, 3504) << "a fresh buffer";
  endSession(*c);
}

TEST_F(AgentFormsTest, AFieldWhoseVariableIsNullShowsItsDefaultText) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"ADD forms LET UniqueFormDirName = \"" + key("F5") + "\"",
                       formField("F5", 1, "place", 1, 1, 8, "V", "FFText3 = \"Paris\""),
                       formField("F5", 2, "note", 2, 1, 6, "V"), "CREATE FORM F5 IN VAK"}),
            (std::vector<int>{0, 0, 0, 0}))
      << serverLog();
  ASSERT_EQ(run(*c, "FORM OPEN F5 1").code, 0);
  ASSERT_EQ(run(*c, "LET note = 'hi'").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, (std::vector<std::string>{"Paris", "hi"}));
  endSession(*c);
}

}  // namespace

namespace {

// Field attributes, the scroll key table and attached event code, and the
// event variables after an open.
class AgentFormAttributesTest : public AgentFormsTest {
 protected:
  // F3: a field "name" of width 10 whose default is "Bob", and "city".
  void makeF3(ProtoClient &c) {
    EXPECT_EQ(codes(c, {"ADD forms LET UniqueFormDirName = \"" + key("F3") + "\"",
                        formField("F3", 1, "name", 1, 1, 10, "V", "FFText3 = \"Bob\""),
                        formField("F3", 2, "city", 2, 1, 8, "V"), "CREATE FORM F3 IN VAK"}),
              (std::vector<int>{0, 0, 0, 0}))
        << serverLog();
  }
  // Emp (ename char 10) with six members, and a form F2 of one field ename2
  // shown 3 down by the display D2.
  void makeScrolledForm(ProtoClient &c) {
    EXPECT_EQ(codes(c, {entity("Emp"), field(1, "ename", "Emp", "char", 10)}), (std::vector<int>{0, 0}));
    ASSERT_EQ(run(c, "CREATE ENTITYSET Emp IN VAK").code, 0) << serverLog();
    for (const char *n : {"Ann", "Bob", "Cid", "Dan", "Eve", "Fay"})
      ASSERT_EQ(run(c, std::string("ADD Emp LET ename = \"") + n + "\"").code, 0) << n << " " << serverLog();
    EXPECT_EQ(codes(c, {"ADD forms LET UniqueFormDirName = \"" + key("F2") + "\"",
                        formField("F2", 1, "who", 1, 1, 10, "V"), "CREATE FORM F2 IN VAK"}),
              (std::vector<int>{0, 0, 0}))
        << serverLog();
    makeDisplay(c, "D2", {{"F2", 1, 1, 3, "R"}});
  }
};

TEST_F(AgentFormAttributesTest, ClearScreenGivesTheFieldsTheirDefaultsBack) {
  auto c = session();
  makeF3(*c);
  ASSERT_EQ(run(*c, "FORM OPEN F3 1").code, 0) << serverLog();
  ASSERT_EQ(run(*c, "LET name = 'Ann'").code, 0);
  ASSERT_EQ(run(*c, "LET city = 'Rome'").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, (std::vector<std::string>{"Ann", "Rome"}));
  EXPECT_EQ(run(*c, "FORM CLEARSCREEN name").code, 0) << lastErrorText(*c);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, (std::vector<std::string>{"Bob", "Rome"}));
  EXPECT_EQ(run(*c, "LET name = 'Ann'").code, 0);
  EXPECT_EQ(run(*c, "FORM CLEARSCREEN").code, 0) << lastErrorText(*c);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, (std::vector<std::string>{"Bob", ""})) << "city has no default";
  const std::vector<std::string> stored = run(*c, "OUTPUT name").lines;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].find("Bob"), std::string::npos) << "the variable has the default too: " << stored[0];
  ASSERT_EQ(run(*c, "FORM CLOSE").code, 0);
  EXPECT_EQ(run(*c, "FORM CLEARSCREEN").code, 3504);
  endSession(*c);
}

TEST_F(AgentFormAttributesTest, AttributeAndCursorStatementsAnswerTheirCodes) {
  auto c = session();
  makeF3(*c);
  ASSERT_EQ(run(*c, "FORM OPEN F3 1").code, 0) << serverLog();
  struct Case {
    const char *statement;
    int code;
  } cases[] = {
      {"FORM SET (REQUIRED) name", 0},
      {"FORM SET (NOT REQUIRED TRANSMIT) name city", 0},
      {"FORM SET FOCUS name", 0},
      {"FORM SET (REQUIRED) name[2]", 3508},
      {"FORM SET (REQUIRED) (1, 3, )", 3508},
      {"FORM SET (REQUIRED) (1, 2, 1)", 0},
      {"FORM SET CURSOR 40 100", 3511},
      {"FORM SET CURSOR 0 1", 3511},
      {"FORM SET CURSOR 2 5", 0},
      {"CURSOR 30 10", 3511},
      {"CURSOR 3 10", 0},
  };
  for (const Case &k : cases) EXPECT_EQ(run(*c, k.statement).code, k.code) << k.statement << " " << lastErrorText(*c);
  EXPECT_EQ(run(*c, "FORM SET CURSOR 40 100").code, 3511);
  EXPECT_EQ(lastErrorText(*c), "The cursor position lies outside the window or the screen.");
  endSession(*c);
}

TEST_F(AgentFormAttributesTest, AScrollKeyListOfMoreThanAHundredPairsKeepsAHundred) {
  auto c = session();
  std::string pairs;
  for (int i = 1; i <= 100; ++i) pairs += " F" + std::to_string(i) + " PAGEDOWN";
  EXPECT_EQ(run(*c, "FORM SET SCROLL" + pairs).code, 0) << lastErrorText(*c);
  EXPECT_EQ(run(*c, "FORM SET SCROLL" + pairs + " HOME PAGEUP").code, 3513);
  EXPECT_EQ(lastErrorText(*c), "The scroll key list is longer than 100 pairs; the first 100 are kept.");
  endSession(*c);
}

TEST_F(AgentFormAttributesTest, AttachedCodeRunsAtTheAttachAndForEachScroll) {
  auto c = session();
  makeScrolledForm(*c);
  ASSERT_EQ(statusOf(run(*c, "FIND Emp -> S")).code, 0) << serverLog();
  EXPECT_EQ(run(*c, "FORM SET SCROLL 1 F2 FROM S LET who = ename").code, 3507) << "no display is open";
  ASSERT_EQ(run(*c, "FORM OPEN D2 1").code, 0) << serverLog();
  // The attach runs the code at once: the set stays at its first member,
  // and the form's variable has it.
  ASSERT_EQ(run(*c, "FORM SET SCROLL 1 F2 FROM S LET who = ename").code, 0) << lastErrorText(*c) << serverLog();
  EXPECT_EQ(run(*c, "FORM REPORT").lines.at(0), "Ann");
  struct Case {
    const char *scroll, *member, *who;
  } cases[] = {{"FORM SCROLL PAGEDOWN", "4", "Dan"}, {"FORM SCROLL UP", "3", "Cid"},
               {"FORM SCROLL HOME", "1", "Ann"},     {"FORM SCROLL DOWN", "2", "Bob"},
               {"FORM SCROLL who DOWN", "3", "Cid"}};
  for (const Case &k : cases) {
    ASSERT_EQ(run(*c, k.scroll).code, 0) << k.scroll << " " << lastErrorText(*c);
    EXPECT_EQ(run(*c, "OUTPUT $currentmember(S)").lines, (std::vector<std::string>{std::string(11, ' ') + k.member}))
        << k.scroll;
    EXPECT_EQ(run(*c, "OUTPUT who").lines, (std::vector<std::string>{k.who})) << k.scroll;
  }
  endSession(*c);
}

// The occurrences of the repeated form take the members one by one: the
// attached CHANGE walks the occurrences the form registered at the open,
// each into its own element of the field's variable, from which each
// occurrence loads its value; a scroll shows the next page.
TEST_F(AgentFormAttributesTest, AttachedCodeFillsEachOccurrenceOfTheRepeatedForm) {
  auto c = session();
  makeScrolledForm(*c);
  ASSERT_EQ(statusOf(run(*c, "FIND Emp -> S")).code, 0) << serverLog();
  ASSERT_EQ(run(*c, "FORM OPEN D2 1").code, 0) << serverLog();
  ASSERT_EQ(run(*c, "FORM SET SCROLL 1 F2 FROM S LET who = ename").code, 0) << lastErrorText(*c);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  ASSERT_EQ(run(*c, "FORM SCROLL PAGEDOWN").code, 0) << lastErrorText(*c);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, (std::vector<std::string>{"Dan", "Eve", "Fay"}));
  endSession(*c);
}

TEST_F(AgentFormAttributesTest, TheEventVariablesFollowTheOpen) {
  auto c = session();
  makeF3(*c);
  ASSERT_EQ(run(*c, "FORM OPEN F3").code, 0) << serverLog();
  // The event numbers of an open: form 1, no field, occurrence 1.
  EXPECT_EQ(run(*c, "OUTPUT $FormNum").lines, (std::vector<std::string>{"       1"}));
  EXPECT_EQ(run(*c, "OUTPUT $FieldNum").lines, (std::vector<std::string>{"       0"}));
  EXPECT_EQ(run(*c, "OUTPUT $Subscript").lines, (std::vector<std::string>{"       1"}));
  endSession(*c);
}

}  // namespace

// The masks, scroll marks and word wrap of the field display in the report.
TEST_F(AgentFormsTest, TheReportShowsNumbersAndDatesThroughTheirPicturesScrollMarksAndWrappedLines) {
  auto c = session();
  auto field = [](int sn, const char *name, int row, int col, int length, const std::string &more) {
    return "ADD formfields LET SN = " + std::to_string(sn) + " FFSDirName = \"" + key("F6") + "\" fieldname = \"" +
           name + "\" length = " + std::to_string(length) + " row = " + std::to_string(row) +
           " col = " + std::to_string(col) + " CtlLetter = \"V\" " + more;
  };
  EXPECT_EQ(codes(*c, {"ADD forms LET UniqueFormDirName = \"" + key("F6") + "\"",
                       field(1, "amount", 1, 1, 10, "DataType = \"N\" Picture = \"ZZZ,ZZ9.99\""),
                       field(2, "due", 2, 1, 10, "DataType = \"D\" Picture = \"MM/DD/YYYY\""),
                       field(3, "note", 3, 1, 25, "DataType = \"A\" Wdth = 10 Hght = 1"),
                       field(4, "story", 4, 1, 30, "DataType = \"A\" Wdth = 10 Hght = 3 JustLetter = \"W\""),
                       "CREATE FORM F6 IN VAK"}),
            (std::vector<int>(6, 0)))
      << serverLog();
  ASSERT_EQ(run(*c, "FORM OPEN F6 1").code, 0) << serverLog();
  for (const char *let : {"LET amount = 1234.5", "LET due = 20261218", "LET note = 'abcdefghijklmnopqrstuvwxy'",
                          "LET story = 'hello wonderful world'"})
    ASSERT_EQ(run(*c, let).code, 0) << let;
  const Outcome o = run(*c, "FORM REPORT");
  EXPECT_EQ(o.code, 0);
  ASSERT_GE(o.lines.size(), 1u);
  EXPECT_EQ(o.lines[0], "  1,234.50");
  expectLines(o.lines, "report_masks.txt");
  endSession(*c);
}

namespace {

TEST_F(AgentFormsTest, OpenAndCloseTakeTheFormNameFromAnExpression) {
  auto c = session();
  makeF1(*c);
  makeForm(*c, "F2", "who", "town", ".");
  ASSERT_EQ(run(*c, "LET city = 'F2'").code, 0);
  ASSERT_EQ(run(*c, "FORM OPEN (city) 1").code, 0) << lastErrorText(*c);
  const std::vector<std::string> byExpression = run(*c, "FORM REPORT").lines;
  EXPECT_EQ(run(*c, "FORM CLOSE ('F1')").code, 3507) << "another form than the open one";
  ASSERT_EQ(run(*c, "FORM CLOSE (city)").code, 0) << lastErrorText(*c);
  EXPECT_EQ(run(*c, "FORM REPORT").code, 3504);
  ASSERT_EQ(run(*c, "FORM OPEN F2 1").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines, byExpression);
  EXPECT_EQ(run(*c, "FORM OPEN ('F' + '9') 1").code, 3516);
  EXPECT_EQ(lastErrorText(*c), "The definition of the form or display was not found.");
  endSession(*c);
}

TEST_F(AgentFormsTest, AReportWithoutExtentAndTheDynamicListAreRefused) {
  auto c = session();
  makeF1(*c);
  // A form whose one field has no place: its display reaches no row.
  EXPECT_EQ(codes(*c, {"ADD forms LET UniqueFormDirName = \"" + key("F0") + "\"",
                       "ADD formfields LET SN = 1 FFSDirName = \"" + key("F0") +
                           "\" fieldname = \"nowhere\" length = 4 DataType = \"A\" CtlLetter = \"V\"",
                       "CREATE FORM F0 IN VAK"}),
            (std::vector<int>{0, 0, 0}))
      << serverLog();
  ASSERT_EQ(run(*c, "FORM OPEN F0 1").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").code, 3529);
  EXPECT_EQ(lastErrorText(*c), "The display has no extent to report.");
  EXPECT_EQ(run(*c, "FORM SET DYNAMICLIST name FROM forms FORMAT UniqueFormDirName").code, 3532);
  EXPECT_EQ(lastErrorText(*c), "This list statement is not available.");
  endSession(*c);
}

}  // namespace

namespace {

// Definitions changed behind a running agent: the test process removes a
// form's definition records, or drops the last of its compiled field
// records (its header still counts it), while the agent serves.
class AgentFormsBehindTest : public AgentFormsTest {
 protected:
  void SetUp() override {
    AgentFormsTest::SetUp();
    writeFile(db_ + "/config.db", TempDir::read(db_ + "/config.db") + "multiuser create yes\n");
  }
  int32_t idOf(const char *name) {
    int32_t id = 0;
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *o = DIRFindByName(name, root, &code);
      ASSERT_NE(o, nullptr) << name;
      id = o->id;
    });
    return id;
  }
  void removeDefinition(const char *name) {
    const int32_t id = idOf(name);
    writeDictionary([&](DictObject *) {
      ASSERT_EQ(FDDeleteDefinition(name, int(std::strlen(name)), id), 0);
    });
  }
  void dropLastFieldRecord(const char *name) {
    const int32_t id = idOf(name);
    writeDictionary([&](DictObject *) {
      std::vector<std::vector<uint8_t>> records;
      FDRecords r;
      ASSERT_EQ(FDOpenById(0, id, &r), 0);
      BTKey low = FDKeyOf(r.first), high = FDKeyOf(r.last);
      BTCursor cursor;
      constexpr int kRange = 210;
      for (int16_t rc = BTFind(&r.index, low, kRange, &high, &cursor); rc == 0;
           rc = BTFindNext(&r.index, kRange, &high, &cursor)) {
        std::vector<uint8_t> record(XS_DEFINITION_RECORD_ROOM);
        int length = int(record.size());
        ASSERT_EQ(EIORead(&r.file, cursor.entry.address, record.data(), &length), 0);
        record.resize(size_t(length));
        records.push_back(record);
      }
      ASSERT_EQ(FDCloseById(false, &r), 0);
      ASSERT_GE(records.size(), 3u);
      const std::vector<uint8_t> header = records.front();
      records.erase(records.begin());
      records.pop_back();
      ASSERT_EQ(FDDeleteCompiled(id), 0);
      ASSERT_EQ(FDStoreCompiled(id, header.data(), int(header.size()), records), 0);
    });
  }
};

TEST_F(AgentFormsBehindTest, AVanishedDefinitionGives3516AndAChangedFieldCount3501) {
  {
    auto setup = session();
    makeF1(*setup);
    makeForm(*setup, "F2", "who", "town", ".");
    makeForm(*setup, "F3", "what", "where", ".");
    endSession(*setup);
  }
  // Behind the running agent (before it reads a definition, so that no
  // block of the definitions file is in its cache): F1's records go, and
  // F3 loses a field record.
  auto c = tracedSession();
  removeDefinition("F1");
  dropLastFieldRecord("F3");
  ASSERT_EQ(run(*c, "FORM OPEN F2 1").code, 0) << lastErrorText(*c);
  ASSERT_EQ(run(*c, "LET who = 'Bo'").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines.at(0), "Name: Bo");
  ASSERT_EQ(definitionReads(), 1);
  // The open of F1 fails and leaves no display current: the next open of
  // F2 is no reopen in place but a new one, whose report loads the values
  // again.
  ASSERT_EQ(run(*c, "LET who = 'Cy'").code, 0);
  EXPECT_EQ(run(*c, "FORM OPEN F1 1").code, 3516);
  EXPECT_EQ(lastErrorText(*c), "The definition of the form or display was not found.");
  ASSERT_EQ(run(*c, "FORM OPEN F2 1").code, 0);
  EXPECT_EQ(run(*c, "FORM REPORT").lines.at(0), "Name: Cy");
  EXPECT_EQ(definitionReads(), 1) << "F2 is still cached";
  ASSERT_EQ(run(*c, "FORM CLOSE").code, 0);
  // The count mismatch of F3 releases the table's cached definitions: F2
  // is read again.
  EXPECT_EQ(run(*c, "FORM OPEN F3 1").code, 3501);
  EXPECT_EQ(lastErrorText(*c), "The field count of a form definition does not match its fields; the cached definitions are released.");
  EXPECT_EQ(definitionReads(), 2);
  ASSERT_EQ(run(*c, "FORM OPEN F2 1").code, 0);
  EXPECT_EQ(definitionReads(), 3);
  endSession(*c);
}

TEST_F(AgentFormsTest, FieldListsMustReferToTheOpenDisplay) {
  auto c = session();
  makeF1(*c);
  makeForm(*c, "F2", "who", "town", ".");
  makeDisplay(*c, "D1", {{"F1", 1, 1, 2, "R"}});
  struct Case {
    const char *statement;
    int code;
  } cases[] = {
      {"FORM CLEAR", 3504},  {"FORM SET FOCUS F1", 3504}, {"FORM OPEN D1 1", 0},
      {"FORM CLEAR", 0},     {"FORM CLEAR D1", 0},        {"FORM CLEAR F1", 0},
      {"FORM CLEAR F2", 3507}, {"FORM CLEAR F1 F2", 3507}, {"FORM SET FOCUS F2", 3507},
      {"FORM SET FOCUS F1", 0}, {"FORM SCROLL F2", 3507},  {"FORM CLEAR F1[2]", 0},
      // The subscript is evaluated: a text is no number (a literal, since
      // FORM CLEAR blanks the form's variables).
      {"FORM CLEAR F1['x']", 5003},
      {"FORM CLOSE", 0},     {"FORM OPEN F2 1", 0},       {"FORM CLEAR D1", 3507},
      {"FORM CLEAR F2", 0},
  };
  for (const Case &k : cases) EXPECT_EQ(run(*c, k.statement).code, k.code) << k.statement << " " << lastErrorText(*c);
  endSession(*c);
}

}  // namespace

namespace {

// A form shown as controls in a framed window: the screen the test hook
// VAK_TEST_SCREEN writes after each request, its window system rows.
class AgentFormControlsTest : public AgentFormsTest {
 protected:
  std::string screenPath() const { return db_ + "/screen.txt"; }
  std::vector<std::string> platformRows() const { return PlatformRows(screenPath()); }
  // FC: an edit box "name", a check box "married" (on-value Y) and a list
  // box "town" of four rows, each with its widget data.
  void makeFC(ProtoClient &c) {
    EXPECT_EQ(codes(c, {"ADD forms LET UniqueFormDirName = \"" + key("FC") + "\"",
                        formField("FC", 1, "name", 1, 2, 10, "V", "Wdth = 10 Hght = 1 WdgId = 1"),
                        formField("FC", 2, "married", 2, 2, 1, "T",
                                  "Wdth = 12 Hght = 1 WdgId = 1 LabelText = \"&Married\" FFText4 = \"Y\" "
                                  "FFText5 = \"N\""),
                        formField("FC", 3, "town", 3, 2, 8, "L", "Wdth = 10 Hght = 4 WdgId = 1"),
                        "CREATE FORM FC IN VAK",
                        "ADD windows LET UniqueWinDirName = \"" + key("FW") +
                            "\" WinHght = 10 WinWdth = 40 WinBorder = \"yes\" WdgClass = 1 WinModeB = 1",
                        "CREATE WINDOW FW IN VAK", "ENDTRANSACTION"}),
              (std::vector<int>(8, 0)))
        << serverLog();
  }
};

TEST_F(AgentFormControlsTest, AFormInAFramedWindowShowsItsFieldsAsControls) {
  auto c = session({"VAK_TEST_SCREEN=" + screenPath()});
  makeFC(*c);
  ASSERT_EQ(run(*c, "LET name = 'Ann'").code, 0);
  ASSERT_EQ(run(*c, "LET married = 'Y'").code, 0);
  ASSERT_EQ(run(*c, "WINDOW OPEN FW AT 3 5").code, 0) << serverLog();
  const std::vector<std::string> empty = platformRows();
  ASSERT_EQ(run(*c, "FORM OPEN FC 1").code, 0) << lastErrorText(*c) << serverLog();
  ASSERT_EQ(run(*c, "FORM SET LIST town LIST 'Rome;Oslo;Lima'").code, 0) << lastErrorText(*c) << serverLog();
  const Outcome report = run(*c, "FORM REPORT");
  ASSERT_EQ(report.code, 0);
  expectLines(platformRows(), "controls_fc.txt");
  // The report is the text of the fields at their cells, controls or not.
  expectLines(report.lines, "report_fc.txt");
  ASSERT_EQ(run(*c, "FORM CLOSE").code, 0);
  EXPECT_EQ(platformRows(), empty) << "the close removes the controls and repaints the window";
  endSession(*c);
}

// FORM SET LIST ... FROM fills the list from the lines of a document set,
// replacing the items a LIST gave.
TEST_F(AgentFormControlsTest, AListFilledFromADocumentTakesItsLines) {
  auto c = session({"VAK_TEST_SCREEN=" + screenPath()});
  makeFC(*c);
  {
    std::ofstream out(db_ + "/towns.txt");
    out << "Bern\nKiev\n";
  }
  ASSERT_EQ(codes(*c, {"ADD docs LET UniqueDocDirName = \"" + key("Towns") + "\" DocPath = '" + db_ +
                           "/towns.txt'",
                       "CREATE DOCUMENT Towns IN VAK", "ENDTRANSACTION"}),
            (std::vector<int>{0, 0, 0}))
      << serverLog();
  ASSERT_EQ(run(*c, "WINDOW OPEN FW AT 3 5").code, 0) << serverLog();
  ASSERT_EQ(run(*c, "FORM OPEN FC 1").code, 0) << lastErrorText(*c) << serverLog();
  ASSERT_EQ(run(*c, "FORM SET LIST town LIST 'Rome;Oslo;Lima'").code, 0) << lastErrorText(*c);
  ASSERT_EQ(run(*c, "FORM SET LIST town FROM ALL Towns").code, 0) << lastErrorText(*c) << serverLog();
  // The list box shows the new items at once, the old ones gone.
  const std::vector<std::string> rows = platformRows();
  ASSERT_GT(rows.size(), 7u);
  EXPECT_NE(rows[5].find("Bern"), std::string::npos) << rows[5];
  EXPECT_NE(rows[6].find("Kiev"), std::string::npos) << rows[6];
  EXPECT_EQ(rows[7].find("Lima"), std::string::npos) << rows[7];
  endSession(*c);
}

}  // namespace
