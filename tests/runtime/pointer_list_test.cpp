// The pointer list: growth and shrink steps, insertion at an index,
// iteration both ways, removal, and the calls on no list.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/memory/pointer_list.h"

namespace {

int items[64];
void *item(int i) { return &items[i]; }

std::vector<void *> contents(const PointerList *list) {
  std::vector<void *> v;
  for (int i = 0; i < PLCount(list); ++i) v.push_back(PLItemAt(list, i));
  return v;
}

TEST(PointerList, GrowsByItsStepAndTheStepGrowsByFive) {
  PointerList *list = PLCreate(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, 5);
  EXPECT_EQ(list->step, 5);
  EXPECT_EQ(list->cursor, -1);
  struct After {
    int pushes, capacity, step;
  } steps[] = {{5, 5, 5}, {6, 10, 10}, {10, 10, 10}, {11, 20, 15}, {20, 20, 15}, {21, 35, 20}};
  int pushed = 0;
  for (const After &a : steps) {
    while (pushed < a.pushes) EXPECT_EQ(PLPush(list, item(pushed++)), 1);
    EXPECT_EQ(list->capacity, a.capacity) << a.pushes;
    EXPECT_EQ(list->step, a.step) << a.pushes;
  }
  for (int i = 0; i < pushed; ++i) EXPECT_EQ(PLItemAt(list, i), item(i));
  PLFree(list);
}

TEST(PointerList, StartingAnIterationClearsTheAddedCount) {
  PointerList *list = PLCreate(5);
  for (int i = 0; i < 4; ++i) PLPush(list, item(i));
  PLFirst(list);
  EXPECT_EQ(list->added, 0);
  for (int i = 4; i < 6; ++i) PLPush(list, item(i));  // the sixth grows the list
  EXPECT_EQ(list->capacity, 10);
  EXPECT_EQ(list->step, 5);  // only two added since the iteration began
  PLFree(list);
}

TEST(PointerList, ShrinksAfterRemovals) {
  PointerList *list = PLCreate(5);
  for (int i = 0; i < 11; ++i) PLPush(list, item(i));
  ASSERT_EQ(list->capacity, 20);
  ASSERT_EQ(list->step, 15);
  // Shrinking needs the count below capacity - step (20 - 15 = 5).
  for (int i = 0; i < 6; ++i) PLRemoveAt(list, 0);
  EXPECT_EQ(list->capacity, 20);
  EXPECT_EQ(PLRemoveAt(list, 0), item(6));
  EXPECT_EQ(list->capacity, 5);
  EXPECT_EQ(list->step, 15);  // seven removed: fewer than the step
  EXPECT_EQ(contents(list), (std::vector<void *>{item(7), item(8), item(9), item(10)}));
  // The step is not below the capacity now: no further shrink.
  PLRemoveAt(list, 0);
  PLRemoveAt(list, 0);
  EXPECT_EQ(list->capacity, 5);
  PLFree(list);

  // Enough removals make the step smaller, never below 5.
  list = PLCreate(10);
  for (int i = 0; i < 40; ++i) PLPush(list, item(i));
  int capacity = list->capacity, step = list->step;
  while (PLCount(list) > 0) PLRemoveAt(list, PLCount(list) - 1);
  EXPECT_LT(list->capacity, capacity);
  EXPECT_LT(list->step, step);
  EXPECT_GE(list->step, 5);
  PLFree(list);
}

TEST(PointerList, InsertAt) {
  PointerList *list = PLCreate(5);
  for (int i = 0; i < 3; ++i) PLPush(list, item(i));
  EXPECT_EQ(PLInsertAt(list, 0, item(9)), 1);
  EXPECT_EQ(contents(list), (std::vector<void *>{item(9), item(0), item(1), item(2)}));
  EXPECT_EQ(PLInsertAt(list, 5, item(8)), 0);  // beyond the count: refused
  EXPECT_EQ(PLInsertAt(list, -1, item(8)), 0);
  EXPECT_EQ(PLCount(list), 4);
  EXPECT_EQ(PLInsertAt(list, 4, item(7)), 1);  // at the count: appended
  EXPECT_EQ(PLInsertAt(list, 2, item(6)), 1);  // on a full list: grows
  EXPECT_EQ(contents(list), (std::vector<void *>{item(9), item(0), item(6), item(1), item(2), item(7)}));
  PLFree(list);

  list = PLCreate(5);
  for (int i = 0; i < 3; ++i) PLPush(list, item(i));
  EXPECT_EQ(PLInsertAt(list, 4, item(8)), 0);  // index 4 on a list of three
  EXPECT_EQ(PLCount(list), 3);
  PLFree(list);
}

TEST(PointerList, IterationBothWays) {
  PointerList *list = PLCreate(5);
  EXPECT_EQ(PLNext(list), nullptr);  // no iteration runs
  EXPECT_EQ(PLFirst(list), nullptr);  // empty list
  EXPECT_EQ(PLNext(list), nullptr);
  EXPECT_EQ(list->cursor, -1);
  for (int i = 0; i < 3; ++i) PLPush(list, item(i));
  EXPECT_EQ(PLFirst(list), item(0));
  EXPECT_EQ(PLNext(list), item(1));
  EXPECT_EQ(PLNext(list), item(2));
  EXPECT_EQ(PLNext(list), nullptr);
  EXPECT_EQ(list->cursor, -1);
  EXPECT_EQ(PLNext(list), nullptr);
  EXPECT_EQ(PLLast(list), item(2));
  EXPECT_EQ(PLPrev(list), item(1));
  EXPECT_EQ(PLPrev(list), item(0));
  EXPECT_EQ(PLPrev(list), nullptr);
  EXPECT_EQ(list->cursor, -1);
  EXPECT_EQ(PLPrev(list), nullptr);
  PLFree(list);
}

TEST(PointerList, RemoveAndLookUp) {
  PointerList *list = PLCreate(5);
  for (int i : {0, 1, 2, 1}) PLPush(list, item(i));
  PLRemove(list, item(5));  // not in the list: nothing changes
  EXPECT_EQ(PLCount(list), 4);
  EXPECT_EQ(list->removed, 0);
  PLRemove(list, item(1));  // the first occurrence
  EXPECT_EQ(contents(list), (std::vector<void *>{item(0), item(2), item(1)}));
  EXPECT_EQ(PLIndexOf(list, item(1)), 2);
  EXPECT_EQ(PLIndexOf(list, item(5)), -1);
  EXPECT_EQ(PLRemoveAt(list, 3), nullptr);
  EXPECT_EQ(PLItemAt(list, 3), nullptr);
  EXPECT_EQ(PLItemAt(list, -1), nullptr);
  PLFirst(list);
  PLReset(list);
  EXPECT_EQ(PLCount(list), 0);
  EXPECT_EQ(list->added, 0);
  EXPECT_EQ(list->removed, 0);
  EXPECT_EQ(list->cursor, -1);
  EXPECT_EQ(list->capacity, 5);
  PLFree(list);
}

TEST(PointerList, NoList) {
  EXPECT_EQ(PLPush(nullptr, item(0)), 0);
  EXPECT_EQ(PLCount(nullptr), 0);
  EXPECT_EQ(PLItemAt(nullptr, 0), nullptr);
  EXPECT_EQ(PLIndexOf(nullptr, item(0)), -1);
  EXPECT_EQ(PLFirst(nullptr), nullptr);
  EXPECT_EQ(PLRemoveAt(nullptr, 0), nullptr);
  PLRemove(nullptr, item(0));
  PLReset(nullptr);
  PLFree(nullptr);
}

}  // namespace
