// The post, deferred-paint and input rings: posting, peeking, purging,
// flushing deferred paints, input events, mouse polling and the start of the
// window system.
#include "windows/messages/window_queue.h"

#include "runtime/os/term_mode.h"
#include "windows/screen/window_device.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// The terminal mode in which the saved (normal) settings are in force.
static constexpr int kTermModeRestored = 1;

// A full ring is painted empty before the new entry is stored, so storing a paint can itself run
// paint handlers.
static void flushAndStorePaint(WND *w, long wparam, long lparam) {
  WindowSystemState &s = WS();
  if (s.paintCount >= kPaintRingSlots) FlushDeferredPaints();
  if (s.paintCount >= kPaintRingSlots) return;  // the flush always empties it
  s.paint[s.paintWrite] = {w, int16_t(WM_UPDATE), wparam, lparam, 0};
  s.paintWrite = (s.paintWrite + 1) % kPaintRingSlots;
  ++s.paintCount;
}

// Update messages go to the paint ring, others to the post ring. A null window is accepted, a dead
// one is ignored. The result is 0 in every case, so it does not tell whether the message was
// stored.
long PostMessage(WND *w, int message, long wparam, long lparam) {
  if (w && !WSIsLive(w)) return 0;
  WindowSystemState &s = WS();
  if (message == WM_UPDATE) {
    flushAndStorePaint(w, wparam, lparam);
    return 0;
  }
  if (s.postCount < kPostRingSlots) {
    s.post[s.postWrite] = {w, int16_t(message), wparam, lparam, 0};
    s.postWrite = (s.postWrite + 1) % kPostRingSlots;
    ++s.postCount;
    return 0;
  }
  // The flag keeps a post made while the box is open from opening a second box.
  if (!s.postWarningShown) {
    s.postWarningShown = true;
    MessageBox("No more slots for messages", "Warning", MB_OK, 1);
    WS().postWarningShown = false;
  }
  for (int i = 0; i < kPostRingSlots; ++i) {
    MSG &slot = s.post[(s.postRead + i) % kPostRingSlots];
    if (slot.removed) {
      slot = {w, int16_t(message), wparam, lparam, 0};
      return 0;
    }
  }
  return 0;
}

int PeekMessage(MSG *found, WND *w, int first, int last, int flags) {
  WindowSystemState &s = WS();
  // A range that contains WM_UPDATE is answered from the paint ring alone, and only with flags
  // exactly 1; the post ring is not searched, however wide the range.
  if (first <= WM_UPDATE && WM_UPDATE <= last) {
    if (flags != 1) return 0;
    for (int i = 0; i < s.paintCount; ++i) {
      MSG &m = s.paint[(s.paintRead + i) % kPaintRingSlots];
      if (m.removed || (w && m.window != w)) continue;
      if (found) *found = m;
      m.removed = 1;
      return 1;
    }
    return 0;
  }
  for (int i = 0; i < s.postCount; ++i) {
    MSG &m = s.post[(s.postRead + i) % kPostRingSlots];
    if (m.removed || m.message < first || m.message > last || (w && m.window != w)) continue;
    if (found) *found = m;
    // Taken messages are just marked. The entry keeps its place in the ring, and the pumps skip it
    // when they reach it.
    if (flags & 1) m.removed = 1;
    return 1;
  }
  return 0;
}

static bool takePaint(MSG &out) {
  WindowSystemState &s = WS();
  return WSTakeMessage(s.paint, s.paintRead, s.paintCount, out);
}

// Each round paints one window, preferring an ancestor to windows inside it. With child, parent,
// other queued, parent is chosen: child moves to the back, parent is taken and painted, and other,
// child remain.
void FlushDeferredPaints() {
  WindowSystemState &s = WS();
  while (s.paintCount > 0) {
    WND *chosen = nullptr;
    bool any = false;
    for (int i = 0; i < s.paintCount; ++i) {
      const MSG &m = s.paint[(s.paintRead + i) % kPaintRingSlots];
      if (m.removed) continue;
      if (!any || (chosen && m.window && IsWithinWindow(chosen, m.window))) chosen = m.window;
      any = true;
    }
    int pending = s.paintCount;
    bool done = false;
    for (int i = 0; i < pending; ++i) {
      MSG m;
      if (!takePaint(m)) break;
      if (m.removed) continue;
      if (!done && m.window == chosen) {
        done = true;
        if (chosen) UpdateWindow(chosen);
        break;
      }
      // The entry just taken has freed a slot, so storing this one again cannot start a nested
      // flush.
      flushAndStorePaint(m.window, m.wparam, m.lparam);
    }
    if (!any) break;
  }
}

// Marks posts to the window and to windows inside it, but deferred paints of the window itself
// only. The ring positions do not move, so a pump that is part way through a ring can go on.
void WSDropQueuedMessages(WND *w) {
  if (!w) return;
  WindowSystemState &s = WS();
  for (int i = 0; i < s.postCount; ++i) {
    MSG &m = s.post[(s.postRead + i) % kPostRingSlots];
    if (!m.removed && m.window && IsWithinWindow(m.window, w)) m.removed = 1;
  }
  for (int i = 0; i < s.paintCount; ++i) {
    MSG &m = s.paint[(s.paintRead + i) % kPaintRingSlots];
    if (!m.removed && m.window == w) m.removed = 1;
  }
}

void PurgeWindowMessages(WND *w) {
  if (!w) return;
  WindowSystemState &s = WS();
  WSDropQueuedMessages(w);
  // The focus is cleared directly, without a WM_SETFOCUS message to the window that loses it.
  if (s.focus && IsWithinWindow(s.focus, w)) s.focus = nullptr;
  if (s.caretOwner == w && s.caretShown && OSTermMode() == kTermModeRestored) SendMessage(nullptr, SR_HIDECARET, 0, 0);
}

void PushInputEvent(int event, int x, int y) {
  WindowSystemState &s = WS();
  // When the ring is full the new event is dropped and the older ones stay.
  if (s.inputCount >= kInputRingSlots) return;
  s.input[s.inputWrite] = {event, x, y};
  s.inputWrite = (s.inputWrite + 1) % kInputRingSlots;
  ++s.inputCount;
}

namespace {
bool (*inputProvider)() = nullptr;
}  // namespace

void WSSetInputProvider(bool (*provider)()) { inputProvider = provider; }

// False when no provider is set.
bool WSAskInputProvider() { return inputProvider && inputProvider(); }

// Queues a move before a release and a release before presses, so windows learn the new position
// first. The key code serves only to detect an expired time-out, which is queued last.
void PollMouse() {
  WindowSystemState &s = WS();
  int code = WSTerm().readKey ? WSTerm().readKey() : 0;
  int x = 0, y = 0;
  GetMousePosition(&x, &y);
  int buttons = GetMouseButtons();
  if (x != s.lastMouseX || y != s.lastMouseY) {
    s.lastMouseX = x;
    s.lastMouseY = y;
    PushInputEvent(WM_MOUSEMOVE, x, y);
  }
  if (MouseReleased()) PushInputEvent(WM_BUTTONUP, x, y);
  if (buttons & MOUSE_RIGHT) PushInputEvent(WM_RBUTTONDOWN, x, y);
  if (buttons & MOUSE_LEFT) PushInputEvent(WM_LBUTTONDOWN, x, y);
  if (buttons & MOUSE_MIDDLE) PushInputEvent(WM_MBUTTONDOWN, x, y);
  if (code == INPUT_TIMEOUT) PushInputEvent(WM_TIMEOUT, 0, 0);
}

namespace {
int startCount = 0;
}  // namespace

int WSStartCount() { return startCount; }

int InitWindowSystem() {
  ++startCount;
  WindowSystemState &s = WS();
  PushCursor();
  // No real position equals -1, so the first poll reports the pointer as moved.
  s.lastMouseX = s.lastMouseY = -1;
  s.captureTop = s.modalTop = nullptr;
  s.captureExclusive = s.modalExclusive = false;
  s.postRead = s.postWrite = s.postCount = 0;
  s.paintRead = s.paintWrite = s.paintCount = 0;
  s.inputRead = s.inputWrite = s.inputCount = 0;
  for (MSG &m : s.post) m.removed = 1;
  for (MSG &m : s.paint) m.removed = 1;
  // Must follow the ring reset, which would otherwise discard it; it is the first message a pump
  // finds.
  PostMessage(nullptr, WM_START, 0, 0);
  return 1;
}
