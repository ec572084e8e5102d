// The screen, form, menu and window statements through the real vakdbagent
// on a database made by vakinit ("multiuser create" yes), over a form, a
// menu and a window that CREATE made from the definition records the
// session added: each statement
// sent as a command reaches the form statement hook with its code (seen
// through the test hook VAK_TEST_STATEMENTS), the same statements compiled
// into a procedure's code file and run from it reach it with the same
// codes, and compile errors come back to the client with their codes and
// messages.
#include <filesystem>

#include "create_fixture.h"

namespace {

namespace fs = std::filesystem;

class AgentFormStatementsTest : public CreateTest {
 protected:
  void SetUp() override {
    CreateTest::SetUp();
    std::string options = TempDir::read(db_ + "/config.db");
    writeFile(db_ + "/config.db", options + "multiuser create yes\n");
    ::mkdir((db_ + "/vak0001.ws").c_str(), 0770);
  }

  std::string statementsPath() const { return root_.path() + "/statements.log"; }
  // The codes the form statement hook received since the last call, as
  // "forms 101 forms 270 ...".
  std::string formCodes() {
    std::string all = TempDir::read(statementsPath());
    std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
    seen_ = all.size();
    std::string out;
    size_t at = 0;
    while (at < fresh.size()) {
      size_t end = fresh.find('\n', at);
      std::string line = fresh.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.rfind("forms ", 0) == 0) out += (out.empty() ? "" : " ") + line;
      at = end == std::string::npos ? fresh.size() : end + 1;
    }
    return out;
  }
  // A session that records the statements run; the start-up's own
  // statements are passed over.
  std::unique_ptr<ProtoClient> formSession() {
    auto c = start(environment(home_.c_str(), {"VAK_TEST_STATEMENTS=" + statementsPath()}));
    expectSessionStarted(*c);
    formCodes();
    return c;
  }

  // A form F1 (its fields name and city), a menu M1 and a window W1 made
  // in the root directory by CREATE from the definition records the
  // session adds to the form sets.
  void formObjects(ProtoClient &c) {
    auto field = [](const char *owner, int sn, const char *name, const char *control) {
      return "ADD formfields LET SN = " + std::to_string(sn) + " FFSDirName = \"" + key(owner) + "\" fieldname = \"" +
             name + "\" length = 8 row = " + std::to_string(sn) + " col = 1 DataType = \"A\" CtlLetter = \"" +
             control + "\"";
    };
    EXPECT_EQ(codes(c, {"ADD forms LET UniqueFormDirName = \"" + key("F1") + "\"", field("F1", 1, "name", "V"),
                        field("F1", 2, "city", "V"), "CREATE FORM F1 IN VAK",
                        "ADD menus LET UniqueMenuDirName = \"" + key("M1") + "\" MnuVal60 = 3 MnuText = \"Main\"",
                        field("M1", 1, "quit", "M"), "CREATE MENU M1 IN VAK",
                        "ADD windows LET UniqueWinDirName = \"" + key("W1") + "\" WinHght = 6 WinWdth = 30",
                        "CREATE WINDOW W1 IN VAK", "ENDTRANSACTION"}),
              std::vector<int>(10, 0))
        << serverLog();
    formCodes();
  }

  size_t seen_ = 0;
};

struct Sent {
  const char *statement;
  const char *codes;
  int result = 0;  // the status the statement answers
};

// Statements that name no dictionary object but F1, which the sessions
// define, opened so that the statements over an open form find it (their
// field lists are checked against it; the window statements name
// W1 by an expression; it is defined, and the first opens it).
const Sent kStatements[] = {
    {"CLEARSCREEN", "forms 109"},
    {"CURSOR 2 3", "forms 116"},
    {"SCREEN RESET", "forms 230"},
    {"FORM SET BORDER 2", "forms 108"},
    {"FORM OPEN F1", "forms 101"},
    {"FORM REPORT PAGESIZE 10", "forms 111"},
    {"FORM SAVE", "forms 163"},
    {"FORM RESTORE", "forms 164"},
    {"FORM SET SCROLL F5 (1)", "forms 162"},
    {"FORM SCROLL (1, 2, ) DOWN", "forms 161"},
    {"FORM SET (33 NOT 36) (1, 2, )", "forms 124"},
    {"FORM CLOSE", "forms 119"},
    {"FORM SET MESSAGES ON", "forms 110"},
    {"SET CURSOR OFF", "forms 110"},
    {"WINDOW OPEN ('W1') AT CENTER", "forms 232"},
    {"WINDOW SIZE ('W1') TO 10 20", "forms 245"},
    {"WINDOW SCROLL ('W1') UP", "forms 246"},
    {"WINDOW SET FOCUS ('W1')", "forms 227"},
    {"WINDOW SET (76 NOT 67) ('W1')", "forms 256"},
    {"WINDOW SET IN ON", "forms 231"},
};

TEST_F(AgentFormStatementsTest, EachStatementReachesTheFormStatementHookWithItsCode) {
  auto c = formSession();
  formObjects(*c);  // the window statements run: W1 is defined
  for (const Sent &s : kStatements) {
    EXPECT_EQ(run(*c, s.statement).code, s.result) << s.statement << " " << lastErrorText(*c);
    EXPECT_EQ(formCodes(), s.codes) << s.statement;
  }
  endSession(*c);
}

// Statements over the form, the menu and the window, and the object checks
// of FORM and MENU.
TEST_F(AgentFormStatementsTest, StatementsOverFormsMenusAndWindowsReachTheHook) {
  auto c = formSession();
  formObjects(*c);
  const Sent sent[] = {
      // A menu needs an overlapped framed window: on the background window
      // the open is refused and the close finds no menu.
      {"FORM OPEN F1", "forms 101"},     {"MENU OPEN M1", "forms 270", 3551},
      {"WINDOW OPEN W1 AT 2 3 FOR F1", "forms 232"}, {"WINDOW MOVE W1 AT TOP RIGHT", "forms 225"},
      {"WINDOW SET (76) W1", "forms 256"},
      // The statement runs on the buffer of the output window W1, where no
      // form is open.
      {"FORM CLOSE F1", "forms 119", 3504},
      {"MENU CLOSE M1", "forms 274", 3550},       {"FORM SET LIST name LIST 'a;b'", "forms 166"},
      {"FORM SET LIST name[2] LIST 'c'", "forms 167"},
  };
  for (const Sent &s : sent) {
    EXPECT_EQ(run(*c, s.statement).code, s.result) << s.statement << " " << lastErrorText(*c);
    EXPECT_EQ(formCodes(), s.codes) << s.statement;
  }
  struct Refused {
    const char *statement;
    int code;
    const char *message;
  } refused[] = {
      {"FORM OPEN M1", 4054, "M1 is a menu: the statement takes a form or a display."},
      {"MENU OPEN F1", 4055, "F1 is not a menu: the MENU statement takes a menu."},
      {"WINDOW CLOSE F1", 7200, "F1 is not a window."},
  };
  for (const Refused &r : refused) {
    EXPECT_EQ(run(*c, r.statement).code, r.code) << r.statement;
    EXPECT_EQ(lastErrorText(*c), r.message) << r.statement;
    EXPECT_EQ(formCodes(), "") << r.statement;
  }
  endSession(*c);
}

TEST_F(AgentFormStatementsTest, CompiledStatementsReachTheHookWithTheSameCodes) {
  std::vector<std::string> lines;
  std::string expected;
  for (const Sent &s : kStatements) {
    lines.push_back(s.statement);
    expected += (expected.empty() ? "" : " ") + std::string(s.codes);
  }
  documents({{"PFORMS", lines}});
  auto c = formSession();
  formObjects(*c);
  EXPECT_EQ(run(*c, "PFORMS").code, 0) << lastErrorText(*c);
  EXPECT_EQ(formCodes(), expected);
  EXPECT_EQ(run(*c, "COMPILE PFORMS").code, 0) << lastErrorText(*c);
  EXPECT_EQ(formCodes(), "");
  endSession(*c);
  ASSERT_TRUE(fs::exists(db_ + "/vak0001.ws/PFORMS.vak"));
  // The source is gone: what runs now is the code.
  fs::remove(db_ + "/PFORMS.vak");
  c = formSession();
  EXPECT_EQ(run(*c, "PFORMS").code, 0) << lastErrorText(*c);
  EXPECT_EQ(formCodes(), expected);
  endSession(*c);
}

TEST_F(AgentFormStatementsTest, CompileErrorsComeBackWithTheirCodesAndMessages) {
  struct Refused {
    const char *statement;
    int code;
    const char *message;
  } cases[] = {
      {"FORM SET (SCROLL $AVERAGE 1) (1, 2, )", 4429, "The scroll limit $AVERAGE is not allowed: only $MAX and $MIN."},
      {"WINDOW MOVE ('W1') AT OLDLINE", 7201, "The word OLDLINE is not allowed in this window statement."},
      {"FORM SCROLL (1, 2, ) F5", 4048, "The key F5 is not allowed here."},
      {"FORM SET 52 'x'", 4048, "The key x is not allowed here."},
  };
  auto c = formSession();
  for (const Refused &r : cases) {
    EXPECT_EQ(run(*c, r.statement).code, r.code) << r.statement;
    EXPECT_EQ(lastErrorText(*c), r.message) << r.statement;
    EXPECT_EQ(formCodes(), "") << r.statement;
  }
  endSession(*c);
}

}  // namespace
