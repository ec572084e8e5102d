// Test fixture of the field attributes: a display of one component whose
// fields are given by small test definitions (flags bytes, display
// attributes, colours, control kind, repetitions), laid out in the live
// field table of the form buffer fixture.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/nodes/form_nodes.h"
#include "form_buffer_fixture.h"
#include "forms/attributes/attribute_change.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/events/form_events.h"
#include "forms/fields/field_attributes.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/bytes.h"

struct AttrField {
  uint8_t flags1 = 0, flags2 = 0, flags3 = 0, attributes = 0, background = 0, foreground = 0;
  int16_t controlKind = 2;
  int width = 4;
  std::string picture, defaultText;
  bool value = true;  // holds a value
};

class FieldAttributesTest : public FormBufferTest {
 protected:
  // One component (object id) of the fields on row 1, repeated down x
  // across; its entry.
  UICacheEntry *component(uint32_t id, const std::vector<AttrField> &fields, int down = 1, int across = 1) {
    UICacheEntry *e = nullptr;
    buffer_.currentDisplay = id;
    EXPECT_EQ(FMTakeSlot(&buffer_, id, int(fields.size()), &e), 0);
    e->state = FM_STATE_CURRENT;
    int column = 1, offset = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const AttrField &t = fields[i];
      FieldDefinition *d = FMFieldOf(&buffer_, *e, int(i));
      d->record[CFR_ROW] = 1;
      d->record[CFR_COLUMN] = uint8_t(column);
      d->record[CFR_WIDTH] = uint8_t(t.width);
      d->record[CFR_HEIGHT] = 1;
      BYTPut32LE(d->record + CFR_ID, 100 + uint32_t(i));
      BYTPut16LE(d->record + CFR_NUMBER, uint16_t(i + 1));
      BYTPut16LE(d->record + CFR_LENGTH, uint16_t(t.width));
      d->record[CFR_FLAGS1] = t.flags1;
      d->record[CFR_FLAGS2] = t.flags2;
      d->record[CFR_FLAGS3] = t.flags3;
      d->record[CFR_KIND] = 1;
      d->record[CFR_ATTRIBUTES] = t.attributes;
      d->record[CFR_BACKGROUND] = t.background;
      d->record[CFR_FOREGROUND] = t.foreground;
      d->controlKind = t.controlKind;
      d->entry = e;
      // Unbound: the unit tests have no dictionary behind the variables.
      d->variable = -1;
      pictures_.push_back(t.picture);
      d->picture.text = pictures_.back().c_str();
      d->picture.length = int16_t(t.picture.size());
      pictures_.push_back(t.defaultText);
      d->defaultText.text = pictures_.back().c_str();
      d->defaultText.length = int16_t(t.defaultText.size());
      d->valueOffset = t.value ? int16_t(offset) : int16_t(-1);
      if (t.value) offset += t.width + 1;
      column += t.width + 1;
    }
    e->recordLength = uint16_t(offset > 0 ? offset : 1);
    e->down = int16_t(down);
    e->across = int16_t(across);
    e->occurrences = int16_t(down * across);
    e->layout = 'R';
    e->row = e->column = 1;
    e->height = 1;
    e->width = int16_t(column);
    e->fieldCount = int16_t(fields.size());
    FMAllocValues(&buffer_, e);
    return e;
  }
  // Lays the entries out as the open display.
  void open(const std::vector<UICacheEntry *> &entries) {
    FMLayoutFields(&buffer_, entries, 0, 0);
    buffer_.open = 1;
    buffer_.state = FMLive();
  }
  FieldInstance *field(int i) { return FMLive()->table[size_t(i)]; }
  std::vector<std::string> pictures_ = std::vector<std::string>();

  // A field reference of the kind (1 component, 2 field by variable id, 3
  // the display, 4 numbers) with number expressions (-1: none), linked to
  // next.
  static TreePoolHandle ref(int kind, uint32_t object, std::vector<int> numbers = {},
                            TreePoolHandle next = TR_NULL_HANDLE) {
    uint8_t n[FormRefNode::kSize] = {};
    n[FormRefNode::kKind] = uint8_t(kind);
    BYTPut32LE(n + FormRefNode::kObject, object);
    const int at[3] = {FormRefNode::kFirst, FormRefNode::kSecond, FormRefNode::kThird};
    for (int i = 0; i < 3; ++i) {
      TreePoolHandle e = TR_NULL_HANDLE;
      if (i < int(numbers.size()) && numbers[size_t(i)] >= 0) {
        const std::string text = std::to_string(numbers[size_t(i)]);
        e = CMPNumberNode(text.c_str(), int(text.size()));
      }
      BYTPut16LE(n + at[i], e);
    }
    for (int o : {FormRefNode::kMinus1, FormRefNode::kMinus2, FormRefNode::kMinus3}) BYTPut16LE(n + o, 0xffff);
    BYTPut16LE(n + FormRefNode::kLink, next);
    return TRAllocCopy(n, FormRefNode::kSize);
  }
  static AttributeChange change(uint32_t set, uint32_t clear, TreePoolHandle list) {
    AttributeChange c;
    c.set = set;
    c.clear = clear;
    c.list = list;
    return c;
  }

  void SetUp() override {
    FormBufferTest::SetUp();
    pictures_.reserve(64);  // the definitions point into the texts
    if (!TRCurrentPool()->pageTable) {
      ASSERT_EQ(TRInitPool(), 0);
    }
    TRResetFronts();
    savedBuffer_ = FMTables().live;
    FMTables().live = &buffer_;
    ASSERT_EQ(FMEventPoolInit(), 1);
  }
  void TearDown() override {
    FMTables().live = savedBuffer_;
    FormBufferTest::TearDown();
    EXPECT_EQ(FMEventsInUse(), 0);
  }
  FormBuffer *savedBuffer_ = nullptr;
};
