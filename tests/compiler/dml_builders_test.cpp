// ADD, INSERT, CHANGE, UPDATE and DELETE through the parser: the nodes'
// golden dumps and bytes, the completed assignments, the target flags, the
// index update records, the counts and the errors; the completion and the
// PROMPT check also over set contexts built directly.
#include "runtime/os/paths.h"
#include "compiler/builders/dml_builders.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/builders/set_contexts.h"
#include "dictionary/definitions/creators.h"
#include "dictionary_writer.h"
#include "dictionary/objects/id_list.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "set_fixture.h"
#include "dictionary/users/user_login.h"

namespace {

// Emp (name char 10 NONULLS with a unique index, dept char 3, age int), the
// sources Src1 (name, dept) and Src2 (dept, code), a Document Doc1 whose
// one field "txt" was compiled, a Document Doc2 without members, a menu
// M1, all made by the dictionary's fixture writer.
class DmlTest : public SetTest {
 protected:
  // Objects made anew in SetUp for each test; the dictionary owns them, so the fixture does not
  // delete them.
  DictObject *src1 = nullptr, *src2 = nullptr, *doc2 = nullptr;

  // Set in the constructor so that it already holds when the base class's SetUp runs.
  DmlTest() { sampleSets = false; }
  // The destructor runs after TearDown, so the session keeps group 0 until the dictionary fixture
  // has been taken down.
  ~DmlTest() override { OBJSessionUser() = SessionUser(); }

  void SetUp() override {
    SetTest::SetUp();
    // The generated "! DELETE" is typed here, which only group 0 may do.
    OBJSessionUser().group = 0;
    // The rewrite switch is global and changes which targets a statement keeps, so every test must
    // start with it off.
    GSDml().rewrite = false;
    FieldSpec name = DWField("name", "char    ", 10, "unique");
    // With this null mode a missing value for name is an error in ADD (7012), while dept and age
    // may be completed with null.
    name.nullMode = "yes";
    // In the golden dumps these fields are told apart by record offset: name is at 1, dept at 12
    // and age at 16.
    ASSERT_EQ(DWEntitySet("Emp", root(), {name, DWField("dept", "char    ", 3), DWField("age", "int     ")}, 100,
                          &emp),
              0);
    ASSERT_EQ(DWEntitySet("Src1", root(), {DWField("name", "char    ", 10), DWField("dept", "char    ", 3)}, 5, &src1),
              0);
    ASSERT_EQ(DWEntitySet("Src2", root(), {DWField("dept", "char    ", 3), DWField("code", "char    ", 3)}, 5, &src2),
              0);
    ASSERT_EQ(DWDocument("Doc1", "doc1.txt", root(), &doc1), 0);
    ASSERT_EQ(documentField(doc1, DWField("txt", "char    ", 20)), 0);
    ASSERT_EQ(DWDocument("Doc2", "doc2.txt", root(), &doc2), 0);
    m1 = make("M1", DD_KIND_MENU);
  }
  void TearDown() override {
    // A test may stop at a failed assertion while the switch is still on, so it is cleared here as
    // well.
    GSDml().rewrite = false;
    SetTest::TearDown();
  }

  // Gives the document a field in its linked structure record and marks
  // its members compiled (type word 1).
  int16_t documentField(DictObject *doc, const FieldSpec &field) {
    // The readers return null on failure and leave the reason in this variable, which then becomes
    // the result.
    int16_t code = 0;
    DescriptorSlot *d = DIRReadDescriptor(doc, 2, &code);
    if (!d) return code;
    d->record[24] = 1;
    if (int16_t rc = DIRWriteObject(doc, d)) return rc;
    // The descriptor is read again after the write, and its link is followed from this new slot
    // and not from the one handed to the writer.
    d = DIRReadDescriptor(doc, 2, &code);
    DescriptorSlot *s = d ? DIRReadLinkedDescriptor(d, 2, &code) : nullptr;
    if (!s) return code;
    // Both lists of the structure record must be open while the field is created, since creation
    // adds to them. They are closed in reverse order, whether or not it succeeded.
    DDListOpen(s, s->record + SR_MEMBERS);
    DDListOpen(s, s->record + SR_RECORD_LIST);
    // The mark covers the creation alone and is cleared before the result is looked at, so a
    // failure cannot leave it on for later definitions.
    DIRDefinition().compilingMembers = true;
    int16_t rc = FCCreateField(field, doc, root(), s, nullptr);
    DIRDefinition().compilingMembers = false;
    DDListClose(s->record + SR_RECORD_LIST);
    DDListClose(s->record + SR_MEMBERS);
    // The layout can be computed only after the field is in the list, and the structure is written
    // only after the layout. Each step runs only if the ones before returned 0, so the first
    // failure code is what comes back.
    if (rc == 0) rc = FCLayoutFields(doc, s);
    if (rc == 0) rc = DIRWriteDescriptor(s);
    if (rc == 0) rc = DIRWriteHeader(root());
    return rc;
  }

  static std::vector<uint8_t> structure(DictObject *o) { return descriptor(o); }
  // The start of a statement for builders called directly.
  static void freshStatement() {
    // Builders called directly skip the parser's own start of a statement, so the pool, the error
    // arguments and the statement state are reset by hand.
    CMPResetStatementPool();
    ERRResetArgs();
    PRSResetStatement(0);
    reports().clear();
  }
  // The statement's dump, run alone.
  std::string dumpOf(const std::string &statement) {
    // Cleared first, so that the last dump and the reports belong to this statement and not to an
    // earlier one.
    dumps().clear();
    reports().clear();
    EXPECT_EQ(run({statement}), PRS_PARSED) << statement;
    EXPECT_TRUE(reports().empty()) << statement << ": " << (reports().empty() ? 0 : reports()[0].code) << " "
                                   << (reports().empty() ? "" : reports()[0].arg2);
    return dumps().empty() ? std::string() : dumps().back();
  }
  // The arguments of the last statement's assignment list in one line.
  std::vector<std::string> assignments(TreePoolHandle list) {
    // Each assignment becomes "code target value". "76 slot0 1" is an assign node whose target is
    // in slot 0 and whose value is the constant 1; a missing target is shown as "-".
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
      // A value that is itself a field is shown by its slot, so that a source field (slot20)
      // cannot be mistaken for a target field (slot0).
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
    // A statement that fails must not have produced a node dump.
    EXPECT_TRUE(dumps().empty()) << statement;
    // Code 0 matches none of the expected codes, so a failure without a report is noticed by the
    // caller's comparison.
    if (reports().empty()) return {0, ""};
    return {reports()[0].code, reports()[0].arg2};
  }
  static std::string id(DictObject *o) { return std::to_string(o->id); }
};

TEST_F(DmlTest, AddWithOneLetAssignsEveryFieldOfItsTarget) {
  // The written name comes first, then dept and age are added with null values. Without a count
  // the statement carries 2147483646. File and layout numbers are taken from Emp's structure
  // record, since they are given out by the dictionary and are no constants of this test.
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
  // The checks that follow read the pool bytes themselves and not the loaded node, so a shift in
  // the layout shows up even if loading and storing shift together.
  const uint8_t *p = NDPeek(statements().back(), AddNode::kSize);
  std::vector<uint8_t> sr = structure(emp);
  EXPECT_EQ(BYTGet16LE(p + 0), 2);
  EXPECT_EQ(BYTGet16LE(p + 2), TR_NULL_HANDLE);
  EXPECT_EQ(BYTGet16LE(p + 8), TR_NULL_HANDLE);  // no FROM
  EXPECT_EQ(BYTGet16LE(p + 16), TR_NULL_HANDLE); // no stored-record list
  EXPECT_EQ(BYTGet16LE(p + 18), BYTGet16LE(sr.data() + SR_FILE));
  // The upper half of an object id is its directory number: an id of 0x00010005 belongs to
  // directory 1.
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
  // Word 2 of an assignment is its target. The index update record must refer to this very node
  // and not to a copy.
  TreePoolHandle nameRef = TreePoolHandle(NDWord(list.args[0], 2));
  std::vector<uint8_t> d;
  {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(field(emp, "name"), 0, &code);
    // The bytes are copied out of the descriptor slot, so the checks below do not depend on the
    // slot still holding this descriptor.
    d.assign(s->record, s->record + FD_SIZE);
  }
  EXPECT_EQ(BYTGet16LE(u + 0), BYTGet16LE(sr.data() + SR_FILE));
  EXPECT_EQ(BYTGet16LE(u + 2), BYTGet16LE(d.data() + FD_INDEX_NUMBER));
  EXPECT_EQ(BYTGet16LE(u + 4), 1);  // unique
  EXPECT_EQ(BYTGet16LE(u + 6), 0);
  EXPECT_EQ(BYTGet16LE(u + 8), nameRef);
  EXPECT_EQ(BYTGet32LE(u + 12), 0u);
  EXPECT_EQ(BYTGet16LE(u + 16), TR_NULL_HANDLE);
  // Both references are the same node here. They differ just for a derived field in CHANGE, which
  // the index update test covers.
  EXPECT_EQ(BYTGet16LE(u + 18), nameRef);
  EXPECT_EQ(BYTGet16LE(u + 20), 0);
  EXPECT_EQ(BYTGet16LE(u + 22), uint32_t(field(emp, "name")->id) >> 16);
  EXPECT_EQ(BYTGet16LE(u + 24), 0);
}

TEST_F(DmlTest, TargetFlagsOfNotNullAndSequenceFields) {
  FieldSpec n = DWField("n", "longint ");
  // This null mode makes n a sequence field: ADD completes it although the statement gives no
  // value, and its target must then name the file.
  n.nullMode = "seq";
  DictObject *seq = nullptr;
  ASSERT_EQ(DWEntitySet("Seq", root(), {n, DWField("title", "char    ", 5)}, 5, &seq), 0);
  int16_t file = int16_t(BYTGet16LE(structure(seq).data() + SR_FILE));
  // Bit 0 is set for name and for the sequence field; the sequence field also carries its file
  // number from bit 1 up, so file 21 would give 43. The order is that of the list: for Emp the
  // written age and name, then the completed dept.
  struct Case {
    std::string statement;
    std::vector<int32_t> flags;  // offset 32 of each target, in list order
  } cases[] = {
      {"ADD Emp LET age = 3 name = \"Ann\"", {0, 1, 0}},
      {"ADD Seq LET title = \"x\"", {0, 1 | int32_t(file) << 1}},
      {"CHANGE Emp LET name = \"Bo\"", {1}},
  };
  for (const Case &k : cases) {
    dumpOf(k.statement);
    ASSERT_FALSE(statements().empty()) << k.statement;
    static_assert(AddNode::kAssignments == ChangeNode::kAssignments, "one offset for both");
    // The assignment list is read at one offset for both node kinds, which the assertion above
    // makes sure of.
    TreePoolHandle list = NDWord(statements().back(), AddNode::kAssignments);
    NaryNode n;
    ASSERT_EQ(NDLoad(list, n), 0) << k.statement;
    std::vector<int32_t> flags;
    for (TreePoolHandle a : n.args) {
      const uint8_t *f = NDPeek(TreePoolHandle(NDWord(a, 2)), FieldRefNode::kSize);
      // A target that cannot be read gives -1, which is not among the expected values, instead of
      // a null access.
      flags.push_back(f ? int32_t(BYTGet32LE(f + 32)) : -1);
    }
    EXPECT_EQ(flags, k.flags) << k.statement;
  }
}

TEST_F(DmlTest, ErrorsWithTheirArguments) {
  // S1 is a stored set made by hand, with Emp's id as the one entry in its list, so ADD S1 can be
  // refused without first running a FIND.
  DictObject *stored = nullptr;
  {
    DescriptorSlot *s = nullptr;
    ASSERT_EQ(DIRAddObject("S1", DD_KIND_SET, root(), DD_LOOKUP_ENTER_NEW, &stored, &s, nullptr), 0);
    stored->owner = root()->id;
    // The list is created, filled and closed in this order, and the object is written only after
    // the close.
    ASSERT_EQ(DDListCreate(s, s->record + 8, 2), 0);
    ASSERT_EQ(DDListAppend(s->record + 8, emp->id), 0);
    ASSERT_EQ(DDListClose(s->record + 8), 0);
    ASSERT_EQ(DIRWriteObject(stored, s), 0);
  }
  // The argument is the name the message shows, and is empty where the error concerns the whole
  // statement. With a field list INSERT needs exactly as many values as fields, so both three for
  // two and two for three give 5050; without a list, too many values are the error.
  struct Case {
    const char *statement;
    int code;
    const char *argument;
  } cases[] = {
      {"ADD Emp LET dept = \"C\" age = 1", 7012, "name"},
      {"ADD Emp LET name = \"Eve\" name = \"Fay\"", 7010, "name"},
      {"ADD Emp LET age 5", 4001, "5"},
      {"ADD Doc1 LET txt = \"x\"", 7502, "Doc1"},
      {"ADD S1", 7502, "S1"},
      {"ADD M1", 7502, "M1"},
      {"ADD Emp(COMPLETE) LET name = \"A\"", 4402, ""},
      {"ADD Emp(UNRELATED) LET name = \"A\"", 4402, ""},
      {"ADD Emp LET code = 1", 4021, "code"},
      {"ADD Emp PROMPT name", 4028, ""},
      {"ADD Emp FROM Src1 PROMPT name", 4029, "Src1"},
      {"ADD Emp FROM Doc1 FORMAT name", 4029, "Doc1"},
      {"CHANGE ALL Emp WHERE age > 100", 7021, ""},
      {"DELETE FROM Emp Src1", 4400, ""},
      {"DELETE Emp Src1", 4400, ""},
      {"DELETE M1", 4400, ""},
      {"DELETE Doc1", 7013, "Doc1"},
      {"CHANGE Doc1 LET txt = \"x\"", 7039, "txt"},
      {"INSERT INTO Emp VALUES (\"Eve\", \"C\", 22, 5)", 5050, ""},
      {"INSERT INTO Emp (name, dept) VALUES (\"Eve\", \"C\", 22)", 5050, ""},
      {"INSERT INTO Emp (name, dept, age) VALUES (\"Eve\", \"C\")", 5050, ""},
      {"INSERT INTO Doc1 VALUES (\"x\")", 7502, "Doc1"},
  };
  // Only the first report is compared, so a follow-up error from the same statement does not
  // matter.
  for (const Case &k : cases) {
    std::pair<int, std::string> f = failure(k.statement);
    EXPECT_EQ(f.first, k.code) << k.statement;
    EXPECT_EQ(f.second, k.argument) << k.statement;
  }
}

// The PROMPT and FORMAT check over contexts built directly.
TEST_F(DmlTest, PromptTargetOfAContext) {
  // PROMPT needs a source that is a document without compiled members. Nothing at all gives 4028;
  // a data set, or a document that already has a field, gives 4029 with its name; Doc2 passes.
  struct Case {
    DictObject *set;
    int code;
  } cases[] = {{nullptr, 4028}, {emp, 4029}, {doc1, 4029}, {doc2, 0}};
  for (const Case &k : cases) {
    // Each case starts a new statement, so a context pushed for one row is not taken for part of
    // the next.
    freshStatement();
    SetSpecContext *c = GSSetSpecPush();
    ASSERT_NE(c, nullptr);
    if (k.set) {
      ASSERT_NE(GSAddSet(k.set, TR_NULL_HANDLE, c, GS_ADD_NAMED), TR_NULL_HANDLE);
    }
    // lastItem is an index, so the number of items is one more.
    EXPECT_EQ(PRSCheckPromptTarget(c, c->lastItem + 1), k.code) << (k.set ? k.set->name : "none");
    if (k.code) {
      ASSERT_EQ(reports().size(), 1u);
      EXPECT_EQ(reports()[0].arg2, k.set ? k.set->name : "");
    }
  }
}

TEST_F(DmlTest, AddFromASourceCopiesFieldsOfTheSameName) {
  // The source contributes by field name: name and dept exist in both sets, while age has no
  // partner in Src1 and becomes null.
  std::string dump = dumpOf("ADD Emp FROM Src1");
  AddNode add;
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  // name and dept come from Src1 as field references of context 1, age is null.
  EXPECT_EQ(assignments(add.assignments),
            (std::vector<std::string>{"76 slot0 field@slot20", "76 slot0 field@slot20", "76 slot0 null"}));
  NaryNode n;
  ASSERT_EQ(NDLoad(add.assignments, n), 0);
  FieldRefNode value;
  // The fields of Emp and Src1 share their names, so the object id is what proves that the value
  // refers to Src1's field.
  ASSERT_EQ(NDLoad(TreePoolHandle(NDWord(n.args[0], 4)), value), 0);
  EXPECT_EQ(value.objectId, field(src1, "name")->id);
  ASSERT_EQ(NDLoad(TreePoolHandle(NDWord(n.args[1], 4)), value), 0);
  EXPECT_EQ(value.objectId, field(src1, "dept")->id);
  EXPECT_NE(add.source, TR_NULL_HANDLE);
  EXPECT_EQ(NDWord(add.source, 0), 21);
  EXPECT_NE(dump.find("  source: SET-EVALUATION"), std::string::npos) << dump;
}

// Two source items that both have the target's field: built directly, so
// that no plan is needed.
TEST_F(DmlTest, ASourceFieldNameInTwoSourceSetsIsAmbiguous) {
  // The order of the pushes matters: the fill is handed the target context only and has to find
  // the source among the contexts pushed.
  SetSpecContext *target = GSSetSpecPush();
  ASSERT_NE(target, nullptr);
  ASSERT_NE(GSAddSet(emp, TR_NULL_HANDLE, target, GS_ADD_NAMED), TR_NULL_HANDLE);
  SetSpecContext *source = GSSetSpecPush();
  ASSERT_NE(GSAddSet(src1, TR_NULL_HANDLE, source, GS_ADD_NAMED), TR_NULL_HANDLE);
  ASSERT_NE(GSAddSet(src2, TR_NULL_HANDLE, source, GS_ADD_NAMED), TR_NULL_HANDLE);
  GSClearTargets();
  TreePoolHandle chain = TR_NULL_HANDLE, columns = TR_NULL_HANDLE;
  reports().clear();
  // Fields are taken in the target's order, so name is resolved first and dept then stops the fill
  // with 7041, as both Src1 and Src2 have it.
  EXPECT_EQ(GSFillAssignments(&chain, target, 1, GS_FILL_ADD, GS_NO_PROMPT, false, &columns, false, false, nullptr),
            7041);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].arg2, "dept");
  // name is in Src1 alone and was taken from it (slot 20) before dept failed.
  ASSERT_EQ(CMPChainLength(chain), 1);
  int position = -1;
  int16_t error = 0;
  // The search answers the field and the position of its set among the source items; Src1 was
  // added first, so that is 0.
  EXPECT_EQ(GSFindSourceField(field(emp, "name"), source, source->lastItem, &position, &error),
            field(src1, "name"));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(GSFindSourceField(field(emp, "age"), source, source->lastItem, &position, &error), nullptr);
  // A field that no source has is no error: the result is null with error 0, which lets the caller
  // tell it from an ambiguous name.
  EXPECT_EQ(error, 0);
}

TEST_F(DmlTest, ReadOnlyAndVirtualTargetsAreDroppedExceptUnderTheRewriteSwitch) {
  // stamp is read-only and v is virtual, so an ordinary statement stores into neither of them.
  FieldSpec stamp = DWField("stamp", "int     ");
  stamp.nullMode = "ro ";
  FieldSpec v = DWField("v", "int     ");
  v.virtualWord = "yes";
  DictObject *ro = nullptr;
  ASSERT_EQ(DWEntitySet("Ro", root(), {DWField("id", "int     "), stamp, v}, 5, &ro), 0);
  // Three fields are written, but stamp and v are dropped without a report, which leaves the
  // single assignment "76 slot0 1".
  dumpOf("ADD Ro LET stamp = 2 v = 3 id = 1");
  AddNode add;
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  EXPECT_EQ(assignments(add.assignments), (std::vector<std::string>{"76 slot0 1"}));
  // CHANGE of nothing but a READONLY field assigns nothing.
  EXPECT_EQ(failure("CHANGE Ro LET stamp = 2").first, 7021);
  // The rewrite switch keeps them; CHANGE stores the switch and clears it.
  GSDml().rewrite = true;
  // With the switch on both assignments survive, even though each one targets a field that was
  // dropped above.
  dumpOf("CHANGE ALL Ro LET stamp = stamp v = v");
  ChangeNode change;
  ASSERT_EQ(NDLoad(statements().back(), change), 0);
  EXPECT_EQ(change.rewrite, 1);
  EXPECT_EQ(NDPeek(statements().back(), ChangeNode::kSize)[ChangeNode::kRewrite], 1);
  EXPECT_EQ(assignments(change.assignments).size(), 2u);
  EXPECT_FALSE(GSDml().rewrite);
  // A second CHANGE without setting the switch again shows that it held for one statement only.
  dumpOf("CHANGE ALL Ro LET id = 4");
  ASSERT_EQ(NDLoad(statements().back(), change), 0);
  EXPECT_EQ(change.rewrite, 0);
}

TEST_F(DmlTest, IndexUpdatesOfDeleteChangeAndAdd) {
  // d is virtual but indexed. Its index entry has to follow changes of other fields, so it appears
  // in the chains as derived although no statement assigns it.
  FieldSpec d = DWField("d", "int     ", 0, "yes   ");
  d.virtualWord = "yes";
  DictObject *idx = nullptr;
  ASSERT_EQ(DWEntitySet("Idx", root(),
                        {DWField("a", "char    ", 4, "unique"), DWField("c", "int     "), DWField("b", "int     ", 0, "yes   "),
                         d},
                        5, &idx),
            0);
  // Idx's own number, against which each record is checked. In the stored set SI, Idx is the
  // second set, so a record with Src1's number would show a wrong position.
  int16_t file = int16_t(BYTGet16LE(structure(idx).data() + SR_FILE));
  // Two sets in one item: the stored set of Src1 and Idx.
  storedSet("SI", {src1, idx});
  // The chain of the statement's node: "index/key mode/position/derived"
  // per record; every record names Idx's file, and a derived field of
  // CHANGE has a second reference of its own.
  auto updates = [&](const std::string &statement) {
    dumpOf(statement);
    std::vector<std::string> out;
    if (statements().empty()) return out;
    TreePoolHandle h = statements().back();
    int code = NDWord(h, 0);
    // The three node kinds keep the chain at different offsets, so the statement code selects
    // which one to read.
    int offset = code == 2 ? AddNode::kIndexChain : code == 3 ? ChangeNode::kIndexChain : DeleteNode::kIndexChain;
    // The bound of ten records ends the walk even if the chain were to loop back on itself.
    for (TreePoolHandle u = NDWord(h, offset); u != TR_NULL_HANDLE && out.size() < 10;) {
      IndexUpdateRecord r;
      if (NDLoad(u, r) != 0) break;
      EXPECT_EQ(r.fileNumber, file) << statement;
      EXPECT_EQ(r.second != r.field, code == 3 && r.derived == 1) << statement;
      out.push_back(std::to_string(r.indexNumber) + "/" + std::to_string(r.keyMode) + "/" +
                    std::to_string(r.position) + "/" + std::to_string(r.derived));
      u = r.next;
    }
    return out;
  };
  // "21/2/1/0" reads as index 21, key mode 2, set position 1, not derived. Key mode 1 is the
  // unique index of a. Field c has no index, so CHANGE Idx LET c = 2 yields nothing but the record
  // of the derived d.
  struct Case {
    const char *statement;
    std::vector<std::string> records;
  } cases[] = {
      // Every indexed field of the set, the derived one flagged.
      {"DELETE Idx", {"20/1/0/0", "21/2/0/0", "22/2/0/1"}},
      // Only the fields assigned, at their slots (Idx is the second set),
      // and the derived field at its item's position.
      {"CHANGE SI LET b = 1 c = 2", {"22/2/1/1", "21/2/1/0"}},
      {"CHANGE Idx LET c = 2", {"22/2/0/1"}},
      // Under KEEP the kept set comes first; its file number is found
      // through the position it had before.
      {"CHANGE SI KEEP Idx LET b = 1", {"22/2/0/1", "21/2/0/0"}},
      // ADD: the derived field while completing, then every indexed field
      // in the list's order (the written ones first).
      {"ADD Idx LET b = 1", {"22/2/0/1", "21/2/0/0", "20/1/0/0"}},
  };
  for (const Case &k : cases) EXPECT_EQ(updates(k.statement), k.records) << k.statement;
  dumpOf("DELETE Idx");
  DeleteNode del;
  ASSERT_EQ(NDLoad(statements().back(), del), 0);
  std::vector<uint8_t> sr = structure(idx);
  // The owner and access bytes are compared with Idx's structure record, from which the node takes
  // its own copy.
  const uint8_t *p = NDPeek(statements().back(), DeleteNode::kSize);
  EXPECT_EQ(BYTGet16LE(p), 4);
  EXPECT_EQ(p[10], sr[SR_OWNER_USER]);
  EXPECT_EQ(p[11], sr[SR_OWNER_GROUP]);
  EXPECT_EQ(BYTGet16LE(p + 12), BYTGet16LE(sr.data() + SR_ACCESS));
  EXPECT_EQ(BYTGet16LE(p + 14), TR_NULL_HANDLE);
  EXPECT_EQ(NDWord(del.setEval, 0), 21);
  dumpOf("CHANGE SI KEEP Idx LET b = 1");
  // KEEP changes the kind of the evaluation node: 22 here, against 21 for the plain DELETE above.
  EXPECT_EQ(NDWord(NDWord(statements().back(), ChangeNode::kSetEval), 0), 22);
}

// The grammar refuses a stored set as ADD's target with 7502; the builder
// keeps its own refusal for callers that hand it one.
TEST_F(DmlTest, AddOfAStoredSetItemIsRefusedByTheBuilder) {
  // FIND with a target name creates S2 in the session, so that a real stored set can be given to
  // the builder.
  ASSERT_EQ(run({"FIND Emp -> S2"}), PRS_PARSED);
  freshStatement();
  SetSpecContext *c = GSSetSpecPush();
  ASSERT_NE(c, nullptr);
  TreePoolHandle item = GSAddSet(sessionSet("S2"), TR_NULL_HANDLE, c, GS_ADD_NAMED);
  ASSERT_NE(item, TR_NULL_HANDLE);
  // A refusal is a null handle together with exactly one report, 7005, that names the set.
  EXPECT_EQ(GSBuildAdd(PRSRecordCountAll(), item, TR_NULL_HANDLE, TR_NULL_HANDLE, GS_NO_PROMPT, TR_NULL_HANDLE,
                       TR_NULL_HANDLE, TR_NULL_HANDLE, c, 0, ""),
            TR_NULL_HANDLE);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 7005);
  EXPECT_EQ(reports()[0].arg2, "S2");
}

TEST_F(DmlTest, RecordCounts) {
  ASSERT_EQ(run({"FIND Emp"}), PRS_PARSED);  // a current set for DELETE without sets
  // Without a count, ADD, INSERT, UPDATE and DELETE FROM mean all records, held as 2147483646,
  // while CHANGE and DELETE mean one. ALL always gives the large number, and a written number is
  // taken as it is.
  struct Case {
    const char *statement;
    int code;
    double count;
  } cases[] = {
      {"ADD Emp LET name = \"A\"", 2, 2147483646},
      {"ADD 3 Emp LET name = \"A\"", 2, 3},
      {"ADD ALL Emp LET name = \"A\"", 2, 2147483646},
      {"INSERT INTO Emp (name) VALUES (\"A\")", 2, 2147483646},
      {"CHANGE Emp LET age = 1", 3, 1},
      {"CHANGE ALL Emp LET age = 1", 3, 2147483646},
      {"CHANGE 5 Emp LET age = 1", 3, 5},
      {"UPDATE Emp SET age = 1", 3, 2147483646},
      {"UPDATE ALL Emp SET age = 1", 3, 2147483646},
      {"DELETE Emp", 4, 1},
      {"DELETE", 4, 1},
      {"DELETE ALL Emp", 4, 2147483646},
      {"DELETE FROM Emp", 4, 2147483646},
      {"DELETE ALL FROM Emp WHERE age > 3", 4, 2147483646},
      {"! DELETE Emp WHERE age > 3", 4, 1},
      {"ADD Emp LET name = \"A\" COMPUTE $count(age)", 2, 2147483646},
  };
  for (const Case &k : cases) {
    dumpOf(k.statement);
    ASSERT_FALSE(statements().empty()) << k.statement;
    TreePoolHandle h = statements().back();
    ASSERT_EQ(NDWord(h, 0), k.code) << k.statement;
    // The count is found at an offset that depends on the node kind, chosen by the code just
    // checked.
    int offset = k.code == 2 ? AddNode::kCount : k.code == 3 ? ChangeNode::kCount : DeleteNode::kCount;
    ConstNode count;
    ASSERT_EQ(NDLoad(TreePoolHandle(NDWord(h, offset)), count), 0) << k.statement;
    // The count is a constant node whose data is a double, so even whole counts are read as one.
    EXPECT_EQ(BYTGetDoubleLE(NDConstData(count)), k.count) << k.statement;
    if (k.code == 2) {
      // None of these ADD statements has a FROM, so the source is null; the compute chain must be
      // present exactly when the text contains COMPUTE.
      EXPECT_EQ(NDWord(h, AddNode::kSource), TR_NULL_HANDLE) << k.statement;
      EXPECT_EQ(NDWord(h, AddNode::kCompute) != TR_NULL_HANDLE, std::string(k.statement).find("COMPUTE") != std::string::npos)
          << k.statement;
    }
  }
}

TEST_F(DmlTest, UpdateBuildsAChangeOverItsWhere) {
  // UPDATE has no node kind of its own: it gives a CHANGE node with the count for all records, and
  // its WHERE becomes the predicate of the scan step. The field in the predicate shows its
  // dictionary id, which is why that part of the text is put together at run time, while the
  // target shows object 0.
  EXPECT_EQ(dumpOf("UPDATE Emp SET age = 99 WHERE dept = \"A\""),
            "CHANGE rewrite=0 server=none target=\"\"\n"
            "  count: constant type=6 length=8 decimals=0 value=2147483646\n"
            "  assignments: block-list count=1\n"
            "    argument 1: assign\n"
            "      left: field type=4 length=2 decimals=0 offset=16 slot=0 key-mode=2 index=-1 access=31 "
            "server-column=7 object=0 address=none\n"
            "      right: constant type=6 length=8 decimals=0 value=99\n"
            "  set evaluation: SET-EVALUATION join=1 state=0\n"
            "    header: set items=1 document=0 access=@ owner-users=@ owner-groups=@ files=@ directories=@ "
            "record-lengths=@ record-rooms=@ field-lists=@ servers=@ server-statements=none\n"
            "    steps: SCAN slot=0 object=0 server=none set-evaluation=@\n"
            "      predicate: equal\n"
            "        left: field type=1 length=3 decimals=0 offset=12 slot=0 key-mode=2 index=-1 access=31 "
            "server-column=7 object=" +
                id(field(emp, "dept")) +
                " address=none\n"
                "        right: constant type=1 length=1 decimals=0 value=\"A\"\n");
}

TEST_F(DmlTest, InsertGivesItsValuesInTheOrderWrittenOrInFieldOrder) {
  dumpOf("INSERT INTO Emp (age, name, dept) VALUES (22, \"Eve\", \"C\")");
  AddNode add;
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  NaryNode n;
  ASSERT_EQ(NDLoad(add.assignments, n), 0);
  // Each assignment is written as "record offset=value", which shows the pairing and the order
  // together: "16=22" is age with 22.
  auto targets = [](const NaryNode &list) {
    std::vector<std::string> out;
    for (TreePoolHandle a : list.args) {
      FieldRefNode f;
      NDLoad(TreePoolHandle(NDWord(a, 2)), f);
      out.push_back(std::to_string(f.recordOffset) + "=" + tree(TreePoolHandle(NDWord(a, 4))));
    }
    return out;
  };
  // The list keeps the order of the written field names, age before name, although age lies last
  // in the record.
  EXPECT_EQ(targets(n), (std::vector<std::string>{"16=22", "1='Eve'", "12='C'"}));
  dumpOf("INSERT INTO Emp VALUES (\"Eve\", \"C\", 22)");
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  ASSERT_EQ(NDLoad(add.assignments, n), 0);
  EXPECT_EQ(targets(n), (std::vector<std::string>{"1='Eve'", "12='C'", "16=22"}));
  // Fewer values than fields: the others are completed as for ADD.
  dumpOf("INSERT INTO Emp VALUES (\"Eve\")");
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  ASSERT_EQ(NDLoad(add.assignments, n), 0);
  // The single value goes to the first field, name; dept and age are not an error here, since both
  // may be null.
  EXPECT_EQ(targets(n), (std::vector<std::string>{"1='Eve'", "12=null", "16=null"}));
}

TEST_F(DmlTest, StoredRecordListCopy) {
  DictObject *var = nullptr;
  ASSERT_EQ(DWEntitySet("Texts", root(), {DWField("k", "int     "), DWField("note", "varchar ", 30)}, 5, &var), 0);
  std::vector<uint8_t> sr = structure(var);
  // note is the one field of varying length, so the structure record lists just that one; k has a
  // fixed length.
  ASSERT_EQ(DDListCount(sr.data() + SR_RECORD_LIST), 1);
  dumpOf("ADD Texts LET k = 1");
  AddNode add;
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  // Six bytes are a 2-byte count and one entry of 4 bytes, whose low half is the offset and whose
  // high half is the length. An offset of 5 with length -1 reads as 0xFFFF0005.
  const uint8_t *copy = NDPeek(add.recordIds, 6);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(BYTGet16LE(copy), 1);
  // {offset, length -1} of the varying field.
  EXPECT_EQ(BYTGet32LE(copy + 2), uint32_t(BYTGet16LE(structure(field(var, "note")).data() + FD_OFFSET)) | 0xFFFF0000u);
  // A list that records more ids than it holds.
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(var, 2, &code);
  ASSERT_NE(s, nullptr);
  // The stored count is made one larger than the list has places. ADD must answer this with 7024
  // and not copy entries from beyond the list.
  BYTPut16LE(s->record + SR_RECORD_LIST + IDL_COUNT, IDL_VALUES + 1);
  ASSERT_EQ(DIRWriteDescriptor(s), 0);
  EXPECT_EQ(failure("ADD Texts LET k = 1").first, 7024);
}

TEST_F(DmlTest, PromptAndFormatOverADocumentSource) {
  // FORMAT without fields: every field a target node and a column.
  dumpOf("ADD Emp FROM Doc2 FORMAT");
  AddNode add;
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  NaryNode n;
  ASSERT_EQ(NDLoad(add.assignments, n), 0);
  ASSERT_EQ(n.args.size(), 3u);
  for (TreePoolHandle a : n.args) {
    // Code 169 marks a field whose value is asked for later, in place of the assign node 76 that
    // carries its value.
    EXPECT_EQ(NDWord(a, 0), 169);
    EXPECT_EQ(NDWord(a, 4), TR_NULL_HANDLE);  // no stored default
  }
  int columns = 0;
  // The count is limited to ten, so a chain that does not end fails the comparison instead of
  // hanging the test.
  for (TreePoolHandle c = add.columns; c != TR_NULL_HANDLE && columns < 10; ++columns) {
    OutputColumn col;
    ASSERT_EQ(NDLoad(c, col), 0);
    c = col.next;
  }
  EXPECT_EQ(columns, 3);
  // PROMPT with a field list: that field a target node with its column, the
  // others null constants, no columns of their own.
  dumpOf("ADD Emp FROM Doc2 PROMPT name");
  ASSERT_EQ(NDLoad(statements().back(), add), 0);
  // Only name is asked for, so only it has a node 169 and a column; dept and age are completed as
  // in a plain ADD.
  EXPECT_EQ(assignments(add.assignments), (std::vector<std::string>{"169 slot0 -", "76 slot0 null", "76 slot0 null"}));
  OutputColumn col;
  ASSERT_EQ(NDLoad(add.columns, col), 0);
  EXPECT_EQ(col.next, TR_NULL_HANDLE);
}

// The descriptors of the document items: item index, directory number and
// the path as a program's path is expanded; a path too long is refused.
TEST_F(DmlTest, DocumentItemsCarryTheirDescriptors) {
  DictObject *doc3 = nullptr;
  // The stored path starts with a quotation mark, which expansion turns into the current
  // directory: the result is ./doc3.txt.
  ASSERT_EQ(DWDocument("Doc3", "\"doc3.txt", root(), &doc3), 0);
  ASSERT_EQ(documentField(doc3, DWField("t3", "char    ", 20)), 0);
  ASSERT_EQ(DWDocument("Kbd", "$console", root()), 0);
  // Defining a document with 300 characters of path succeeds; the length is refused only when a
  // statement uses the document, as the last check shows.
  std::string tooLong(300, 'p');
  ASSERT_EQ(DWDocument("Doc4", tooLong.c_str(), root()), 0);
  // Runs one statement and follows the links from the LIST node through its set evaluation to the
  // chain of path records, which it returns in chain order.
  auto descriptors = [&](const char *line) {
    std::vector<DocPathRecord> out;
    EXPECT_EQ(run({line}), PRS_PARSED) << line;
    EXPECT_TRUE(reports().empty()) << line << " " << (reports().empty() ? 0 : reports()[0].code);
    ListNode list;
    SetEvalNode eval;
    if (NDLoad(statements().back(), list) != 0 || NDLoad(list.setEval, eval) != 0) return out;
    for (TreePoolHandle h = eval.docPaths; h != TR_NULL_HANDLE && out.size() < 4;) {
      DocPathRecord d;
      if (NDLoad(h, d) != 0) break;
      // The first four bytes of a record are zero in the pool.
      EXPECT_EQ(BYTGet32LE(NDPeek(h, DocPathRecord::kSize)), 0u);
      out.push_back(d);
      h = d.next;
    }
    return out;
  };
  // The expected path comes from the same expansion routine, given the document's directory number
  // from the upper half of its id, so the test does not depend on where that directory lies.
  auto expanded = [](const char *path, DictObject *o) {
    char buffer[600];
    return std::string(ARExpandPath(path, int(uint32_t(o->id) >> 16), buffer, sizeof buffer));
  };
  std::vector<DocPathRecord> one = descriptors("list all doc1");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].item, 0);
  EXPECT_EQ(one[0].directory, int16_t(uint32_t(doc1->id) >> 16));
  EXPECT_EQ(one[0].path, expanded("doc1.txt", doc1));
  // A path of the current directory, and the console as it is.
  std::vector<DocPathRecord> three = descriptors("list all doc3");
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].path, "./doc3.txt");
  // Two documents of one set description: two descriptors.
  std::vector<DocPathRecord> both = descriptors("select txt from doc1, doc3 where txt = t3");
  ASSERT_EQ(both.size(), 2u);
  for (const DocPathRecord &d : both)
    EXPECT_EQ(d.path, d.item == 1 ? std::string("./doc3.txt") : expanded("doc1.txt", doc1)) << d.item;
  // The chain order of the two documents is left open: the items are 0 and 1 in either order, so
  // their sum is 1, and the loop above picks the path by item.
  EXPECT_EQ(both[0].item + both[1].item, 1);
  std::vector<DocPathRecord> console = descriptors("list all kbd");
  ASSERT_EQ(console.size(), 1u);
  // The console is no file, so its name passes through without a directory in front.
  EXPECT_EQ(console[0].path, "$console");
  reports().clear();
  EXPECT_EQ(run({"list all doc4"}), PRS_FAILED);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports()[0].code, 7897);
}

}  // namespace
