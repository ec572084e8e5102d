// The outer-join table of a set run whose join mode carries the bit 8: one
// entry per item position that takes part, telling whether the item has
// met a record for the current combination of the items before it. The
// table belongs to the run's root (nested runs keep their own); the
// outer-join equalities (=* and *=) mark the current entry of the
// innermost running root through the run-time hook.
//
// Table, 88 bytes of the statement region (its handle at byte 30 of the
// set-evaluation node): 0 entries used | 2 current entry | 4 the item that
// started the table (-1 none) | 8 20 entries of 4 bytes: matched state
// (int16: 0 not matched, 1 matched, 3 a null extension was delivered,
// 4 the first entry) and item index (int16, -1 free).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

struct SetView;

enum : int16_t { XS_OUTER_OPEN = 0, XS_OUTER_MATCHED = 1, XS_OUTER_EXTENDED = 3, XS_OUTER_FIRST = 4 };
enum : int { XS_OUTER_TABLE_WORD = 30, XS_OUTER_ENTRIES = 20 };

struct OuterJoinTable {
  static constexpr int kSize = 88;
  static constexpr int kUsed = 0, kCurrent = 2, kStarter = 4, kEntries = 8, kEntrySize = 4;
  uint8_t *p = nullptr;
  int16_t used() const;
  int16_t current() const;
  int16_t starter() const;
  int16_t matched(int entry) const;
  int16_t item(int entry) const;
  void setUsed(int16_t n) const;
  void setCurrent(int16_t n) const;
  void setStarter(int16_t item) const;
  void setMatched(int entry, int16_t state) const;
  void setItem(int entry, int16_t item) const;
  // Every entry free, none used, no starter.
  void clear() const;
  // The entry of an item (-1 none).
  int find(int item) const;
};

// Makes the table of a run whose join mode has the bit 8 (a word 0 for
// any other run); false after 6003 was raised.
bool XSOuterPrepare(TreePoolHandle root);
// The table of a run (p null when it has none).
OuterJoinTable XSOuterTable(const SetView &v);
// The running roots, innermost last: a run is entered while its chain
// takes a step.
void XSOuterEnter(TreePoolHandle root);
void XSOuterLeave();
// The hook of the outer-join equalities: the current entry of the
// innermost running root is matched.
void XSOuterMarkMatched();
