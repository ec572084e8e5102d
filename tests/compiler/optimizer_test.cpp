// Tests of the planner over the set fixture: the tree utilities, the index
// choice and its key-range record, the cost of the orders, the outer-join
// checks, the trace, config.str and the LIKE prefix.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/builders/condition_tree.h"
#include "runtime/values/bytes.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/optimizer/optimizer.h"
#include "set_fixture.h"
#include "temp_dir.h"
#include "runtime/io/text_channel.h"
#include "runtime/values/values.h"

namespace {

// Compiles FIND and SELECT lines through the set fixture and reads the resulting nodes back from
// the tree pool to see which order and access the planner chose. Other tests skip the compiler and
// hand small trees or item records straight to the CMP and OPT functions. A compiled statement is
// followed from its handle to the set evaluation and from there along the chain of steps. The
// trace flag, the cost factors, the outer-join notes and the reported errors outlive a single
// call, so tests clear the reports before checking them and TearDown restores the flag and the
// factors.
class OptimizerTest : public SetTest {
 protected:
  void TearDown() override {
    // The flag and the factors are written through returned references and would carry over into
    // the next test. A range factor left at 0.3 by the config test, for instance, would change the
    // costs expected elsewhere.
    OPTTrace() = false;
    OPTFactors() = OptimizerFactors();
    SetTest::TearDown();
  }
  // The set evaluation of the last FIND (code 5) or SELECT.
  static bool lastEval(SetEvalNode &eval) {
    // False means that no statement was compiled or that a load failed; eval is then not to be
    // used.
    if (statements().empty()) return false;
    TreePoolHandle h = statements().back();
    // Word 0 of a node holds its kind and decides which structure the handle may be loaded into.
    if (NDWord(h, 0) == 5) {
      FindNode find;
      return NDLoad(h, find) == 0 && NDLoad(find.setEval, eval) == 0;
    }
    ListNode list;
    return NDLoad(h, list) == 0 && NDLoad(list.setEval, eval) == 0;
  }
  // The first step of the last FIND or SELECT.
  RetrievalStep firstStep() {
    SetEvalNode eval;
    RetrievalStep step;
    // EXPECT does not stop the function, so after a failure the caller gets a step that was not
    // properly loaded, along with the recorded failure.
    EXPECT_TRUE(lastEval(eval));
    EXPECT_EQ(NDLoad(eval.firstStep, step), 0);
    return step;
  }
  // The names of the items in retrieval order.
  std::vector<std::string> order() {
    SetEvalNode eval;
    std::vector<std::string> names;
    if (!lastEval(eval)) return names;
    // Word 2 of a step is the handle of the next one. The cap of 20 names ends the walk if scan
    // steps are ever chained in a ring.
    for (TreePoolHandle h = eval.firstStep; h != TR_NULL_HANDLE && names.size() < 20; h = NDWord(h, 2)) {
      if (NDWord(h, 0) != XS_SCAN_STEP) continue;
      SetTableEntry e;
      int slot = NDWord(h, RetrievalStep::kFirstSlot);
      // The step stores a slot of the set table of context 0, not an object. A slot without a
      // resolved entry shows as "?", so the comparison fails with a readable name list.
      names.push_back(GSGetEntry(GSContext(0), slot, e) && e.resolved ? e.resolved->name : "?");
    }
    return names;
  }
  // The last argument is the table slot. The hand-built trees put Emp at slot 0 and Dept at slot
  // 1, and the split and mirror calls select by that number.
  TreePoolHandle nameRef() { return CMPFieldRefNode(field(emp, "name"), 0, 0); }
  TreePoolHandle ageRef() { return CMPFieldRefNode(field(emp, "age"), 0, 0); }
  // The tests read such a node back by position: kind at word 0, left operand at 2, right operand
  // at 4.
  static TreePoolHandle binary(int16_t kind, TreePoolHandle l, TreePoolHandle r) {
    BinaryNode b;
    b.kind = kind;
    b.left = l;
    b.right = r;
    return NDNew(b);
  }
  static TreePoolHandle text(const char *t) { return CMPTextNode(t, int(std::strlen(t))); }
};

// ---- tree utilities

TEST_F(OptimizerTest, SplitTakesTheConjunctsOfTheSlots) {
  TreePoolHandle empName = binary(EK_EQUAL, nameRef(), text("Bob"));
  TreePoolHandle deptTitle = binary(EK_EQUAL, CMPFieldRefNode(field(dept, "title"), 0, 1), text("Sales"));
  TreePoolHandle both = binary(EK_EQUAL, CMPFieldRefNode(field(emp, "deptcode"), 0, 0),
                               CMPFieldRefNode(field(dept, "code"), 0, 1));
  // The shape is (empName AND deptTitle) AND both, so the conjuncts for slot 0 sit at different
  // depths and the split has to join them under one AND.
  TreePoolHandle cond = binary(EK_AND, binary(EK_AND, empName, deptTitle), both);
  int16_t empSlot[] = {0}, deptSlot[] = {1};
  TreePoolHandle rest, taken;
  ASSERT_EQ(CMPSplitCondition(cond, empSlot, 1, &rest, &taken), 0);
  // Emp's part holds its own comparison and the join; Dept's title stays.
  EXPECT_EQ(NDWord(taken, 0), EK_AND);
  // Handles are compared, not contents: the split must pass on the original comparison nodes, not
  // copies.
  EXPECT_EQ(NDWord(taken, 2), empName);
  EXPECT_EQ(NDWord(taken, 4), both);
  // With a single conjunct left over, the rest is that comparison itself, with no AND around it.
  EXPECT_EQ(rest, deptTitle);
  // A condition that is one comparison goes wholly to one side, and the other side comes back as
  // the null handle.
  ASSERT_EQ(CMPSplitCondition(deptTitle, empSlot, 1, &rest, &taken), 0);
  EXPECT_EQ(taken, TR_NULL_HANDLE);
  EXPECT_EQ(rest, deptTitle);
  ASSERT_EQ(CMPSplitCondition(deptTitle, deptSlot, 1, &rest, &taken), 0);
  EXPECT_EQ(rest, TR_NULL_HANDLE);
  EXPECT_EQ(taken, deptTitle);
  // A NOT over a conjunction that names the slot depends on it.
  UnaryNode n;
  n.kind = EK_NOT;
  n.operand = binary(EK_AND, empName, binary(EK_EQUAL, text("a"), text("a")));
  TreePoolHandle negation = NDNew(n);
  ASSERT_EQ(CMPSplitCondition(negation, empSlot, 1, &rest, &taken), 0);
  EXPECT_EQ(taken, negation);
  // A node that may stand for any set is never taken out.
  TreePoolHandle indirect = binary(EK_EQUAL, nameRef(), NDNew(UnaryNode{EK_INDIRECT, TR_NULL_HANDLE, TR_NULL_HANDLE}));
  ASSERT_EQ(CMPSplitCondition(indirect, empSlot, 1, &rest, &taken), 0);
  EXPECT_EQ(taken, TR_NULL_HANDLE);
  EXPECT_EQ(rest, indirect);
}

TEST_F(OptimizerTest, MirrorAndRemoveConjunct) {
  struct Case {
    int16_t kind, turned;
  } cases[] = {{EK_LESS, EK_GREATER},         {EK_GREATER_EQUAL, EK_LESS_EQUAL}, {EK_EQUAL, EK_EQUAL},
               {EK_STAR_EQUAL, EK_EQUAL_STAR}, {EK_LIKE, EK_LIKE}};
  for (const Case &c : cases) {
    // The constant stands on the left and the field on the right, the order that mirroring turns
    // round: "B" < name becomes name > "B".
    TreePoolHandle ref = nameRef(), constant = text("B");
    TreePoolHandle node = binary(c.kind, constant, ref);
    CMPMirrorComparison(node, 0);
    EXPECT_EQ(NDWord(node, 0), c.turned) << c.kind;
    // A pattern stays on its side.
    bool swapped = c.kind != EK_LIKE;
    EXPECT_EQ(NDWord(node, 2), swapped ? ref : constant) << c.kind;
  }
  // A field of another slot on the right stays.
  TreePoolHandle other = binary(EK_LESS, text("B"), CMPFieldRefNode(field(dept, "code"), 0, 1));
  CMPMirrorComparison(other, 0);
  EXPECT_EQ(NDWord(other, 0), EK_LESS);

  TreePoolHandle a = binary(EK_EQUAL, nameRef(), text("A"));
  TreePoolHandle b = binary(EK_GREATER, ageRef(), text("1"));
  TreePoolHandle c = binary(EK_LESS, ageRef(), text("9"));
  TreePoolHandle tree = binary(EK_AND, a, binary(EK_AND, b, c));
  // Removing b from a AND (b AND c) leaves the inner AND with one operand, so c moves up into the
  // right side of the root, whose handle stays the same.
  TreePoolHandle left = CMPRemoveConjunct(tree, b);
  EXPECT_EQ(left, tree);
  EXPECT_EQ(NDWord(tree, 4), c);
  // Once a is gone the tree is c alone, and removing that leaves nothing. The root can change, so
  // each call must work on the handle returned by the one before.
  EXPECT_EQ(CMPRemoveConjunct(CMPRemoveConjunct(tree, a), c), TR_NULL_HANDLE);
  EXPECT_EQ(CMPRemoveConjunct(a, a), TR_NULL_HANDLE);
}

// ---- the index choice

TEST_F(OptimizerTest, IndexChoiceMakesAKeyRangeRecord) {
  // A comparison on name, which is indexed, moves into the key range, and what is left stays as
  // the step's predicate. In the fourth line name = "Bob" becomes the key and age > 30 remains.
  // "B" < name is mirrored first, hence EK_GREATER. Inequality and an OR with another field give
  // no key, so the whole condition stays with the scan.
  struct Case {
    const char *line;
    int16_t keyKind;   // -1: a scan
    int16_t restKind;  // the step's predicate, -1 none
  } cases[] = {
      {"find emp where name = \"Bob\"", EK_EQUAL, -1},
      {"find emp where \"Bob\" = name", EK_EQUAL, -1},
      {"find emp where \"B\" < name", EK_GREATER, -1},
      {"find emp where age > 30 and name = \"Bob\"", EK_EQUAL, EK_GREATER},
      {"find emp where name between \"A\" and \"B\"", EK_RANGE, -1},
      {"find emp where age > 30", -1, EK_GREATER},
      {"find emp where name <> \"Bob\"", -1, EK_NOT_EQUAL},
      {"find emp where name = \"Bob\" or age = 1", -1, EK_OR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(run({c.line}), PRS_PARSED);
    RetrievalStep step = firstStep();
    EXPECT_EQ(step.code, XS_SCAN_STEP);
    // A null predicate means the key range covers the whole condition, leaving nothing to test on
    // each record.
    EXPECT_EQ(step.predicate == TR_NULL_HANDLE ? -1 : NDWord(step.predicate, 0), c.restKind);
    if (c.keyKind < 0) {
      EXPECT_EQ(step.keyRange, TR_NULL_HANDLE);
      continue;
    }
    KeyRangeRecord range;
    ASSERT_EQ(NDLoad(step.keyRange, range), 0);
    EXPECT_EQ(NDRoom(step.keyRange) >= KeyRangeRecord::kSize, true);
    EXPECT_EQ(NDWord(range.keyNode, 0), c.keyKind);
    // The indexed field stands on the left.
    TreePoolHandle left = NDWord(range.keyNode, 2);
    FieldRefNode f;
    ASSERT_EQ(NDLoad(left, f), 0);
    EXPECT_EQ(f.objectId, field(emp, "name")->id);
    IndexUpdateRecord index;
    ASSERT_EQ(NDLoad(range.indexUpdate, index), 0);
    // The index record must refer to the very field node used in the key, not to an equal copy.
    EXPECT_EQ(index.field, left);
    EXPECT_EQ(index.indexNumber, f.indexNumber);
  }
}

// ---- the cost of the orders

TEST_F(OptimizerTest, CostOfTheOrders) {
  // Loc2 matches Loc in size, so both orders of the pair cost 5 + 5 x 5 = 30 and the order of the
  // FROM list alone decides.
  DictObject *loc2 = nullptr;
  ASSERT_EQ(DWEntitySet("Loc2", root(), {DWField("town", "char    ", 8)}, 5, &loc2), 0);
  struct Case {
    const char *line;
    // The first item's cost is added to its row count times the cost of the next item. Loc before
    // Emp gives 5 + 5 x 100 = 505, while Emp first would give 100 + 100 x 5 = 600. The range on
    // name costs 100 x 0.5 x 3 = 150, more than the 100 of a plain scan, so a usable index is
    // taken without being weighed against the scan.
    double cost;
    std::vector<std::string> order;
  } cases[] = {
      // One item: D = 0, cost = rows x weight.
      {"find emp", 100, {"Emp"}},
      // A unique index used by an equality: 1 row at weight 3.
      {"find emp where name = \"Bob\"", 3, {"Emp"}},
      // A range over the index: half the rows.
      {"find emp where name > \"B\"", 150, {"Emp"}},
      // No index: unrestricted.
      {"find emp where age > 30", 100, {"Emp"}},
      // SQL style: a link pair without join predicate; the smaller first.
      {"select name from emp, loc", 5 + 5 * 100, {"Loc", "Emp"}},
      // The join is entered through Emp's own unique equality.
      {"select name from emp, dept where deptcode = code and name = \"Bob\"", 3 + 10, {"Emp", "Dept"}},
      // Ties keep the earlier order.
      {"select city from loc, loc2", 5 + 25, {"Loc", "Loc2"}},
      {"select city from loc2, loc", 5 + 25, {"Loc2", "Loc"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    reports().clear();
    ASSERT_EQ(run({c.line}), PRS_PARSED);
    EXPECT_TRUE(reports().empty());
    EXPECT_DOUBLE_EQ(OPTLastCost(), c.cost);
    EXPECT_EQ(order(), c.order);
  }
}

// FIND demands a link between its items, where SELECT accepts the unlinked pair Emp and Loc at a
// cost. The second line shows that a comparison of two fields in the WHERE part does not count as
// such a link.
TEST_F(OptimizerTest, ItemsWithoutLinkHaveNoOrder) {
  reports().clear();
  EXPECT_EQ(run({"find emp loc"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{OPT_ERR_NO_ORDER}));
  reports().clear();
  EXPECT_EQ(run({"find dept emp where code = deptcode"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{OPT_ERR_NO_ORDER}));
}

TEST_F(OptimizerTest, JoinPredicateGoesIntoTheLaterStep) {
  ASSERT_EQ(run({"select name from emp, dept where deptcode = code and title = \"Sales\""}), PRS_PARSED);
  SetEvalNode eval;
  ASSERT_TRUE(lastEval(eval));
  EXPECT_EQ(chain(eval), (std::vector<int>{26, 26}));
  // Dept (10 records) first with its own title test; Emp takes the join.
  EXPECT_EQ(order(), (std::vector<std::string>{"Dept", "Emp"}));
  RetrievalStep first, second;
  ASSERT_EQ(NDLoad(eval.firstStep, first), 0);
  ASSERT_EQ(NDLoad(first.next, second), 0);
  EXPECT_EQ(NDWord(first.predicate, 0), EK_EQUAL);
  // Slots follow the FROM list, not the order of retrieval: Dept is read first yet keeps slot 1.
  EXPECT_EQ(NDWord(NDWord(first.predicate, 2), FieldRefNode::kSlot), 1);
  ASSERT_NE(second.predicate, TR_NULL_HANDLE);
  EXPECT_EQ(NDWord(second.predicate, 0), EK_EQUAL);
  // The join needs a record of both items, so it can be tested no earlier than the second step.
  EXPECT_TRUE(CMPRefersToSlot(second.predicate, 0));
  EXPECT_TRUE(CMPRefersToSlot(second.predicate, 1));
}

// An item record of the context for the object at the table position.
TreePoolHandle itemRecord(DictObject *object, int position, TreePoolHandle next) {
  // Each record stores the handle of its successor, so a list has to be built from its last item
  // backwards.
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(2, GS_ITEM_SIZE, &pool->front2);
  SetItemRecord r;
  r.named = r.resolved = object;
  r.firstEntry = int16_t(position);
  r.entryCount = 1;
  r.next = next;
  GSPutItem(h, r);
  return h;
}

TEST_F(OptimizerTest, PrescribedFirstItemAndOuterJoinOwners) {
  // OPTChooseOrder is called here without a compiled statement, so the test must provide an empty
  // set specification with its contexts itself.
  GSResetSetSpecs();
  ASSERT_NE(GSSetSpecPush(), nullptr);
  DictObject *r6 = make("R6", DD_KIND_RELATIONSHIP);
  TreePoolHandle rel = itemRecord(r6, 1, TR_NULL_HANDLE);
  TreePoolHandle first = itemRecord(emp, 0, rel);
  TreePoolHandle predicate = TR_NULL_HANDLE;
  // Starting at -1 makes a count that was not written differ from the expected 1.
  int steps = -1;
  TreePoolHandle items[GS_MAX_ITEMS], links[GS_MAX_ITEMS];
  reports().clear();
  // The last argument prescribes the first item. A relationship in that place is refused with a
  // report and a null first entry.
  OPTChooseOrder(&predicate, first, GSSetSpecs().contexts, 0, &steps, items, links, rel);
  EXPECT_EQ(items[0], TR_NULL_HANDLE);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{OPT_ERR_FIRST_RELATIONSHIP}));
  // The relationship of kind 6 gets no step: Emp alone, prescribed first.
  reports().clear();
  EXPECT_EQ(OPTChooseOrder(&predicate, first, GSSetSpecs().contexts, 0, &steps, items, links, first), 0);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(items[0], first);

  // Owners: preserved at an outer level after standing unpreserved at an
  // inner one conflict; the same owner preserved twice is refused at once.
  TreePoolHandle empField = nameRef();
  TreePoolHandle deptField = CMPFieldRefNode(field(dept, "code"), 0, 1);
  reports().clear();
  OPTResetOuterJoins();
  EXPECT_EQ(OPTNoteOuterField(empField, 1, true), field(emp, "name")->id);
  OPTNoteOuterField(empField, 2, false);
  OPTNoteOuterField(deptField, 2, true);
  // Noting the fields reports nothing for this conflict; it comes to light when the order is
  // chosen.
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(OPTChooseOrder(&predicate, first, GSSetSpecs().contexts, 0, &steps, items, links, TR_NULL_HANDLE),
            OPT_ERR_OUTER_ORDER);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{OPT_ERR_OUTER_ORDER}));
  reports().clear();
  // The notes add up across calls, so those of the first case must go before the second is built.
  OPTResetOuterJoins();
  OPTNoteOuterField(empField, 1, true);
  OPTNoteOuterField(empField, 2, true);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{OPT_ERR_OUTER_TWICE}));
  // The outer-join item is the one whose owner is preserved.
  OPTNoteOuterJoin(first, emp->id);
  EXPECT_EQ(OPTOuterJoinItem(), first);
  // A constant belongs to no object, which is expressed by owner 0.
  EXPECT_EQ(OPTOuterFieldOwner(text("x")), 0);
  OPTResetOuterJoins();
}

// ---- the trace

TEST_F(OptimizerTest, TraceShowsTheOrderAndEachAccess) {
  TempDir dir;
  std::string path = dir.file("trace.out");
  // It must be static: the hook is a lambda without captures, and it hands out this address for as
  // long as it is installed.
  static TextChannel channel;
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_WRITE, &channel), 0);
  CMPHooks().outputChannel = [] { return &channel; };
  OPTTrace() = true;
  ASSERT_EQ(run({"find emp where name = \"Bob\""}), PRS_PARSED);
  ASSERT_EQ(run({"select name from emp, loc"}), PRS_PARSED);
  // The third statement runs with the trace off and must add nothing to the file.
  OPTTrace() = false;
  ASSERT_EQ(run({"find emp"}), PRS_PARSED);
  // The channel is closed before the file is read, so that all output has reached it, and the hook
  // is cleared so that later output does not go to a closed channel.
  CHNClose(&channel);
  CMPHooks().outputChannel = nullptr;
  EXPECT_EQ(TempDir::read(path),
            "\n"
            "*** VAK Optimizer Strategy (Order of Retrieval). Cost Estimate = 3.000000:\n"
            "ITEM               STRATEGY\n"
            "Emp                Index on name.\n"
            "\n"
            "*** VAK Optimizer Strategy (Order of Retrieval). Cost Estimate = 505.000000:\n"
            "ITEM               STRATEGY\n"
            "Loc                Scan entity set, data relationship or form.\n"
            "Emp                Scan entity set, data relationship or form.\n");
}

// ---- cost factors

TEST_F(OptimizerTest, ConfigFileSetsTheLeadingFactors) {
  // The numbers are taken by position, with blanks and line ends alike as separators, and reading
  // stops at the first word that is not a number. So "0.3 y 0.1" sets the range factor and leaves
  // between at 0.2. The third text gives all eight values.
  struct Case {
    const char *text;  // null: no file
    float range, between, equality, emptyCount;
    int plain, set, extra;
  } cases[] = {
      {nullptr, 0.5f, 0.2f, 0.002f, 1000.0f, 1, 2, 1},
      {"0.3 0.1", 0.3f, 0.1f, 0.002f, 1000.0f, 1, 2, 1},
      {"0.3\n0.1\n0.01 50 0.02 4 5 6\n", 0.3f, 0.1f, 0.01f, 50.0f, 4, 5, 6},
      {"x 0.3", 0.5f, 0.2f, 0.002f, 1000.0f, 1, 2, 1},
      {"0.3 y 0.1", 0.3f, 0.2f, 0.002f, 1000.0f, 1, 2, 1},
      {"", 0.5f, 0.2f, 0.002f, 1000.0f, 1, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    TempDir dir;
    if (c.text) dir.write("config.str", c.text);
    // OPTStartup finds config.str through the current directory, so each case moves into a fresh
    // one of its own.
    ScopedChdir cd(dir.path());
    reports().clear();
    // A missing, empty or malformed file is no error. Each start also begins from the defaults:
    // the case after the full file expects 0.5 again, not 0.3.
    EXPECT_EQ(OPTStartup(), 0);
    EXPECT_TRUE(reports().empty());
    const OptimizerFactors &f = OPTFactors();
    EXPECT_FLOAT_EQ(f.selectivity.range, c.range);
    EXPECT_FLOAT_EQ(f.selectivity.between, c.between);
    EXPECT_FLOAT_EQ(f.selectivity.equality, c.equality);
    EXPECT_FLOAT_EQ(f.emptyCount, c.emptyCount);
    // The one file that reaches this fifth value also gives 0.02, so the expectation is the same
    // for every case.
    EXPECT_FLOAT_EQ(f.emptySetSelectivity, 0.02f);
    EXPECT_EQ(f.plainWeight, c.plain);
    EXPECT_EQ(f.setWeight, c.set);
    EXPECT_EQ(f.restrictedExtra, c.extra);
  }
}

TEST_F(OptimizerTest, FieldFactorsReplaceTheDefaultsUnlessOne) {
  DictObject *name = field(emp, "name");
  // A stored factor of 1 counts as not set. So 0.25 gives 100 x 0.25 x 3 = 75, while 1 falls back
  // to the default 0.5 and gives 150.
  struct Case {
    float stored;
    double cost;  // 100 rows x the range factor x weight 3
  } cases[] = {{0.25f, 75}, {1.0f, 150}};
  for (const Case &c : cases) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(name, 0, &code);
    ASSERT_NE(s, nullptr);
    uint32_t bits;
    // The float's bits are copied into an integer so that they can be stored in the record in
    // little-endian byte order.
    std::memcpy(&bits, &c.stored, sizeof bits);
    BYTPut32LE(s->record + FD_SEL_RANGE, bits);
    ASSERT_EQ(DIRWriteObject(name, s), 0);
    ASSERT_EQ(run({"find emp where name > \"B\""}), PRS_PARSED);
    EXPECT_DOUBLE_EQ(OPTLastCost(), c.cost) << c.stored;
  }
}

// ---- the LIKE prefix

TEST_F(OptimizerTest, LikePrefix) {
  // A backslash makes the next character literal, so a\_b has no wildcard and becomes an equality
  // with a_b. In a\%b% only the last percent sign is a wildcard, giving the prefix a%b. A
  // backslash at the very end has nothing to escape and stays.
  struct Case {
    const char *pattern;
    bool counted;
    int16_t nodeKind;      // the LIKE node afterwards
    const char *value;     // the pattern (or its prefix) afterwards
    // prefixOnly is false when the prefix does not say everything: B_ and B%x both give the range
    // from B, but records in it must still be tested against the pattern.
    bool range, prefixOnly;
  } cases[] = {
      {"Bob", false, EK_EQUAL, "Bob", false, true},
      {"a\\_b", false, EK_EQUAL, "a_b", false, true},
      {"a\\_b", true, EK_EQUAL, "a_b", false, true},
      {"B%", false, EK_LIKE, "B", true, true},
      {"B%", true, EK_LIKE, "B", true, true},
      {"a\\%b%", false, EK_LIKE, "a%b", true, true},
      {"B_", false, EK_LIKE, "B", true, false},
      {"B%x", false, EK_LIKE, "B", true, false},
      {"ab\\", false, EK_EQUAL, "ab\\", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string bytes;
    int n = int(std::strlen(c.pattern));
    // A counted value carries its length in two bytes, low byte first, ahead of the text.
    if (c.counted) bytes = std::string{char(n & 0xFF), char(n >> 8)};
    bytes += c.pattern;
    // The descriptor points into bytes, and the call rewrites the pattern through it, so the
    // string must live until the checks are done.
    ValueDescriptor d{uint8_t(c.counted ? VAL_VARCHAR : VAL_CHAR), VAL_STATE_VALUE, 0, int16_t(n),
                      reinterpret_cast<uint8_t *>(bytes.data())};
    TreePoolHandle operand = nameRef();
    TreePoolHandle like = binary(EK_LIKE, operand, text(c.pattern));
    // A handle other than null, so that the cases without a range prove that the call clears it.
    TreePoolHandle range = 1;
    bool prefixOnly = true;
    ASSERT_EQ(OPTLikePrefix(&d, like, &range, &prefixOnly), 0);
    EXPECT_EQ(NDWord(like, 0), c.nodeKind);
    EXPECT_EQ(prefixOnly, c.prefixOnly);
    // The type is taken from the descriptor after the call, since a counted pattern that yields a
    // range comes back uncounted.
    bool counted = (d.type & VAL_COUNTED_BIT) != 0;
    int length = counted ? int16_t(BYTGet16LE(d.data)) : d.length;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(d.data + (counted ? 2 : 0)), size_t(length)), c.value);
    if (!c.range) {
      EXPECT_EQ(range, TR_NULL_HANDLE);
      continue;
    }
    EXPECT_FALSE(counted);
    TernaryNode t;
    ASSERT_EQ(NDLoad(range, t), 0);
    EXPECT_EQ(t.kind, EK_RANGE);
    EXPECT_EQ(t.a, operand);
    // The range has a lower bound only; the upper one is left null.
    EXPECT_EQ(t.c, TR_NULL_HANDLE);
    ConstNode bound;
    ASSERT_EQ(NDLoad(t.b, bound), 0);
    // The lower bound is a constant of its own, holding the prefix with the escapes already
    // removed.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(NDConstData(bound)), size_t(bound.length)), c.value);
  }
}

}  // namespace
