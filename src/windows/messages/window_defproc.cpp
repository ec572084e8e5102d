// DefWindowProc: the message table of the default procedure, showing and
// hiding, focus, text copies and the redraw switch.
#include "windows/messages/window_defproc.h"

#include <cstring>
#include <vector>

#include "windows/screen/window_device.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Handles the window-manager keys and the mouse; in window_tracking.cpp.
bool WSTrackingKey(WND *window, long key, long shift);
void WSMousePress(WND *window, long pos);
void WSMiddlePress(WND *window, long pos);
void WSMouseMove(WND *window, long pos);
void WSButtonUp(WND *window, long pos);
void WSSystemCommand(WND *window, long command);

// Marks the window visible, paints client area and frame, then sends the same message to the
// children, so the show works its way down the tree. While the parent is not visible, the window
// is just linked among its siblings and its WS_VISIBLE bit stays as it was.
void WSShowWindow(WND *w, int message, long wparam, long lparam) {
  bool clipped = message == WM_SHOWCLIPPED;
  if (!clipped) EraseMousePointer();
  if (!w->inSiblingList) WSLinkOnTop(w);
  if (!w->parent || IsWindowVisible(w->parent)) {
    // The cells beneath must be saved before the first paint covers them, because WSHideWindow
    // puts them back. An existing save is kept; a repeated show would otherwise save the window's
    // own picture.
    if ((w->style & WS_SAVEBITS) && !w->savedCells) SaveWindowBackground(w);
    w->style |= WS_VISIBLE;
    SendMessage(w, WM_PAINT, 0, clipped ? 0 : 1);
    if (WSIsLive(w)) SendMessage(w, WM_NCPAINT, 0, 0);
    // The children are collected first because a handler may destroy or relink windows during the
    // walk; each one is checked again just before its message.
    std::vector<WND *> children;
    for (WND *c = WSIsLive(w) ? w->firstChild : nullptr; c; c = c->nextSibling) children.push_back(c);
    for (WND *c : children) {
      if (!WSIsLive(c) || c->parent != w || c->showState == SHOW_DESTROYING) continue;
      if (WSIsLanguageWindow(c) && !WSIsSlotShown(WSWindowOfPlatform(c))) continue;
      SendMessage(c, clipped ? WM_SHOWCLIPPED : WM_SHOWWINDOW, wparam, lparam);
    }
  }
  if (!clipped) DrawMousePointer();
}

// Unlinks the window even when it was not visible; WSShowWindow links it again. Its own WS_VISIBLE
// bit alone is cleared, so the children keep theirs for the next show.
void WSHideWindow(WND *w) {
  WSUnlink(w);
  if (!(w->style & WS_VISIBLE)) return;
  w->style &= ~uint32_t(WS_VISIBLE);
  if ((w->style & WS_SAVEBITS) && w->savedCells) {
    RestoreWindowBackground(w);
  } else {
    RepaintBeneath(w);
  }
}

// The child of an ancestor on the way down to a window (null when the window is the ancestor).
static WND *childToward(WND *ancestor, WND *w) {
  WND *c = nullptr;
  for (WND *a = w; a && a != ancestor; a = a->parent) c = a;
  return c;
}

// With gained zero, drops the focus if this window holds it. Otherwise it records the new active
// path, tells the old focus window, raises the chain of the new one and repaints as little as the
// overlaps allow.
void WSFocusWindow(WND *w, long gained) {
  WindowSystemState &s = WS();
  if (!gained) {
    if (s.focus == w) {
      s.focus = nullptr;
      SendMessage(w, WM_NCPAINT, 0, 0);
    }
    return;
  }
  if (s.focus == w) return;
  // Each ancestor now points to the child on the way to w, and the loop after it clears the former
  // active path below w, so the active path ends at w.
  for (WND *a = w; a->parent; a = a->parent) a->parent->activeChild = a;
  for (WND *c = w; c;) {
    WND *next = c->activeChild;
    c->activeChild = nullptr;
    c = next;
  }
  WND *old = s.focus;
  WND *common = nullptr;
  for (WND *a = old ? old : s.desktop; a; a = a->parent) {
    if (IsWithinWindow(w, a)) {
      common = a;
      break;
    }
  }
  // These are the two branches below the nearest common ancestor. With focus going from a1 in A to
  // b1 in B, both on the desktop, they are B and A; from a1 to a2 inside A they are a2 and a1.
  WND *newTop = common ? childToward(common, w) : nullptr;
  WND *oldTop = common && old ? childToward(common, old) : nullptr;
  if (newTop != oldTop && oldTop && (oldTop->style & WS_SAVEBITS)) oldTop = nullptr;
  if (old) SendMessage(old, WM_SETFOCUS, 0, 0);
  // The old window's handler ran in between and may have destroyed w, so w is tested before it
  // becomes the focus.
  if (!WSIsLive(w)) return;
  s.focus = w;
  bool skipShow = false;
  if (oldTop && WSIsLive(oldTop) && newTop && IsWindowVisible(w)) {
    Rect overlap = IntersectRect(WSWindowRect(newTop), WSWindowRect(oldTop));
    // The branches do not overlap each other, but another desktop window may still cover w. The
    // first overlap found ends the search and keeps the full show; if none is found, repainting
    // the frame is enough.
    if (IsRectEmpty(overlap) && s.desktop) {
      for (WND *c = s.desktop->firstChild; c; c = c->nextSibling) {
        if (c == w || IsWithinWindow(w, c)) continue;
        overlap = IntersectRect(WSWindowRect(w), WSWindowRect(c));
        if (!IsRectEmpty(overlap)) break;
      }
    }
    if (IsRectEmpty(overlap)) {
      SendMessage(w, WM_NCPAINT, 0, 0);
      skipShow = true;
    }
  }
  if (!WSIsLive(w)) return;
  WSRaiseWindowChain(w);
  if (!skipShow && newTop && WSIsLive(newTop) && !WSIsLanguageWindow(newTop) && newTop->windowClass != CLS_FRAME) {
    SendMessage(newTop, WM_SHOWWINDOW, 0, 0);
  }
}

// Copies at most room - 1 bytes of a text and a NUL; the number copied.
static long copyBounded(char *out, long room, const char *text) {
  // With room 5, "window" is stored as "wind" plus the NUL and the result is 4. A null text counts
  // as empty; without a buffer or room nothing is written.
  if (!out || room <= 0) return 0;
  size_t n = text ? std::strlen(text) : 0;
  if (n > size_t(room - 1)) n = size_t(room - 1);
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
  return long(n);
}

// The room of the buffer that WM_COPYTEXT fills, the NUL included.
static constexpr long kCopyTextRoom = 256;

long DefWindowProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_COMMAND:
      WSSystemCommand(w, wparam);
      break;
    case WM_CREATE:
      // Without a mouse the scroll bar styles are taken away, except from combo and list boxes.
      if (!SendMessage(nullptr, SR_MOUSEPRESENT, 0, 0) && w->windowClass != CLS_COMBOBOX &&
          w->windowClass != CLS_LISTBOX) {
        w->style &= ~uint32_t(WS_VSCROLL | WS_HSCROLL);
      }
      if ((w->style & WS_SAVEBITS) && IsWindowVisible(w)) SaveWindowBackground(w);
      break;
    case WM_SHOWCLIPPED:
    case WM_SHOWWINDOW:
      WSShowWindow(w, message, wparam, lparam);
      break;
    case WM_HIDEWINDOW:
      WSHideWindow(w);
      break;
    case WM_DESTROY:
      WSDestroyWindow(w);
      break;
    case WM_SETFOCUS:
      WSFocusWindow(w, wparam);
      break;
    case WM_PAINT:
      if (IsWindowVisible(w)) WSPaintClient(w, reinterpret_cast<const Rect *>(wparam), lparam);
      break;
    case WM_NCPAINT:
      if (IsWindowVisible(w)) WSPaintFrame(w, reinterpret_cast<const Rect *>(wparam));
      break;
    case WM_MOVE:
    case WM_MOVEINPARENT:
      WSMoveWindowTo(w, PosX(lparam), PosY(lparam));
      break;
    case WM_SIZE:
      WSSizeWindowTo(w, PosX(lparam), PosY(lparam));
      break;
    case WM_SETSIZE:
      // Turns a width and height into the inclusive right and bottom cells: left 5 and width 10
      // give right 14.
      WSSizeWindowTo(w, w->left + PosX(lparam) - 1, w->top + PosY(lparam) - 1);
      break;
    case WM_MAXIMIZE:
      if (w->showState != SHOW_MAXIMISED) WSMaximiseWindow(w);
      break;
    case WM_MINIMIZE:
      if (w->showState != SHOW_MINIMISED) WSMinimiseWindow(w);
      break;
    case WM_RESTORE:
      WSRestoreWindow(w);
      break;
    case WM_NCHITTEST:
      return PointInRect(WSHitRect(w), int(wparam), int(lparam)) ? 1 : 0;
    case WM_KEYDOWN:
      // An unused key climbs as WM_KEY2, not WM_KEYDOWN, so the ancestors' default procedure
      // passes it on without trying it as a tracking key. The window is tested again because the
      // key may have closed it.
      if (!WSTrackingKey(w, wparam, lparam) && WSIsLive(w) && w->parent) {
        PostMessage(w->parent, WM_KEY2, wparam, lparam);
      }
      break;
    case WM_KEY2:
    case WM_NOTIFYPARENT:
      if (w->parent) PostMessage(w->parent, message, wparam, lparam);
      break;
    case WM_LBUTTONDOWN:
      WSMousePress(w, lparam);
      break;
    case WM_MBUTTONDOWN:
      WSMiddlePress(w, lparam);
      break;
    case WM_MOUSEMOVE:
      WSMouseMove(w, lparam);
      break;
    case WM_BUTTONUP:
      WSButtonUp(w, lparam);
      break;
    case WM_GETTEXT: {
      char *out = reinterpret_cast<char *>(wparam);
      if (HasFrameTitle(w)) return copyBounded(out, lparam, w->title);
      if (!w->text) {
        copyBounded(out, lparam, "");
        return 0;
      }
      copyBounded(out, lparam, w->text);
      // This is the stored size, not the number of bytes copied, so it can exceed what fitted into
      // the buffer; the title branch returns the copied count.
      return long(w->textSize);
    }
    case WM_COPYTEXT:
      copyBounded(reinterpret_cast<char *>(lparam), kCopyTextRoom, reinterpret_cast<const char *>(wparam));
      break;
    case WM_SETREDRAW: {
      w->redraw = int16_t(wparam != 0);
      std::vector<WND *> children;
      WSChildren(w, children);
      for (WND *c : children) {
        if (!WSIsLive(c)) continue;
        SendMessage(c, WM_SETREDRAW, wparam, lparam);
        // A child is repainted after the switch has gone down its own subtree. A non-zero lparam
        // suppresses these repaints, and the window that got the message is not repainted here.
        if (wparam && !lparam && WSIsLive(c)) UpdateWindow(c);
      }
      break;
    }
    default:
      break;
  }
  return 1;
}
