// The definition cache of a form buffer: units per entry, eviction in its
// modes, the release of an object and of a display, levels, the unit table
// running full, mask localisation and twip positions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "form_buffer_fixture.h"
#include "forms/cache/definition_cache.h"
#include "forms/cache/display_load.h"
#include "forms/fields/field_table.h"
#include "forms/fields/twip_settings.h"
#include "forms_window_fixture.h"
#include "interpreter/sets/set_table.h"
#include "runtime/errors/language_file.h"
#include "runtime/values/bytes.h"

namespace {

class DefinitionCacheTest : public FormBufferTest {
 protected:
  // Takes a slot for an entry of the object with that many fields, owned by owner.
  UICacheEntry *take(uint32_t object, int fields, uint32_t owner) {
    buffer_.currentDisplay = owner;
    UICacheEntry *e = nullptr;
    EXPECT_EQ(FMTakeSlot(&buffer_, object, fields, &e), 0);
    return e;
  }
  std::vector<uint32_t> objects() const {
    std::vector<uint32_t> out;
    for (int s = 0; s <= buffer_.lastUsed; ++s) out.push_back(buffer_.slots[size_t(s)].object);
    return out;
  }
  // Invariant 2 of the buffer: slot i's units follow slot i - 1's.
  void expectUnitsInSlotOrder() const {
    int next = 0;
    for (int s = 0; s <= buffer_.lastUsed; ++s) {
      EXPECT_EQ(buffer_.slots[size_t(s)].firstUnit, next) << "slot " << s;
      next += FMUnitsFor(buffer_.slots[size_t(s)].fieldCount);
    }
    EXPECT_EQ(buffer_.nextFreeUnit, next);
    for (int u = 0; u <= buffer_.bufHWM; ++u) EXPECT_NE(buffer_.units[size_t(u)], nullptr) << "unit " << u;
  }
};

TEST_F(DefinitionCacheTest, FiveFieldsTakeOneUnitAndSixTwo) {
  struct Case {
    int fields, units;
  } cases[] = {{0, 1}, {1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}};
  for (const Case &c : cases) EXPECT_EQ(FMUnitsFor(c.fields), c.units) << c.fields;
  UICacheEntry *a = take(11, 5, 11);
  UICacheEntry *b = take(12, 6, 12);
  EXPECT_EQ(a->firstUnit, 0);
  EXPECT_EQ(b->firstUnit, 1);
  EXPECT_EQ(buffer_.nextFreeUnit, 3);
  EXPECT_EQ(buffer_.bufHWM, 2);
  // Field 5 of the second entry lies in its second unit, at place 0.
  EXPECT_EQ(FMFieldOf(&buffer_, *b, 5), &buffer_.units[2]->fields[0]);
}

TEST_F(DefinitionCacheTest, ReleaseOfADisplaysComponentFreesTheWholeDisplay) {
  take(11, 2, 11);             // F1 opened by itself
  take(12, 3, 40);             // components of display 40
  take(13, 7, 40);
  take(14, 1, 41);             // another display
  EXPECT_EQ(FMCacheEvict(&buffer_, 0, FM_EVICT_OBJECT, 12, FM_KIND_FORM), 0);
  EXPECT_EQ(objects(), (std::vector<uint32_t>{11, 14}));
  expectUnitsInSlotOrder();
  // A form opened by itself goes alone.
  EXPECT_EQ(FMCacheFreeObject(&buffer_, 11, FM_KIND_FORM), 0);
  EXPECT_EQ(objects(), (std::vector<uint32_t>{14}));
  // A display id frees what it owns; other kinds do nothing.
  EXPECT_EQ(FMCacheFreeObject(&buffer_, 41, 19), -1);
  EXPECT_EQ(FMCacheFreeObject(&buffer_, 41, FM_KIND_DISPLAY), 0);
  EXPECT_TRUE(objects().empty());
  EXPECT_EQ(buffer_.slots[0].firstUnit, -1);
  expectUnitsInSlotOrder();
}

TEST_F(DefinitionCacheTest, ReleaseAllLeavesABufferWhoseOnlySlotIsSlotZero) {
  UICacheEntry *only = take(11, 3, 11);
  only->state = FM_STATE_CACHED;
  EXPECT_EQ(FMCacheEvict(&buffer_, 0, FM_EVICT_ALL, 0, 0), 0);
  EXPECT_EQ(objects(), (std::vector<uint32_t>{11}));
  take(12, 3, 12)->state = FM_STATE_CACHED;
  buffer_.slots[0].state = FM_STATE_CACHED;
  EXPECT_EQ(FMCacheEvict(&buffer_, 0, FM_EVICT_ALL, 0, 0), 0);
  EXPECT_TRUE(objects().empty());
  expectUnitsInSlotOrder();
}

TEST_F(DefinitionCacheTest, PushedEntriesSurviveModesTwoAndFourAndModeThreeTakesStateOne) {
  take(11, 3, 11);
  FMPushLevelSlots(&buffer_);  // F1 goes one level out (state 2)
  EXPECT_EQ(buffer_.level, 2);
  EXPECT_EQ(buffer_.slots[0].state, 2);
  take(12, 3, 12);             // F2 at the current level
  for (int mode : {FM_EVICT_ALL, FM_EVICT_ROOM}) {
    EXPECT_EQ(FMCacheEvict(&buffer_, 500, mode, 0, 0), 0);
    EXPECT_EQ(objects(), (std::vector<uint32_t>{11, 12})) << "mode " << mode;
  }
  // Mode 3 frees the state-1 entries in front of the pushed one, never it.
  FMCompactCache(&buffer_);
  EXPECT_EQ(objects(), (std::vector<uint32_t>{12, 11}));
  expectUnitsInSlotOrder();
  EXPECT_EQ(FMCacheEvict(&buffer_, 0, FM_EVICT_UNPINNED, 0, 0), 0);
  EXPECT_EQ(objects(), (std::vector<uint32_t>{11}));
  expectUnitsInSlotOrder();
  // The pop brings F1 back as the current display.
  EXPECT_TRUE(FMPopLevelSlots(&buffer_, nullptr));
  EXPECT_EQ(buffer_.currentDisplay, 11u);
  EXPECT_EQ(buffer_.level, 1);
}

TEST_F(DefinitionCacheTest, RoomIsMadeFromTheOldestCachedEntries) {
  // Five slots: the sixth component evicts from the front, as much as it needs.
  for (uint32_t id = 11; id <= 15; ++id) take(id, 5, id)->state = FM_STATE_CACHED;
  EXPECT_EQ(buffer_.lastUsed, 4);
  take(16, 5, 16);
  EXPECT_EQ(objects(), (std::vector<uint32_t>{12, 13, 14, 15, 16}));
  expectUnitsInSlotOrder();
}

TEST_F(DefinitionCacheTest, TheUnitTableRunningFullGives3502) {
  // 5 slots, 5 x 10 + 20 = 70 units; an entry of 351 fields needs 71.
  UICacheEntry *e = nullptr;
  EXPECT_EQ(FMTakeSlot(&buffer_, 11, 351, &e), FM_ERR_UNITS_FULL);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(buffer_.lastUsed, -1);
  EXPECT_EQ(FMTakeSlot(&buffer_, 11, 350, &e), 0);
  EXPECT_EQ(buffer_.bufHWM, 69);
}

TEST_F(DefinitionCacheTest, ReleaseLevelDropsTheAttachedCode) {
  UICacheEntry *e = take(11, 1, 11);
  e->codeAttached = e->codeFollowUp = e->codeMarked = 1;
  FMReleaseLevel(&buffer_, true);
  EXPECT_EQ(e->state, FM_STATE_CACHED);
  EXPECT_EQ(e->codeAttached + e->codeFollowUp + e->codeMarked, 0);
  EXPECT_EQ(e->down, 0);
}

TEST_F(DefinitionCacheTest, EntriesAreListedByTabNumberAfterEqualOnes) {
  UICacheEntry a, b, c, d;
  a.tabNumber = 2, b.tabNumber = 1, c.tabNumber = 2, d.tabNumber = 0;
  std::vector<UICacheEntry *> list;
  for (UICacheEntry *e : {&a, &b, &c, &d}) FMInsertByTabOrder(list, e);
  EXPECT_EQ(list, (std::vector<UICacheEntry *>{&d, &b, &a, &c}));
}

TEST(DefinitionCacheMasks, MasksTakeTheLanguageFilesLetters) {
  const char *m = LNGMaskCharacters();
  struct Case {
    const char *text;
    int kind;
    bool framed;
    std::string expected;
  } cases[] = {
      {"MM/DD/YYYY", FM_MASK_DATE, false, std::string(2, m[0]) + "/" + std::string(2, m[1]) + "/" + std::string(4, m[2])},
      {"??" "?-?", FM_MASK_TEXT, false, std::string(3, m[8]) + "-" + m[8]},
      {"$9,999.99", FM_MASK_NUMBER, false, std::string(1, m[7]) + "9" + m[3] + "999" + m[4] + "99"},
      {"$9,999.99", FM_MASK_NUMBER, true, std::string(1, m[7]) + "9,999.99"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    FMLocaliseMask(text.data(), int(text.size()), c.kind, c.framed);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(DefinitionCacheTwips, MissingCellGeometryWithoutTwipsGives3530) {
  int32_t x = 0, y = 0;
  EXPECT_EQ(FMTwipPosition(1, 1, 500, 300, &x, &y, false, true), 0);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(FMTwipPosition(1, 1, 500, 300, &x, &y, false, false), 0);
  EXPECT_EQ(x, FM_TWIP_NONE);
  EXPECT_EQ(FMTwipPosition(0, 0, FM_TWIP_NONE, 300, &x, &y, true, true), FM_ERR_NO_CELLS);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
}

// A record chain as the definition read (statement 42) answers it: a
// header that counts `declared` fields, then `fields` value fields of width
// 4 on rows 1, 2, ... bound to no variable.
TreePoolHandle definitionChain(int declared, int fields) {
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> h(CF_FORM_HEADER, 0);
  BYTPut16LE(h.data() + CH_ROWS, uint16_t(fields));
  BYTPut16LE(h.data() + CH_COLUMNS, 10);
  BYTPut16LE(h.data() + CH_VALUE_FIELDS, uint16_t(declared));
  BYTPut16LE(h.data() + CH_NAME_LENGTH, 2);
  std::memcpy(h.data() + CH_NAME, "F1", 2);
  records.push_back(h);
  for (int i = 0; i < fields; ++i) {
    std::vector<uint8_t> f(CF_SHORT_FIELD, 0);
    BYTPut32LE(f.data() + CFR_ID, uint32_t(-1));
    BYTPut16LE(f.data() + CFR_SEQUENCE, uint16_t(i + 1));
    f[CFR_ROW] = uint8_t(i + 1);
    f[CFR_COLUMN] = 1;
    f[CFR_WIDTH] = 4;
    f[CFR_HEIGHT] = 1;
    f[CFR_KIND] = 1;
    BYTPut16LE(f.data() + CFR_LENGTH, 4);
    records.push_back(f);
  }
  TreePoolHandle next = TR_NULL_HANDLE;
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    uint8_t node[4];
    BYTPut16LE(node, TRAllocCopy(r->data(), int32_t(r->size())));
    BYTPut16LE(node + 2, next);
    next = TRAllocCopy(node, sizeof node);
  }
  return next;
}

FMComponent component(uint32_t object, TreePoolHandle definition) {
  FMComponent c;
  c.object = object;
  c.definition = definition;
  return c;
}

class DefinitionLoadTest : public FormBufferTest {
 protected:
  void SetUp() override {
    FormBufferTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
  }
  int16_t load(std::vector<FMComponent> components) {
    buffer_.currentDisplay = components.front().object;
    return FMLoadDisplay(&buffer_, components, list_);
  }
  std::vector<UICacheEntry *> list_;
};

TEST_F(DefinitionLoadTest, OpenCloseAndOpenAgainBuildsTheDefinitionsOnce) {
  const int before = FMDefinitionBuilds();
  ASSERT_EQ(load({component(11, definitionChain(3, 3))}), 0);
  EXPECT_EQ(FMDefinitionBuilds(), before + 1);
  ASSERT_EQ(list_.size(), 1u);
  EXPECT_EQ(list_[0]->fieldCount, 3);
  EXPECT_EQ(std::string(list_[0]->name), "F1");
  FMReleaseLevel(&buffer_, false);  // the close
  EXPECT_EQ(buffer_.slots[0].state, FM_STATE_CACHED);
  // The second open finds the entry cached and builds nothing: its chain
  // is not even looked at.
  ASSERT_EQ(load({component(11, TR_NULL_HANDLE)}), 0);
  EXPECT_EQ(FMDefinitionBuilds(), before + 1);
  ASSERT_EQ(list_.size(), 1u);
  EXPECT_EQ(list_[0]->state, FM_STATE_CURRENT);
  EXPECT_EQ(buffer_.lastUsed, 0);
  // Another form is built.
  ASSERT_EQ(load({component(12, definitionChain(2, 2))}), 0);
  EXPECT_EQ(FMDefinitionBuilds(), before + 2);
}

TEST_F(DefinitionLoadTest, RecordsThatDoNotMatchTheHeadersCountGive3501) {
  EXPECT_EQ(load({component(11, definitionChain(4, 3))}), FM_ERR_FIELD_COUNT);
  EXPECT_EQ(buffer_.currentDisplay, 0u) << "a failing load leaves no display current";
  EXPECT_EQ(buffer_.lastUsed, 0) << "the entry loaded stays";
}

TEST_F(DefinitionLoadTest, TheFormsSetIsRegisteredWithItsOccurrences) {
  auto registered = [](uint32_t object) {
    int16_t error = 0;
    const SetEntry *e = XSSetFindNumbered(int32_t(object), &error);
    return e ? int(e->numberedValue) : -1;
  };
  FMComponent c = component(11, definitionChain(1, 1));
  c.down = 3;
  c.across = 2;
  ASSERT_EQ(load({c}), 0);
  EXPECT_EQ(registered(11), 6);
  // Reused with other repetitions: registered again.
  FMReleaseLevel(&buffer_, false);
  c.definition = TR_NULL_HANDLE;
  c.across = 1;
  ASSERT_EQ(load({c}), 0);
  EXPECT_EQ(registered(11), 3);
  // A negative id (a form built on the fly) registers nothing.
  ASSERT_EQ(load({component(uint32_t(-5), definitionChain(1, 1))}), 0);
  EXPECT_EQ(registered(uint32_t(-5)), -1);
  XSSetTableClear();
}

// A component of explicit geometry whose form shows only in a framed window.
FMComponent framedOnly(uint32_t object, TreePoolHandle definition) {
  FMComponent c = component(object, definition);
  c.flags = FM_EXPLICIT_GEOMETRY;
  c.framedOnly = true;
  return c;
}

TEST_F(DefinitionLoadTest, AFramedOnlyFormInAnUnframedWindowGives3523) {
  const int before = FMDefinitionBuilds();
  EXPECT_EQ(load({framedOnly(11, definitionChain(2, 2))}), FM_ERR_GEOMETRY);
  EXPECT_EQ(buffer_.lastUsed, -1) << "the slot is given back";
  EXPECT_EQ(buffer_.nextFreeUnit, 0);
  EXPECT_EQ(FMDefinitionBuilds(), before);
  EXPECT_EQ(buffer_.currentDisplay, 0u);
  // Without explicit geometry the word does not count.
  FMComponent plain = framedOnly(11, definitionChain(2, 2));
  plain.flags = 0;
  EXPECT_EQ(load({plain}), 0);
}

// Loads into a framed output window of the language windows.
class FramedLoadTest : public FormBufferTestOn<FormsWindowTest> {
 protected:
  void SetUp() override {
    FormBufferTestOn<FormsWindowTest>::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    startRuntime();
    const int w = open("W1", 501, 2, 2, 10, 40);
    ASSERT_GT(w, 0);
    WMWindowAt(w)->styleBits |= kWMStyleFramed;
    WMSetOutputWindow(w);
    saved = FMTwipSettings();
  }
  void TearDown() override {
    FMTwipSettings() = saved;
    FormBufferTestOn<FormsWindowTest>::TearDown();
  }
  UICacheEntry *load(FMComponent c) {
    std::vector<FMComponent> components{c};
    std::vector<UICacheEntry *> list;
    buffer_.currentDisplay = c.object;
    EXPECT_EQ(FMLoadDisplay(&buffer_, components, list), 0);
    return list.empty() ? nullptr : list[0];
  }
  FMTwips saved;
};

TEST_F(FramedLoadTest, AFramedOnlyFormLoadsAndTakesItsGeometry) {
  FMComponent c = framedOnly(11, definitionChain(2, 2));
  c.height = 7;
  c.width = 33;
  c.twipHeight = 620;  // rounded down to whole rows of 250 twips
  c.twipWidth = 40;    // at least one column of 100
  UICacheEntry *e = load(c);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->height, 7);
  EXPECT_EQ(e->width, 33);
  EXPECT_EQ(e->twipHeight, 500);
  EXPECT_EQ(e->twipWidth, 100);
  EXPECT_EQ(e->flags, 0) << "the explicit-geometry bit is cleared";
}

TEST_F(FramedLoadTest, TheTwipPositionComesFromTheComponentInAFramedWindow) {
  struct Case {
    int16_t row, column;
    int32_t twipRow, twipColumn;
    bool dimensions;
    int32_t x, y;
    int16_t raised;
  } cases[] = {
      {2, 3, 500, 300, true, 500, 300, 0},                      // twip dimensions on
      {2, 3, 500, 300, false, FM_TWIP_NONE, FM_TWIP_NONE, 0},   // cells serve
      {0, 0, 500, 300, false, 500, 300, 0},                     // no cells: the twips
      {0, 0, FM_TWIP_NONE, 300, false, 1, 1, FM_ERR_NO_CELLS},  // neither
  };
  for (const Case &k : cases) {
    FMTwipSettings().dimensions = k.dimensions;
    TRCurrentContext()->errorCode = 0;
    FMComponent c = component(11, definitionChain(1, 1));
    c.row = k.row;
    c.column = k.column;
    c.twipRow = k.twipRow;
    c.twipColumn = k.twipColumn;
    // The first load builds the entry, the second reuses it: both place it.
    for (int pass = 0; pass < 2; ++pass) {
      UICacheEntry *e = load(c);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->twipRow, k.x) << k.row << " " << k.twipRow << " pass " << pass;
      EXPECT_EQ(e->twipColumn, k.y) << k.row << " " << k.twipRow << " pass " << pass;
      EXPECT_EQ(TRCurrentContext()->errorCode, k.raised) << k.row << " " << k.twipRow;
      FMReleaseLevel(&buffer_, false);
      c.definition = TR_NULL_HANDLE;
    }
    FMCacheEvict(&buffer_, 0, FM_EVICT_OBJECT, 0, 0);
  }
  // An unframed window takes no twip position.
  WMWindowAt(WMState().output)->styleBits &= uint8_t(~kWMStyleFramed);
  FMTwipSettings().dimensions = true;
  FMComponent c = component(11, definitionChain(1, 1));
  c.row = c.column = 2;
  c.twipRow = c.twipColumn = 700;
  UICacheEntry *e = load(c);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->twipRow, FM_TWIP_NONE);
}

}  // namespace
