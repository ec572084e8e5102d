// The sort-based plan operators over hand-built plans on the set fixture's
// Emp (Ann A 30, Bob B 41, Cid A 25) and Dept (A, B, C): grouping with
// aggregates, distinct keys, the projection of KEEP, the set operations
// over named sets, set expressions and value lists.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/memory/allocator.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "interpreter/output_settings.h"
#include "set_fixture.h"
#include "interpreter/sets/document_scan.h"
#include "interpreter/sets/index_lookup.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/sets/sort_node.h"
#include "interpreter/sets/value_lists.h"
#include "runtime/errors/errors.h"

namespace {

using xs_fixture::SetTest;
using Rows = std::vector<std::string>;

// The builder helpers put plan nodes into the tree pool and hand back handles, rows() runs a
// finished plan, and namedSet() writes a set that a later scan finds by name. A handle stays
// usable in several places, which the grouping tests need: the same column node sits in the plan
// and is read back by rows().
class PlanOpsTest : public SetTest {
 public:
  // An Emp record with a null dept or age where not given.
  RecordAddress addRaw(const std::string &name, std::optional<std::string> dept, std::optional<int> age) {
    // The state of a field is the byte just before its data. For a missing dept only that byte is
    // written, and the three data bytes stay zero.
    uint8_t r[kEmpLength] = {};
    text(r + kName, name, 10);
    if (dept) text(r + kDeptCode, *dept, 3);
    else r[kDeptCode - 1] = VAL_STATE_NULL;
    // A missing age still gets a defined data value of 0 under its null state, so a sum that
    // ignored the state would not be upset by stray bytes.
    r[kAge - 1] = age ? VAL_STATE_VALUE : VAL_STATE_NULL;
    BYTPut16LE(r + kAge, uint16_t(age.value_or(0)));
    return store(kEmp, r, kEmpLength, empList());
  }
  static TreePoolHandle deptCode(int item) { return field(item, kDeptCode, VAL_CHAR, 3); }
  static TreePoolHandle age(int item) { return field(item, kAge, VAL_INT, 2); }
  // The operand is an expression handle, evaluated by the operator that runs the grouping, so an
  // aggregate node has a value only inside a group plan.
  static TreePoolHandle aggregate(int kind, TreePoolHandle operand) {
    AggregateNode a;
    a.kind = int16_t(kind);
    a.operand = operand;
    return NDNew(a);
  }
  // COUNT is given this one-blank text constant as its operand. It is never null, so the rows
  // themselves are counted: two people with a null dept count as 2.
  static TreePoolHandle star() { return textConst(" "); }
  // Wraps an expression so that its value can be kept apart from the records it came from. The
  // returned handle must go both into the column list and to rows(); a second node built from the
  // same expression would not be the one the plan fills.
  static TreePoolHandle computed(TreePoolHandle e) {
    FieldRefNode f;
    f.kind = EK_COMPUTED;
    f.slot = 0;
    f.expression = e;
    return NDNew(f);
  }
  // Chains the column nodes in the order given. A node's next handle is unknown until the
  // following node exists, so it is patched into the predecessor afterwards, and the last one
  // keeps the next value it was built with. An empty vector gives the null handle.
  static TreePoolHandle columns(const std::vector<TreePoolHandle> &expressions) {
    TreePoolHandle head = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
    for (TreePoolHandle e : expressions) {
      OutputColumn c;
      c.expression = e;
      // The new node is allocated before the predecessor is looked up with NDPeek, so no raw
      // pointer into the pool is held across an allocation.
      TreePoolHandle h = NDNew(c);
      if (last == TR_NULL_HANDLE) head = h;
      else BYTPut16LE(NDPeek(last, OutputColumn::kSize) + OutputColumn::kNext, h);
      last = h;
    }
    return head;
  }
  // Same chaining as in columns(), with ascending sort keys. Grouping keys are built here too,
  // which is why the groups are expected in the order A, B.
  static TreePoolHandle keys(const std::vector<TreePoolHandle> &expressions) {
    TreePoolHandle head = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
    for (TreePoolHandle e : expressions) {
      SortKey k;
      k.expression = e;
      k.direction = ND_SORT_ASCENDING;
      TreePoolHandle h = NDNew(k);
      if (last == TR_NULL_HANDLE) head = h;
      else BYTPut16LE(NDPeek(last, SortKey::kSize) + SortKey::kNext, h);
      last = h;
    }
    return head;
  }
  // A one-item plan over Emp scanned with the condition.
  TreePoolHandle empPlan(TreePoolHandle condition = TR_NULL_HANDLE) {
    // The scan is attached to item 0 of the same evaluation node, so the item list must exist
    // first. Field expressions over this plan therefore use item number 0.
    TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
    scan(eval, 0, condition);
    return eval;
  }
  // Evaluates an expression that is already bound and turns its value into text for comparison.
  // The state is tested first, because the data of a null is not meant to be read.
  static std::string shown(TreePoolHandle e) {
    // Numbers are read from this buffer as well as text, hence the alignment to 8 for a double.
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(e, &v);
    if (v.state != VAL_STATE_VALUE) return "null";
    // A double loses its fraction here: a total of 55.0 is shown as "55". Expected totals must
    // therefore be whole numbers.
    if (v.type == VAL_DOUBLE) return std::to_string(int(BYTGetDoubleLE(v.data)));
    if (v.type == VAL_INT) return std::to_string(int16_t(BYTGet16LE(v.data)));
    // Character values are blank-filled to the field length, so "A  " from the three-byte dept
    // field is shown as "A".
    std::string t(reinterpret_cast<const char *>(v.data), size_t(v.length));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  // Runs the prepared plan; each member shown through the expressions.
  static Rows rows(TreePoolHandle plan, const std::vector<TreePoolHandle> &shownBy) {
    // Preparation fills this structure, and the shown expressions are bound through it to the
    // members the plan delivers. The order is prepare, bind, open, run, release; binding before
    // preparation would have nothing to bind to.
    SetRunParts run;
    TreePoolHandle root = XSSetPrepare(plan, &run);
    EXPECT_NE(root, TR_NULL_HANDLE);
    // EXPECT_NE does not leave the function, so this return keeps a failed preparation from being
    // opened. The marker row also differs from the empty result of a plan that ran.
    if (root == TR_NULL_HANDLE) return {"<unprepared>"};
    for (TreePoolHandle e : shownBy) XSBindToMembers(e, run);
    EXPECT_EQ(XSSetOpen(root), 0);
    Rows out;
    // The limit of 100 rows ends the loop if an operator never reports its end, so such an error
    // shows as a wrong result and not as a hanging test.
    while (XSSetRunOnce(root) && out.size() < 100) {
      std::string row;
      for (TreePoolHandle e : shownBy) row += (row.empty() ? "" : ",") + shown(e);
      out.push_back(row);
    }
    XSSetRelease(root);
    return out;
  }
  TreePoolHandle group(TreePoolHandle plan, TreePoolHandle cols, TreePoolHandle groupBy,
                       TreePoolHandle having = TR_NULL_HANDLE) {
    GroupNode g;
    g.setEval = plan;
    // The group carries its own header beside its input plan. It is copied from the input here;
    // the server grouping test replaces just this word to place the grouping elsewhere.
    g.header = NDWord(plan, SetEvalNode::kHeader);
    g.columns = cols;
    g.groupBy = groupBy;
    g.having = having;
    return NDNew(g);
  }
  // Fills the statement region; the mark to restore it.
  static TreePoolHandle fillPool() {
    // The mark is taken before the first allocation. The caller must give it to TRSetFront for
    // region 1, or every later node allocation fails.
    TreePoolHandle mark = TRGetFront(1);
    // Large blocks use up most of the region quickly; the 8-byte blocks that follow take the rest,
    // so that even a small node no longer fits.
    while (TRAllocCopy(nullptr, 2000) != TR_NULL_HANDLE) {
    }
    while (TRAllocCopy(nullptr, 8) != TR_NULL_HANDLE) {
    }
    return mark;
  }
  // A named set of members (per item: present address or null).
  void namedSet(const std::string &name, const std::vector<std::vector<std::optional<RecordAddress>>> &members,
                std::vector<int16_t> files) {
    // Writing goes in a fixed order: begin with the item layout, append the members, release the
    // block, then enter the set under its name. After that the tests can find it with
    // XSSetFindName.
    SetEntry e;
    int n = int(files.size());
    // Record lengths follow from the file numbers, and any file other than Emp is taken as Dept. A
    // set over a third file would need another length here.
    std::vector<int16_t> lengths, addresses(size_t(n), XS_ADDRESS_BYTES);
    std::vector<uint8_t> servers(size_t(n), 1);
    for (int16_t f : files) lengths.push_back(f == kEmp ? kEmpLength : kDeptLength);
    // A failed ASSERT leaves only this helper, not the test that called it, so a test may go on
    // without its set.
    ASSERT_EQ(XSSetBeginWrite(&e, name.c_str(), int(name.size()), n, files.data(), lengths.data(), addresses.data(),
                              servers.data()),
              0);
    for (const auto &m : members) {
      // The buffer is sized for the largest member and zeroed; only the first n items are filled.
      uint8_t bytes[int(XS_ITEM_BYTES) * int(XS_MAX_ITEMS)] = {};
      for (int i = 0; i < n; ++i) {
        uint8_t *item = bytes + XS_ITEM_BYTES * i;
        // Within an item, byte 1 is the presence state, bytes 4 to 7 the block and bytes 8 to 9
        // the slot, both little-endian. SetOperationTest::operate() reads results at the same
        // offsets. A null item gets XS_NULL_BLOCK and slot 0.
        item[0] = 1;
        item[1] = m[size_t(i)] ? XS_ITEM_PRESENT : XS_ITEM_NULL;
        BYTPut32LE(item + 4, uint32_t(m[size_t(i)] ? m[size_t(i)]->TblockNum : XS_NULL_BLOCK));
        BYTPut16LE(item + 8, uint16_t(m[size_t(i)] ? m[size_t(i)]->TOffset : 0));
      }
      ASSERT_EQ(XSSetAppendMember(&e, bytes), 0);
      // Appending does not replace this step: the entry's last member number is advanced by hand,
      // once per stored member, before the entry is entered.
      e.lastMember += 1;
    }
    XSSetReleaseBlock();
    int16_t rc = 0;
    ASSERT_NE(XSSetEnter(e, &rc), nullptr);
  }
};

// Ann 30 and Cid 25 make group A with count 2 and total 55; Bob alone makes B with 1 and 41. With
// no keys all three fall into one group: 3 and 96.
TEST_F(PlanOpsTest, GroupingDeliversOneMemberPerGroup) {
  TreePoolHandle none = TR_NULL_HANDLE;
  struct Case {
    const char *name;
    std::function<void(PlanOpsTest &)> extra;
    TreePoolHandle condition;  // of the scan
    bool keyed;
    TreePoolHandle having;
    Rows rows;
  };
  // Empty input gives no group when there are keys but one group, "null,0,0", when there are none.
  // The condition COUNT < 2 rejects A and must still let B through. The case that adds records has
  // to stay last, because its records remain in the file and would change the other results.
  std::vector<Case> cases = {
      {"keys A, A, B", nullptr, none, true, none, {"A,2,55", "B,1,41"}},
      {"condition false then true", nullptr, none, true,
       binary(EK_LESS, aggregate(EK_COUNT, star()), intConst(2)), {"B,1,41"}},
      {"empty input with keys", nullptr, binary(EK_GREATER, age(0), intConst(100)), true, none, {}},
      {"empty input without keys", nullptr, binary(EK_GREATER, age(0), intConst(100)), false, none,
       {"null,0,0"}},
      {"without keys", nullptr, none, false, none, {"A,3,96"}},
      {"null keys group together",
       [](PlanOpsTest &t) {
         // Two records without a dept must meet in one group: 50 + 60 gives "null,2,110", placed
         // after the groups with a value.
         t.addRaw("Dan", std::nullopt, 50);
         t.addRaw("Eve", std::nullopt, 60);
       },
       none, true, none, {"A,2,55", "B,1,41", "null,2,110"}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.extra) c.extra(*this);
    // Fresh nodes are built in every round, so a value left in a slot by the previous case cannot
    // be shown as a result of this one.
    TreePoolHandle d = computed(deptCode(0)), n = computed(aggregate(EK_COUNT, star())),
                   s = computed(aggregate(EK_TOTAL, age(0)));
    TreePoolHandle g = group(empPlan(c.condition), columns({d, n, s}), c.keyed ? keys({deptCode(0)}) : TR_NULL_HANDLE,
                             c.having);
    EXPECT_EQ(rows(g, {d, n, s}), c.rows);
    // The aggregate mode outlives a single plan, so it must read 1 after the release in all cases,
    // including empty input and rejected groups.
    EXPECT_EQ(EVAggregateMode(), 1);
  }
}

// Sorting by the count puts B (1) before A (2), the reverse of the order in which the groups are
// formed. Each key must travel with its count: a sort that kept only the slots of the last group
// would show the same values twice.
TEST_F(PlanOpsTest, AnOrderingOverGroupsKeepsEachGroupsValues) {
  TreePoolHandle d = computed(deptCode(0)), n = computed(aggregate(EK_COUNT, star()));
  TreePoolHandle g = group(empPlan(), columns({d, n}), keys({deptCode(0)}));
  ListStmtNode order;
  order.code = XS_ORDER;
  order.setEval = g;
  // The sort key is the same computed node as the group's column, so the ordering sorts by the
  // group's stored count and not by a new aggregate.
  order.list = keys({n});
  EXPECT_EQ(rows(NDNew(order), {d, n}), (Rows{"B,1", "A,2"}));
}

// A grouping computed by a server: the statement's header names server 2,
// a local scan of Emp stands for the server's rows, and the gateway says
// its SELECT delivers the groups. Each row is one group as it comes,
// unsorted; the server applied the group condition, and its fetch stores
// the aggregates into their slots (the local scan stores none, so they
// stay null: the agent computes none of them). When the SELECT delivers
// plain rows (the server did not take the grouping) the agent groups them
// (the last case fails before this change: each row was a group).
TEST_F(PlanOpsTest, AServerGroupingPassesEachServerRowOnAsOneGroup) {
  struct Case {
    const char *name;
    TreePoolHandle condition;  // of the scan
    TreePoolHandle having;
    bool grouped;  // the server's rows are the groups
    Rows rows;
  };
  // The condition COUNT > 5 would reject all groups if the agent tested it, yet three rows are
  // expected. Dept A appearing twice shows that the passed rows are neither sorted nor merged.
  std::vector<Case> cases = {
      {"every row", TR_NULL_HANDLE, TR_NULL_HANDLE, true, {"A,null,null", "B,null,null", "A,null,null"}},
      {"condition left to the server", TR_NULL_HANDLE, binary(EK_GREATER, aggregate(EK_COUNT, star()), intConst(5)),
       true, {"A,null,null", "B,null,null", "A,null,null"}},
      {"no rows", binary(EK_GREATER, age(0), intConst(100)), TR_NULL_HANDLE, true, {}},
      {"rows grouped by the agent", TR_NULL_HANDLE, TR_NULL_HANDLE, false, {"A,2,55", "B,1,41"}},
  };
  InterpreterHooks saved = XSHooks();
  // The destructor puts the hooks back even when an ASSERT leaves the test early. It holds a
  // reference, so the saved copy must be declared before it and thus be destroyed after it.
  struct Restore {
    InterpreterHooks &saved;
    ~Restore() { XSHooks() = saved; }
  } restore{saved};
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Lambdas without captures can serve as plain function pointers. They ignore their argument,
    // so the answer is the same for whatever statement is asked about.
    XSHooks().serverRows.groupedRows = c.grouped ? [](uint16_t) { return 1; } : [](uint16_t) { return 0; };
    TreePoolHandle d = computed(deptCode(0)), n = computed(aggregate(EK_COUNT, star())),
                   s = computed(aggregate(EK_TOTAL, age(0)));
    TreePoolHandle g = group(empPlan(c.condition), columns({d, n, s}), keys({deptCode(0)}), c.having);
    // The group node already lies in the pool, so it is loaded into a copy, changed and stored
    // back under the same handle.
    GroupNode onServer;
    ASSERT_EQ(NDLoad(g, onServer), 0);
    // Only the group's header comes from the item list naming server 2. The input plan keeps its
    // own header and its local scan, which is what supplies the rows.
    onServer.header = NDWord(setEval({{kEmp, kEmpLength, empList(), 2}}), SetEvalNode::kHeader);
    ASSERT_EQ(NDStore(g, onServer), 0);
    EXPECT_EQ(rows(g, {d, n, s}), c.rows);
    EXPECT_EQ(EVAggregateMode(), 1);
  }
}

TEST_F(PlanOpsTest, DistinctKeysTakeTwoNullsAsEqual) {
  // Names above "W" leave out Ann, Bob and Cid, so only the three X records reach the distinct
  // operator.
  TreePoolHandle picked = binary(EK_GREATER, empName(0), textConst("W"));
  addRaw("X1", "1", std::nullopt);
  addRaw("X2", "1", std::nullopt);
  addRaw("X3", "2", 5);
  ListStmtNode d;
  d.code = XS_DISTINCT;
  d.setEval = empPlan(picked);
  d.list = columns({deptCode(0), age(0)});
  // Which of the two equal members comes is the sort's choice.
  EXPECT_EQ(rows(NDNew(d), {deptCode(0), age(0)}), (Rows{"1,null", "2,5"}));
}

// Five members keep three different Emp items: Ann twice, Cid twice and one null. The duplicates
// fold together and the null is dropped, leaving two rows, although the set itself starts with
// Cid.
TEST_F(PlanOpsTest, ProjectionDeliversEachKeptRecordOnceInAddressOrder) {
  // Members (Cid, A), (Ann, B), (null, C), (Ann, A), (Cid, B).
  namedSet("P", {{emp[2], dept[0]}, {emp[0], dept[1]}, {std::nullopt, dept[2]}, {emp[0], dept[0]}, {emp[2], dept[1]}},
           {kEmp, kDept});
  // The items must be listed in the order of the files in the named set, Emp and then Dept,
  // because the scan fills them by position.
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}, {kDept, kDeptLength, packList({{kCode, 3}})}});
  int16_t rc = 0;
  SetEntry *entry = XSSetFindName("P", &rc);
  ASSERT_NE(entry, nullptr);
  // The scan carries the signature of the entry just found, so the set has to be written and
  // entered before this plan can be built.
  setScan(eval, 0, 2, "P", uint32_t(entry->signatureA));
  KeepNode k;
  k.setEval = eval;
  // The count of kept items is stored less one: 0 goes with the single position in the array
  // below, which selects item 0, Emp.
  k.keptMinus1 = 0;
  const int16_t positions[1] = {0};
  k.positions = TRAllocCopy(positions, sizeof positions);
  TreePoolHandle keep = NDNew(k);
  EXPECT_EQ(rows(keep, {empName(0)}), (Rows{"Ann", "Cid"}));
  // After a reset the first member is delivered again.
  SetRunParts run;
  // The same node is prepared a second time. The first operator tree was released by rows(), so
  // this run starts with its own state and needs a newly bound name expression.
  TreePoolHandle root = XSSetPrepare(keep, &run);
  TreePoolHandle name = empName(0);
  XSBindToMembers(name, run);
  ASSERT_EQ(XSSetOpen(root), 0);
  ASSERT_TRUE(XSSetRunOnce(root));
  ASSERT_TRUE(XSSetRunOnce(root));
  // Two members have been taken, so the operator stands on Cid. Had the reset done nothing, the
  // next run would find no further member.
  XSSetReset(root);
  ASSERT_TRUE(XSSetRunOnce(root));
  EXPECT_EQ(shown(name), "Ann");
  XSSetRelease(root);
}

// Projection mode 2: the server statement delivers the kept rows; each row
// of the next node is passed on as it comes, null kept items too.
TEST_F(PlanOpsTest, AServerProjectionPassesEachRowOn) {
  // Cid comes twice, not next to each other, and a null lies between. The expected rows repeat
  // this order exactly, so any sorting, folding or dropping of nulls would show.
  namedSet("Q", {{emp[2], dept[0]}, {std::nullopt, dept[2]}, {emp[0], dept[1]}, {emp[2], dept[1]}}, {kEmp, kDept});
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}, {kDept, kDeptLength, packList({{kCode, 3}})}});
  int16_t rc = 0;
  SetEntry *entry = XSSetFindName("Q", &rc);
  ASSERT_NE(entry, nullptr);
  setScan(eval, 0, 2, "Q", uint32_t(entry->signatureA));
  KeepNode k;
  k.setEval = eval;
  k.keptMinus1 = 0;
  k.mode = KeepNode::kModeOneServer;
  const int16_t positions[1] = {0};
  k.positions = TRAllocCopy(positions, sizeof positions);
  EXPECT_EQ(rows(NDNew(k), {empName(0)}), (Rows{"Cid", "null", "Ann", "Cid"}));
}

// Each of the three operators is prepared with a full pool. Everything it needs must be built
// before the pool is filled, and the checks are EXPECTs so that the pool is restored at the end of
// the round whatever they find.
TEST_F(PlanOpsTest, ARefusedAllocationFailsThePreparationWith6003) {
  for (int16_t code : {XS_KEEP, XS_DISTINCT, XS_GROUP}) {
    SCOPED_TRACE(code);
    TreePoolHandle plan = empPlan(), node = TR_NULL_HANDLE;
    if (code == XS_KEEP) {
      KeepNode k;
      k.setEval = plan;
      k.keptMinus1 = 0;
      // Two zero bytes form one 16-bit position, item 0.
      k.positions = TRAllocCopy("\0\0", 2);
      node = NDNew(k);
    } else if (code == XS_DISTINCT) {
      ListStmtNode d;
      d.code = XS_DISTINCT;
      d.setEval = plan;
      d.list = columns({deptCode(0)});
      node = NDNew(d);
    } else {
      node = group(plan, columns({computed(deptCode(0))}), keys({deptCode(0)}));
    }
    // Counted after the plan is built and before the attempt: a preparation that fails halfway
    // must give back the operators it had already made.
    int live = XSLiveOperatorCount();
    TreePoolHandle mark = fillPool();
    ctx()->errorCode = 0;
    EXPECT_EQ(XSSetPrepare(node, nullptr), TR_NULL_HANDLE);
    EXPECT_EQ(ctx()->errorCode, EC_NO_MEMORY);
    EXPECT_EQ(XSLiveOperatorCount(), live);
    // Drops the filling but keeps the nodes below the mark, and gives the next round room for its
    // own plan.
    TRSetFront(1, mark);
  }
}

class SetOperationTest : public PlanOpsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the record addresses used in the two sets are those of
    // the fixture's stored employees.
    PlanOpsTest::SetUp();
    namedSet("SA", {{emp[0]}, {emp[2]}}, {kEmp});  // dept A
    namedSet("SB", {{emp[0]}, {emp[1]}}, {kEmp});  // age above 28
  }
  // The FIND of the set operation: the names of the result, in order.
  Rows operate(int op, std::vector<std::string> sets) {
    // The operands form a chain in the order of the names, which matters: SA minus SB gives Cid,
    // SB minus SA gives Bob. The link to the next operand is the word at byte 2 of a step.
    TreePoolHandle first = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
    for (const std::string &s : sets) {
      RetrievalStep r;
      r.code = XS_SET_SCAN_STEP;
      r.slotCount = 1;
      r.signature = ND_OPERAND_SIGNATURE;
      r.name = s;
      TreePoolHandle h = NDNew(r);
      if (last == TR_NULL_HANDLE) first = h;
      else BYTPut16LE(NDPeek(last, 4) + 2, h);
      last = h;
    }
    SetAlgebraNode a;
    a.firstOperand = first;
    a.op = uint8_t(op);
    a.setCount = 1;
    TreePoolHandle root = XSSetPrepare(NDNew(a), nullptr);
    if (root == TR_NULL_HANDLE) return {"<none>"};
    EXPECT_EQ(XSSetOpen(root), 0);
    Rows names;
    while (XSSetRunOnce(root)) {
      // Results are recognised by record address, not by reading the record. A member that matches
      // none of the three addresses adds no name and so shows as a missing entry.
      const uint8_t *item = XSMemberItem(root, 0);
      int32_t block = int32_t(BYTGet32LE(item + 4));
      int16_t slot = int16_t(BYTGet16LE(item + 8));
      const char *who[] = {"Ann", "Bob", "Cid"};
      for (int i = 0; i < 3; ++i)
        if (emp[size_t(i)].TblockNum == block && emp[size_t(i)].TOffset == slot) names.push_back(who[i]);
    }
    XSSetRelease(root);
    return names;
  }
};

// SA holds Ann and Cid, SB holds Ann and Bob. A union delivers the first set in its own order and
// then what the second adds, hence Ann, Cid, Bob. A set joined with itself gives its members once.
TEST_F(SetOperationTest, UnionIntersectAndMinus) {
  struct Case {
    int op;
    std::vector<std::string> sets;
    Rows names;
  } cases[] = {
      {ND_SET_UNION, {"SA", "SB"}, {"Ann", "Cid", "Bob"}},
      {ND_SET_INTERSECT, {"SA", "SB"}, {"Ann"}},
      {ND_SET_MINUS, {"SA", "SB"}, {"Cid"}},
      {ND_SET_MINUS, {"SB", "SA"}, {"Bob"}},
      {ND_SET_UNION, {"SA", "SA"}, {"Ann", "Cid"}},
      // A member twice in one set and in no other is no intersection.
      {ND_SET_INTERSECT, {"SB", "D"}, {}},
      {ND_SET_MINUS, {"D", "SB"}, {"Cid"}},
  };
  // The set D, with Cid twice, must exist before the loop; the cases hold only its name. Minus SB
  // it gives Cid a single time.
  namedSet("D", {{emp[2]}, {emp[2]}}, {kEmp});
  for (const Case &c : cases) {
    ctx()->errorCode = 0;
    EXPECT_EQ(operate(c.op, c.sets), c.names) << c.op << " " << c.sets[0] << " " << c.sets[1];
    EXPECT_EQ(ctx()->errorCode, 0);
  }
}

TEST_F(SetOperationTest, MissingSourceSets) {
  // A missing first source: nothing is done and nothing reported.
  ctx()->errorCode = 0;
  EXPECT_EQ(operate(ND_SET_UNION, {"NOPE", "SA"}), (Rows{"<none>"}));
  EXPECT_EQ(ctx()->errorCode, 0);
  // A missing later one raises 8003; the operation delivers nothing.
  EXPECT_EQ(operate(ND_SET_UNION, {"SA", "NOPE"}), Rows{});
  // In this case preparation and opening succeed and the error comes with an empty result, unlike
  // the missing first source. The code needs no clearing in between, as the check above has just
  // found it 0.
  EXPECT_EQ(ctx()->errorCode, EC_NO_VALUE_STORAGE);
}

class SetExpressionTest : public PlanOpsTest {
 protected:
  // A set expression over Dept filtered by the condition on its code
  // (set context 1, so its field slots are 20 and up).
  TreePoolHandle subquery(TreePoolHandle left, int16_t quantifier, int16_t op, TreePoolHandle condition) {
    // The slot 20 given to the scan is the one that code() and the result column read. All three
    // must agree, or the condition would look at a field the scan does not fill.
    TreePoolHandle eval = setEval({{kDept, kDeptLength, packList({{kCode, 3}})}});
    scan(eval, 20, condition);
    SubqueryNode s;
    s.left = left;
    s.quantifier = quantifier;
    s.comparison = op;
    s.setEval = eval;
    s.column = field(20, kCode, VAL_CHAR, 3);
    return NDNew(s);
  }
  static TreePoolHandle code() { return field(20, kCode, VAL_CHAR, 3); }
  std::string evaluated(TreePoolHandle node) {
    // A set expression must be bound before shown() may evaluate it. The descriptor filled by the
    // binding is not used further.
    ValueDescriptor d{};
    EVBindNode(node, &d, 0, nullptr, nullptr, 0);
    return shown(node);
  }
};

TEST_F(SetExpressionTest, QuantifiersOverEmptyAndFilledSets) {
  // No Dept has the code Z, so this condition makes the set empty. Without a condition the set is
  // A, B, C: "D" is greater than all of them, while "B" fails against B itself and C.
  TreePoolHandle none = binary(EK_EQUAL, code(), textConst("Z"));
  TreePoolHandle b = textConst("B");
  struct Case {
    const char *name;
    TreePoolHandle node;
    std::string value;
  } cases[] = {
      {"ALL over nothing", subquery(b, EK_QUANT_ALL, EK_EQUAL, none), "1"},
      {"ANY over nothing", subquery(b, EK_QUANT_ANY, EK_EQUAL, none), "0"},
      {"single over nothing", subquery(TR_NULL_HANDLE, EK_QUANT_NONE, EK_EQUAL, none), "null"},
      {"EXISTS over nothing", subquery(TR_NULL_HANDLE, EK_QUANT_ANY, EK_EXISTS, none), "0"},
      {"ANY equal", subquery(b, EK_QUANT_ANY, EK_EQUAL, TR_NULL_HANDLE), "1"},
      {"ALL greater", subquery(textConst("D"), EK_QUANT_ALL, EK_GREATER, TR_NULL_HANDLE), "1"},
      {"ALL greater fails", subquery(b, EK_QUANT_ALL, EK_GREATER, TR_NULL_HANDLE), "0"},
      {"single value", subquery(TR_NULL_HANDLE, EK_QUANT_NONE, EK_EQUAL, TR_NULL_HANDLE), "A"},
      {"single compared", subquery(textConst("A"), EK_QUANT_NONE, EK_EQUAL, TR_NULL_HANDLE), "1"},
      {"EXISTS", subquery(TR_NULL_HANDLE, EK_QUANT_ANY, EK_EXISTS, TR_NULL_HANDLE), "1"},
  };
  for (const Case &c : cases) EXPECT_EQ(evaluated(c.node), c.value) << c.name;
}

TEST_F(SetExpressionTest, ASingleValueReadsItsSetOncePerStatement) {
  TreePoolHandle node = subquery(TR_NULL_HANDLE, EK_QUANT_NONE, EK_EQUAL,
                                 binary(EK_EQUAL, code(), textConst("B")));
  ValueDescriptor d{};
  EVBindNode(node, &d, 0, nullptr, nullptr, 0);
  // Taken after the binding, so only reads made by the evaluations count. The first must read
  // something, and the second must leave the total where it was while still giving "B".
  int64_t before = XSRecordsRead();
  EXPECT_EQ(shown(node), "B");
  int64_t once = XSRecordsRead() - before;
  EXPECT_GT(once, 0);
  EXPECT_EQ(shown(node), "B");
  EXPECT_EQ(XSRecordsRead() - before, once);
}

class ValueListTest : public PlanOpsTest {
 protected:
  // The hooks are shared by the whole process; left in place they would send the lists of later
  // tests to the client.
  void TearDown() override {
    XSHooks().parameterMode = nullptr;
    XSHooks().putClientLine = nullptr;
    PlanOpsTest::TearDown();
  }
  // Follows the chain through the next handle in the first word of a text node. The text is read
  // up to its zero byte, and 100 lines end a chain that loops.
  static Rows list(TreePoolHandle head) {
    Rows lines;
    for (TreePoolHandle h = head; h != TR_NULL_HANDLE && lines.size() < 100;
         h = TreePoolHandle(BYTGet16LE(NDPeek(h, 2))))
      lines.push_back(reinterpret_cast<const char *>(NDPeek(h, 3) + XS_TEXT_NODE_TEXT));
    return lines;
  }
  static TreePoolHandle valueList(int16_t code, TreePoolHandle plan, TreePoolHandle value, TreePoolHandle limit,
                                  TreePoolHandle own = TR_NULL_HANDLE) {
    std::vector<int16_t> w = {code, int16_t(TR_NULL_HANDLE), int16_t(plan)};
    // This code has two more words before the value: the int16 result at byte 6 and the expression
    // for it at byte 8. The value and limit move from bytes 6 and 8 to 10 and 12.
    if (code == XS_LIST_FILL_2) {
      w.push_back(0);
      w.push_back(int16_t(own));
    }
    w.push_back(int16_t(value));
    w.push_back(int16_t(limit));
    return TRAllocCopy(w.data(), int32_t(2 * w.size()));
  }
  static Rows run(TreePoolHandle node) {
    // Stays null when the statement makes no list, which list() turns into an empty result.
    TreePoolHandle out = TR_NULL_HANDLE;
    XSExec(node, &out);
    return list(out);
  }
  static TreePoolHandle columnList(int16_t code, TreePoolHandle plan,
                                   const std::vector<std::tuple<TreePoolHandle, int16_t, int16_t>> &cols) {
    TreePoolHandle head = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
    for (auto [e, length, width] : cols) {
      // A column is four words: next, expression, length and width. The next handle comes first,
      // so it is patched at byte 0 of the predecessor.
      const int16_t c[4] = {int16_t(TR_NULL_HANDLE), int16_t(e), length, width};
      TreePoolHandle h = TRAllocCopy(c, sizeof c);
      if (last == TR_NULL_HANDLE) head = h;
      else BYTPut16LE(NDPeek(last, 2), h);
      last = h;
    }
    const int16_t n[4] = {code, int16_t(TR_NULL_HANDLE), int16_t(plan), int16_t(head)};
    return TRAllocCopy(n, sizeof n);
  }
};

TEST_F(ValueListTest, ValuesOfASetOrOfOneText) {
  // The text is split at the semicolons, and the empty part between "b" and "d" gives no line.
  EXPECT_EQ(run(valueList(XS_LIST_FILL, TR_NULL_HANDLE, textConst("a;b;;d"), TR_NULL_HANDLE)),
            (Rows{"a", "b", "d"}));
  addRaw("", "A", 3);
  // A null name adds nothing.
  uint8_t r[kEmpLength] = {};
  r[kDeptCode - 1] = r[kAge - 1] = VAL_STATE_NULL;
  store(kEmp, r, kEmpLength, empList());
  // A limit of -1 takes all values, a limit of 2 stops after Bob. The record with an empty name
  // adds no line either.
  EXPECT_EQ(run(valueList(XS_LIST_FILL_RUN, empPlan(), empName(0), intConst(-1))), (Rows{"Ann", "Bob", "Cid"}));
  EXPECT_EQ(run(valueList(XS_LIST_FILL_RUN, empPlan(), empName(0), intConst(2))), (Rows{"Ann", "Bob"}));
  // Code 167 stores its own value as its int16 result (0 when null).
  TreePoolHandle n = valueList(XS_LIST_FILL_2, TR_NULL_HANDLE, textConst("x"), TR_NULL_HANDLE, intConst(7));
  EXPECT_EQ(run(n), (Rows{"x"}));
  EXPECT_EQ(NDWord(n, 6), 7);
  n = valueList(XS_LIST_FILL_2, TR_NULL_HANDLE, textConst("x"), TR_NULL_HANDLE,
                NDNewConstant(EK_NULL, VAL_INT, nullptr, 0, 0));
  // The 9 is planted in the result word so that the 0 expected below must have been written by the
  // run and cannot be the initial value.
  BYTPut16LE(NDPeek(n, 8) + 6, 9);
  run(n);
  EXPECT_EQ(NDWord(n, 6), 0);
}

// Without a value expression the lines of the set's document make the
// list, each cut to the document line length, up to the record limit.
TEST_F(ValueListTest, WithoutAValueTheDocumentLinesMakeTheList) {
  // Each call builds a new plan and writes the file again, so the second run does not depend on
  // how far the first one read.
  auto plan = [this] {
    TreePoolHandle eval = setEval({{int16_t(-2), int16_t(40)}});
    DocPathRecord d;
    d.item = 0;
    d.directory = 1;
    d.path = db.write("lines.txt", "one\ntwo wide\nthree\n");
    BYTPut16LE(NDPeek(eval, SetEvalNode::kSize) + SetEvalNode::kDocPaths, NDNew(d));
    RetrievalStep r;
    r.code = XS_DOCUMENT_STEP;
    r.firstSlot = 0;
    r.setEval = eval;
    step(eval, NDNew(r));
    return eval;
  };
  // At length 5 "two wide" is cut to "two w", "three" just fits and "one" is not filled up. The
  // setting outlasts the test, so it is set to 256 at the end.
  XSSettings().documentLineLength = 5;
  EXPECT_EQ(run(valueList(XS_LIST_FILL_RUN, plan(), TR_NULL_HANDLE, intConst(-1))),
            (Rows{"one", "two w", "three"}));
  EXPECT_EQ(run(valueList(XS_LIST_FILL_RUN, plan(), TR_NULL_HANDLE, intConst(2))), (Rows{"one", "two w"}));
  // Without a set there is no document: no lines.
  EXPECT_EQ(run(valueList(XS_LIST_FILL_RUN, TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE)), Rows{});
  XSSettings().documentLineLength = 256;
}

TEST_F(ValueListTest, WithParametersTheLinesGoToTheClient) {
  // Static, because the hook is a lambda without captures and can reach no local variable. It
  // therefore keeps its contents between runs of the test and has to be cleared first.
  static std::vector<std::pair<std::string, int>> sent;
  sent.clear();
  XSHooks().parameterMode = [] { return true; };
  XSHooks().putClientLine = [](const char *text, int full, int n) -> int16_t {
    // The line is copied with its given length, since the pointer need not stay valid after the
    // call.
    sent.emplace_back(std::string(text, size_t(n)), full);
    return 0;
  };
  EXPECT_EQ(run(valueList(XS_LIST_FILL, TR_NULL_HANDLE, textConst("a;b"), TR_NULL_HANDLE)), Rows{});
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, int>>{{"a", 0}, {"b", 0}}));
}

TEST_F(ValueListTest, ColumnValuesAndColumnTexts) {
  addRaw("Al", std::nullopt, 3);
  // Narrows the plan to the one added record, so the lists below hold one node per displayed
  // column.
  TreePoolHandle first = binary(EK_EQUAL, empName(0), textConst("Al"));
  // No null text: a null column is "?".
  XSSettings().nullTextLength = 0;
  // Text is filled with blanks on the right to its width of 5, the number on the left to 4. The
  // "?" for the null dept is not widened to 3.
  EXPECT_EQ(run(columnList(XS_COLUMN_VALUES, empPlan(first), {{empName(0), 0, 5}, {deptCode(0), 0, 3}, {age(0), 0, 4}})),
            (Rows{"Al   ", "?", "   3"}));
  // The columns are laid out as output lines are: a column not displayed,
  // and with derived fields off a field with a derived value, give no node.
  TreePoolHandle derived = age(0);
  // The expression makes this a field with a derived value, so with derived fields off it gives no
  // node although its width of 4 would be displayed.
  BYTPut16LE(NDPeek(derived, FieldRefNode::kSize) + FieldRefNode::kExpression, intConst(7));
  XSSettings().derivedFields = false;
  EXPECT_EQ(run(columnList(XS_COLUMN_VALUES, empPlan(first),
                           {{empName(0), 0, 5}, {deptCode(0), 0, ND_WIDTH_NO_DISPLAY}, {derived, 0, 4}})),
            (Rows{"Al   "}));
  XSSettings().derivedFields = true;
  // Code 170: literal texts and evaluated ones, blank-filled to the width
  // or the text's length + 4.
  EXPECT_EQ(run(columnList(XS_ON, empPlan(), {{textConst("Name"), 4, 10}, {textConst("Dept"), -1, 2}})),
            (Rows{"Name      ", "Dept    "}));
}

}  // namespace
