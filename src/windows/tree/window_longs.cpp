// Window longs, window text, style operations and the tree predicates.
#include <cstring>

#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

uint32_t WSBorderRule(uint32_t style, uint32_t exStyle, int height, int width) {
  // The incoming border bit has no say. At 10 by 10, style 0x1000000 becomes 0x1004000, while a
  // bare 0x4000 without WS_EX_BORDERED becomes 0. A height or width of 2 leaves no room inside a
  // border.
  bool border = ((style & WS_OWNSCROLLBARS) || (exStyle & WS_EX_BORDERED)) && height > 2 && width > 2;
  return border ? (style | WS_BORDER) : (style & ~uint32_t(WS_BORDER));
}

// The window longs that hold plain values, by index; null for the others.
static long WND::*plainLong(int index) {
  // Get and Set share this mapping, so a new plain long needs a case only here.
  switch (index) {
    case GWL_LONG0:
      return &WND::long0;
    case GWL_LONG2:
      return &WND::long2;
    case GWL_LONG6:
      return &WND::long6;
    case GWL_LONG10:
      return &WND::long10;
    case GWL_LONG14:
      return &WND::long14;
    default:
      return nullptr;
  }
}

long GetWindowLong(WND *w, int index) {
  if (!WSIsLive(w)) return 0;
  // A null member pointer sends the index on to the longs that need a cast or a side effect.
  if (long WND::*field = plainLong(index)) return w->*field;
  switch (index) {
    case GWL_OWNED:
      return reinterpret_cast<long>(w->ownedWindow);
    case GWL_STYLE:
      return long(w->style);
    case GWL_EXSTYLE:
      return long(w->exStyle);
    case GWL_WNDPROC:
      return reinterpret_cast<long>(w->wndProc);
    default:
      MessageBox("GetWindowLong - unknown offset", "Internal Error", MB_OK, 1);
      return 0;
  }
}

// Returns the previous value; 0 can also mean a dead window or an unknown index.
long SetWindowLong(WND *w, int index, long value) {
  if (!WSIsLive(w)) return 0;
  long old = 0;
  if (long WND::*field = plainLong(index)) {
    old = w->*field;
    w->*field = value;
    return old;
  }
  switch (index) {
    case GWL_OWNED:
      old = reinterpret_cast<long>(w->ownedWindow);
      w->ownedWindow = reinterpret_cast<WND *>(value);
      break;
    case GWL_STYLE: {
      uint32_t oldStyle = w->style;
      old = long(oldStyle);
      // The border bit is derived again, so a caller cannot set or clear it directly.
      w->style = WSBorderRule(uint32_t(value), w->exStyle, w->height, w->width);
      if ((oldStyle & WS_SHADOW) && !(w->style & WS_SHADOW) && w->parent) {
        WND *p = w->parent;
        // Dropping the shadow uncovers the row under the window, one column to the right, in
        // parent coordinates. A window with left 10, right 20, bottom 5 in a parent at left 2, top
        // 1 gives {9, 5, 19, 5}.
        Rect below = {w->left + 1 - p->left, w->bottom + 1 - p->top, w->right + 1 - p->left, w->bottom + 1 - p->top};
        InvalidateRect(p, &below);
      }
      break;
    }
    case GWL_EXSTYLE:
      old = long(w->exStyle);
      w->exStyle = uint32_t(value);
      // Needs the new exStyle already stored, because WS_EX_BORDERED can switch the border on or
      // off.
      w->style = WSBorderRule(w->style, w->exStyle, w->height, w->width);
      break;
    case GWL_WNDPROC:
      // The procedure is only reported; the value passed in is ignored.
      return reinterpret_cast<long>(w->wndProc);
    default:
      MessageBox("SetWindowLong - unknown offset", "Internal Error", MB_OK, 1);
      return 0;
  }
  return old;
}

void SetWindowText(WND *w, const char *text) {
  if (!WSIsLive(w)) return;
  if (HasFrameTitle(w)) {
    // A null text leaves a frame title as it is, whereas for other windows it sends TM_CLEAR.
    if (!text) return;
    size_t n = std::strlen(text);
    char *copy = static_cast<char *>(WSMalloc(n + 1));
    if (!copy) return;
    std::memcpy(copy, text, n + 1);
    // The old title is freed only after the copy, so a failed allocation keeps it and the text may
    // point into it.
    WSFree(w->title);
    w->title = copy;
    w->style |= WS_CAPTION;
    SendMessage(w, WM_NCPAINT, 0, 0);
    return;
  }
  if (text) {
    SendMessage(w, WM_SETTEXT, reinterpret_cast<long>(text), 0);
  } else {
    SendMessage(w, TM_CLEAR, 0, 0);
  }
  // The text message may have destroyed the window.
  if (WSIsLive(w)) RepaintWindow(w, 0);
}

// Changes the bits without WSBorderRule or a repaint, and returns the window even when it is not
// live.
WND *SetWindowStyleBits(WND *w, uint32_t bits) {
  if (WSIsLive(w)) w->style |= bits;
  return w;
}
WND *ClearWindowStyleBits(WND *w, uint32_t bits) {
  if (WSIsLive(w)) w->style &= ~bits;
  return w;
}

// Tests the window's own bit only; IsWindowVisible also needs the bit on every ancestor.
bool IsWindowShown(const WND *w) { return w && (w->style & WS_VISIBLE); }

bool IsWindowVisible(const WND *w) {
  if (!w) return false;
  for (const WND *a = w; a; a = a->parent) {
    if (!(a->style & WS_VISIBLE)) return false;
  }
  return true;
}

bool IsWindowEnabled(const WND *w) {
  if (!w) return false;
  for (const WND *a = w; a; a = a->parent) {
    if (a->style & WS_DISABLED) return false;
    // A disabled ancestor or one with an inactive form field disables everything under it.
    if (a->formItem && WSFieldInactive(a->formItem->field)) return false;
  }
  return true;
}

WND *GetParent(const WND *w) { return w ? w->parent : nullptr; }
void *GetWindowData(const WND *w) { return w ? w->createData : nullptr; }

// A window counts as within itself.
bool IsWithinWindow(const WND *w, const WND *ancestor) {
  if (!ancestor) return false;
  for (const WND *a = w; a; a = a->parent) {
    if (a == ancestor) return true;
  }
  return false;
}

void RepaintWindow(WND *w, long flag) { SendMessage(w, WM_PAINT, 0, flag); }

int WSIsTrue(long value) { return value != 0 ? 1 : 0; }

WND *GetFormWindow(const WND *w) {
  if (!w) return nullptr;
  // Starts at the parent, so a user window finds the one around it, not itself.
  for (WND *a = w->parent; a; a = a->parent) {
    if (WSIsUserWindow(a)) return a;
  }
  return nullptr;
}
