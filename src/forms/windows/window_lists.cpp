// The stacking list (head: the current window) and the z list (head: the
// topmost window), the swap of the window system variables as the current
// window changes, and the output window.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "forms/windows/window_table.h"

namespace {

WMWindowSlot &slot(int n) { return WMState().slots[n]; }

// The low four bits hold the activation kind, the high four the current state. Setting state 1 on
// 0x21 gives 0x11, with the kind untouched.
int activationKind(const WMWindow *w) { return w->stateNibbles & 0xf; }
int currentState(const WMWindow *w) { return w->stateNibbles >> 4; }
void setState(WMWindow *w, int state) { w->stateNibbles = uint8_t((w->stateNibbles & 0x0f) | state << 4); }

// A window of activation kind 1 loses its selectable state when another
// comes to the front.
void loseFront(int n) {
  WMWindow *w = WMWindowAt(n);
  if (w && activationKind(w) == 1 && currentState(w) != activationKind(w)) setState(w, 1);
}

// Fills a fixed field of 18 characters: short text is padded with blanks, longer text is cut, and
// the closing zero sits at index 18.
void padded(char (&out)[19], const char *text, size_t length) {
  std::memset(out, ' ', 18);
  std::memcpy(out, text, std::min<size_t>(length, 18));
  out[18] = 0;
}

// Walks from the current window to the last one; -1 when the list is empty.
int tail() {
  int n = WMState().current;
  while (n >= 0 && slot(n).next >= 0) n = slot(n).next;
  return n;
}

}  // namespace

// The current window's variables live in the shared live copy, so they must be saved here before
// another window's are restored over them.
void WMSaveVariables(int n) {
  if (WMWindow *w = WMWindowAt(n)) w->variables = WMState().live;
}

void WMRestoreVariables(int n) {
  if (const WMWindow *w = WMWindowAt(n)) WMState().live = w->variables;
}

int WMPrepareWindow(int n) {
  WMWindow *w = WMWindowAt(n);
  if (!w) return kWMErrNotOpen;
  WindowState &v = w->variables;
  v = WindowState();
  padded(v.name, w->name, size_t(std::clamp<int>(w->nameLength, 0, kWMNameLimit)));
  char tag[19];
  const int length = std::snprintf(tag, sizeof tag, "%d", w->windowTag);
  padded(v.tag, tag, size_t(std::max(length, 0)));
  v.number = w->number;
  // State 1 is reported as 0, state 2 as 1 and anything else as -1.
  v.state = int16_t(w->windowState == 1 ? 0 : (w->windowState == 2 ? 1 : -1));
  // A border takes one cell on each side: a bordered window at row 5 with height 10 reports row 6
  // and height 8.
  const int b = w->border ? 1 : 0;
  v.row = int16_t(w->row + b);
  v.column = int16_t(w->column + b);
  v.height = int16_t(w->height - 2 * b);
  v.width = int16_t(w->width - 2 * b);
  return 0;
}

void WMSetOutputWindow(int n) {
  WMManager &m = WMState();
  m.output = n;
  WindowState &v = m.live;
  const WMWindow *w = WMWindowAt(n);
  // Without a window the output area is the whole screen, from row and column 1.
  if (!w) {
    v.row = v.column = 1;
    v.height = int16_t(WMScreenHeight());
    v.width = int16_t(WMScreenWidth());
    return;
  }
  const int b = w->border ? 1 : 0;
  padded(v.name, w->name, size_t(std::clamp<int>(w->nameLength, 0, kWMNameLimit)));
  v.number = w->number;
  v.row = int16_t(w->row + b);
  v.column = int16_t(w->column + b);
  v.height = int16_t(w->height - 2 * b);
  v.width = int16_t(w->width - 2 * b);
}

// The window must not be in the list already, since its old links are overwritten without being
// mended.
int WMLinkWindow(int n, bool onTop) {
  WMManager &m = WMState();
  if (!WMWindowAt(n)) return kWMErrNotOpen;
  WMWindowSlot &s = slot(n);
  if (m.current < 0) {
    s.previous = s.next = -1;
    m.current = n;
    WMRestoreVariables(n);
  } else if (onTop) {
    const int old = m.current;
    loseFront(old);
    // The save has to come before the restore below, which overwrites the live copy.
    WMSaveVariables(old);
    s.previous = -1;
    s.next = int16_t(old);
    slot(old).previous = int16_t(n);
    m.current = n;
    WMRestoreVariables(n);
  } else {
    const int last = tail();
    slot(last).next = int16_t(n);
    s.previous = int16_t(last);
    s.next = -1;
  }
  WMSetOutputWindow(m.current);
  return 0;
}

void WMUnlinkWindow(int n) {
  WMManager &m = WMState();
  WMWindowSlot &s = slot(n);
  if (n == m.current) {
    WMSaveVariables(n);
    // The successor is read before the links are cleared at the end. An emptied list leaves -1
    // here, and the output then falls back to the full screen.
    m.current = s.next;
    if (m.current >= 0) {
      slot(m.current).previous = -1;
      WMRestoreVariables(m.current);
    }
    WMSetOutputWindow(m.current);
  } else {
    if (s.previous >= 0) slot(s.previous).next = s.next;
    if (s.next >= 0) slot(s.next).previous = s.previous;
  }
  s.previous = s.next = -1;
}

int WMSelectWindow(int number, int where, int) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return rc;
  WMManager &m = WMState();
  WMWindow *w = WMWindowAt(n);
  // Only kind 1 changes state by selection: 0x11 brought to the front becomes 0x21, and sending it
  // back with 2 restores 0x11.
  if (activationKind(w) == 1) {
    if (currentState(w) == 1 && where == 1) setState(w, 2);
    else if (currentState(w) == 2 && where == 2) setState(w, 1);
  }
  if (where == 1) {
    if (n == m.current) return 0;
    WMUnlinkWindow(n);
    return WMLinkWindow(n, true);
  }
  // Already last, which also covers a list of one window.
  if (n == tail()) return 0;
  WMUnlinkWindow(n);
  return WMLinkWindow(n, false);
}

void WMZInsert(int n, int placement) {
  WMManager &m = WMState();
  WMWindowSlot &s = slot(n);
  // Taken before the insertion, because the test at the end needs to know how the list was.
  const bool empty = m.zHead < 0;
  auto insertAfter = [&](int above) {  // -1: at the head
    const int below = above < 0 ? m.zHead : slot(above).below;
    s.above = int16_t(above);
    s.below = int16_t(below);
    if (above >= 0) slot(above).below = int16_t(n); else m.zHead = n;
    if (below >= 0) slot(below).above = int16_t(n); else m.zTail = n;
  };
  if (empty) {
    s.above = s.below = -1;
    m.zHead = m.zTail = n;
  } else if (placement == kPlaceBack) {
    // Window 0 at the bottom stays there: placing n at the back of the list A, 0 gives A, n, 0. If
    // 0 stands alone, its above link is -1 and n becomes the head.
    if (m.backgroundPosition == 2 && n != 0) insertAfter(slot(m.zTail).above);
    else insertAfter(m.zTail);
  } else {
    // Window 0 on top stays there too, so others go directly below it.
    if (m.backgroundPosition == 1 && n != 0) insertAfter(m.zHead);
    else insertAfter(-1);
  }
  if (n == 0) m.backgroundPosition = (placement == kPlaceTop && !empty) ? 1 : 2;
}

void WMZRemove(int n) {
  WMManager &m = WMState();
  WMWindowSlot &s = slot(n);
  // The head moves only if n really was the head, so removing a window that is not linked leaves
  // both ends alone.
  if (s.above >= 0) slot(s.above).below = s.below; else if (m.zHead == n) m.zHead = s.below;
  if (s.below >= 0) slot(s.below).above = s.above; else if (m.zTail == n) m.zTail = s.above;
  s.above = s.below = -1;
  // Position 3 matches neither test in WMZInsert, so other windows are placed freely while window
  // 0 is out of the list.
  if (n == 0) m.backgroundPosition = 3;
}
