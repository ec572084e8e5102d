// The field table of an open display: its capacity, the occurrences of a
// repeated component, the case codes, and the level stack.
#include <gtest/gtest.h>

#include <memory>

#include "form_buffer_fixture.h"
#include "forms/cache/definition_cache.h"
#include "forms/display/field_display.h"
#include "forms/fields/field_table.h"
#include "forms/values/form_report.h"
#include "runtime/errors/language_file.h"
#include "runtime/values/bytes.h"
#include "runtime/values/collate.h"
#include "runtime/memory/stmt_context.h"

namespace {

class FieldTableTest : public FormBufferTest {
 protected:
  // An entry of one value field of width 4 at row 1, column 1.
  UICacheEntry *oneField(uint32_t id, int down, int across, char layout) {
    UICacheEntry *e = nullptr;
    buffer_.currentDisplay = id;
    EXPECT_EQ(FMTakeSlot(&buffer_, id, 1, &e), 0);
    FieldDefinition *d = FMFieldOf(&buffer_, *e, 0);
    d->record[CFR_ROW] = 1;
    d->record[CFR_COLUMN] = 1;
    d->record[CFR_WIDTH] = 4;
    d->record[CFR_HEIGHT] = 1;
    BYTPut16LE(d->record + CFR_LENGTH, 4);
    d->valueOffset = 0;
    e->recordLength = 5;
    e->down = int16_t(down);
    e->across = int16_t(across);
    e->occurrences = int16_t(down * across);
    e->layout = layout;
    e->row = e->column = 1;
    e->height = 1;
    e->width = 5;
    FMAllocValues(&buffer_, e);
    return e;
  }
};

TEST_F(FieldTableTest, TheTableGrowsInStepsOfFifty) {
  struct Case {
    int fields, capacity;
  } cases[] = {{0, 50}, {1, 50}, {50, 50}, {51, 100}, {100, 100}, {101, 150}};
  for (const Case &c : cases) {
    FMAllocFieldTable(c.fields, false, false);
    EXPECT_EQ(FMLive()->capacity, c.capacity) << c.fields;
    EXPECT_EQ(FMLive()->instances.size(), size_t(c.capacity) + 1) << "the form-level instance leads";
    EXPECT_EQ(FMLive()->movementKey, FM_KEY_TABFORWARD);
  }
}

TEST_F(FieldTableTest, ARepeatedComponentNumbersItsOccurrencesByItsLayoutLetter) {
  struct Case {
    char layout;
    std::vector<int> occurrences;  // in row order
  } cases[] = {{'C', {0, 3, 1, 4, 2, 5}}, {'R', {0, 1, 2, 3, 4, 5}}};
  for (const Case &c : cases) {
    FMCacheEvict(&buffer_, 0, FM_EVICT_OBJECT, 0, 0);
    UICacheEntry *e = oneField(11, 3, 2, c.layout);
    FMLayoutFields(&buffer_, {e}, 0, 0);
    FormRuntimeState *s = FMLive();
    ASSERT_EQ(s->nextInstance, 6);
    std::vector<int> got;
    for (int i = 0; i < s->nextInstance; ++i) got.push_back(s->table[size_t(i)]->occurrence);
    EXPECT_EQ(got, c.occurrences) << c.layout;
    // Rows 1 to 3, columns 1 and 6; each occurrence has its own value.
    EXPECT_EQ(s->table[1]->row, 1);
    EXPECT_EQ(s->table[1]->column, 6);
    EXPECT_EQ(s->table[2]->row, 2);
    EXPECT_EQ(s->table[1]->value - s->table[0]->value, c.occurrences[1] * 5);
    EXPECT_EQ(s->extentRow, 3);
    EXPECT_EQ(s->extentColumn, 9);
  }
}

TEST_F(FieldTableTest, CaseCodesWithoutACollatingTableTouchOnlyAToZ) {
  VALClearCollatingTable();
  FieldDefinition d;
  struct Case {
    uint8_t code;
    std::string in, out;
  } cases[] = {{FM_CASE_UPPER, "abz\xe4 1", "ABZ\xe4 1"}, {FM_CASE_LOWER, "ABZ\xc4", "abz\xc4"}, {0x10, "aB", "aB"}};
  for (const Case &c : cases) {
    d.record[CFR_KIND] = uint8_t(1 | c.code);
    std::string v = c.in;
    FMApplyCase(d, reinterpret_cast<uint8_t *>(v.data()), int(v.size()));
    EXPECT_EQ(v, c.out);
  }
}

TEST_F(FieldTableTest, TheLevelStackKeepsTheOuterTable) {
  UICacheEntry *e = oneField(11, 2, 1, 'R');
  FMLayoutFields(&buffer_, {e}, 0, 0);
  FormRuntimeState *s = FMLive();
  s->current = 1;
  FieldInstance *second = s->table[1];
  FMPushInstance();
  EXPECT_EQ(s->nextInstance, 0);
  EXPECT_EQ(FMPopInstance(false), 0);
  EXPECT_EQ(s->nextInstance, 2);
  EXPECT_EQ(s->current, 1);
  EXPECT_EQ(s->table[1], second);
  EXPECT_EQ(FMPopInstance(false), FM_ERR_NO_LEVEL);
}

TEST(FormRuntimeStateTest, AFreshStateHasItsKeys) {
  auto plain = FMNewRuntimeState(false, false);
  EXPECT_EQ(plain->transmit.count, 1);
  EXPECT_EQ(plain->transmit.keys[0], FM_KEY_TRANSMIT_FRESH);
  EXPECT_EQ(plain->exitKeys.count, 0);
  auto framed = FMNewRuntimeState(true, false);
  ASSERT_EQ(framed->exitKeys.count, 1);
  EXPECT_EQ(framed->exitKeys.keys[0], FM_KEY_ESCAPE);
}

TEST_F(FieldTableTest, TheReportShowsFillScrollMarksAndNeedsAnExtent) {
  std::vector<std::string> rows;
  EXPECT_EQ(FMReportRows(&buffer_, rows), FM_ERR_NO_EXTENT);
  UICacheEntry *e = oneField(11, 1, 1, 'R');
  FieldDefinition *d = FMFieldOf(&buffer_, *e, 0);
  d->record[CFR_FILL] = '_';
  FMLayoutFields(&buffer_, {e}, 0, 0);
  buffer_.extentRow = FMLive()->extentRow;
  buffer_.extentColumn = FMLive()->extentColumn;
  FieldInstance &f = *FMLive()->table[0];
  // The field holds up to 7 characters in its 4 cells; the report shows its
  // display text, built from the value.
  f.maxLength = 7;
  FMPrepareDisplays();
  std::string value;
  struct Case {
    std::string value;
    int16_t scroll;
    std::string row;
  } cases[] = {{"ab  ", 0, "ab__"}, {"    ", 0, "____"}, {"abcdef", 0, "abc>"}, {"abcdef", 2, "<def"},
               {"abcdefg", 1, "<cd>"}};
  for (const Case &c : cases) {
    value = c.value;
    f.value = reinterpret_cast<uint8_t *>(value.data());
    f.valueLength = int16_t(value.size());
    FMBuildDisplay(f);
    f.scroll = c.scroll;
    ASSERT_EQ(FMReportRows(&buffer_, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    // The scroll marks are the language file's (default "<" and ">").
    std::string expected = c.row;
    for (char &ch : expected) {
      if (ch == '<') ch = LNGMaskCharacters()[5];
      if (ch == '>') ch = LNGMaskCharacters()[6];
    }
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(rows[0], expected) << c.value << " from " << c.scroll;
  }
}

// The group structure of a framed window's form and of a menu.
class FieldGroupTest : public FieldTableTest {
 protected:
  struct Shape {
    int16_t controlKind, tabIndex, group, number;
  };
  // An entry of one field per shape on rows 1, 2, ..., all unbound.
  UICacheEntry *entryOf(const std::vector<Shape> &shapes) {
    UICacheEntry *e = nullptr;
    buffer_.currentDisplay = 11;
    EXPECT_EQ(FMTakeSlot(&buffer_, 11, int(shapes.size()), &e), 0);
    for (size_t i = 0; i < shapes.size(); ++i) {
      FieldDefinition *d = FMFieldOf(&buffer_, *e, int(i));
      d->record[CFR_ROW] = uint8_t(i + 1);
      d->record[CFR_COLUMN] = 1;
      d->record[CFR_WIDTH] = 4;
      BYTPut16LE(d->record + CFR_NUMBER, uint16_t(shapes[i].number));
      d->controlKind = shapes[i].controlKind;
      d->tabIndex = shapes[i].tabIndex;
      d->group = shapes[i].group;
      d->entry = e;
    }
    return e;
  }
  // The rows of a list's fields.
  static std::vector<int> rowsOf(const std::vector<FieldInstance *> &list) {
    std::vector<int> rows;
    for (const FieldInstance *f : list) rows.push_back(f->row);
    return rows;
  }
};

TEST_F(FieldGroupTest, AFramedFormsFieldsHangUnderTheirGroupField) {
  // Row 1 a radio group field (tab index 10), rows 2 and 3 its buttons,
  // row 4 a plain field, row 5 a field naming a group no field has.
  UICacheEntry *e = entryOf({{9, 10, 0, 1}, {6, 11, 10, 3}, {6, 12, 10, 2}, {2, 13, 0, 4}, {2, 14, 77, 5}});
  FMLive()->windowed = true;
  FMLayoutFields(&buffer_, {e}, 0, 0);
  FormRuntimeState *s = FMLive();
  FieldInstance *top = &s->instances[0];
  EXPECT_TRUE(top->groupFlag);
  EXPECT_EQ(top->definition->controlKind, 0);
  EXPECT_EQ(rowsOf(top->children), (std::vector<int>{1, 4, 5}));
  FieldInstance *holder = &s->instances[1];
  EXPECT_TRUE(holder->groupFlag);
  EXPECT_EQ(holder->parent, top);
  // Children by their group number (the tab index), creation by the item
  // number.
  EXPECT_EQ(rowsOf(holder->children), (std::vector<int>{2, 3}));
  EXPECT_EQ(rowsOf(holder->creation), (std::vector<int>{3, 2}));
  EXPECT_EQ(s->instances[2].parent, holder);
  EXPECT_FALSE(s->instances[4].groupFlag);
  // Without a framed window there is no structure.
  FMLive()->windowed = false;
  FMLayoutFields(&buffer_, {e}, 0, 0);
  EXPECT_EQ(FMLive()->instances[2].parent, nullptr);
}

TEST_F(FieldGroupTest, AMenusItemsHangUnderTheirPopUpByItemNumber) {
  // A pop-up (control kind 4, tab index 20) with three items out of order.
  UICacheEntry *e = entryOf({{4, 20, 0, 1}, {5, 21, 20, 3}, {5, 22, 20, 1}, {5, 23, 20, 2}});
  FMLive()->menu = true;
  FMLayoutFields(&buffer_, {e}, 0, 0);
  FormRuntimeState *s = FMLive();
  FieldInstance *popup = &s->instances[1];
  EXPECT_EQ(rowsOf(popup->children), (std::vector<int>{3, 4, 2}));
  EXPECT_TRUE(popup->creation.empty()) << "menu items are not created as controls";
  EXPECT_EQ(rowsOf(s->instances[0].creation), (std::vector<int>{1}));
}

TEST_F(FieldGroupTest, AMenuItemUnderAFieldThatIsNoPopUpRaises3556) {
  UICacheEntry *e = entryOf({{2, 20, 0, 1}, {5, 21, 20, 1}});
  FMLive()->menu = true;
  TRCurrentContext()->errorCode = 0;
  FMLayoutFields(&buffer_, {e}, 0, 0);
  EXPECT_EQ(TRCurrentContext()->errorCode, FM_ERR_RADIO_BINDING);
  EXPECT_EQ(FMLive()->instances[2].parent, &FMLive()->instances[0]);
}

}  // namespace
