// SET statements through the real vakdbagent on a database made by
// vakinit: the column spacing saved, restored and reset, and the codes of
// values out of range and of words that name no option, as the client
// receives them; SET OUTPUT to a Document, SET CURRENTSET, INITIALIZE
// PERUSER and SET SEQUENCENUMBER.
#include <cstring>
#include <filesystem>
#include <utility>

#include "dictionary/dict_objects.h"
#include "storage/records/sequence_file.h"
#include "users_fixture.h"

namespace {

class AgentSetTest : public DocumentAgentTest {};

TEST_F(AgentSetTest, ColumnSpacingSavedRestoredAndReset) {
  auto c = start();
  expectSessionStarted(*c);
  struct Step {
    std::string command;
    int code;
    std::vector<std::string> lines;  // of 'OUTPUT "a", "b"' afterwards
  };
  const Step steps[] = {
      {"SET COLUMN 3", 0, {"a   b"}},
      {"SET SAVE", 0, {"a   b"}},
      {"SET COLUMN 5", 0, {"a     b"}},
      {"SET RESTORE", 0, {"a   b"}},
      {"SET RESTORE", 6006, {"a   b"}},
      {"SET PAGESIZE 0", 4809, {"a   b"}},
      {"SET OUTPUT FORMAT 33", 4810, {"a   b"}},
      {"SET DOCUMENT FORMAT 3", 4811, {"a   b"}},
      {"SET NOSUCH ON", 4805, {"a   b"}},
      {"SET LOCAL HEADINGS ON", 4806, {"a   b"}},
      {"SET SERVERMODE 4", 4807, {"a   b"}},
      {"SET BLOCKFACTOR 0", 4809, {"a   b"}},
      {"SET BLOCKFACTOR 100", 0, {"a   b"}},
      {"SET RESET", 0, {"a b"}},
  };
  EXPECT_EQ(run(*c, "OUTPUT \"a\", \"b\"").lines, std::vector<std::string>{"a b"});
  for (const Step &s : steps) {
    Outcome o = run(*c, s.command);
    EXPECT_EQ(o.code, s.code) << s.command;
    EXPECT_EQ(run(*c, "OUTPUT \"a\", \"b\"").lines, s.lines) << s.command;
  }
  endSession(*c);
}

// SET ECHO OUTPUT moves the call-trace lines and the echo of the source
// lines to a Document's file; the client gets none of them. FLOW set in the
// calling Document holds in every program below it; each line shows the
// run depth of the caller and the program called.
TEST_F(AgentSetTest, TraceOutputToADocument) {
  documents({{"PA", {"PB"}},
             {"PB", {"PC"}},
             {"PC", {"SET COLUMN 1"}},
             {"PT", {"SET ECHO OUTPUT Trc", "SET FLOW ON", "PA"}},
             {"PE", {"SET ECHO OUTPUT Trc", "SET ECHO ON", "SET FLOW ON", "PA"}}});
  writeDictionary([&](DictObject *root) { ASSERT_EQ(DWDocument("Trc", "\"trc.txt", root), 0); });
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "PT");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  EXPECT_EQ(run(*c, "SET NOSUCH OUTPUT Trc").code, 4805);
  // The file is complete once the session has ended.
  endSession(*c);
  EXPECT_EQ(TempDir::read(db_ + "/trc.txt"),
            "[2] --> PA.\n[3] --> PB.\n[4] --> PC.\n[4] <-- PC.\n[3] <-- PB.\n[2] <-- PA.\n");
  c = start();
  expectSessionStarted(*c);
  o = run(*c, "PE");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  endSession(*c);
  EXPECT_EQ(TempDir::read(db_ + "/trc.txt"),
            "PE[3] SET FLOW ON\nPE[4] PA\n[2] --> PA.\nPA[1] PB\n[3] --> PB.\nPB[1] PC\n[4] --> PC.\nPC[1] SET COLUMN 1\n"
            "[4] <-- PC.\n[3] <-- PB.\n[2] <-- PA.\n");
}

// Emp and the users of the users fixture, and the Document Doc1 whose
// file is doc1.txt in the database folder; Doc2's path starts a command,
// which output to a Document does not run.
class AgentSetOutputTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWDocument("Doc1", "\"doc1.txt", root), 0);
      ASSERT_EQ(DWDocument("Doc2", "|cat >> piped.txt", root), 0);
    });
  }
};

TEST_F(AgentSetOutputTest, OutputToDocumentWrittenAppendedAndReset) {
  auto c = session();
  ASSERT_EQ(run(*c, "LOGIN \"super\"").code, 0);
  struct Step {
    std::string command;
    int code;
    std::vector<std::string> lines;
  };
  const Step steps[] = {
      {"OUTPUT \"old\"", 0, {"old"}},
      {"SET OUTPUT Doc1", 0, {}},
      {"OUTPUT \"x\"", 0, {}},
      {"SET OUTPUT Doc1 APPEND", 0, {}},
      {"OUTPUT \"y\"", 0, {}},
      {"SET RESET", 0, {}},
      {"OUTPUT \"z\"", 0, {"z"}},
      {"SET OUTPUT Emp", 7505, {}},
      {"OUTPUT \"w\"", 0, {"w"}},
      {"SET OUTPUT Doc2", 8011, {}},
      {"OUTPUT \"p\"", 0, {"p"}},
  };
  for (const Step &s : steps) {
    Outcome o = run(*c, s.command);
    EXPECT_EQ(o.code, s.code) << s.command;
    EXPECT_EQ(o.lines, s.lines) << s.command;
  }
  endSession(*c);
  EXPECT_EQ(TempDir::read(db_ + "/doc1.txt"), "x\ny\n");
  EXPECT_FALSE(std::filesystem::exists(db_ + "/piped.txt"));
}

// With "shell commands 1" the pipe's command runs: the output reaches it
// and not the client, until SET RESET gives the output back. A prefixed
// path beginning with "|" is a file.
TEST_F(AgentSetOutputTest, OutputThroughAPipeWhereShellCommandsAreAllowed) {
  writeFile(db_ + "/config.db", "multiuser create yes\nshell commands 1\n");
  writeDictionary([&](DictObject *root) { ASSERT_EQ(DWDocument("Doc3", "#|x", root), 0); });
  auto c = session();
  struct Step {
    std::string command;
    int code;
    std::vector<std::string> lines;
  };
  const Step steps[] = {
      {"SET OUTPUT Doc2", 0, {}},  {"OUTPUT \"p\"", 0, {}}, {"SET RESET", 0, {}}, {"OUTPUT \"q\"", 0, {"q"}},
      {"SET OUTPUT Doc3", 0, {}},  {"OUTPUT \"f\"", 0, {}}, {"SET RESET", 0, {}},
  };
  for (const Step &s : steps) {
    Outcome o = run(*c, s.command);
    EXPECT_EQ(o.code, s.code) << s.command;
    EXPECT_EQ(o.lines, s.lines) << s.command;
  }
  endSession(*c);
  EXPECT_EQ(TempDir::read(db_ + "/piped.txt"), "p\n");
  EXPECT_EQ(TempDir::read(home_ + "/|x"), "f\n");
}

TEST_F(AgentSetOutputTest, SessionWithoutGroupKeepsOutputWithClient) {
  auto c = session();
  // A failed login leaves the session without user and group.
  ASSERT_EQ(run(*c, "LOGIN \"super\" \"x\"").code, 9980);
  EXPECT_EQ(run(*c, "SET OUTPUT Doc1").code, 9979);
  EXPECT_EQ(run(*c, "SET OUTPUT Doc1 APPEND").code, 9979);
  EXPECT_EQ(run(*c, "OUTPUT \"x\"").lines, std::vector<std::string>{"x"});
  endSession(*c);
  EXPECT_FALSE(std::filesystem::exists(db_ + "/doc1.txt"));
}

TEST_F(AgentSetOutputTest, CurrentSetChosenByNameMovesWithTopAndNext) {
  auto c = session();
  ASSERT_EQ(run(*c, "FIND 2 Emp -> TWO").code, 0);
  ASSERT_EQ(run(*c, "FIND Emp -> S3").code, 0);
  ASSERT_EQ(run(*c, "BOTTOM").code, 0);
  EXPECT_EQ(number(*c, "$currentmember(S3)"), "3");
  EXPECT_EQ(run(*c, "SET CURRENTSET TWO").code, 0);
  struct Case {
    const char *command;
    const char *position;
  } moves[] = {{"BOTTOM", "2"}, {"TOP", "1"}, {"NEXT", "2"}};
  for (const Case &k : moves) {
    EXPECT_EQ(run(*c, k.command).code, 0) << k.command;
    EXPECT_EQ(number(*c, "$currentmember(TWO)"), k.position) << k.command;
    EXPECT_EQ(number(*c, "$currentmember(S3)"), "3") << k.command;
  }
  // Neither an entity set nor a Document is a Set: the current set stays.
  EXPECT_EQ(run(*c, "SET CURRENTSET Emp").code, 7507);
  EXPECT_EQ(run(*c, "SET CURRENTSET Doc1").code, 7507);
  EXPECT_EQ(run(*c, "TOP").code, 0);
  EXPECT_EQ(number(*c, "$currentmember(TWO)"), "1");
  endSession(*c);
}

TEST_F(AgentSetOutputTest, PerUserWorkFileOnlyForDataSets) {
  auto c = session();
  // Emp's file is no work file: the statement reaches the work-file
  // creation, which refuses its number.
  EXPECT_EQ(run(*c, "INITIALIZE PERUSER Emp").code, 7512);
  EXPECT_EQ(run(*c, "INITIALIZE PERUSER Doc1").code, 7502);
  endSession(*c);
}

TEST_F(AgentSetOutputTest, SequenceNumberOfAnEntitySet) {
  int16_t file = 0;
  writeDictionary([&](DictObject *root) {
    int16_t code = 0;
    DictObject *emp = DIRFindByName("Emp", root, &code);
    ASSERT_NE(emp, nullptr);
    ASSERT_EQ(DIRFileNumber(emp, &file), 0);
  });
  auto c = session();
  const std::pair<const char *, int> steps[] = {
      {"SET SEQUENCENUMBER Emp 100", 0},   {"SET SEQUENCENUMBER Emp \"on\"", 0},
      {"SET SEQUENCENUMBER ALL \"x\"", 4814}, {"SET SEQUENCENUMBER Emp 0", 4814},
      {"SET SEQUENCENUMBER Doc1 1", 4815},  {"SET SEQUENCENUMBER Emp \"off\"", 0},
  };
  for (const auto &[command, code] : steps) EXPECT_EQ(run(*c, command).code, code) << command;
  endSession(*c);
  std::string bytes = TempDir::read(db_ + "/sequence.vak");
  ASSERT_EQ(bytes.size(), size_t(SEQ_FILE_SIZE));
  double value = 0;
  std::memcpy(&value, bytes.data() + size_t(file) * SEQ_SLOT_SIZE, sizeof value);
  EXPECT_EQ(value, 100.0);
}

}  // namespace
