// The column lists of server statements: bound types, key columns of
// server entity sets, output columns, and the input columns of parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "server_set_fixture.h"
#include "sqlgateway/analysis/ana_columns.h"

namespace {

class ServerColumns : public ServerSetTest {
 protected:
  // One row of a column list: "field cpi nullable indicator".
  static std::vector<std::string> rows(TreePoolHandle first) {
    std::vector<std::string> out;
    for (TreePoolHandle h = first; h != TR_NULL_HANDLE && out.size() < 40;) {
      ServerColumn c;
      if (NDLoad(h, c) != 0) break;
      FieldRefNode f;
      int16_t code = 0;
      DictObject *o = NDWord(c.expression, 0) == EK_FIELD && NDLoad(c.expression, f) == 0
                          ? DIRFindById(nullptr, f.objectId, &code)
                          : nullptr;
      out.push_back(std::string(o ? o->name : "kind" + std::to_string(NDWord(c.expression, 0))) + " " +
                    std::to_string(c.cpiType) + " " + std::to_string(c.nullable) + " " +
                    std::to_string(c.indicator));
      h = c.next;
    }
    return out;
  }
  // The set as item 0 of a context of the test's own.
  static void openContextOf(DictObject *set) {
    GSResetSetSpecs();
    SetSpecContext *c = GSSetSpecPush();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(GSAddSet(set, TR_NULL_HANDLE, c, GS_ADD_NAMED), TR_NULL_HANDLE);
    SQLOpenSetContext(TR_NULL_HANDLE, 0);
    SQLAnalysis().keys = SQLRecordList();
    SQLAnalysis().outputs = SQLRecordList();
    SQLAnalysis().inputs = SQLRecordList();
  }
  DictObject *set(const char *name, const std::vector<FieldSpec> &fields) {
    DictObject *o = nullptr;
    EXPECT_EQ(DWEntitySet(name, root(), fields, 10, &o), 0) << name;
    if (o) onServer(o, kServer, "", "");
    return o;
  }
  static FieldSpec nulls(FieldSpec f, const char *mode) {
    f.nullMode = mode;
    return f;
  }
  static FieldSpec virtualField(FieldSpec f) {
    f.virtualWord = "yes";
    return f;
  }
  static TreePoolHandle concat(std::vector<TreePoolHandle> args) {
    NaryNode n;
    n.kind = EK_CONCAT;
    n.args = args;
    return NDNew(n);
  }
};

}  // namespace

TEST_F(ServerColumns, TypeTable) {
  struct Case {
    int mode, type, length, scale;
    int boundType, boundLength, cpi, element;
  } cases[] = {
      {2, 1, 10, 0, 1, 10, 2, 11},    {2, 65, 6, 0, 65, 6, 30, 7},   {2, 2, 8, 2, 2, 8, 14, 8},
      {2, 6, 8, 0, 6, 8, 14, 8},      {2, 3, 12, 2, 2, 8, 14, 8},    {2, 4, 2, 0, 4, 2, 8, 2},
      {2, 5, 4, 0, 5, 4, 10, 4},      {2, 4, 2, 1, 2, 8, 14, 8},     {2, 5, 4, 3, 2, 8, 14, 8},
      {2, 7, 8, 0, 11, 10, 16, 11},   {2, 33, 40, 0, 33, 40, 4, 42}, {2, 97, 20, 0, 97, 20, 32, 22},
      {1, FC_CHAR, 5, 0, 1, 5, 2, 6}, {1, FC_DATE, 8, 0, 11, 10, 16, 11}, {1, FC_LONGINT, 4, 0, 5, 4, 10, 4},
  };
  for (const Case &c : cases) {
    SQLColumnType t;
    ASSERT_EQ(SQLServerColumnType(c.mode, c.type, c.length, c.scale, &t), 0) << c.type;
    EXPECT_EQ(t.valueType, c.boundType) << c.type;
    EXPECT_EQ(t.length, c.boundLength) << c.type;
    EXPECT_EQ(t.cpiType, c.cpi) << c.type;
    EXPECT_EQ(t.elementSize, c.element) << c.type;
  }
  for (int type : {0, 10, 11, 12}) {
    SQLColumnType t;
    EXPECT_EQ(SQLServerColumnType(2, type, 8, 0, &t), 8224) << type;
  }
}

// The key of each set, and whether it fell back to the first field.
TEST_F(ServerColumns, KeyColumns) {
  DictObject *pkey = set("Kp", {DWField("a", "int     ", 0, "unique"), DWField("b", "int     ", 0, "pkey  "),
                                DWField("c", "int     ", 0, "pkey  ")});
  DictObject *unique = set("Ku", {DWField("x", "int     "), nulls(DWField("a", "char    ", 4, "unique"), "no "),
                                  nulls(DWField("b", "char    ", 4, "unique"), "yes"),
                                  DWField("c", "char    ", 4, "unique")});
  DictObject *none = set("Kn", {DWField("x", "date    "), DWField("y", "int     ")});
  struct Case {
    DictObject *set;
    std::vector<std::string> keys;
    bool unknown;
  } cases[] = {
      {pkey, {"b 8 0 0"}, false},
      {unique, {"a 0 0 0", "b 0 0 0"}, false},
      {none, {"x 16 0 0"}, true},
  };
  for (const Case &c : cases) {
    openContextOf(c.set);
    int isVirtual = -1;
    ASSERT_EQ(SQLFindKeyColumns(0, 1, 0, nullptr, &isVirtual), 0) << c.set->name;
    EXPECT_EQ(rows(SQLAnalysis().keys.first), c.keys) << c.set->name;
    EXPECT_EQ(SQLAnalysis().keyUnknown, c.unknown) << c.set->name;
    EXPECT_EQ(isVirtual, 0);
  }
  // A key column of an item whose selection byte is 0 is never bound.
  openContextOf(pkey);
  const uint8_t unselected[1] = {0};
  ASSERT_EQ(SQLFindKeyColumns(0, 1, 0, unselected, nullptr), 0);
  EXPECT_EQ(rows(SQLAnalysis().keys.first), (std::vector<std::string>{"b 8 0 -1"}));
}

// A virtual key defined as $concat of two fields is two key columns; one
// defined otherwise is skipped (8258) and the next key is taken.
TEST_F(ServerColumns, VirtualKeyFields) {
  DictObject *good = set("Vg", {DWField("f1", "char    ", 3), DWField("f2", "int     "),
                                virtualField(DWField("k", "char    ", 8, "pkey  "))});
  derive(good, "k", concat({ref(good, "f1"), ref(good, "f2")}));
  DictObject *bad = set("Vb", {DWField("f1", "char    ", 3), DWField("f2", "int     ", 0, "unique"),
                               virtualField(DWField("k", "int     ", 0, "pkey  "))});
  BinaryNode plus;
  plus.kind = EK_PLUS;
  plus.left = ref(bad, "f2");
  plus.right = ref(bad, "f2");
  derive(bad, "k", NDNew(plus));

  openContextOf(good);
  int isVirtual = 0;
  ASSERT_EQ(SQLFindKeyColumns(0, 1, 0, nullptr, &isVirtual), 0);
  EXPECT_EQ(rows(SQLAnalysis().keys.first), (std::vector<std::string>{"f1 0 0 0", "f2 8 0 0"}));
  EXPECT_EQ(isVirtual, 1);

  openContextOf(bad);
  EXPECT_EQ(SQLAddKeyField(SQL_KEY_BUILD, field(bad, "k"), 0, 0, 1), 8258);
  ASSERT_EQ(SQLFindKeyColumns(0, 1, 0, nullptr, &isVirtual), 0);
  EXPECT_EQ(rows(SQLAnalysis().keys.first), (std::vector<std::string>{"f2 8 0 0"}));
  EXPECT_EQ(isVirtual, 0);
  EXPECT_FALSE(SQLAnalysis().keyUnknown);
}

TEST_F(ServerColumns, SetWithoutUsableKeyWarns) {
  DictObject *none = set("Kn", {DWField("x", "int     ")});
  DictObject *bad = set("Vb", {DWField("f", "int     "), virtualField(DWField("k", "int     ", 0, "pkey  "))});
  BinaryNode plus;
  plus.kind = EK_PLUS;
  plus.left = ref(bad, "f");
  plus.right = ref(bad, "f");
  derive(bad, "k", NDNew(plus));
  for (DictObject *s : {none, bad}) {
    reports().clear();
    openContextOf(s);
    EXPECT_EQ(SQLCheckRelations(s, 0, 1), 0);
    ASSERT_EQ(reportedCodes(), (std::vector<int>{7902})) << s->name;
    EXPECT_EQ(reports()[0].arg2, s->name);
  }
  reports().clear();
  openContextOf(cust);
  EXPECT_EQ(SQLCheckRelations(cust, 0, 1), 0);
  EXPECT_TRUE(reports().empty());
}

// A parameter compared with a char field is blank-padded text (code 0);
// as a function argument it keeps code 2; a number at an "i" placeholder
// is a 32-bit integer.
TEST_F(ServerColumns, InputColumnsOfParameters) {
  variable("n1", FC_NUMERIC, 8, 2);
  struct Case {
    const char *statement;
    std::vector<std::string> inputs;
  } cases[] = {
      {"find cust where name = t1", {"kind12 0 1 0"}},
      {"find cust where $left(t1, id) = name", {"kind12 2 1 0"}},
      {"find cust where $left(name, n1) = \"ab\"", {"kind12 10 1 0"}},
      {"find cust where id = n1", {"kind12 14 1 0"}},
      {"find cust where name in (t1, \"b\")", {"kind12 0 1 0"}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(compile(c.statement), PRS_PARSED) << c.statement;
    SQLAnalysis().inputs = SQLRecordList();
    TreePoolHandle condition = SQLAnalysis().contexts[0].serverCondition[0];
    ASSERT_NE(condition, TR_NULL_HANDLE) << c.statement;
    ASSERT_EQ(SQLRegisterParams(&condition, 1, 0), 0) << c.statement;
    EXPECT_EQ(rows(SQLAnalysis().inputs.first), c.inputs) << c.statement;
  }
  // Without the register switch a parameter of a constant becomes the constant.
  IndirectNode p;
  p.operand = CMPNumberNode("7", 1);
  p.typeExpression = p.operand;
  TreePoolHandle h = NDNew(p);
  SQLAnalysis().inputs = SQLRecordList();
  ASSERT_EQ(SQLRegisterParams(&h, 0, 0), 0);
  EXPECT_EQ(h, p.operand);
  EXPECT_EQ(SQLAnalysis().inputs.first, TR_NULL_HANDLE);
}

// Without registered fields every stored field is an output column,
// nullable by its null mode; a date is date-time text (code 16).
TEST_F(ServerColumns, OutputColumns) {
  CMPSwitches().serverSets = true;
  openContextOf(ord);
  ASSERT_EQ(SQLBuildOutputColumns(0, 1, 0), 0);
  EXPECT_EQ(rows(SQLAnalysis().outputs.first),
            (std::vector<std::string>{"no 10 1 0", "custid 8 1 0", "amount 14 1 0", "odate 16 1 0", "note 4 1 0"}));
  ServerColumn date;
  TreePoolHandle h = SQLAnalysis().outputs.first;
  for (int i = 0; i < 3; ++i) h = NDWord(h, ServerColumn::kNext);
  ASSERT_EQ(NDLoad(h, date), 0);
  EXPECT_EQ(date.valueType, 11);
  EXPECT_EQ(date.valueLength, 10);
  EXPECT_EQ(date.elementSize, 11);

  // Registered fields: only they are columns.
  CMPSwitches().serverSets = false;
  ASSERT_EQ(compile("find ord where amount > 1 and note = \"x\""), PRS_PARSED);
  SQLAnalysis().outputs = SQLRecordList();
  ASSERT_EQ(SQLBuildOutputColumns(0, 1, 0), 0);
  EXPECT_EQ(rows(SQLAnalysis().outputs.first), (std::vector<std::string>{"amount 14 1 0", "note 4 1 0"}));

  // A grouped retrieval's columns are not nullable and stand for item 0.
  NaryNode grouped;
  grouped.kind = EK_BLOCK_LIST;
  grouped.args = {ref(ord, "note", 3), ref(ord, "custid", 3)};
  SQLAnalysis().outputs = SQLRecordList();
  ASSERT_EQ(SQLBuildOutputColumns(0, 1, 0, NDNew(grouped)), 0);
  EXPECT_EQ(rows(SQLAnalysis().outputs.first), (std::vector<std::string>{"note 4 0 0", "custid 8 0 0"}));
  EXPECT_EQ(NDWord(grouped.args[0], FieldRefNode::kSlot), 0);
}

// Server-set entries (the registrations) that name the first key column of
// their item keep their context; any other turns the server-set use off.
TEST_F(ServerColumns, ServerSetKeys) {
  auto contexts = [] {
    std::vector<int> out;
    for (TreePoolHandle h = SQLAnalysis().registrations.first; h != TR_NULL_HANDLE;) {
      FieldRegistration r;
      if (NDLoad(h, r) != 0) break;
      out.push_back(r.context);
      h = r.next;
    }
    return out;
  };
  // Opening the test's own context empties the list: it is kept over it.
  auto check = [&](const char *statement) {
    EXPECT_EQ(compile(statement), PRS_PARSED) << statement;
    SQLRecordList entries = SQLAnalysis().registrations;
    openContextOf(cust);
    SQLAnalysis().registrations = entries;
    SQLCheckServerSetKeys(0, TR_NULL_HANDLE);
  };
  check("find cust where id > 1");
  EXPECT_EQ(contexts(), (std::vector<int>{0}));
  check("find cust where id > 1 and city = \"x\"");
  EXPECT_EQ(contexts(), (std::vector<int>{-1, -1}));
}

TEST_F(ServerColumns, ItemPosition) {
  ASSERT_EQ(compile("select amount from cust, ord where id = custid"), PRS_PARSED);
  GSResetSetSpecs();
  SetSpecContext *c = GSSetSpecPush();
  ASSERT_NE(GSAddSet(cust, TR_NULL_HANDLE, c, GS_ADD_NAMED), TR_NULL_HANDLE);
  ASSERT_NE(GSAddSet(ord, TR_NULL_HANDLE, c, GS_ADD_NAMED), TR_NULL_HANDLE);
  SQLOpenSetContext(TR_NULL_HANDLE, 0);
  EXPECT_EQ(SQLItemPosition(ord, 0, 2, 0), 1);
  EXPECT_EQ(SQLItemPosition(ord, 1, 1, 0), 0);
  EXPECT_EQ(SQLItemPosition(cust, 1, 1, 0), -1);
  EXPECT_EQ(SQLItemPosition(emp, 0, 2, 0), -1);
}

// ADD and CHANGE send one column per assigned field, and for a value of
// $serverfunction one column per argument after its SQL text.
TEST_F(ServerColumns, ValueColumns) {
  auto assign = [](TreePoolHandle target, TreePoolHandle value) {
    BinaryNode a;
    a.kind = EK_ASSIGN;
    a.left = target;
    a.right = value;
    return NDNew(a);
  };
  NaryNode function;
  function.kind = EK_SERVERFUNCTION;
  function.args = {NDNewConstant(EK_CONST, VAL_CHAR, "f(?, ?)", 7, 0), CMPVariableNode(t1, EK_VARIABLE),
                   CMPNumberNode("12", 2)};
  NaryNode values;
  values.kind = EK_BLOCK_LIST;
  values.args = {assign(ref(cust, "name"), NDNewConstant(EK_CONST, VAL_CHAR, "x", 1, 0)),
                 assign(ref(cust, "city"), NDNew(function)), assign(ref(ord, "note", 1), CMPNumberNode("1", 1))};
  SQLAnalysis().outputs = SQLRecordList();
  ASSERT_EQ(SQLBuildValueColumns(NDNew(values), 0), 0);
  EXPECT_EQ(rows(SQLAnalysis().outputs.first), (std::vector<std::string>{"name 2 1 0", "kind4 2 1 0", "kind1 14 1 0"}))
      << "the field of another item is no value of this one";
}
