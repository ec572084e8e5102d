// Item texts and their mnemonics, the scratch buffer, and the texts a store
// writes into the fields' variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/builders/expr_builders.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "form_buffer_fixture.h"
#include "forms/values/field_values.h"
#include "forms/values/item_text.h"
#include "interpreter/sys_vars.h"
#include "interpreter/event_vars.h"
#include "runtime/values/bytes.h"

namespace {

// A doubled ampersand is skipped as a pair and names nothing, so in "Save && &quit" the mnemonic
// comes from the "q", given in upper case. With no single ampersand before a character, as in
// "end&", it is 0. With escapes on, "\t" becomes a tab and the first "\r" a backspace, while a
// second "\r" stays as two characters.
TEST(ItemTextTest, TheFirstSingleAmpersandNamesTheMnemonic) {
  struct Case {
    std::string in;
    bool escapes;
    char mnemonic;
    std::string out;
  } cases[] = {
      {"E&xit", false, 'X', "E&xit"},
      {"Save && &quit", false, 'Q', "Save && &quit"},
      {"A&&B&&", false, 0, "A&&B&&"},
      {"&a&b", false, 'A', "&a&b"},
      {"Tab\\there\\r\\r", true, 0, "Tab\there\b\\r"},
      {"Tab\\t", false, 0, "Tab\\t"},
      {"end&", false, 0, "end&"},
  };
  for (const Case &c : cases) {
    std::string text = c.in;
    // Starting from "?" shows that the parser itself writes the 0 when there is no mnemonic.
    char mnemonic = '?';
    int n = FMParseItemText(text.data(), int(text.size()), &mnemonic, c.escapes);
    EXPECT_EQ(mnemonic, c.mnemonic) << c.in;
    // The text is rewritten in place and may shrink, so only the first n characters count; what
    // follows them is left over.
    EXPECT_EQ(text.substr(0, size_t(n)), c.out) << c.in;
  }
}

TEST(ScratchBufferTest, TheStaticBytesAreLentOnce) {
  // 512 bytes still fit the static buffer, and 513 do not. There is a single loan at a time, and a
  // request made during it goes to the heap, however small.
  char *a = FMScratchAlloc(512);
  EXPECT_TRUE(FMScratchLent());
  char *b = FMScratchAlloc(10);  // lent already: from the heap
  char *c = nullptr;
  EXPECT_NE(a, b);
  FMScratchFree(a);
  EXPECT_FALSE(FMScratchLent());
  c = FMScratchAlloc(513);       // beyond the static bytes
  EXPECT_NE(c, a);
  // The static bytes are free at this point, yet the oversized request does not take them, so the
  // lent flag stays off.
  EXPECT_FALSE(FMScratchLent());
  char *d = FMScratchAlloc(1);
  EXPECT_EQ(d, a);
  // Blocks of either origin go back through the same function, which has to tell the static one
  // from those of the heap.
  FMScratchFree(d);
  FMScratchFree(b);
  FMScratchFree(c);
}

// A blank number or date is stored as "0" from either source, and an empty text default as one
// blank. Trailing blanks are dropped, so "Bob " becomes "Bob". In a date each underscore counts as
// a zero: "1_/_" gives "10/0".
TEST(StoreTextTest, DefaultsOfNumbersAndDatesAreZero) {
  struct Case {
    uint8_t kind;
    std::string defaultText, value;
    int source;
    std::string stored;
  } cases[] = {
      {2, "", "    ", FM_STORE_DEFAULTS, "0"},
      {3, "", "    ", FM_STORE_DEFAULTS, "0"},
      {1, "", "abc ", FM_STORE_DEFAULTS, " "},
      {1, "Ann", "Bob ", FM_STORE_DEFAULTS, "Ann"},
      {1, "Ann", "Bob ", FM_STORE_VALUES, "Bob"},
      {2, "", "    ", FM_STORE_VALUES, "0"},
      {3, "", "1_/_", FM_STORE_VALUES, "10/0"},
  };
  for (const Case &c : cases) {
    FieldDefinition d;
    d.record[CFR_KIND] = c.kind;
    // The length of 4 must agree with the values in the table, each of which has exactly four
    // characters; the value pointer carries no length of its own.
    BYTPut16LE(d.record + CFR_LENGTH, 4);
    d.defaultText = {c.defaultText.c_str(), int16_t(c.defaultText.size())};
    std::string value = c.value;
    FieldInstance f;
    f.definition = &d;
    f.value = reinterpret_cast<uint8_t *>(value.data());
    char out[32];
    FMStoreText(f, c.source, out, int(sizeof out));
    EXPECT_EQ(std::string(out), c.stored) << int(c.kind) << " " << c.value;
  }
}

// Stores into real variables: application variables of the session
// directory, evaluated through the expression evaluator.
class FieldStoreTest : public FormBufferTest {
 protected:
  void SetUp() override {
    FormBufferTest::SetUp();
    // The references built below are nodes from this pool, so it must be ready before any variable
    // is touched.
    ASSERT_EQ(TRInitPool(), 0);
    ASSERT_EQ(EVInitSysVars(), 0);
  }
  // The directory sits in the upper 16 bits and the variable's number is added with an or: 2 << 16
  // is 131072, and number 61 gives 131133.
  static constexpr int32_t kSessionDirectory = 2 << 16;
  // A reference to the variable, or with a subscript (from 1) to that
  // element of a variable of `count` elements.
  static TreePoolHandle reference(int32_t variable, int16_t width, int subscript = 0, int16_t count = 1) {
    VarRefNode v;
    v.kind = EK_VARIABLE;
    v.type = VAL_CHAR;
    v.length = width;
    v.objectId = variable;
    // A subscript of 0 means the plain variable. Otherwise the node changes kind, carries the
    // subscript as a number node and the element count beside it, as in element 2 of 3.
    if (subscript > 0) {
      const std::string number = std::to_string(subscript);
      v.kind = EK_VAR_BY_NODE;
      v.target = CMPNumberNode(number.c_str(), int(number.size()));
      v.word22 = count;
    }
    return NDNew(v);
  }
  // The text a variable holds, as the field load reads it ("<null>" none).
  static std::string textOf(int32_t variable, int16_t width, int subscript = 0, int16_t count = 1) {
    char buffer[64] = {};
    int16_t length = 0;
    // The text goes to buffer + 1 because the state byte is written just in front of it; the size
    // passed is one less for the same reason. Passing the start of the buffer would put that byte
    // outside the array.
    XSVariableToText(reference(variable, width, subscript, count), buffer + 1, int(sizeof buffer) - 1, &length);
    if (buffer[0] != char(VAL_STATE_VALUE)) return "<null>";
    return std::string(buffer + 1, size_t(length));
  }
  static void setText(int32_t variable, int16_t width, const char *text, int subscript = 0, int16_t count = 1) {
    XSSetVariableFromText(reference(variable, width, subscript, count), text);
  }
};

TEST_F(FieldStoreTest, StoringTheDefaultsWritesZeroIntoANumericFieldsVariable) {
  // One entry of a numeric field (no default text) and a text field with one.
  UICacheEntry *e = nullptr;
  buffer_.currentDisplay = 11;
  ASSERT_EQ(FMTakeSlot(&buffer_, 11, 2, &e), 0);
  const int32_t amount = kSessionDirectory | 61, label = kSessionDirectory | 62;
  struct Field {
    uint8_t kind;
    int32_t variable;
    const char *defaultText;
  } fields[] = {{2, amount, ""}, {1, label, "Ann"}};
  for (int i = 0; i < 2; ++i) {
    FieldDefinition *d = FMFieldOf(&buffer_, *e, i);
    d->record[CFR_KIND] = fields[i].kind;
    d->record[CFR_ROW] = uint8_t(i + 1);
    d->record[CFR_COLUMN] = 1;
    d->record[CFR_WIDTH] = 6;
    BYTPut16LE(d->record + CFR_LENGTH, 6);
    d->variable = fields[i].variable;
    d->defaultText = {fields[i].defaultText, int16_t(std::strlen(fields[i].defaultText))};
    // A field of length 6 takes 7 bytes of the record, so the offsets are 0 and 7 and the record
    // length is 14. The three figures have to be changed together.
    d->valueOffset = int16_t(i * 7);
  }
  e->recordLength = 14;
  // The values are allocated once the fields and the record length are set, and the layout then
  // builds the live instances that the store walks through.
  FMAllocValues(&buffer_, e);
  FMLayoutFields(&buffer_, {e}, 0, 0);
  // Both variables start with contents that differ from the defaults, so an omitted store would be
  // noticed.
  setText(amount, 6, "42");
  setText(label, 6, "Bob");
  ASSERT_EQ(textOf(amount, 6), "42");
  // The values typed are kept out of it: source 2 stores the defaults.
  std::memcpy(FMLive()->table[0]->value, "7     ", 6);
  EXPECT_EQ(FMStoreFieldValues(&buffer_, FM_STORE_DEFAULTS, 0, 0, 2), 2);
  EXPECT_EQ(textOf(amount, 6), "0");
  EXPECT_EQ(textOf(label, 6), "Ann");
  // Source 1 stores the value of the field.
  EXPECT_EQ(FMStoreFieldValues(&buffer_, FM_STORE_VALUES, 0, 0, 2), 2);
  EXPECT_EQ(textOf(amount, 6), "7");
}

// Each occurrence of a repeated form has its own element of the field's
// variable: the load reads element occurrence + 1, the store writes it.
TEST_F(FieldStoreTest, EachOccurrenceOfARepeatedFormLoadsAndStoresItsOwnElement) {
  UICacheEntry *e = nullptr;
  buffer_.currentDisplay = 12;
  ASSERT_EQ(FMTakeSlot(&buffer_, 12, 1, &e), 0);
  const int32_t who = kSessionDirectory | 63;
  FieldDefinition *d = FMFieldOf(&buffer_, *e, 0);
  d->record[CFR_KIND] = 1;
  d->record[CFR_ROW] = 1;
  d->record[CFR_COLUMN] = 1;
  d->record[CFR_WIDTH] = 6;
  BYTPut16LE(d->record + CFR_LENGTH, 6);
  d->variable = who;
  d->defaultText = {"none", 4};
  d->valueOffset = 0;
  e->recordLength = 7;
  e->down = e->occurrences = 3;
  e->height = 1;
  FMAllocValues(&buffer_, e);
  FMLayoutFields(&buffer_, {e}, 0, 0);
  // One field in three occurrences makes three live instances.
  ASSERT_EQ(FMLive()->nextInstance, 3);
  // The third element is left unset on purpose, to reach the default on loading.
  setText(who, 6, "Ann", 1, 3);
  setText(who, 6, "Bob", 2, 3);
  FMLoadFieldValues(&buffer_);
  // Instances are found by their occurrence number, so the test does not depend on their order in
  // the table.
  auto valueOf = [&](int occurrence) {
    for (int i = 0; i < FMLive()->nextInstance; ++i)
      if (const FieldInstance &f = *FMLive()->table[size_t(i)]; f.occurrence == occurrence)
        return std::string(reinterpret_cast<const char *>(f.value), 6);
    return std::string("<none>");
  };
  EXPECT_EQ(valueOf(0), "Ann   ");
  EXPECT_EQ(valueOf(1), "Bob   ");
  EXPECT_EQ(valueOf(2), "none  ") << "a null element gives the default";
  // Only the last occurrence is edited. The store writes all three, so the first two elements get
  // back what was loaded and the third changes from null to "Cid".
  for (int i = 0; i < FMLive()->nextInstance; ++i)
    if (FieldInstance &f = *FMLive()->table[size_t(i)]; f.occurrence == 2) std::memcpy(f.value, "Cid   ", 6);
  EXPECT_EQ(FMStoreFieldValues(&buffer_, FM_STORE_VALUES, 0, 0, 3), 3);
  EXPECT_EQ(textOf(who, 6, 1, 3), "Ann");
  EXPECT_EQ(textOf(who, 6, 2, 3), "Bob");
  EXPECT_EQ(textOf(who, 6, 3, 3), "Cid");
  EXPECT_EQ(textOf(who, 6), "Ann") << "the variable itself is the first occurrence's";
}

}  // namespace
