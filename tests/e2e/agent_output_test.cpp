// Output lists through the real vakdbagent on a database made by vakinit:
// the lines a client receives for OUTPUT statements of constants,
// operators, conditions, lists, system variables and host variables, and
// the one-row replies that fill a client's output host variables.
#include "document_fixture.h"

namespace {

class AgentOutputTest : public DocumentAgentTest {};

TEST_F(AgentOutputTest, ConstantsOperatorsAndNumbers) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    std::string command;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"OUTPUT \"a\", \"b\"", {"a b"}},
      {"OUTPUT \"a\", NULL, \"b\"", {"a  b"}},
      {"OUTPUT $tocharacter(42, 5), \"x\"", {"   42 x"}},
      // An output column is a primary: an expression with operators stands
      // in parentheses.
      {"OUTPUT (1 + 2)", {right("3", 17)}},
      {"OUTPUT 1, 2", {right("1", 17) + " " + right("2", 17)}},
      {"OUTPUT 0.5", {right(".5", 17)}},
      {"OUTPUT (-0.25)", {right("-.25", 17)}},
      {"OUTPUT (2024-01-31)", {right("1992", 17)}},
      {"OUTPUT (7 / 2)", {right("4", 17)}},
      {"OUTPUT {NULL, 5, 6}", {right("5", 17)}},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.command);
    EXPECT_EQ(o.lines, k.lines) << k.command;
    EXPECT_EQ(o.code, 0) << k.command;
  }
  Outcome o = run(*c, "OUTPUT (1 / 0)");
  EXPECT_EQ(o.code, 5505);
  endSession(*c);
}

TEST_F(AgentOutputTest, ConditionsThroughBracesLists) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    std::string condition;
    const char *value;
    int code;
  };
  const Case cases[] = {
      {"NOT (NULL = 1)", "t", 0},
      {"NULL = NULL", "f", 0},
      {"NULL IS NULL", "t", 0},
      {"3 IN (1, 3, 5)", "t", 0},
      {"4 IN (1, 3, 5)", "f", 0},
      {"4 BETWEEN 1 AND 4", "t", 0},
      {"5 BETWEEN 1 AND 4", "f", 0},
      {"\"abc\" = \"ABC\"", "f", 0},
      {"\"ab\" < \"abc\"", "t", 0},
      {"\"abxc\" LIKE \"a%c\"", "t", 0},
      {"\"ac\" LIKE \"a_c\"", "f", 0},
      {"1 = 1 OR 1 / 0 = 0", "t", 0},
      {"1 = 2 AND 1 / 0 = 0", "f", 0},
      {"1 = 2 XOR 1 / 0 = 0", "t", 5505},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, "OUTPUT {\"t\" WHERE " + k.condition + ", \"f\"}");
    EXPECT_EQ(o.lines, std::vector<std::string>{k.value}) << k.condition;
    EXPECT_EQ(o.code, k.code) << k.condition;
  }
  endSession(*c);
}

TEST_F(AgentOutputTest, SystemVariables) {
  auto c = start();
  expectSessionStarted(*c);
  auto line = [&](const std::string &command) {
    Outcome o = run(*c, command);
    EXPECT_EQ(o.code, 0) << command;
    return o.lines.size() == 1 ? o.lines[0] : std::string("?");
  };
  EXPECT_EQ(line("OUTPUT $vakproduct"), right("9", 12));
  EXPECT_EQ(line("OUTPUT $True"), "1");
  EXPECT_EQ(line("OUTPUT $VUserId, $VGroupId"), right("0", 12) + " " + right("0", 12));
  EXPECT_EQ(line("OUTPUT $InTransaction"), "0");
  EXPECT_EQ(run(*c, "TRANSACTION").code, 0);
  EXPECT_EQ(line("OUTPUT $InTransaction"), "1");
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  EXPECT_EQ(line("OUTPUT $InTransaction"), "0");
  endSession(*c);
}

}  // namespace

namespace {

TEST_F(AgentOutputTest, DocumentsCallingDocuments) {
  struct Case {
    std::string leave;
    std::vector<std::string> lines;
    int code;
  };
  const Case cases[] = {
      {"RETURN", {"A1", "B1", "C1", "B2", "A2"}, 0},
      {"BYE", {"A1", "B1", "C1"}, 0},
      {"STOP", {"A1", "B1", "C1"}, 0},
      {"RETURN TO PA", {"A1", "B1", "C1", "A2"}, 0},
      // A RETURN TO a Document that does not run leaves every level and
      // reports 4453 at the outermost one.
      {"RETURN TO PD", {"A1", "B1", "C1"}, 4453},
      // A RETURN TO a name that is no Document fails; the program goes on.
      {"RETURN TO PN", {"A1", "B1", "C1", "C2", "B2", "A2"}, 0},
  };
  // PB calls the PC of its case: each case has its own copy of PA and PB.
  std::vector<Program> all;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string n = std::to_string(i);
    all.push_back({"PA" + n, {"OUTPUT \"A1\"", "PB" + n, "OUTPUT \"A2\""}});
    all.push_back({"PB" + n, {"OUTPUT \"B1\"", "PC" + n, "OUTPUT \"B2\""}});
    std::string leave = cases[i].leave == "RETURN TO PA" ? "RETURN TO PA" + n : cases[i].leave;
    all.push_back({"PC" + n, {"OUTPUT \"C1\"", leave, "OUTPUT \"C2\""}});
  }
  all.push_back({"PD", {"RETURN"}});
  all.push_back({"PL", {"OUTPUT \"a\";", "OUTPUT \"b\""}});
  all.push_back({"PE", {"OUTPUT (1 / 0)", "OUTPUT $ErrCode", "OUTPUT $ErrCode", "OUTPUT $LastErrCode"}});
  documents(all);
  auto c = start();
  expectSessionStarted(*c);
  for (size_t i = 0; i < std::size(cases); ++i) {
    Outcome o = run(*c, "PA" + std::to_string(i));
    EXPECT_EQ(o.lines, cases[i].lines) << cases[i].leave;
    EXPECT_EQ(o.code, cases[i].code) << cases[i].leave;
  }
  EXPECT_EQ(run(*c, "PL").lines, std::vector<std::string>{"ab"});
  Outcome e = run(*c, "PE");
  ASSERT_GE(e.lines.size(), 3u);
  std::vector<std::string> last(e.lines.end() - 3, e.lines.end());
  EXPECT_EQ(last, (std::vector<std::string>{right("5505", 12), right("0", 12), right("5505", 12)}));
  endSession(*c);
}

TEST_F(AgentOutputTest, InputHostVariables) {
  auto c = start();
  expectSessionStarted(*c);
  HostVar counted{3, 10, std::string("\0\3abc", 5)};
  ASSERT_TRUE(send(*c, "OUTPUT !1", 26, {counted}));
  EXPECT_EQ(outcome(*c).lines, std::vector<std::string>{"abc"});
  HostVar fixed{1, 8, std::string("abc\0    ", 8)};
  ASSERT_TRUE(send(*c, "OUTPUT !1, \"x\"", 26, {fixed}));
  EXPECT_EQ(outcome(*c).lines, std::vector<std::string>{"abc x"});
  endSession(*c);
}

TEST_F(AgentOutputTest, OutputHostVariablesGetOneRow) {
  documents({{"PT", {"OUTPUT \"first\"", "OUTPUT \"second\""}}});
  auto c = start();
  expectSessionStarted(*c);
  HostVar number{9, 8, ""}, text{1, 5, ""};
  ASSERT_TRUE(send(*c, "OUTPUT (1 + 2), \"ab\"", 24, {}, {number, text}));
  Outcome o = outcome(*c);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(o.last, ProtoWriter().i16(0).i16(0).i32(1).i16(0).f64(3.0).i16(0).bytes("ab   ").data());
  // One output variable: the second item is not evaluated.
  ASSERT_TRUE(send(*c, "OUTPUT 1, (1 / 0)", 24, {}, {number}));
  o = outcome(*c);
  EXPECT_EQ(o.last, ProtoWriter().i16(0).i16(0).i32(1).i16(0).f64(1.0).data());
  // A null sets the indicator; a counted text sends length 0 for it.
  HostVar counted{3, 6, ""};
  ASSERT_TRUE(send(*c, "OUTPUT NULL", 24, {}, {counted}));
  o = outcome(*c);
  EXPECT_EQ(o.last, ProtoWriter().i16(0).i16(0).i32(1).i16(-1).i16(0).data());
  // Two output lists in one client statement: the first one's row.
  ASSERT_TRUE(send(*c, "PT", 24, {}, {HostVar{1, 6, ""}}));
  o = outcome(*c);
  EXPECT_EQ(o.last, ProtoWriter().i16(0).i16(0).i32(1).i16(0).bytes("first ").data());
  endSession(*c);
}

// Output blocks of 118 lines; the client's answers between blocks.
class AgentOutputBlockTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) lines.push_back("OUTPUT \"" + line(i) + "\"");
    documents({{"P200", std::vector<std::string>(lines.begin(), lines.begin() + 200)}, {"P300", lines}});
  }
  // Line i: 80 letters.
  static std::string line(int i) {
    std::string s;
    for (int k = 0; k < 80; ++k) s += char('a' + (i + k) % 26);
    return s;
  }
  struct Block {
    int16_t endCode = -1, lines = -1;
    std::vector<std::string> texts;
  };
  static Block readBlock(ProtoClient &c) {
    Block b;
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    ProtoReader r(body);
    b.endCode = r.i16();
    EXPECT_EQ(r.i16(), 1);
    EXPECT_EQ(r.i16(), 52);
    b.lines = r.i16();
    for (int i = 0; i < b.lines && r.ok(); ++i) {
      r.i16();
      b.texts.push_back(r.str());
    }
    EXPECT_TRUE(r.ok());
    return b;
  }
  static std::vector<uint8_t> answer(int16_t word) { return ProtoWriter().i16(word).data(); }
};

TEST_F(AgentOutputBlockTest, BlocksOf118And82Lines) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(send(*c, "P200"));
  Block first = readBlock(*c);
  EXPECT_EQ(first.endCode, 0);
  ASSERT_EQ(first.lines, 118);
  EXPECT_EQ(first.texts[0], line(0));
  ASSERT_TRUE(c->sendMessage(answer(51)));
  Block second = readBlock(*c);
  EXPECT_EQ(second.endCode, 9276);
  ASSERT_EQ(second.lines, 82);
  EXPECT_EQ(second.texts[81], line(199));
  ASSERT_TRUE(c->sendMessage(answer(51)));
  Outcome o = outcome(*c);
  EXPECT_EQ(o.last, status(0, 0));
  // In output mode a command without output sends only its status.
  ProtoWriter w;
  w.i32(2).i32(14).bytes("ENDTRANSACTION").i16(0);
  ASSERT_TRUE(c->sendRequest(9, w.data()));
  o = outcome(*c);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(o.last, status(0, 0));
  endSession(*c);
}

TEST_F(AgentOutputBlockTest, AnswerBreakEndsTheOutputAndAnotherAnswerGives9273) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(send(*c, "P300"));
  EXPECT_EQ(readBlock(*c).lines, 118);
  ASSERT_TRUE(c->sendMessage(answer(57)));
  Outcome o = outcome(*c);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(o.code, 0);
  ASSERT_TRUE(send(*c, "P200"));
  EXPECT_EQ(readBlock(*c).lines, 118);
  ASSERT_TRUE(c->sendMessage(answer(50)));
  o = outcome(*c);
  EXPECT_EQ(o.last, status(9273, 1));
  // The session goes on.
  ASSERT_TRUE(c->sendRequest(3, ProtoWriter().i16(2).data()));
  EXPECT_EQ(outcome(*c).last, status(0, 0));
  endSession(*c);
}

}  // namespace

namespace {

// Statements the compiler refuses: the status, no row and no output block;
// opcode 15 then gives the message of the code.
TEST_F(AgentOutputTest, CompileErrorsAnswerTheirCodeAndMessage) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    std::string command;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"OUTPUT 1234567890123456", 5038, "The number 1234567890123456 has more than 15 digits."},
      {"OUTPUT .123456789012345", 5037, "The number .123456789012345 has more than 14 digits after the decimal point."},
      {"OUTPUT $fill(\"abc\", 1, 2)", 5036, "The function is given 3 arguments, a number it does not take."},
      {"LET nosuch = 1", 4405, "nosuch is not a variable."},
      // Longer than a line of the memory file: the statement still arrives whole.
      {"OUTPUT " + std::string(150, '(') + "1" + std::string(150, ')'), 4003, "The statement is too deeply nested for the parser (yacc stack overflow)."},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.command);
    EXPECT_TRUE(o.lines.empty()) << k.code;
    ASSERT_EQ(o.last.size(), 8u) << k.code;
    EXPECT_EQ(o.code, k.code);
    EXPECT_EQ(std::vector<uint8_t>(o.last.begin() + 4, o.last.end()), (std::vector<uint8_t>{0, 0, 0, 0})) << k.code;
    ASSERT_TRUE(c->sendRequest(15));
    std::vector<uint8_t> body;
    ASSERT_TRUE(c->readReply(&body));
    ProtoReader r(body);
    r.i16();
    r.i16();
    std::string text = r.str();
    if (!text.empty() && text.back() == '\0') text.pop_back();
    EXPECT_EQ(text, k.message) << k.code;
  }
  endSession(*c);
}

}  // namespace
