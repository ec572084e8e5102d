// Test fixture of the SQL expression writer: the shipped dialect of the
// build's home loaded for server 20 (alias "PG1" of "tarvosk"), a
// dictionary with three server sets and their fields, one set context of
// the compiler with four items (Orders through the alias "o", Lines,
// Parts through the role "Supplier", Orders without alias), and builders
// of expression nodes in the tree pool.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/eval_alloc.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"
#include "server_names_fixture.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/sql_translation.h"
#include "temp_dir.h"

// Gives each test a started gateway, a small dictionary and one set context, so that hand-built
// expression trees can be turned into SQL text without compiling a statement. SetUp starts the
// gateway first, then makes the sets and fields, and last fills the context whose item indexes the
// field nodes carry in their slot. The node builders put their results in the tree pool and return
// handles, which generated() passes to SQLGenExpr before joining the written chunks. Gateway,
// translation state, text buffer and set contexts are shared by the whole process, which is why
// TearDown clears them and startGateway sets them anew.
class ExprSqlTest : public ServerNamesTest {
 protected:
  static constexpr int kServer = 20;
  // Item indexes of the set context.
  static constexpr int kOrders = 0, kLines = 1, kParts = 2, kOrdersBare = 3;

  // A member, not a line of SetUp, so the variable is already set when SetUp starts the gateway.
  ScopedEnv sqlcpi{"SQLCPI", VAK_TEST_HOME_DIR};
  DictObject *orders = nullptr, *lines = nullptr, *parts = nullptr, *supplier = nullptr;
  DictObject *name = nullptr, *note = nullptr, *qty = nullptr, *price = nullptr, *code = nullptr,
             *label = nullptr;
  // Pushed by SetUp; the item and alias helpers below all work on this one context.
  SetSpecContext *context = nullptr;

  void SetUp() override {
    ServerNamesTest::SetUp();
    home.write(SRV_ALIAS_FILE, "20 tarvosk PG1\n");
    startGateway();
    orders = object("Orders", DD_KIND_ENTITY_SET);
    lines = object("Lines", DD_KIND_ENTITY_SET);
    parts = object("Parts", DD_KIND_ENTITY_SET);
    supplier = object("Supplier", DD_KIND_ROLE);
    ASSERT_TRUE(orders && lines && parts && supplier);
    name = object("Name", DD_KIND_FIELD, orders);
    note = object("Note", DD_KIND_FIELD, orders);
    qty = object("Qty", DD_KIND_FIELD, orders);
    price = object("Price", DD_KIND_FIELD, lines);
    code = object("Code", DD_KIND_FIELD, lines);
    label = object("Label", DD_KIND_FIELD, parts);
    ASSERT_TRUE(name && note && qty && price && code && label);
    // Only some objects get names of their own for the server: Orders has owner and table, Lines a
    // table without owner, Parts neither; of the fields only Name and Price have a column name.
    // Tests can so meet both the named and the unnamed case.
    setName(orders, SQL_OWNER_NAME_AT, "sales");
    setName(orders, SQL_TABLE_NAME_AT, "ORDERS");
    setName(lines, SQL_TABLE_NAME_AT, "LINE_T");
    setName(name, SQL_COLUMN_NAME_AT, "CNAME");
    setName(price, SQL_COLUMN_NAME_AT, "PRICE");
    GSResetSetSpecs();
    context = GSSetSpecPush();
    ASSERT_NE(context, nullptr);
    addItem(kOrders, orders, orders, SQL_JOIN_INNER);
    addItem(kLines, lines, lines, SQL_JOIN_INNER);
    // The one item whose named object differs from the resolved one: the role is what was written,
    // Parts is the set behind it.
    addItem(kParts, supplier, parts, SQL_JOIN_INNER);
    addItem(kOrdersBare, orders, orders, SQL_JOIN_INNER);
    // Needs the item in place, because addAlias copies its objects from the table entry. Item 3 is
    // the same set but gets no alias.
    ASSERT_EQ(addAlias("o", kOrders), 0);
  }
  void TearDown() override {
    GSResetSetSpecs();
    SQLTerminate();
    ServerNamesTest::TearDown();
  }

  // The gateway with the shipped dialect loaded for server 20, whose kind
  // is the product's (none: not reported yet).
  void startGateway(const char *product = nullptr) {
    // Ending the gateway first lets a test call this again in its middle, for instance to change
    // to another product.
    SQLTerminate();
    ASSERT_EQ(SQLInit(), 0);
    ASSERT_EQ(SRVLoadDialect(kServer), 0);
    if (product) SRVKindCode(kServer, product);
    SQLTranslationState &t = SQLTranslation();
    t.currentServer = kServer;
    // Read after SRVKindCode, so that the state holds the kind of the product just given.
    t.serverKind = SRVServerKind(kServer);
    t.changesRows = false;
    t.tableItemWritten = false;
    SQLResetText();
  }
  // Refers into the loaded dialect itself, so a test can change an entry in place; take it again
  // after startGateway, which reloads the dialect. An index outside the entries throws.
  DialectEntry &entry(int kind) { return SRVDialectOf(kServer)->entries.at(size_t(kind)); }

  void addItem(int position, DictObject *named, DictObject *resolved, uint8_t join) {
    SetTableEntry e;
    e.named = named;
    e.resolved = resolved;
    e.joinKind = join;
    GSPutEntry(context, position, e);
    // The last index only grows: after items 0 to 3 it is 3, and writing item 1 again leaves it at
    // 3.
    if (context->lastItem < position) context->lastItem = int16_t(position);
  }
  uint8_t joinOf(int position) {
    SetTableEntry e;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(GSGetEntry(context, position, e));
    return e.joinKind;
  }
  void setJoin(int position, uint8_t join) {
    SetTableEntry e;
    // Reads the whole entry first, so that only the join kind changes and the other fields are
    // written back as they were.
    ASSERT_TRUE(GSGetEntry(context, position, e));
    e.joinKind = join;
    GSPutEntry(context, position, e);
  }
  int16_t addAlias(const char *alias, int position) {
    SetTableEntry e;
    EXPECT_TRUE(GSGetEntry(context, position, e));
    SetItemRecord r;
    r.named = e.named;
    r.resolved = e.resolved;
    r.firstEntry = int16_t(position);
    TreePoolHandle item = EVAllocPersistent(nullptr, GS_ITEM_SIZE);
    GSPutItem(item, r);
    return GSAddAlias(context, alias, int(std::strlen(alias)), item);
  }

  // ---- nodes

  static TreePoolHandle text(const std::string &value, uint8_t type = VAL_CHAR, bool trim = false) {
    TreePoolHandle h = NDNewConstant(EK_CONST, type, value.data(), int16_t(value.size()), 0);
    // The trim flag is no argument of NDNewConstant, so it is set in the stored node, just behind
    // the fixed part.
    if (trim) NDPeek(h, ConstNode::kSize)[ConstNode::kTrim] = 1;
    return h;
  }
  // A counted text constant: its count, then the text.
  static TreePoolHandle counted(const std::string &value, uint8_t type = VAL_VARCHAR) {
    std::string bytes(2, '\0');
    // The count takes two bytes, low byte first: "ab" becomes 02 00 61 62, a constant of 4 bytes.
    BYTPut16LE(reinterpret_cast<uint8_t *>(bytes.data()), uint16_t(value.size()));
    bytes += value;
    return NDNewConstant(EK_CONST, type, bytes.data(), int16_t(bytes.size()), 0);
  }
  static TreePoolHandle integer(int32_t value, uint8_t type = VAL_LONGINT, int16_t scale = 0) {
    uint8_t bytes[4];
    BYTPut32LE(bytes, uint32_t(value));
    // A VAL_INT constant has two bytes, so only the low 16 bits count: 300 is stored as 2C 01, and
    // 70000 would become 4464.
    if (type == VAL_INT) BYTPut16LE(bytes, uint16_t(value));
    return NDNewConstant(EK_CONST, type, bytes, type == VAL_INT ? 2 : 4, scale);
  }
  static TreePoolHandle number(double value, int16_t decimals, uint8_t type = VAL_DOUBLE) {
    if (type == VAL_DOUBLE) return CMPDoubleConstant(value, decimals);
    uint8_t bytes[8];
    BYTPutDoubleLE(bytes, value);
    return NDNewConstant(EK_CONST, type, bytes, 8, decimals);
  }
  // Type, length and decimals come from the caller and are not looked up in the dictionary; the
  // item index goes into the slot and must be one of the context's items.
  TreePoolHandle field(DictObject *f, int item, uint8_t type, int16_t length, int16_t decimals = 0) {
    FieldRefNode n;
    n.type = type;
    n.length = length;
    n.decimals = decimals;
    n.slot = int16_t(item);
    n.objectId = f->id;
    return NDNew(n);
  }
  // Fields of the items (Orders through "o" unless another item is given).
  TreePoolHandle nameOf(int item = kOrders) { return field(name, item, VAL_CHAR, 10); }
  TreePoolHandle noteOf(int item = kOrders) { return field(note, item, VAL_VARCHAR, 20); }
  TreePoolHandle qtyOf(int item = kOrders) { return field(qty, item, VAL_LONGINT, 4); }
  TreePoolHandle priceOf(int item = kLines) { return field(price, item, VAL_DOUBLE, 8, 2); }
  TreePoolHandle codeOf(int item = kLines) { return field(code, item, VAL_CHAR, 10); }
  TreePoolHandle labelOf(int item = kParts) { return field(label, item, VAL_CHAR, 8); }

  static TreePoolHandle variable(uint8_t type, int16_t length) {
    VarRefNode v;
    v.type = type;
    v.length = length;
    return NDNew(v);
  }
  // A parameter node (kind 12) for the replaced expression, typed by it,
  // with a conversion code when one is given.
  static TreePoolHandle param(TreePoolHandle replaced, int32_t conversion = -1,
                              TreePoolHandle typeExpression = TR_NULL_HANDLE) {
    IndirectNode n;
    n.operand = replaced;
    n.typeExpression = typeExpression;
    // Any negative code means no conversion, while 0 is a code like others and is stored, as four
    // bytes in the tree pool.
    if (conversion >= 0) {
      uint8_t bytes[4];
      BYTPut32LE(bytes, uint32_t(conversion));
      n.conversion = TRAllocCopy(bytes, 4);
    }
    return NDNew(n);
  }
  // The compiler's own node builders.
  static TreePoolHandle binary(int kind, TreePoolHandle l, TreePoolHandle r) { return CMPBinaryNode(kind, l, r); }
  static TreePoolHandle unary(int kind, TreePoolHandle x) { return CMPUnaryNode(kind, x); }
  static TreePoolHandle ternary(int kind, TreePoolHandle a, TreePoolHandle b, TreePoolHandle c) {
    return CMPTernaryNode(kind, a, b, c);
  }
  static TreePoolHandle nary(int kind, std::initializer_list<TreePoolHandle> args) {
    NaryNode n;
    n.kind = int16_t(kind);
    n.args = args;
    return NDNew(n);
  }
  static TreePoolHandle sqlText(const std::string &value) {
    SqlTextNode s;
    s.length = int16_t(value.size());
    // Copied without a closing zero byte, so the node's length alone tells where the text ends.
    s.text = TRAllocCopy(value.data(), int32_t(value.size()));
    return NDNew(s);
  }

  // The text of one tree in a mode, from an empty buffer; *rc its result.
  static std::string generated(TreePoolHandle tree, int mode, int join, int16_t *rc) {
    // Without the reset the text of an earlier tree would stand before this one.
    SQLResetText();
    *rc = SQLGenExpr(tree, mode, join);
    // Joined whatever the result code, so a failing call still shows what had been written.
    return SQLJoinText();
  }
  // For trees that must succeed: a nonzero code fails the test and prints the text. A test that
  // expects an error uses the form with rc.
  static std::string generated(TreePoolHandle tree, int mode = SQL_MODE_QUALIFIED, int join = 0) {
    int16_t rc = 0;
    std::string out = generated(tree, mode, join, &rc);
    EXPECT_EQ(rc, 0) << out;
    return out;
  }
};
