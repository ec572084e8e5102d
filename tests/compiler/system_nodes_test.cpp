// The nodes of SYSTEM, GRAPH, HELP and SLEEP (code 91), EDIT (68) and PRINT
// (66) as the parser hands them to the executor, against hand-built bytes,
// and the numbers and objects they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "parser_fixture.h"

namespace {

class SystemNodesTest : public ParserTest {
 protected:
  Dispatched only(const std::string &text) {
    dispatched().clear();
    reports().clear();
    EXPECT_EQ(run({text}), PRS_PARSED) << text;
    EXPECT_EQ(dispatched().size(), 1u) << text;
    return dispatched().empty() ? Dispatched{} : dispatched()[0];
  }
  // Every byte of the statement's node (the pool may round its room up:
  // the node's own size).
  std::vector<uint8_t> whole(const std::string &text, size_t size = 268) {
    static std::vector<uint8_t> bytes;
    bytes.clear();
    auto kept = CMPHooks().executeStatement;
    CMPHooks().executeStatement = [](TreePoolHandle h) {
      int room = NDRoom(h);
      const uint8_t *p = room > 0 ? NDPeek(h, room) : nullptr;
      if (p) bytes.assign(p, p + room);
      return int16_t(0);
    };
    EXPECT_EQ(run({text}), PRS_PARSED) << text;
    CMPHooks().executeStatement = kept;
    if (bytes.size() > size) bytes.resize(size);
    return bytes;
  }
  // The text of the constant a node word points at.
  static std::string constantText(int16_t word) {
    ConstNode c;
    if (NDLoad(TreePoolHandle(uint16_t(word)), c) != 0) return "<none>";
    return std::string(reinterpret_cast<const char *>(NDConstData(c)), size_t(c.length));
  }
};

TEST_F(SystemNodesTest, SystemStatementsGiveCode91WithTheirKindWord) {
  struct Case {
    const char *statement;
    int kind;         // the whole kind word
    const char *text; // the text constant
  } cases[] = {
      {"system \"ls\"", 0, "ls"},
      {"system \"ls\" reset", 1, "ls"},
      {"system \"ls\" close", 2, "ls"},
      {"system \"ls\" 28", 0x100, "ls"},
      {"system \"ls\" background", 0x200, "ls"},
      {"system \"ls\" close 28 background", 0x302, "ls"},
      {"graph \"data\"", 64, "data"},
      {"graph \"data\" 28 background", 0x340, "data"},
      {"sleep 2", 63, nullptr},
      {"help \"topic\"", 65, "topic"},
      {"help", 65, " "},
  };
  for (const Case &c : cases) {
    Dispatched d = only(c.statement);
    ASSERT_GE(d.bytes.size(), 10u) << c.statement;
    EXPECT_EQ(d.word(0), 91) << c.statement;
    EXPECT_EQ(d.word(2), c.kind) << c.statement;
    EXPECT_EQ(d.word(3), 0) << c.statement;
    EXPECT_EQ(d.word(4), 0) << c.statement;
    if (c.text) {
      EXPECT_EQ(constantText(d.word(1)), c.text) << c.statement;
    }
    EXPECT_TRUE(reports().empty()) << c.statement;
  }
}

TEST_F(SystemNodesTest, OnlyTheNumber28FollowsTheCommand) {
  for (const char *text : {"system \"x\" 27", "graph \"x\" 0"}) {
    dispatched().clear();
    reports().clear();
    EXPECT_EQ(run({text}), PRS_FAILED) << text;
    EXPECT_TRUE(dispatched().empty()) << text;
    ASSERT_EQ(reportedCodes(), std::vector<int>{4001}) << text;
  }
  EXPECT_EQ(reports()[0].arg2, std::string("0"));
}

TEST_F(SystemNodesTest, PrintTakesFormsDisplaysWindowsAndDocuments) {
  document("Doc1", "\"doc1.txt");
  Dispatched d = only("print Doc1");
  ASSERT_EQ(d.bytes.size(), 64u);  // the fixture keeps the first 64 bytes
  EXPECT_EQ(d.word(0), 66);
  EXPECT_EQ(d.word(1), 511);
  std::string path(reinterpret_cast<const char *>(d.bytes.data() + 4), 9);
  EXPECT_EQ(path, "\"doc1.txt");
  EXPECT_EQ(d.bytes[13], 0);
  // The whole node: the path field zero to its end, then the object's id
  // and kind.
  std::vector<uint8_t> node = whole("print Doc1");
  ASSERT_EQ(node.size(), 268u);
  for (int i = 13; i < 260; ++i) ASSERT_EQ(node[i], 0) << i;
  DictObject *doc1 = DIRFindByName("Doc1", root(), nullptr);
  ASSERT_NE(doc1, nullptr);
  EXPECT_EQ(BYTGet32LE(node.data() + 260), doc1->id);
  EXPECT_EQ(node[264], 9);
  EXPECT_EQ(node[265] | node[266] | node[267], 0);
  for (const char *name : {"Main", "Emp", "Salary"}) {
    dispatched().clear();
    reports().clear();
    EXPECT_EQ(run({std::string("print ") + name}), PRS_FAILED) << name;
    EXPECT_TRUE(dispatched().empty()) << name;
    ASSERT_EQ(reportedCodes(), std::vector<int>{4431}) << name;
    EXPECT_EQ(reports()[0].arg2, name);
  }
}

TEST_F(SystemNodesTest, EditTakesAProgramThatIsNotCompiled) {
  DictObject *pr = document("PR", "\"pr.vak");
  Dispatched d = only("edit PR background");
  ASSERT_GE(d.bytes.size(), 16u);
  EXPECT_EQ(d.word(0), 68);
  EXPECT_EQ(d.word(1), 511);
  EXPECT_EQ(d.word(2), 1);  // the root directory
  EXPECT_EQ(d.word(3), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(d.bytes.data() + 8)), "\"pr.vak");
  EXPECT_EQ(only("edit PR").word(3), 0);

  // A compiled program: the word at 28 of its descriptor.
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(pr, 2, &code);
  ASSERT_NE(s, nullptr);
  BYTPut16LE(s->record + 28, 1);
  ASSERT_EQ(DIRWriteObject(pr, s), 0);
  dispatched().clear();
  reports().clear();
  EXPECT_EQ(run({"edit PR"}), PRS_FAILED);
  EXPECT_TRUE(dispatched().empty());
  EXPECT_EQ(reportedCodes(), std::vector<int>{4407});

  reports().clear();
  EXPECT_EQ(run({"edit Emp"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{7505});
}

}  // namespace
