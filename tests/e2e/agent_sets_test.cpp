// The real vakdbagent on a database made by the real vakinit, compiling set
// descriptions of FIND sent as commands: a FIND that compiles is answered
// 0, the name-resolution errors with their codes, each with row count 0
// and a message line of its own. The entity sets are made by the
// dictionary's fixture writer before the agent starts.
#include "document_fixture.h"

namespace {

class AgentSetsTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    writeDictionary([](DictObject *root) {
      FieldSpec name = DWField("name", "char    ", 10, "unique");
      name.nullMode = "no ";
      ASSERT_EQ(DWEntitySet("Emp", root, {name, DWField("deptcode", "char    ", 3), DWField("age", "int     ")}, 10,
                            nullptr),
                0);
      ASSERT_EQ(DWEntitySet("Dept", root, {DWField("code", "char    ", 3), DWField("title", "alpha   ", 10)}, 10,
                            nullptr),
                0);
    });
  }

  static std::vector<uint8_t> command(ProtoClient &c, const std::string &text) {
    EXPECT_TRUE(send(c, text));
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    return body;
  }
};

TEST_F(AgentSetsTest, FindCompilesAndNamesAreResolvedOverItsSets) {
  auto c = start();
  expectSessionStarted(*c);
  std::vector<uint8_t> body = command(*c, "FIND Emp WHERE name = \"Ann\"");
  EXPECT_EQ(body, status(0, 0)) << serverLog();
  struct Case {
    const char *text;
    int code;
    const char *message;
  } cases[] = {
      {"FIND Emp Emp WHERE name = \"A\"", 4019,
       "The field name belongs to more than one set of the statement; qualify it."},
      {"FIND Emp WHERE Dept.code = \"A\"", 4018, "Dept names no object that can qualify a name."},
      {"FIND Emp WHERE Emp.salary = 1", 4007, "salary is not a member of Emp."},
  };
  for (const Case &k : cases) {
    body = command(*c, k.text);
    ASSERT_GE(body.size(), 8u) << k.text;
    EXPECT_EQ(int16_t(body[0] << 8 | body[1]), k.code) << k.text;
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + 4, body.end()), (std::vector<uint8_t>{0, 0, 0, 0})) << k.text;
    EXPECT_EQ(lastErrorText(*c), k.message) << k.text;
  }
  endSession(*c);
}

// The reading statements' compile errors reach the client with their
// codes, row count 0 and their messages; a fresh session has no current set.
TEST_F(AgentSetsTest, ReadingStatementsRefusedWhileCompiled) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    const char *text;
    int code;
    const char *message;
  } cases[] = {
      {"TOP", 7503, "There is no current set."},
      {"LIST", 7503, "There is no current set."},
      {"LIST ALL Emp WHERE age > 20 age", 4017, "The field or variable age cannot stand here."},
      {"FIND Emp KEEP Dept", 7019, "The set Dept after KEEP is not a set of the statement."},
      {"SELECT name FROM Emp WHERE deptcode IN (SELECT code, title FROM Dept)", 4418,
       "A subquery selects one column; '*' only after EXISTS."},
  };
  for (const Case &k : cases) {
    std::vector<uint8_t> body = command(*c, k.text);
    ASSERT_GE(body.size(), 8u) << k.text;
    EXPECT_EQ(int16_t(body[0] << 8 | body[1]), k.code) << k.text;
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + 4, body.end()), (std::vector<uint8_t>{0, 0, 0, 0})) << k.text;
    EXPECT_EQ(lastErrorText(*c), k.message) << k.text;
  }
  endSession(*c);
}

}  // namespace
