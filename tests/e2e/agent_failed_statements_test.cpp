// Statements that fail, through the real vakdbagent on a database made by
// vakinit (the data fixture's Emp with Ann, Bob and Cid): a continued line
// of a failed statement never runs as a statement of its own, in a
// Document run by name and in a client command longer than a source line;
// and the client reads the messages of the statements of a command that
// failed before its last one (opcode 15), which vakclient prints. A fresh
// agent confirms what was stored.
#include "data_fixture.h"
#include "vakclient_fixture.h"

namespace {

class AgentFailedStatementsTest : public DataAgentTest {
 protected:
  // What a fresh agent finds in Emp: the listed rows.
  std::vector<std::string> storedEmp() {
    auto c = start();
    expectSessionStarted(*c);
    std::vector<std::string> rows = run(*c, "LIST ALL Emp FORMAT name age").lines;
    endSession(*c);
    return rows;
  }
  static std::vector<std::string> listed(const std::vector<std::pair<std::string, int>> &rows) {
    std::vector<std::string> lines = {"", "name            age", ""};
    for (const auto &r : rows) {
      std::string name = r.first;
      name.resize(10, ' ');
      lines.push_back(name + right(std::to_string(r.second), 9));
    }
    return lines;
  }
  const std::vector<std::string> untouched = listed({{"Ann", 30}, {"Bob", 41}, {"Cid", 25}});
};

// A failed statement's first line, with the code and message it fails with.
struct FailingLine {
  const char *text;
  int code;
  const char *message;
};

const FailingLine kFailingLines[] = {
    {"LET nosuchvar = 1", 4405, "nosuchvar is not a variable."},
    {"ADD Emp LET name = \"Dan\" nosuchfield = 1", 4008,
     "nosuchfield is not a keyword, a name or an object that can stand here."},
    {"CHANGE ALL Emp LET nosuchfield = 1", 4008, "nosuchfield is not a keyword, a name or an object that can stand here."},
    {"OUTPUT 1 + )", 4001, "Syntax error at +."},
};

TEST_F(AgentFailedStatementsTest, TheContinuedLineOfAFailedStatementInADocumentNeverRuns) {
  std::vector<Program> programs;
  for (size_t i = 0; i < std::size(kFailingLines); ++i)
    programs.push_back({"F" + std::to_string(i), {std::string(kFailingLines[i].text) + " \\", "DELETE Emp",
                                                  "OUTPUT \"after\"", "ENDTRANSACTION"}});
  documents(programs);
  for (size_t i = 0; i < std::size(kFailingLines); ++i) {
    const FailingLine &k = kFailingLines[i];
    auto c = start();
    expectSessionStarted(*c);
    Outcome o = run(*c, "F" + std::to_string(i));
    // The reply is the outcome of the last statement; the failure is told
    // by the message that follows it.
    EXPECT_EQ(o.lines, (std::vector<std::string>{"after"})) << k.text;
    EXPECT_EQ(o.last, status(0, 0)) << k.text;
    EXPECT_EQ(lastErrorText(*c), k.message) << k.text;
    endSession(*c);
    EXPECT_EQ(storedEmp(), untouched) << k.text << serverLog();
  }
}

TEST_F(AgentFailedStatementsTest, AHandlerGoesOnAfterTheWholeFailedStatement) {
  documents({{"H", {"ON ERRORS", "OUTPUT \"handler\"", "ENDON", "LET nosuchvar = 1 \\", "DELETE Emp",
                    "OUTPUT \"after\"", "ENDTRANSACTION"}}});
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "H");
  EXPECT_EQ(o.lines, (std::vector<std::string>{"handler", "after"}));
  EXPECT_EQ(o.last, status(0, 0));
  // The handler took the failure: there is nothing more to tell.
  EXPECT_EQ(lastErrorText(*c), " ");
  endSession(*c);
  EXPECT_EQ(storedEmp(), untouched);
}

TEST_F(AgentFailedStatementsTest, TheRestOfAFailedLongCommandNeverRuns) {
  // The command is one line; beyond a source line (8,000 characters) the
  // memory file hands it to the reader in continued pieces.
  const std::string tail = "DELETE Emp";
  for (const FailingLine &k : kFailingLines) {
    for (size_t n : {7999u, 8000u, 8001u, 20000u}) {
      std::string text = k.text;
      text += std::string(n - text.size() - tail.size(), ' ') + tail;
      ASSERT_EQ(text.size(), n);
      auto c = start();
      expectSessionStarted(*c);
      Outcome o = run(*c, text);
      EXPECT_EQ(o.lines, std::vector<std::string>{}) << k.text << " " << n;
      EXPECT_EQ(o.last, status(k.code, 0)) << k.text << " " << n;
      EXPECT_EQ(lastErrorText(*c), k.message) << k.text << " " << n;
      EXPECT_EQ(run(*c, "ENDTRANSACTION").last, status(0, 0));
      endSession(*c);
      EXPECT_EQ(storedEmp(), untouched) << k.text << " " << n;
    }
  }
}

TEST_F(AgentFailedStatementsTest, TheClientReadsTheFailuresBeforeTheLastStatement) {
  documents({{"Div", {"OUTPUT (1 / 0)", "OUTPUT \"after\""}},
             {"DivAdd", {"OUTPUT (1 / 0)", "ADD Emp LET name = \"Dan\" dept = \"C\" age = 50", "ENDTRANSACTION"}},
             {"Two", {"OUTPUT (1 / 0)", "LET nosuchvar = 1", "OUTPUT \"after\""}},
             {"TwoLast", {"OUTPUT (1 / 0)", "OUTPUT \"after\"", "LET nosuchvar = 1"}},
             {"Handled", {"ON ERRORS", "OUTPUT \"handler\"", "ENDON", "OUTPUT (1 / 0)", "OUTPUT \"after\""}}});
  const std::string zero = right("0", 17);
  struct Case {
    const char *command;
    std::vector<std::string> lines;
    int code, cls;         // of the reply
    const char *messages;  // opcode 15 after the reply
  } cases[] = {
      {"Div", {zero, "after"}, 0, 0, "Division by zero."},
      {"OUTPUT \"fine\"", {"fine"}, 0, 0, " "},
      {"DivAdd", {zero}, 0, 0, "Division by zero."},
      {"Two", {zero, "after"}, 0, 0, "Division by zero.\nnosuchvar is not a variable."},
      {"TwoLast", {zero, "after"}, 4405, 0, "Division by zero.\nnosuchvar is not a variable."},
      {"OUTPUT (1 / 0)", {zero}, 5505, 0, "Division by zero."},
      {"Handled", {zero, "handler", "after"}, 0, 0, " "},
  };
  auto c = start();
  expectSessionStarted(*c);
  for (const Case &k : cases) {
    Outcome o = run(*c, k.command);
    EXPECT_EQ(o.lines, k.lines) << k.command;
    EXPECT_EQ(o.code, k.code) << k.command;
    ASSERT_EQ(o.last.size(), 8u) << k.command;
    EXPECT_EQ(statusOf(o).cls, k.cls) << k.command;
    EXPECT_EQ(lastErrorText(*c), k.messages) << k.command;
  }
  endSession(*c);
  // The ADD after the failed statement was committed.
  EXPECT_EQ(storedEmp(), listed({{"Ann", 30}, {"Bob", 41}, {"Cid", 25}, {"Dan", 50}}));
}

TEST_F(AgentFailedStatementsTest, VakclientPrintsTheFailuresOfADocumentAndExitsOne) {
  documents({{"Div", {"OUTPUT (1 / 0)", "OUTPUT \"after\""}},
             {"TwoLast", {"OUTPUT (1 / 0)", "OUTPUT \"after\"", "LET nosuchvar = 1"}}});
  auto client = [&](const std::string &statement) {
    return RunVakClient(root_, environment(home_.c_str()), db_, {"--agent", db_, "-c", statement});
  };
  VakClientRun r = client("Div");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, right("0", 17) + "\nafter\n");
  EXPECT_EQ(r.err, "error: Division by zero.\n");
  r = client("TwoLast");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: Division by zero.\nerror 4405: nosuchvar is not a variable.\n");
  r = client("OUTPUT \"fine\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "fine\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
