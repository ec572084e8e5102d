// Server names of dictionary objects in SQL text, against a real root
// directory: owner, table and alias of sets (an entity set and a
// relationship with its linked structure record) and column names of
// fields, with and without their name records, and failing reads.
#include <string>

#include "dictionary_fixture.h"
#include "storage/records/record_address.h"
#include "sqlgateway/sql_object_names.h"
#include "sqlgateway/sql_text.h"
#include "runtime/memory/tree_pool.h"

namespace {

class ObjectNamesTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    SQLResetText();
  }

  // The record holding a set's or field's server names (read for update).
  static DescriptorSlot *namesSlot(DictObject *o) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 2, &code);
    EXPECT_NE(s, nullptr) << o->name;
    if (s && o->kind == DD_KIND_RELATIONSHIP_FILE) s = DIRReadLinkedDescriptor(s, 2, &code);
    return s;
  }
  // A new object whose name addresses are all block -1, as the definition
  // compiler leaves them; a relationship gets its linked structure record.
  static DictObject *object(const char *name, int kind, DictObject *owner = nullptr) {
    DictObject *o = make(name, kind, owner);
    if (!o) return nullptr;
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 2, &code);
    if (kind == DD_KIND_FIELD) RAPut(s->record + SQL_COLUMN_NAME_AT, RecordAddress{});
    if (kind == DD_KIND_RELATIONSHIP_FILE) {
      DescriptorSlot *linked = DIRAddStructure(s, &code);
      EXPECT_NE(linked, nullptr);
      EXPECT_EQ(DIRWriteDescriptor(s), 0);
      s = linked;
    }
    if (kind != DD_KIND_FIELD) {
      RAPut(s->record + SQL_OWNER_NAME_AT, RecordAddress{});
      RAPut(s->record + SQL_TABLE_NAME_AT, RecordAddress{});
    }
    EXPECT_EQ(DIRWriteDescriptor(s), 0);
    return o;
  }
  // Stores a name record and its address at offset of the object's names record.
  static void setName(DictObject *o, int offset, const std::string &text) {
    DescriptorSlot *s = namesSlot(o);
    RecordAddress at;
    ASSERT_EQ(DDAddAuxRecord(s, &at, reinterpret_cast<const uint8_t *>(text.data()), int(text.size())), 0);
    RAPut(s->record + offset, at);
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
  }
  static void setAddress(DictObject *o, int offset, RecordAddress at) {
    DescriptorSlot *s = namesSlot(o);
    RAPut(s->record + offset, at);
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
  }
  static std::string written(DictObject *name, DictObject *table, bool owner, bool tableSwitch, bool column,
                             int16_t *rc = nullptr) {
    SQLResetText();
    int16_t r = SQLAppendObjectName(name, table, owner, tableSwitch, column);
    if (rc)
      *rc = r;
    else
      EXPECT_EQ(r, 0);
    return SQLJoinText();
  }
};

}  // namespace

TEST_F(ObjectNamesTest, OwnerTableAliasAndColumn) {
  DictObject *orders = object("Orders", DD_KIND_ENTITY_SET);
  DictObject *plain = object("Plain", DD_KIND_ENTITY_SET);
  DictObject *bare = object("Bare", DD_KIND_ENTITY_SET);
  DictObject *lines = object("Lines", DD_KIND_RELATIONSHIP_FILE);
  DictObject *amount = object("Amount", DD_KIND_FIELD, orders);
  DictObject *qty = object("Qty", DD_KIND_FIELD, orders);
  DictObject *alias = object("o", DD_KIND_ROLE);
  ASSERT_TRUE(orders && plain && bare && lines && amount && qty && alias);
  setName(orders, SQL_OWNER_NAME_AT, "sales");
  setName(orders, SQL_TABLE_NAME_AT, "ORDERS");
  setName(plain, SQL_TABLE_NAME_AT, "PLAIN_T");
  setName(lines, SQL_OWNER_NAME_AT, "inv");
  setName(lines, SQL_TABLE_NAME_AT, std::string("LINES") + '\0');  // a record with its NUL
  setName(amount, SQL_COLUMN_NAME_AT, "AMT");

  struct Case {
    DictObject *name, *table;
    bool owner, tableSwitch, column;
    const char *text;
  } cases[] = {
      {alias, orders, true, true, false, "sales.ORDERS o"},
      {orders, orders, true, true, false, "sales.ORDERS"},
      {nullptr, orders, true, true, false, "sales.ORDERS"},
      {alias, orders, false, true, false, "ORDERS o"},
      {alias, plain, true, true, false, "PLAIN_T o"},
      {alias, bare, true, true, false, "Bare o"},
      {alias, lines, true, true, false, "inv.LINES o"},
      {amount, nullptr, false, false, true, "AMT"},
      {qty, nullptr, false, false, true, "Qty"},
      {amount, orders, true, true, true, "sales.ORDERS.AMT"},
      {amount, orders, false, true, true, "ORDERS.AMT"},
      {qty, bare, true, true, true, "Bare.Qty"},
      {nullptr, orders, true, false, false, "sales."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(written(c.name, c.table, c.owner, c.tableSwitch, c.column), c.text) << c.text;
}

TEST_F(ObjectNamesTest, FailingReadsReturnTheDictionarysCode) {
  DictObject *set = object("Broken", DD_KIND_ENTITY_SET);
  DictObject *field = object("Bad", DD_KIND_FIELD, set);
  ASSERT_TRUE(set && field);
  RecordAddress nowhere;
  nowhere.TblockNum = 9999;
  nowhere.TOffset = 3;
  // What the dictionary itself answers for that address.
  uint8_t buffer[260];
  int length = 0;
  int16_t expected = 0;
  EXPECT_EQ(DDReadAuxRecord(namesSlot(set), &nowhere, buffer, &length, &expected), nullptr);
  ASSERT_NE(expected, 0);
  struct Case {
    DictObject *object;
    int offset;
    DictObject *name, *table;
    bool owner, tableSwitch, column;
  } cases[] = {
      {set, SQL_OWNER_NAME_AT, nullptr, set, true, true, false},
      {set, SQL_TABLE_NAME_AT, nullptr, set, false, true, false},
      {field, SQL_COLUMN_NAME_AT, field, nullptr, false, false, true},
  };
  for (const Case &c : cases) {
    setAddress(c.object, c.offset, nowhere);
    int16_t rc = 0;
    written(c.name, c.table, c.owner, c.tableSwitch, c.column, &rc);
    EXPECT_EQ(rc, expected) << c.offset;
    setAddress(c.object, c.offset, RecordAddress{});
  }
}
