// Server names of dictionary objects in SQL text, against a real root
// directory: owner, table and alias of sets (an entity set and a
// relationship with its linked structure record) and column names of
// fields, with and without their name records, and failing reads.
#include <cstring>
#include <string>

#include "runtime/os/string_utils.h"
#include "server_names_fixture.h"

namespace {

// Fixture that gives each case a fresh SQL text, so an expected string is exactly what one
// SQLAppendObjectName call added.
class ObjectNamesTest : public ServerNamesTest {
 protected:
  // Resets the text, appends one name and returns the joined result. Without rc, a nonzero code
  // fails the test here; a case that expects a failure must pass rc and check the code itself.
  static std::string written(DictObject *name, DictObject *table, bool owner, bool tableSwitch, bool column,
                             int16_t *rc = nullptr) {
    // The text outlives a call, so without the reset a case would also return what earlier cases
    // appended.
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
  // Gets no name records at all, so its dictionary name "Bare" is what the text must show; qty
  // plays the same part for columns.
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

  // With column false, name is an alias, left out when it is null or the table itself: alias "o"
  // on orders gives "sales." + "ORDERS" + " o". With column true it is a column, joined to the
  // table by a dot, or standing alone when table is null. The last row turns the table off and
  // keeps only the owner with its dot.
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

// Points one name address at a time to an unreadable record and expects the dictionary's own error
// code to come back unchanged.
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
  // A zero here would let the cases below pass without any read having failed.
  ASSERT_NE(expected, 0);
  // Each row switches on just the part whose address is broken, so the failing read is the one at
  // offset.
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
    // The first two rows share the set, so its address is cleared to keep one bad name per case.
    setAddress(c.object, c.offset, RecordAddress{});
  }
}

// A server name that is not a plain identifier never reaches the text.
TEST_F(ObjectNamesTest, NamesThatAreNotPlainIdentifiersAreRefused) {
  // '#' and '_' may lead a name, while '$' and digits may only follow; bytes outside ASCII are
  // refused.
  struct Name {
    const char *text;
    bool plain;
  } names[] = {
      {"ORDERS", true}, {"_t1", true}, {"#tmp", true}, {"a$b#c_9", true}, {"x", true},
      {"", false}, {"1abc", false}, {"$abc", false}, {"a b", false}, {"a;DROP", false}, {"a.b", false},
      {"\"q\"", false}, {"a-b", false}, {"caf\xc3\xa9", false},
  };
  for (const Name &n : names)
    EXPECT_EQ(UTIsPlainIdentifier(n.text, int(std::strlen(n.text))), n.plain ? 1 : 0) << n.text;
  // Pins the length limit from both sides: 128 characters pass, 129 do not.
  std::string longest(128, 'a');
  EXPECT_EQ(UTIsPlainIdentifier(longest.data(), 128), 1);
  EXPECT_EQ(UTIsPlainIdentifier((longest + "a").data(), 129), 0);

  DictObject *set = object("Orders", DD_KIND_ENTITY_SET);
  DictObject *field = object("Amount", DD_KIND_FIELD, set);
  ASSERT_TRUE(set && field);
  struct Case {
    DictObject *object;
    int offset;
    bool owner, table, column;
  } cases[] = {
      {set, SQL_OWNER_NAME_AT, true, true, false},
      {set, SQL_TABLE_NAME_AT, false, true, false},
      {field, SQL_COLUMN_NAME_AT, false, false, true},
  };
  // The stored name has a semicolon and blanks. The text must end up empty, even in the owner row,
  // where a table and an alias would follow, so a refusal leaves no partial name behind.
  for (const Case &c : cases) {
    setName(c.object, c.offset, "x; DELETE FROM t");
    int16_t rc = 0;
    EXPECT_EQ(written(field, set, c.owner, c.table, c.column, &rc), "") << c.offset;
    EXPECT_EQ(rc, EC_SQL_TEXT) << c.offset;
    setAddress(c.object, c.offset, RecordAddress{});
  }
}
