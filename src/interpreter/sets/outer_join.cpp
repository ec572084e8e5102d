// The outer-join table of a set run (see outer_join.h).
#include "interpreter/sets/outer_join.h"

#include <cstring>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/set_nodes.h"
#include "interpreter/sets/set_internal.h"

namespace {

// Never destroyed: the stack of running roots.
std::vector<TreePoolHandle> &running() {
  static auto *stack = new std::vector<TreePoolHandle>;
  return *stack;
}

// Entry 2 starts at byte 8 + 4 * 2 = 16, with its matched state there and its item at 18. The
// number is not checked against the 20 entries, so callers must keep it in range.
uint8_t *entryAt(uint8_t *p, int entry) {
  return p + OuterJoinTable::kEntries + OuterJoinTable::kEntrySize * entry;
}

}  // namespace

int16_t OuterJoinTable::used() const { return int16_t(BYTGet16LE(p + kUsed)); }
int16_t OuterJoinTable::current() const { return int16_t(BYTGet16LE(p + kCurrent)); }
int16_t OuterJoinTable::starter() const { return int16_t(BYTGet16LE(p + kStarter)); }
int16_t OuterJoinTable::matched(int entry) const { return int16_t(BYTGet16LE(entryAt(p, entry))); }
int16_t OuterJoinTable::item(int entry) const { return int16_t(BYTGet16LE(entryAt(p, entry) + 2)); }
void OuterJoinTable::setUsed(int16_t n) const { BYTPut16LE(p + kUsed, uint16_t(n)); }
void OuterJoinTable::setCurrent(int16_t n) const { BYTPut16LE(p + kCurrent, uint16_t(n)); }
void OuterJoinTable::setStarter(int16_t i) const { BYTPut16LE(p + kStarter, uint16_t(i)); }
void OuterJoinTable::setMatched(int entry, int16_t state) const { BYTPut16LE(entryAt(p, entry), uint16_t(state)); }
void OuterJoinTable::setItem(int entry, int16_t i) const { BYTPut16LE(entryAt(p, entry) + 2, uint16_t(i)); }

void OuterJoinTable::clear() const {
  for (int e = 0; e < XS_OUTER_ENTRIES; ++e) {
    setMatched(e, XS_OUTER_OPEN);
    setItem(e, -1);
  }
  setUsed(0);
  setCurrent(-1);
  setStarter(-1);
}

// The second limit keeps the search inside the 20 entries whatever count the table's bytes carry.
int OuterJoinTable::find(int i) const {
  for (int e = 0; e < used() && e < XS_OUTER_ENTRIES; ++e)
    if (item(e) == i) return e;
  return -1;
}

bool XSOuterPrepare(TreePoolHandle root) {
  uint8_t *r = XSBytes(root, SetEvalNode::kSize);
  if (!r) return true;
  // Cleared first, so a handle left from an earlier run is gone even when no table is made or the
  // allocation fails.
  BYTPut16LE(r + XS_OUTER_TABLE_WORD, 0);
  if ((r[SetEvalNode::kJoinMode] & ND_JOIN_OUTER) == 0) return true;
  TreePoolHandle h = TRAllocCopy(nullptr, OuterJoinTable::kSize);
  OuterJoinTable t;
  t.p = XSBytes(h, OuterJoinTable::kSize);
  if (!t.p) {
    ERRRaise(EC_NO_MEMORY);
    return false;
  }
  // Zero bytes would not do for an empty table, as free entries, the current entry and the starter
  // are marked by -1.
  t.clear();
  BYTPut16LE(r + XS_OUTER_TABLE_WORD, h);
  return true;
}

OuterJoinTable XSOuterTable(const SetView &v) {
  OuterJoinTable t;
  if ((v.root[SetEvalNode::kJoinMode] & ND_JOIN_OUTER) == 0) return t;
  t.p = XSBytes(TreePoolHandle(BYTGet16LE(v.root + XS_OUTER_TABLE_WORD)), OuterJoinTable::kSize);
  return t;
}

// Each enter needs its leave, since the hook marks the table of whichever root is on top; leaving
// a nested run brings the outer one back.
void XSOuterEnter(TreePoolHandle root) { running().push_back(root); }

void XSOuterLeave() {
  if (!running().empty()) running().pop_back();
}

void XSOuterMarkMatched() {
  if (running().empty()) return;
  SetView v;
  if (!v.load(running().back())) return;
  OuterJoinTable t = XSOuterTable(v);
  if (!t.p) return;
  // After clear() the current entry is -1, so a match reported then marks nothing.
  int16_t e = t.current();
  // Only an open entry changes, so the states 3 (null extension delivered) and 4 (first entry) are
  // not overwritten by a later match.
  if (e >= 0 && e < t.used() && t.matched(e) == XS_OUTER_OPEN) t.setMatched(e, XS_OUTER_MATCHED);
}
