// ADD, INSERT, CHANGE, UPDATE and DELETE through the parser: the nodes'
// golden dumps and bytes, the completed assignments, the target flags, the
// index update records, the counts and the errors; the completion and the
// PROMPT check also over set contexts built directly.
#include <regex>

#include "builders/dml_builders.h"
#include "builders/expr_builders.h"
#include "builders/set_contexts.h"
#include "creators.h"
#include "dictionary_writer.h"
#include "expression_fixture.h"
#include "id_list.h"
#include "nodes/dml_nodes.h"
#include "nodes/set_nodes.h"
#include "parser/set_actions.h"

namespace {

// Emp (name char 10 NONULLS with a unique index, dept char 3, age int), the
// sources Src1 (name, dept) and Src2 (dept, code), a Document Doc1 whose
// one field "line" was compiled, a Document Doc2 without members, a menu
// M1, all made by the dictionary's fixture writer.
class DmlTest : public ExpressionTest {
 protected:
  DictObject *src1 = nullptr, *src2 = nullptr, *doc1 = nullptr, *doc2 = nullptr, *m1 = nullptr;

  DmlTest() { sampleObjects = false; }

  static std::vector<std::string> &dumps() {
    static std::vector<std::string> list;
    return list;
  }
  static std::vector<TreePoolHandle> &statements() {
    static std::vector<TreePoolHandle> list;
    return list;
  }

  void SetUp() override {
    ExpressionTest::SetUp();
    PRSForgetCurrentSet();
    GSDml().rewrite = false;
    FieldSpec name = DWField("name", "char    ", 10, "unique");
    name.nullMode = "yes";
    ASSERT_EQ(DWEntitySet("Emp", root(), {name, DWField("dept", "char    ", 3), DWField("age", "int     ")}, 100,
                          &emp),
              0);
    ASSERT_EQ(DWEntitySet("Src1", root(), {DWField("name", "char    ", 10), DWField("dept", "char    ", 3)}, 5, &src1),
              0);
    ASSERT_EQ(DWEntitySet("Src2", root(), {DWField("dept", "char    ", 3), DWField("code", "char    ", 3)}, 5, &src2),
              0);
    ASSERT_EQ(DWDocument("Doc1", "doc1.txt", root(), &doc1), 0);
    ASSERT_EQ(documentField(doc1, DWField("line", "char    ", 20)), 0);
    ASSERT_EQ(DWDocument("Doc2", "doc2.txt", root(), &doc2), 0);
    m1 = make("M1", DD_KIND_MENU);
    dumps().clear();
    statements().clear();
    CMPHooks().executeStatement = [](TreePoolHandle h) {
      std::string text = std::regex_replace(NDDumpStatement(h), std::regex(" @[0-9]+\\.[0-9]+"), "");
      dumps().push_back(std::regex_replace(text, std::regex("@[0-9]+\\.[0-9]+"), "@"));
      statements().push_back(h);
      return int16_t(0);
    };
  }
  void TearDown() override {
    GSDml().rewrite = false;
    ExpressionTest::TearDown();
  }

  // Gives the document a field in its linked structure record and marks
  // its members compiled (type word 1).
  int16_t documentField(DictObject *doc, const FieldSpec &spec) {
    int16_t code = 0;
    DescriptorSlot *d = DIRReadDescriptor(doc, 2, &code);
    if (!d) return code;
    d->record[24] = 1;
    if (int16_t rc = DIRWriteObject(doc, d)) return rc;
    d = DIRReadDescriptor(doc, 2, &code);
    DescriptorSlot *s = d ? DIRReadLinkedDescriptor(d, 2, &code) : nullptr;
    if (!s) return code;
    DDListOpen(s, s->record + SR_MEMBERS);
    DDListOpen(s, s->record + SR_RECORD_LIST);
    DIRDefinition().compilingMembers = true;
    int16_t rc = FCCreateField(spec, doc, root(), s, nullptr);
    DIRDefinition().compilingMembers = false;
    DDListClose(s->record + SR_RECORD_LIST);
    DDListClose(s->record + SR_MEMBERS);
    if (rc == 0) rc = FCLayoutFields(doc, s);
    if (rc == 0) rc = DIRWriteDescriptor(s);
    if (rc == 0) rc = DIRWriteHeader(root());
    return rc;
  }

  static DictObject *field(DictObject *owner, const char *name) {
    int16_t code = 0;
    return DIRFindByName(name, owner, &code);
  }
  static std::vector<uint8_t> structure(DictObject *o) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
    if (!s) return {};
    return std::vector<uint8_t>(s->record, s->record + DD_STRUCTURE_SIZE);
  }
  // The statement's dump, run alone.
  std::string dumpOf(const std::string &statement) {
    dumps().clear();
    reports().clear();
    EXPECT_EQ(run({statement}), PRS_PARSED) << statement;
    EXPECT_TRUE(reports().empty()) << statement << ": " << (reports().empty() ? 0 : reports()[0].code);
    return dumps().empty() ? std::string() : dumps().back();
  }
  // The arguments of the last statement's assignment list in one line.
  std::vector<std::string> assignments(TreePoolHandle list) {
    NaryNode n;
    std::vector<std::string> out;
    if (NDLoad(list, n) != 0) return out;
    for (TreePoolHandle a : n.args) {
      BinaryNode b;
      NDLoad(a, b);
      std::string target = "-";
      FieldRefNode f;
      if (b.left != TR_NULL_HANDLE && NDLoad(b.left, f) == 0) target = "slot" + std::to_string(f.slot);
      std::string value = tree(b.right);
      if (b.right != TR_NULL_HANDLE && NDWord(b.right, 0) == EK_FIELD && NDLoad(b.right, f) == 0)
        value = "field@slot" + std::to_string(f.slot);
      out.push_back(std::to_string(NDWord(a, 0)) + " " + target + " " + value);
    }
    return out;
  }
  // The reported codes and first arguments 2 of a statement that fails.
  std::pair<int, std::string> failure(const std::string &statement) {
    reports().clear();
    dumps().clear();
    int rc = run({statement});
    EXPECT_EQ(rc, PRS_FAILED) << statement;
    EXPECT_TRUE(dumps().empty()) << statement;
    if (reports().empty()) return {0, ""};
    return {reports()[0].code, reports()[0].arg2};
  }
  static std::string id(DictObject *o) { return std::to_string(o->id); }
};

TEST_F(DmlTest, AddWithOneLetAssignsEveryFieldOfItsTarget) {
  EXPECT_EQ(dumpOf("ADD Emp LET name = \"Eve\""),
            "ADD file=" + std::to_string(BYTGet16LE(structure(emp).data() + SR_FILE)) +
                " directory=1 layout=" + std::to_string(BYTGet16LE(structure(emp).data() + SR_RECORD_LENGTH)) + "/" +
                std::to_string(BYTGet16LE(structure(emp).data() + SR_OFFSET_COUNTER)) +
                " owner-user=0 owner-group=1 access=31 record-ids=none server=none target=\"\"\n"
                "  count: constant type=6 length=8 decimals=0 value=2147483646\n"
                "  assignments: block-list count=3\n"
                "    argument 1: assign\n"
                "      left: field type=1 length=10 decimals=0 offset=1 slot=0 key-mode=1 index=20 access=31 "
                "server-column=7 object=1 address=none\n"
                "      right: constant type=1 length=3 decimals=0 value=\"Eve\"\n"
                "    argument 2: assign\n"
                "      left: field type=1 length=3 decimals=0 offset=12 slot=0 key-mode=2 index=-1 access=31 "
                "server-column=7 object=0 address=none\n"
                "      right: null type=1 length=0 decimals=0 value=\"\"\n"
                "    argument 3: assign\n"
                "      left: field type=4 length=2 decimals=0 offset=16 slot=0 key-mode=2 index=-1 access=31 "
                "server-column=7 object=0 address=none\n"
                "      right: null type=1 length=0 decimals=0 value=\"\"\n"
                "  index updates: index-update file=" +
                std::to_string(BYTGet16LE(structure(emp).data() + SR_FILE)) +
                " index=20 key-mode=1 position=0 directory=1 derived=0 second=@\n"
                "    field: field type=1 length=10 decimals=0 offset=1 slot=0 key-mode=1 index=20 access=31 "
                "server-column=7 object=1 address=none\n");
  // The node's bytes against the target's structure record.
  AddNode add;
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  const uint8_t *p = NDPeek(statements().back(), AddNode::kSize);
  std::vector<uint8_t> sr = structure(emp);
  EXPECT_EQ(BYTGet16LE(p + 0), 2);
  EXPECT_EQ(BYTGet16LE(p + 2), TR_NULL_HANDLE);
  EXPECT_EQ(BYTGet16LE(p + 8), TR_NULL_HANDLE);  // no FROM
  EXPECT_EQ(BYTGet16LE(p + 16), TR_NULL_HANDLE); // no stored-record list
  EXPECT_EQ(BYTGet16LE(p + 18), BYTGet16LE(sr.data() + SR_FILE));
  EXPECT_EQ(BYTGet16LE(p + 20), uint32_t(emp->id) >> 16);
  for (int i = 22; i < 48; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(BYTGet16LE(p + 48), BYTGet16LE(sr.data() + 88));
  EXPECT_EQ(BYTGet16LE(p + 50), BYTGet16LE(sr.data() + 90));
  EXPECT_EQ(p[56], sr[SR_OWNER_USER]);
  EXPECT_EQ(p[57], sr[SR_OWNER_GROUP]);
  EXPECT_EQ(BYTGet16LE(p + 58), BYTGet16LE(sr.data() + SR_ACCESS));
  EXPECT_EQ(BYTGet16LE(p + 60), TR_NULL_HANDLE);
  EXPECT_EQ(p[64], 0);
  // Each assignment is {76, field, value, 511}.
  NaryNode list;
  ASSERT_EQ(NDLoad(add.assignments, list), 0);
  for (TreePoolHandle a : list.args) {
    const uint8_t *b = NDPeek(a, 8);
    EXPECT_EQ(BYTGet16LE(b), 76);
    EXPECT_EQ(BYTGet16LE(b + 6), TR_NULL_HANDLE);
  }
  // The one index update record, byte by byte: name only.
  const uint8_t *u = NDPeek(add.indexChain, IndexUpdateRecord::kSize);
  ASSERT_NE(u, nullptr);
  TreePoolHandle nameRef = TreePoolHandle(NDWord(list.args[0], 2));
  std::vector<uint8_t> d;
  {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(field(emp, "name"), 0, &code);
    d.assign(s->record, s->record + FD_SIZE);
  }
  EXPECT_EQ(BYTGet16LE(u + 0), BYTGet16LE(sr.data() + SR_FILE));
  EXPECT_EQ(BYTGet16LE(u + 2), BYTGet16LE(d.data() + FD_INDEX_NUMBER));
  EXPECT_EQ(BYTGet16LE(u + 4), 1);  // unique
  EXPECT_EQ(BYTGet16LE(u + 6), 0);
  EXPECT_EQ(BYTGet16LE(u + 8), nameRef);
  EXPECT_EQ(BYTGet32LE(u + 12), 0u);
  EXPECT_EQ(BYTGet16LE(u + 16), TR_NULL_HANDLE);
  EXPECT_EQ(BYTGet16LE(u + 18), nameRef);
  EXPECT_EQ(BYTGet16LE(u + 20), 0);
  EXPECT_EQ(BYTGet16LE(u + 22), uint32_t(field(emp, "name")->id) >> 16);
  EXPECT_EQ(BYTGet16LE(u + 24), 0);
}

}  // namespace
