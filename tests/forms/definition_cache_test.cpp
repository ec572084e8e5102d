// The definition cache of a form buffer: units per entry, eviction in its
// modes, the release of an object and of a display, levels, the unit table
// running full, mask localisation and twip positions.
#include <gtest/gtest.h>

#include <memory>

#include "form_buffer_fixture.h"
#include "forms/cache/definition_cache.h"
#include "forms/fields/field_table.h"
#include "runtime/errors/language_file.h"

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

}  // namespace
