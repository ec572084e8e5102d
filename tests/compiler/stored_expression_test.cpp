// Stored expressions and relationship joins over the set fixture: the
// condition of a generated "! create$$" command stored with a relationship
// of kind 6 (its records and roles against bytes written out by hand), the
// kinds that cannot be stored, loading back re-based, derived fields, the
// sets a definition names, and the joins a relationship gives a FIND.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/builders/stored_expressions.h"
#include "runtime/values/bytes.h"
#include "dictionary/dictionary_hooks.h"
#include "compiler/nodes/dml_nodes.h"
#include "dictionary/objects/object_cache.h"
#include "compiler/optimizer/optimizer.h"
#include "runtime/start/options.h"
#include "set_fixture.h"

namespace {

class StoredExpressionTest : public SetTest {
 protected:
  DictObject *deptEmp = nullptr;

  void SetUp() override {
    SetTest::SetUp();
    CNFSetValue(OPT_MULTIUSER_CREATE, "yes");
    DDHooks().storeExpression = FCStoreExpression;
    ASSERT_EQ(DWRelationship("DeptEmp", root(), &deptEmp), 0);
  }
  void TearDown() override {
    CNFSetValue(OPT_MULTIUSER_CREATE, "no");
    SetTest::TearDown();
  }
  std::string qualified(const char *name) const { return std::string(root()->name) + "." + name; }
  // Stores the join condition of DeptEmp through the generated command.
  void storeDeptEmp() {
    ASSERT_EQ(run({"! create$$ " + qualified("DeptEmp") + " Dept.code = Emp.deptcode"}), PRS_PARSED);
    ASSERT_TRUE(reports().empty()) << reports()[0].code;
  }
  // The listed records of an object's record list.
  static std::vector<std::vector<uint8_t>> records(DictObject *o) {
    std::vector<std::vector<uint8_t>> out;
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
    if (!s || DDListCount(s->record + 8) == 0 || DDOpenRecordList(s) != 0) return out;
    int length = 0;
    while (DDNextRecordLength(s, &length) == 0) {
      uint8_t *r = DDReadListedRecord(s, length, &code);
      if (!r) break;
      out.emplace_back(r, r + length);
    }
    DDCloseRecordList(s);
    return out;
  }
  // The ids of a relationship's list at 28.
  static std::vector<int32_t> roles(DictObject *o) {
    std::vector<int32_t> ids;
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
    if (!s) return ids;
    uint8_t list[IDL_HEADER_SIZE];
    std::memcpy(list, s->record + 28, sizeof list);
    if (DDListCount(list) == 0 || DDListOpen(s, list) != 0) return ids;
    for (uint8_t *p = DDListNext(list, &code); p; p = DDListNext(list, &code)) ids.push_back(DDListValue(p));
    DDListClose(list);
    return ids;
  }
  // The field reference record a stored field of the fixture gets.
  static std::vector<uint8_t> fieldRecord(DictObject *f, int16_t storedSlot) {
    std::vector<uint8_t> d = descriptor(f);
    std::vector<uint8_t> r(40, 0);
    BYTPut16LE(r.data() + 0, 2);
    r[2] = d[1] == 8 ? 65 : 1;                               // char, or alpha
    BYTPut16LE(r.data() + 4, BYTGet16LE(d.data() + 30));     // length
    BYTPut16LE(r.data() + 8, BYTGet16LE(d.data() + 28));     // record offset
    BYTPut16LE(r.data() + 16, uint16_t(storedSlot));
    r[18] = d[36] == 1 ? 2 : 1;                              // key mode of an unindexed field
    BYTPut16LE(r.data() + 20, 0xFFFF);                       // no index
    BYTPut16LE(r.data() + 22, 511);                          // no expression stored
    BYTPut16LE(r.data() + 26, uint16_t(f->id & 0xFFFF));     // the field's id while a definition compiles
    r[28] = d[72];
    r[29] = d[73];
    BYTPut32LE(r.data() + 32, uint32_t(f->id));
    return r;
  }
  static TreePoolHandle binary(int16_t kind, TreePoolHandle l, TreePoolHandle r) {
    BinaryNode b;
    b.kind = kind;
    b.left = l;
    b.right = r;
    return NDNew(b);
  }
  static TreePoolHandle unary(int16_t kind, TreePoolHandle operand) {
    UnaryNode u;
    u.kind = kind;
    u.operand = operand;
    return NDNew(u);
  }
  // A field reference: its field's name and its slot.
  static std::string ref(TreePoolHandle h) {
    FieldRefNode f;
    if (NDLoad(h, f) != 0) return "?";
    int16_t code = 0;
    DictObject *o = DIRFindById(nullptr, f.objectId, &code);
    return std::string(o ? o->name : "?") + "@" + std::to_string(f.slot);
  }
};

TEST_F(StoredExpressionTest, RelationshipConditionIsStoredInPrefixOrderWithItsRoles) {
  storeDeptEmp();
  EXPECT_TRUE(dumps().empty());  // acted at once, nothing dispatched
  std::vector<uint8_t> comparison = {44, 0, 0, 0, 0, 0, 0xFF, 0x01, 0, 0};
  std::vector<std::vector<uint8_t>> expected = {comparison, fieldRecord(field(dept, "code"), 0),
                                                fieldRecord(field(emp, "deptcode"), 1)};
  EXPECT_EQ(records(deptEmp), expected);
  std::vector<uint8_t> d = descriptor(deptEmp);
  EXPECT_EQ(BYTGet16LE(d.data() + 68), 2);
  EXPECT_EQ(roles(deptEmp), (std::vector<int32_t>{dept->id, emp->id}));
}

TEST_F(StoredExpressionTest, KindsThatCannotBeStored) {
  TreePoolHandle age = CMPFieldRefNode(field(emp, "age"), 0, 1);
  auto variable = [](int16_t kind) {
    VarRefNode v;
    v.kind = kind;
    return NDNew(v);
  };
  ConstNode hostVariable;  // data 511: input host variable 1
  hostVariable.decimals = -101;
  ArgNumberNode argument;
  argument.argument = 1;
  AggregateNode total;
  total.kind = EK_TOTAL;
  total.operand = age;
  struct Case {
    const char *what;
    TreePoolHandle operand;
    int16_t code;
  } cases[] = {
      {"a parameter", variable(EK_PARAMETER), 7880},
      {"the program's result", variable(EK_RESULT_VAR), 7880},
      {"an argument number", NDNew(argument), 7880},
      {"a local variable", variable(EK_LOCAL_VAR), 7880},
      {"an input host variable", NDNew(hostVariable), 7880},
      {"an aggregate", NDNew(total), 7862},
  };
  for (const Case &k : cases) {
    reports().clear();
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(deptEmp, 2, &code);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(DDOpenRecordList(s), 0);
    // The failing node lies under a comparison: the walk stops at it.
    EXPECT_EQ(FCStoreExpression(s, binary(EK_GREATER, age, k.operand)), k.code) << k.what;
    DDCloseRecordList(s);
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
    EXPECT_EQ(reportedCodes(), (std::vector<int>{k.code})) << k.what;
  }
}

TEST_F(StoredExpressionTest, ALoadedConditionIsRebasedForItsContext) {
  storeDeptEmp();
  // Context 2, the roles at positions 3 and 5.
  int16_t table[] = {3, 5};
  StoredBase base;
  base.context = 2;
  base.position = 7;
  base.positions = table;
  base.count = 2;
  int16_t code = -1;
  TreePoolHandle h = GSLoadStoredExpression(GS_LOAD_RELATIONSHIP, deptEmp, base, &code);
  ASSERT_NE(h, TR_NULL_HANDLE);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(NDWord(h, 0), EK_EQUAL);
  EXPECT_EQ(ref(TreePoolHandle(NDWord(h, 2))), "code@43");
  EXPECT_EQ(ref(TreePoolHandle(NDWord(h, 4))), "deptcode@45");
  EXPECT_EQ(NDWord(h, 6), TR_NULL_HANDLE);
  // A stored slot beyond the positions given.
  base.count = 1;
  reports().clear();
  EXPECT_EQ(GSLoadStoredExpression(GS_LOAD_RELATIONSHIP, deptEmp, base, &code), TR_NULL_HANDLE);
  EXPECT_EQ(code, 7004);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{7004}));
  // An object without a stored expression: none, and for a derived field 7033.
  reports().clear();
  EXPECT_EQ(GSLoadStoredExpression(GS_LOAD_RELATIONSHIP, emp, base, &code), TR_NULL_HANDLE);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(GSLoadStoredExpression(GS_LOAD_FIELD, field(emp, "age"), base, &code), TR_NULL_HANDLE);
  EXPECT_EQ(code, 7033);
}

// A field whose stored-record list has storage is derived: its reference
// carries the defining expression, loaded for the reference's own slot.
TEST_F(StoredExpressionTest, DerivedFieldReferenceCarriesItsExpression) {
  DictObject *pay = nullptr;
  ASSERT_EQ(DWEntitySet("Pay", root(), {DWField("hours", "int     "), DWField("double", "int     ")}, 5, &pay), 0);
  DictObject *twice = field(pay, "double");
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(twice, 2, &code);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(DDListCreate(s, s->record + 8, 2), 0);
  ASSERT_EQ(DDListClose(s->record + 8), 0);
  ASSERT_EQ(DIRWriteDescriptor(s), 0);
  // "hours * 2 + -hours" over the owner as the definition's first set.
  TreePoolHandle hours = CMPFieldRefNode(field(pay, "hours"), 0, 0);
  TreePoolHandle two = CMPNumberNode("2", 1);
  TreePoolHandle expression = binary(EK_PLUS, binary(EK_TIMES, hours, two), unary(EK_NEGATE, hours));
  ASSERT_EQ(DIRSetMembers(twice, expression, nullptr, 0), 0);
  EXPECT_EQ(records(twice).size(), 7u);  // plus, times, hours, 2 and its data, minus, hours

  TreePoolHandle h = CMPFieldRefNode(twice, 1, 4);
  ASSERT_NE(h, TR_NULL_HANDLE);
  FieldRefNode f;
  ASSERT_EQ(NDLoad(h, f), 0);
  EXPECT_EQ(f.slot, 24);
  EXPECT_EQ(tree(f.expression), "plus(times(field(-), 2), negate(field(-)))");
  TreePoolHandle left = TreePoolHandle(NDWord(f.expression, 2));
  EXPECT_EQ(ref(TreePoolHandle(NDWord(left, 2))), "hours@24");
  EXPECT_EQ(ref(TreePoolHandle(NDWord(TreePoolHandle(NDWord(f.expression, 4)), 2))), "hours@24");
  // Other fields carry none.
  EXPECT_EQ(NDWord(CMPFieldRefNode(field(pay, "hours"), 1, 4), 22), TR_NULL_HANDLE);
}

TEST_F(StoredExpressionTest, TheSetsADefinitionNames) {
  SetSpecContext *c = GSSetSpecPush();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(CMPAddSetItem(deptEmp, c), 0);
  EXPECT_EQ(CMPAddSetItem(dept, c), 1);
  EXPECT_EQ(CMPAddSetItem(emp, c), 2);
  EXPECT_EQ(CMPAddSetItem(dept, c), 1);
  EXPECT_EQ(CMPAddSetItem(v1, c), -1);
  EXPECT_EQ(CMPAddSetItem(deptEmp, c), 0);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{7787}));
  // A role's definition names only the role's own object after it.
  DictObject *boss = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRAddObject("Boss", DD_KIND_ROLE, root(), DD_LOOKUP_ENTER_NEW, &boss, &s, nullptr), 0);
  boss->subkind = DD_KIND_ENTITY_SET;
  boss->owner = emp->id;
  ASSERT_EQ(DIRWriteObject(boss, s), 0);
  reports().clear();
  GSSetSpecPop();
  c = GSSetSpecPush();
  EXPECT_EQ(CMPAddSetItem(boss, c), 0);
  SetTableEntry e;
  ASSERT_TRUE(GSGetEntry(c, 0, e));
  EXPECT_EQ(e.resolved, emp);
  EXPECT_EQ(CMPAddSetItem(emp, c), 1);
  EXPECT_EQ(CMPAddSetItem(dept, c), -1);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{7879}));
  GSSetSpecPop();
}

TEST_F(StoredExpressionTest, ARelationshipJoinsItsSetsThroughItsCondition) {
  storeDeptEmp();
  ASSERT_EQ(run({"find Dept DeptEmp Emp"}), PRS_PARSED);
  ASSERT_TRUE(reports().empty()) << reports()[0].code;
  FindNode find;
  SetEvalNode eval;
  SetSpecHeader header;
  ASSERT_TRUE(lastFind(find, eval, header));
  EXPECT_EQ(eval.joinMode, 1);
  EXPECT_EQ(header.itemsMinus1, 1);  // the relationship has no table entry
  std::vector<RetrievalStep> steps;
  for (TreePoolHandle h = eval.firstStep; h != TR_NULL_HANDLE && steps.size() < 5; h = NDWord(h, 2)) {
    RetrievalStep step;
    ASSERT_EQ(NDLoad(h, step), 0);
    steps.push_back(step);
  }
  ASSERT_EQ(steps.size(), 2u);  // no filter: the join condition went to the later step
  EXPECT_EQ(steps[0].predicate, TR_NULL_HANDLE);
  TreePoolHandle join = steps[1].predicate;
  ASSERT_EQ(NDWord(join, 0), EK_EQUAL);
  EXPECT_EQ(ref(TreePoolHandle(NDWord(join, 2))) + " " + ref(TreePoolHandle(NDWord(join, 4))), "code@0 deptcode@1");
  // The result set's members are the two sets a member record holds.
  EXPECT_EQ(members(sessionSet("$DefaultSet")), (std::vector<int32_t>{dept->id, emp->id}));

  // COMPLETE retrieves its set first.
  ASSERT_EQ(run({"find Emp DeptEmp Dept(complete) where title = \"Sales\""}), PRS_PARSED);
  ASSERT_TRUE(reports().empty()) << reports()[0].code;
  ASSERT_TRUE(lastFind(find, eval, header));
  EXPECT_EQ(eval.joinMode, 2);
  RetrievalStep first;
  ASSERT_EQ(NDLoad(eval.firstStep, first), 0);
  EXPECT_EQ(first.firstSlot, 1);
  EXPECT_NE(first.predicate, TR_NULL_HANDLE);  // title = "Sales"
}

// A role of Emp with a stored condition: a FIND over the role takes the
// condition into the role's own step. (Its name, qualified, stands for
// Emp: a generated command names Emp, which keeps no expression.)
TEST_F(StoredExpressionTest, ARoleBringsItsCondition) {
  DictObject *senior = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRAddObject("Senior", DD_KIND_ROLE, root(), DD_LOOKUP_ENTER_NEW, &senior, &s, nullptr), 0);
  senior->subkind = DD_KIND_ENTITY_SET;
  senior->owner = emp->id;
  s->record[28] = DD_KIND_ENTITY_SET;
  ASSERT_EQ(DDListCreate(s, s->record + 8, 2), 0);
  ASSERT_EQ(DDListClose(s->record + 8), 0);
  ASSERT_EQ(DIRWriteObject(senior, s), 0);
  TreePoolHandle condition = binary(EK_GREATER, CMPFieldRefNode(field(emp, "age"), 0, 0), CMPNumberNode("40", 2));
  ASSERT_EQ(DIRSetMembers(senior, condition, nullptr, 0), 0);
  EXPECT_EQ(records(senior).size(), 4u);  // greater, age, 40 and its data
  std::vector<uint8_t> before = descriptor(emp);
  EXPECT_EQ(run({"! create$$ " + qualified("Senior") + " Emp.age > 40"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{3013}));
  EXPECT_EQ(descriptor(emp), before);
  EXPECT_EQ(emp->state, DD_PRESENT);  // not taken for a half-made definition
  reports().clear();

  ASSERT_EQ(run({"find Senior where deptcode = \"A\""}), PRS_PARSED) << reportedCodes()[0];
  FindNode find;
  SetEvalNode eval;
  SetSpecHeader header;
  ASSERT_TRUE(lastFind(find, eval, header));
  RetrievalStep step;
  ASSERT_EQ(NDLoad(eval.firstStep, step), 0);
  ASSERT_EQ(NDWord(step.predicate, 0), EK_AND);
  TreePoolHandle own = TreePoolHandle(NDWord(step.predicate, 2));
  ASSERT_EQ(NDWord(own, 0), EK_GREATER);
  EXPECT_EQ(ref(TreePoolHandle(NDWord(own, 2))), "age@0");
}

TEST_F(StoredExpressionTest, RelationshipJoinRefusals) {
  DictObject *empty = nullptr;
  ASSERT_EQ(DWRelationship("NoRoles", root(), &empty), 0);
  storeDeptEmp();
  struct Case {
    const char *line;
    int code;
  } cases[] = {
      {"find Dept NoRoles Emp", 7042},
      {"find Dept DeptEmp", 7002},
      {"find Dept DeptEmp Emp Dept", 7001},
      {"find Dept DeptEmp(using Emp as Dept) Emp", 7020},
      {"find Dept Emp where code = deptcode", 7003},
  };
  for (const Case &k : cases) {
    reports().clear();
    dumps().clear();
    EXPECT_EQ(run({k.line}), PRS_FAILED) << k.line;
    EXPECT_EQ(reportedCodes(), (std::vector<int>{k.code})) << k.line;
    EXPECT_TRUE(dumps().empty()) << k.line;
  }
}

}  // namespace
