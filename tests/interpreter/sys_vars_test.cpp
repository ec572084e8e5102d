// The system-variable cells at session start and the window blocks.
#include <gtest/gtest.h>

#include "interpreter/sys_vars.h"

namespace {

// Runs EVInitSysVars over cells and event fields that hold old values and checks what state each
// is left in. A cell starts with a value, as null or as never set, and the error code cell must
// lose the 4008 planted before the call. The event record test does the same for fields 901 to
// 975, which are reached by number.
TEST(SysVars, CellsAtSessionStart) {
  EVSetCellInt32(SV_ERR_CODE, 4008);  // left from an earlier session
  ASSERT_EQ(EVInitSysVars(), 0);
  struct Case {
    int id;
    uint8_t state;
  };
  const Case cases[] = {
      {SV_PAGE, SV_VALUE},         {SV_LAST_ERR_CODE, SV_VALUE},  {SV_SQL_ERR_CODE, SV_VALUE},
      {SV_LAST_ERR_LEVEL, SV_VALUE}, {SV_SQL_ERR_MSG, SV_VALUE},  {SV_IN_TRANSACTION, SV_VALUE},
      {SV_BREAK_FLAG, SV_VALUE},   {SV_SET_COUNT, SV_NULL},       {SV_MEMBER_COUNT, SV_NULL},
      {SV_LOCATED, SV_NULL},       {SV_FORM_NUM, SV_NULL},        {SV_MENU_NUM, SV_NULL},
      {SV_MENU_ITEM_NUM, SV_NULL}, {SV_OBJ_ERR_CODE, SV_NULL},    {SV_OBJ_ERR_DESCRIPTION, SV_NULL},
      {SV_ERR_CODE, SV_NEVER_SET}, {SV_ERR_LEVEL, SV_NEVER_SET},
  };
  for (const Case &c : cases) EXPECT_EQ(EVSysCell(c.id)->state, c.state) << c.id;
  EXPECT_EQ(EVCellInt32(SV_PAGE), 0);
  // The flag cells hold the character '0', not a zero byte.
  EXPECT_EQ(EVSysCell(SV_IN_TRANSACTION)->data[0], '0');
  EXPECT_EQ(EVSysCell(SV_BREAK_FLAG)->data[0], '0');
  // An id without a cell gives a null pointer, so callers must check before reading the state.
  EXPECT_EQ(EVSysCell(99), nullptr);
  EXPECT_EQ(EVSysCell(216), nullptr);
  const int sizes[SV_WINDOW_BLOCKS] = {180, 172, 58};
  for (int i = 0; i < SV_WINDOW_BLOCKS; ++i) {
    int size = 0;
    const uint8_t *block = EVWindowBlock(i, &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, sizes[i]);
    EXPECT_EQ(block[0], SV_NULL);
  }
}

TEST(SysVars, EventRecordFieldsAreNullAtSessionStart) {
  ASSERT_EQ(EVInitSysVars(), 0);
  // A value left from an earlier session is gone at the next start.
  uint8_t *kept = EVEventField(903);
  ASSERT_NE(kept, nullptr);
  kept[0] = SV_VALUE;
  kept[SV_EVENT_FIELD_DATA] = 'x';
  ASSERT_EQ(EVInitSysVars(), 0);
  // Both ends of each range belong to it. The numbers between ranges have no field, so the
  // distance check below starts afresh at the first field of each range.
  const int fields[][2] = {{901, 915}, {921, 938}, {941, 958}, {971, 975}};
  uint8_t *previous = nullptr;
  for (const auto &range : fields)
    for (int n = range[0]; n <= range[1]; ++n) {
      uint8_t *field = EVEventField(n);
      ASSERT_NE(field, nullptr) << n;
      EXPECT_EQ(field[0], SV_NULL) << n;
      EXPECT_EQ(field[SV_EVENT_FIELD_DATA], 0) << n;
      // Fields of one record follow each other without overlapping.
      if (n != range[0]) {
        EXPECT_EQ(field - previous, SV_EVENT_FIELD_SIZE) << n;
      }
      previous = field;
    }
  // These are numbers just outside the ranges, to catch a bound that is off by one.
  for (int n : {900, 916, 920, 939, 959, 970, 976}) EXPECT_EQ(EVEventField(n), nullptr) << n;
}

}  // namespace
