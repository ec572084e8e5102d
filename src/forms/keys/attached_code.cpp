// FMAttachEventCode, FMRunObjectCode and FMRunAttachedCode (see
// attached_code.h).
#include "forms/keys/attached_code.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/attributes/attribute_change.h"
#include "forms/attributes/field_statements.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/cache/form_buffer.h"
#include "forms/fields/field_table.h"
#include "forms/keys/key_table.h"
#include "forms/statements/executor_statement.h"
#include "interpreter/scroll_set.h"
#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "runtime/io/null_terminal.h"

namespace {

// Offsets into the kept code block. Its header is three words and a zero word, so the page records
// start at byte 8.
enum : int { kHeader = 8, kPageCount = 0, kFront = 2, kStatement = 4 };
enum : int { kScrollMove = 4, kScrollRows = 6, kScrollChain = 8 };
constexpr int32_t kAtEnd = -1;
enum : uint8_t { kCategoryTransfer = 2 };

// May be null, and both callers test it before they touch a slot.
FormBuffer *live() { return FMTables().live; }

// The statement region from page 0 up to the front: per page its size,
// the bytes kept and those bytes.
std::vector<uint8_t> captureRegion(TreePoolHandle front) {
  std::vector<uint8_t> out;
  const TreePool &pool = *TRCurrentPool();
  const int last = TRHandlePage(front);
  for (int p = 0; p <= last; ++p) {
    // A page of size 0 still gets a record, with nothing kept. The records therefore stay in step
    // with the page numbers, and restoreRegion passes over such a page.
    const int size = TRPageSize(pool.pageTable, p);
    const int first = p == 0 ? TR_STATEMENT_START : TR_PAGE_HEADER;
    int used = size;
    // The last page is cut at the front unless the front's low nine bits are all ones; then the
    // page is taken whole. With page 0 starting at byte 24 and a front at offset 200, 176 bytes
    // are kept in a record of 180.
    if (p == last && (front & 511) != 511) used = std::min(size, TRHandleOffset(front));
    const int kept = std::max(0, used - first);
    // The place is held as an offset because the resize may move the vector's storage.
    const size_t at = out.size();
    out.resize(at + 4 + size_t(kept));
    BYTPut16LE(out.data() + at, uint16_t(size));
    BYTPut16LE(out.data() + at + 2, uint16_t(kept));
    if (kept > 0) std::memcpy(out.data() + at + 4, pool.pageTable[p] + first, size_t(kept));
  }
  return out;
}

// Puts a captured region back and the front to where it stood: false when
// a page cannot be had.
bool restoreRegion(const uint8_t *bytes, size_t length, int pages, TreePoolHandle front) {
  size_t at = 0;
  for (int p = 0; p < pages && at + 4 <= length; ++p) {
    const int size = BYTGet16LE(bytes + at), kept = BYTGet16LE(bytes + at + 2);
    at += 4;
    if (size == 0) continue;
    // Page 0 is written in place; the later pages are requested at their captured size before
    // their bytes go in.
    if (p > 0) {
      int made = 0;
      if (TRAllocPage(p, size, &made, 1) != 0) return false;
    }
    uint8_t *page = TRCurrentPool()->pageTable[p];
    const int first = p == 0 ? TR_STATEMENT_START : TR_PAGE_HEADER;
    if (kept > 0 && at + size_t(kept) <= length) std::memcpy(page + first, bytes + at, size_t(kept));
    at += size_t(kept);
  }
  // The front moves only after every page is back. A failed allocation returns earlier, with the
  // pages before it already overwritten, so the caller must put its own region back.
  TRSetFront(1, front);
  TRNewGeneration();
  return true;
}

int pagesOf(TreePoolHandle front) { return TRHandlePage(front) + 1; }

// The line of a component: its repetitions down for layout "C", else
// across.
int lineOf(const UICacheEntry &e) { return std::max<int>(1, e.layout == 'C' ? e.down : e.across); }
// The occurrences on one page: 5 down and 4 across give 20. Both factors are at least 1, which
// also keeps FMScrollStep from dividing by zero.
int pageOf(const UICacheEntry &e) { return std::max<int>(1, e.down) * std::max<int>(1, e.across); }

// The occurrences from `from` (0-based) of the component get their
// defaults back; then every field of it is redisplayed from its start.
void resetAfter(UICacheEntry *e, int from) {
  FormRuntimeState *s = FMLive();
  if (!s) return;
  AttributeChange reset;
  reset.set = FM_ATTR_RESET;
  for (int i = 0; i < s->nextInstance; ++i) {
    FieldInstance *f = s->table[size_t(i)];
    if (!f->definition) continue;
    // With from 3 and five occurrences, 3 and 4 are marked. A field outside the range that still
    // carries the mark of an earlier run goes back to category 1, so that only this run's fields
    // are marked when FMResetMarkedFields is called.
    const bool after = f->definition->entry == e && f->occurrence >= from;
    if (after) FMSetAttributes(reset, f, i);
    if (after) f->category = kCategoryTransfer;
    else if (f->category == kCategoryTransfer) f->category = 1;
  }
  FMResetMarkedFields();
  // The occurrences that were filled are marked for redisplay too, not only those that were reset.
  for (int i = 0; i < s->nextInstance; ++i) {
    FieldInstance *f = s->table[size_t(i)];
    if (f->definition && f->definition->entry == e) FMMarkRedisplayFromStart(nullptr, f, i);
  }
  s->display.pendingDisplay = true;
}

// Runs the attaching statement of the code now in the pool.
int16_t runScroll(UICacheEntry *e, TreePoolHandle statement, int kind, bool display) {
  const uint8_t *p = NDFetch(statement, FormFromSetNode::kSize);
  if (!p) return 0;
  // The handles and the row count are copied out first, as the steps below add nodes to the pool.
  const TreePoolHandle move = BYTGetU16LE(p + FormFromSetNode::kMove);
  const TreePoolHandle change = BYTGetU16LE(p + FormFromSetNode::kChange);
  const int occurrences = p[FormFromSetNode::kRows];
  if (move == TR_NULL_HANDLE || change == TR_NULL_HANDLE) return 0;
  const ScrollStep step = FMScrollStep(*e, kind);
  const std::string amount = std::to_string(step.amount);
  const TreePoolHandle count = CMPNumberNode(amount.c_str(), int(amount.size()));
  if (count == TR_NULL_HANDLE) return 0;
  uint8_t *m = NDFetch(move, CursorNode::kSize);
  if (!m) return 0;
  // The move node of the attaching statement itself is overwritten on each run. The kept block is
  // not touched by this, since it was captured before the first run.
  BYTPut16LE(m + CursorNode::kCode, uint16_t(step.direction));
  BYTPut16LE(m + CursorNode::kCount, count);
  uint8_t node[XS_SCROLL_NODE_BYTES] = {};
  BYTPut16LE(node, XS_FORM_FROM_SET);
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  BYTPut16LE(node + kScrollMove, move);
  BYTPut16LE(node + kScrollRows, uint16_t(occurrences));
  BYTPut16LE(node + kScrollChain, change);
  const TreePoolHandle scroll = TRAllocCopy(node, XS_SCROLL_NODE_BYTES);
  if (scroll == TR_NULL_HANDLE) return 0;
  TreePoolHandle out = TR_NULL_HANDLE;
  // An executor failure goes straight back to the caller, and the form's fields are left as they
  // are.
  if (int16_t rc = FMRunExecutorStatement(scroll, true, &out)) return rc;
  const uint8_t *a = out != TR_NULL_HANDLE ? NDFetch(out, XS_SCROLL_ANSWER_BYTES) : nullptr;
  if (!a) return 0;
  // The answer's first four bytes give the number of members shown. With 3 members for 10
  // occurrences, occurrences 3 to 9 are reset; with -1 no field is changed, and a windowed form
  // only rings the bell.
  const int32_t left = int32_t(BYTGet32LE(a));
  if (left == kAtEnd) {
    if (FMLive() && FMLive()->windowed)
      if (const TerminalOps &t = TRMTerminal(); t.bell) t.bell();
    return 0;
  }
  // The members shown fill the occurrences from the first; those after the
  // last member get their defaults back.
  resetAfter(e, std::min<int>(left, occurrences));
  // Drawing the form is the field display's; the agent draws nothing.
  (void)display;
  return 0;
}

}  // namespace

// Even kinds go backward and odd ones forward. For 5 down and 4 across in a layout other than "C",
// a line is 4 and a page 20: kinds 4 and 5 move 4, kinds 6 and 7 move 20. Top and bottom need no
// amount, and kind 1 falls to the default, which is the next direction with amount 0.
ScrollStep FMScrollStep(const UICacheEntry &e, int kind) {
  const int line = lineOf(e), page = pageOf(e);
  ScrollStep s;
  const bool backward = kind % 2 == 0;
  switch (kind) {
    case 2: case 3: s.amount = 1; break;
    case 4: case 5: s.amount = line; break;
    case 6: case 7: s.amount = page; break;
    case 8: s.direction = FM_MOVE_TOP; return s;
    case 9: s.direction = FM_MOVE_BOTTOM; return s;
    // The part of a page is rounded down to whole lines by integer division from left to right.
    // With a line of 4 and a page of 20, a quarter is 20 / 4 / 4 * 4 = 4 and a half is 20 / 2 / 4
    // * 4 = 8.
    case 10: case 11: s.amount = page / 4 / line * line; break;
    case 12: case 13: s.amount = page / 2 / line * line; break;
    default: return s;
  }
  s.direction = backward ? FM_MOVE_PREVIOUS : FM_MOVE_NEXT;
  return s;
}

int16_t FMAttachEventCode(TreePoolHandle statement) {
  FormBuffer *b = live();
  if (!b || !b->open) return FM_ERR_OUTSIDE;
  const uint32_t form = BYTGetU32LE(NDFetch(statement, FormFromSetNode::kSize) + FormFromSetNode::kForm);
  UICacheEntry *e = nullptr;
  // lastUsed is an index, so the loop includes it. The search does not stop at a match: if two
  // current slots hold the object, the later one is taken.
  for (int i = 0; i <= b->lastUsed; ++i)
    if (b->slots[size_t(i)].state == FM_STATE_CURRENT && b->slots[size_t(i)].object == form) e = &b->slots[size_t(i)];
  if (!e) return FM_ERR_OUTSIDE;
  e->codeAttached = e->codeFollowUp = 1;
  // The row count has one byte in the node, so a page of 300 is stored as 255. It is written
  // before the capture so that the kept copy carries it too.
  if (uint8_t *p = NDFetch(statement, FormFromSetNode::kSize))
    p[FormFromSetNode::kRows] = uint8_t(std::min(pageOf(*e), 255));
  const TreePoolHandle front = TRGetFront(1);
  const std::vector<uint8_t> region = captureRegion(front);
  auto *code = static_cast<uint8_t *>(MEMTryAlloc(kHeader + region.size()));
  if (!code) return EC_FORMS_NO_MEMORY;
  BYTPut16LE(code + kPageCount, uint16_t(pagesOf(front)));
  BYTPut16LE(code + kFront, front);
  BYTPut16LE(code + kStatement, statement);
  BYTPut16LE(code + 6, 0);
  std::memcpy(code + kHeader, region.data(), region.size());
  // The earlier code is freed only once the new block is complete; when memory runs out, the entry
  // keeps what it had.
  MEMFree(e->eventCode);
  e->eventCode = code;
  // The statement is still in the pool at this point, so the first run needs no exchange of
  // regions.
  return runScroll(e, statement, FM_SCROLL_FIRST, false);
}

int16_t FMRunAttachedCode(UICacheEntry *e, int kind, bool display, bool restore) {
  if (!e || !e->eventCode) return 0;
  const uint8_t *code = e->eventCode;
  const TreePoolHandle statement = BYTGetU16LE(code + kStatement);
  // Without restore the attached statement must already be in the pool, because its handle is used
  // as it stands.
  if (!restore) return runScroll(e, statement, kind, display);
  // The caller's statements give way to the attached code for the run and
  // come back after it.
  const TreePoolHandle callerFront = TRGetFront(1);
  const std::vector<uint8_t> caller = captureRegion(callerFront);
  const TreePoolHandle front = BYTGetU16LE(code + kFront);
  const int pages = BYTGet16LE(code + kPageCount);
  size_t length = 0;
  {
    // The block does not store its byte length, so the records are walked to find it. Pages that
    // kept 100 and 50 bytes give 104 + 54 = 158.
    size_t at = kHeader;
    for (int p = 0; p < pages; ++p) at += 4 + BYTGet16LE(code + at + 2);
    length = at - kHeader;
  }
  int16_t rc = 0;
  if (!restoreRegion(code + kHeader, length, pages, front)) {
    rc = EC_FORMS_NO_MEMORY;
  } else {
    rc = runScroll(e, statement, kind, display);
  }
  // The caller's region is put back after a failed restore as well, since some of its pages may
  // already be overwritten.
  restoreRegion(caller.data(), caller.size(), pagesOf(callerFront), callerFront);
  return rc;
}

int16_t FMRunObjectCode(uint32_t object, int kind, bool attachedOnly, bool display, bool restore) {
  FormBuffer *b = live();
  if (!b) return 0;
  // Kind 0 is resolved once, before the loop, so all components scroll the same way. Without a
  // live form or a last key it becomes the first kind.
  if (kind == 0) kind = FMLive() && FMLive()->lastKey >= 0 ? FMKeyCategory(FMLive()->lastKey) : FM_SCROLL_FIRST;
  int16_t result = 0;
  for (int i = 0; i <= b->lastUsed; ++i) {
    UICacheEntry &e = b->slots[size_t(i)];
    if (e.state != FM_STATE_CURRENT || !e.codeAttached || !e.eventCode) continue;
    if (object != 0 && e.object != object) continue;
    if (attachedOnly && !e.codeFollowUp) continue;
    // A failing component does not stop the others; a later non-zero result replaces an earlier
    // one.
    if (int16_t rc = FMRunAttachedCode(&e, kind, display, restore)) result = rc;
  }
  return result;
}
