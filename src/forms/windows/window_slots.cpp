// The window table's slots: the manager state, resolving a window number,
// the search by id and by screen position, the error arguments of a window,
// and taking and freeing a slot with its state and cells.
#include <cstring>
#include <new>

#include "forms/windows/window_table.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/allocator.h"

namespace {

// It sits outside WMManager, so WMResetForTests, which replaces the whole manager, leaves the
// chosen program in place.
WMProgram program = WMProgram::Agent;

constexpr int kArgName = 2, kArgTag = 3, kArgHeight = 4, kArgWidth = 5, kArgRow = 6, kArgColumn = 7,
              kArgNumber = 8, kArgId = 9, kArgBorder = 10;

// The window was built by placement new in a MEMTryAlloc block, so its destructor has to run by
// hand before the block is freed; otherwise members such as statusText would leak. The two raw
// buffers are freed first because the destructor does not release them.
void destroyState(WMWindow *w) {
  if (!w) return;
  MEMFree(w->cells);
  MEMFree(w->rowRecords);
  w->~WMWindow();
  MEMFree(w);
}

}  // namespace

void WMSetProgram(WMProgram p) { program = p; }
WMProgram WMCurrentProgram() { return program; }

WMManager &WMState() {
  static WMManager m;
  return m;
}

void WMResetForTests() {
  WMManager &m = WMState();
  for (int i = 0; m.slots && i < m.size; ++i) {
    destroyState(m.slots[i].window);
    MEMFree(m.slots[i].children);
  }
  MEMFree(m.slots);
  MEMFree(m.history);
  // A fresh manager drops the pointers just freed, so a second reset finds no slots.
  m = WMManager();
}

// Here -1 is simply outside the table and gives null; callers that mean the current window go
// through WMResolve.
WMWindow *WMWindowAt(int number) {
  const WMManager &m = WMState();
  if (number < 0 || number >= m.size || !m.slots) return nullptr;
  return m.slots[number].window;
}

int WMResolve(int number, int *resolved) {
  const WMManager &m = WMState();
  if (number == -1) {
    if (m.current < 0) return kWMErrNoCurrent;
    number = m.current;
  }
  if (!WMWindowAt(number)) return kWMErrNotOpen;
  *resolved = number;
  return 0;
}

int WMCheckWindowOpen(int number) {
  if (!WMState().started) return 0;
  return WMWindowAt(number) ? 0 : kWMErrNotOpen;
}

int WMFindWindowById(uint32_t id) {
  const WMManager &m = WMState();
  // The walk starts at the current window, so of several windows with one id the one nearest the
  // top of the stacking list is found. It reads each window unchecked, which holds only while
  // every linked slot is in use.
  for (int n = m.current; n >= 0; n = m.slots[n].next) {
    if (m.slots[n].window->windowId == id) return n;
  }
  return -1;
}

int WMOwnerAt(int row, int column) {
  const WMManager &m = WMState();
  for (int n = m.zHead; n >= 0; n = m.slots[n].below) {
    const WMWindow *w = m.slots[n].window;
    // The far edges are exclusive: row 5 with height 3 covers rows 5, 6 and 7. The z list runs
    // from the top, so the first hit is the window that covers the others there.
    if (row >= w->row && row < w->row + w->height && column >= w->column && column < w->column + w->width) return n;
  }
  return -1;
}

void WMPushWindowArgs(int number) {
  const WMWindow *w = WMWindowAt(number == -1 ? WMState().current : number);
  if (!w) return;
  char name[sizeof w->name];
  std::memcpy(name, w->name, sizeof name);
  name[sizeof name - 1] = 0;
  ERRPushText(kArgName, name);
  ERRPushInt16(kArgTag, w->windowTag);
  ERRPushInt16(kArgHeight, w->height);
  ERRPushInt16(kArgWidth, w->width);
  ERRPushInt16(kArgRow, w->row);
  ERRPushInt16(kArgColumn, w->column);
  ERRPushInt16(kArgNumber, w->number);
  ERRPushInt32(kArgId, int32_t(w->windowId));
  ERRPushInt16(kArgBorder, w->border);
}

int WMTakeFreeSlot() {
  const WMManager &m = WMState();
  // The lowest free slot is only reported, not reserved: until WMAllocWindow sets inUse, another
  // call returns the same number.
  for (int n = 0; n < m.size; ++n) {
    if (!m.slots[n].inUse) return n;
  }
  return -1;
}

bool WMAllocWindow(int slot) {
  WMManager &m = WMState();
  if (slot < 0 || slot >= m.size) return false;
  void *block = MEMTryAlloc(sizeof(WMWindow));
  if (!block) return false;
  WMWindowSlot &s = m.slots[slot];
  s.window = new (block) WMWindow();
  s.window->number = int16_t(slot);
  s.inUse = 1;
  s.shown = 0;
  s.previous = s.next = s.above = s.below = -1;
  s.groupLinks[0] = s.groupLinks[1] = -1;
  return true;
}

bool WMAllocWindowCells(int slot, int count) {
  WMWindow *w = WMWindowAt(slot);
  if (!w || count < 0) return false;
  // The extra byte keeps a count of 0 from asking for an empty block. The old cells are freed only
  // after this succeeds, so a failure leaves the window as it was.
  WMCell *cells = static_cast<WMCell *>(MEMTryAlloc(size_t(count) * sizeof(WMCell) + 1));
  if (!cells) return false;
  for (int i = 0; i < count; ++i) cells[i] = WMCell{};
  MEMFree(w->cells);
  w->cells = cells;
  w->cellCount = int16_t(count);
  return true;
}

// Only this slot's own links are cleared, not those of its neighbours, so the window must already
// be off both lists. The child table itself stays allocated for the slot's next window.
void WMFreeWindow(int slot) {
  WMManager &m = WMState();
  if (slot < 0 || slot >= m.size) return;
  WMWindowSlot &s = m.slots[slot];
  destroyState(s.window);
  s.window = nullptr;
  s.inUse = s.shown = 0;
  s.previous = s.next = s.above = s.below = -1;
  for (int i = 0; s.children && i < m.size; ++i) s.children[i] = WMChildEntry{};
}
