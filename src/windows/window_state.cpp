// The window system's state record, the live set, the retired records and
// the test-only reset.
#include "windows/window_state.h"

#include <algorithm>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VAK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VAK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VAK_POISON(p, n) ((void)(p), (void)(n))
#define VAK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/menus/window_menus.h"
#include "windows/tree/window_tree.h"

// Built by the first WS() call and replaced whole by WSResetForTests, so a reference from WS()
// must not be kept across a reset.
static std::unique_ptr<WindowSystemState> state;

WindowSystemState::WindowSystemState() {
  // Ring slots start marked removed, the same mark WSTakeMessage leaves on a slot it has emptied.
  for (MSG &m : post) m = {nullptr, 0, 0, 0, 1};
  for (MSG &m : paint) m = {nullptr, 0, 0, 0, 1};
  for (InputEvent &e : input) e = {0, 0, 0};
  for (CursorEntry &c : cursorStack) c = {0, 0, 0, 0};
  WSInitClassTable(classes);
  WSInitColourTables(*this);
  outline.windowClass = CLS_NORMAL;
  outline.wndProc = DefWindowProc;
  outline.style = WS_BORDER | WS_UNCLIPPED | WS_VISIBLE;
  outline.redraw = 1;
  outline.fillChar = ' ';
  outline.updateRect = kEmptyRect;
}

WindowSystemState::~WindowSystemState() {
  // Slots stay null until the ring has filled once; a held record must be unpoisoned before it
  // goes back to the allocator.
  for (WND *w : retired) {
    if (!w) continue;
    VAK_UNPOISON(w, sizeof(WND));
    WSFree(w);
  }
}

WindowSystemState &WS() {
  if (!state) state = std::make_unique<WindowSystemState>();
  return *state;
}

const TerminalOps &WSTerm() {
  const TerminalOps *t = WS().terminal;
  return t ? *t : TRMNullTable();
}

bool WSIsLive(const WND *window) {
  if (!window) return false;
  WindowSystemState &s = WS();
  // Compares addresses only and does not read the record, so a pointer to a destroyed window may
  // be asked about. The outline is matched by address because it is not in the set.
  return window == &s.outline || s.live.count(const_cast<WND *>(window)) != 0;
}

void WSAddLive(WND *window) {
  WindowSystemState &s = WS();
  s.live.insert(window);
  s.windows.push_back(window);
}

void WSRemoveLive(WND *window) {
  WindowSystemState &s = WS();
  s.live.erase(window);
  auto it = std::find(s.windows.begin(), s.windows.end(), window);
  if (it != s.windows.end()) s.windows.erase(it);
}

void WSRetireRecord(WND *window) {
  WindowSystemState &s = WS();
  // The slot at retiredNext holds the oldest record, freed here to make room. With 64 slots, a
  // record put in slot 5 is freed by the 64th retirement after it.
  WND *&slot = s.retired[s.retiredNext];
  if (slot) {
    VAK_UNPOISON(slot, sizeof(WND));
    WSFree(slot);
  }
  slot = window;
  VAK_POISON(window, sizeof(WND));
  s.retiredNext = (s.retiredNext + 1) % kRetiredRecordsHeld;
}

size_t WSLiveWindowCount() { return WS().live.size(); }

void WSResetForTests() {
  if (state) {
    for (WND *w : state->windows) WSFreeRecord(w);
  }
  // The new state is constructed first; then the old one is destroyed, and its destructor frees
  // the records still retired.
  state = std::make_unique<WindowSystemState>();
  WSResetMenuState();
}
