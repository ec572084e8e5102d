// VakChildWndProc, the form window of a language window: its system
// commands, the show states (maximised to the parent's client area,
// minimised to an icon slot of 10 columns by 3 rows counted from the
// parent's bottom-right corner, restored), the caption boxes, the close key
// and Alt+Space, the colour query from the language window, and the
// messages it answers with 1 and no effect. Showing, hiding, focus and
// destruction are in vakchild_show.cpp, moves and size changes in
// vakchild_geometry.cpp; the move and size modes are the window system's
// one outline tracking.
#include <vector>

#include "windows/formwin/formwin_internal.h"
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/formwin/window_formwin.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

constexpr int kIconWidth = 10;
constexpr int kIconHeight = 3;
constexpr int kPropertyBackground = 3;
constexpr int kPropertyForeground = 4;
constexpr uint32_t kMinimisedClears = WS_SHADOW | WS_SIZABLE | WS_MENUBAR | WS_VSCROLL | WS_HSCROLL;

long defaultProc(WND *w, int message, long wparam, long lparam) {
  return DefWindowProc(w, message, wparam, lparam);
}

// The parent's client area (the screen without a parent).
Rect parentArea(const WND *w) {
  if (w->parent) return GetClientScreenRect(w->parent);
  return Rect{0, 0, WS().screenWidth - 1, WS().screenHeight - 1};
}

void moveTo(WND *w, int x, int y) { SendMessage(w, WM_MOVE, 0, PackPos(x, y)); }
void sizeTo(WND *w, int right, int bottom) { SendMessage(w, WM_SIZE, 0, PackPos(right, bottom)); }

void maximise(WND *w) {
  if (w->showState == SHOW_MAXIMISED) return;
  const Rect keep = w->restoreRect;
  w->prevShowState = w->showState;
  w->showState = SHOW_MAXIMISED;
  const Rect area = parentArea(w);
  moveTo(w, area.left, area.top);
  if (WSIsLive(w)) sizeTo(w, area.right, area.bottom);
  if (!WSIsLive(w)) return;
  if (!w->savedStyle) w->savedStyle = w->style;
  w->style &= ~uint32_t(WS_SHADOW);
  w->restoreRect = keep;
  VCEscapeMenuBar(w);
}

// The icon slot of a window: one per minimised sibling, leftwards from the
// bottom-right corner, then on the slot row above; the first slot when the
// rows run out.
void iconSlot(const WND *w, int &x, int &y) {
  const Rect area = parentArea(w);
  int taken = 0;
  if (w->parent) {
    std::vector<WND *> siblings;
    WSChildren(w->parent, siblings);
    for (WND *c : siblings) {
      if (c != w && c->showState == SHOW_MINIMISED) ++taken;
    }
  }
  x = area.right - kIconWidth + 1;
  y = area.bottom - kIconHeight + 1;
  for (int i = 0; i < taken; ++i) {
    x -= kIconWidth;
    if (x <= area.left) {
      x = area.right - kIconWidth + 1;
      y -= kIconHeight;
      if (y <= area.top) {
        x = area.right - kIconWidth + 1;
        y = area.bottom - kIconHeight + 1;
        return;
      }
    }
  }
}

void minimise(WND *w) {
  if (w->showState == SHOW_MINIMISED) return;
  const Rect keep = w->restoreRect;
  sizeTo(w, w->left + kIconWidth - 1, w->top + kIconHeight - 1);
  if (!WSIsLive(w)) return;
  int x, y;
  iconSlot(w, x, y);
  moveTo(w, x, y);
  if (!WSIsLive(w)) return;
  w->prevShowState = w->showState;
  w->showState = SHOW_MINIMISED;
  if (!w->savedStyle) w->savedStyle = w->style;
  w->style &= ~kMinimisedClears;
  w->restoreRect = keep;
  if (WS().focus == w) FocusNextWindow();
}

void restore(WND *w) {
  if (w->showState == SHOW_NORMAL) return;
  if (w->showState == SHOW_MINIMISED && w->prevShowState == SHOW_MAXIMISED) {
    maximise(w);
    return;
  }
  w->prevShowState = w->showState;
  w->showState = SHOW_NORMAL;
  if (w->savedStyle) {
    w->style = w->savedStyle;
    w->savedStyle = 0;
  }
  const Rect to = w->restoreRect;
  moveTo(w, to.left, to.top);
  if (WSIsLive(w)) sizeTo(w, to.right, to.bottom);
  if (!WSIsLive(w)) return;
  VCEscapeMenuBar(w);
  if (WSIsLive(w) && WS().focus != w) SendMessage(w, WM_SETFOCUS, 1, 0);
}

void close(WND *w) {
  DestroyWindow(w);
  LeaveMenuBarFocus();
}

long command(WND *w, long id) {
  switch (id) {
    case SC_RESTORE:
      SendMessage(w, WM_RESTORE, 0, 0);
      break;
    case SC_MOVE:
    case SC_SIZE:
      defaultProc(w, WM_COMMAND, id, 0);
      break;
    case SC_MINIMIZE:
      SendMessage(w, WM_MINIMIZE, 0, 0);
      break;
    case SC_MAXIMIZE:
      SendMessage(w, WM_MAXIMIZE, 0, 0);
      break;
    case SC_CLOSE:
      close(w);
      break;
    default:
      break;
  }
  return 1;
}

long key(WND *w, long k, long shift) {
  if (WSTrackingMove() || WSTrackingSize()) return defaultProc(w, WM_KEYDOWN, k, shift);
  if (k == KEY_CLOSE && (w->style & WS_SYSMENU)) {
    close(w);
    return 1;
  }
  if (k == KEY_SPACE && (shift & KEY_SHIFT_POPUP) && (w->style & WS_CAPTION) && (w->style & WS_SYSMENU)) {
    OpenSystemMenu(w);
    return 1;
  }
  if (w->parent) PostMessage(w->parent, WM_KEYDOWN, k, shift);
  return 1;
}

// A press on the caption's boxes; false when the default procedure takes it.
bool captionPress(WND *w, long pos) {
  if (WSTrackingMove() || WSTrackingSize() || PosY(pos) != w->top) return false;
  const int x = PosX(pos) - w->left;
  if (x == 2 && (w->style & WS_SYSMENU)) return true;
  if ((w->style & WS_CAPTION) && (w->style & WS_MINMAXBOX)) {
    if (x == w->width - 2) {
      SendMessage(w, w->showState == SHOW_NORMAL ? WM_MAXIMIZE : WM_RESTORE, 0, 0);
      return true;
    }
    if (x == w->width - 3) {
      if (w->showState != SHOW_MINIMISED) SendMessage(w, WM_MINIMIZE, 0, 0);
      return true;
    }
  }
  return false;
}

}  // namespace

long VakChildWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_COMMAND:
      return command(w, wparam);
    case WM_CREATE:
      if ((w->style & WS_SAVEBITS) && IsWindowVisible(w)) SaveWindowBackground(w);
      w->style &= ~uint32_t(WS_VSCROLL | WS_HSCROLL);
      return 1;
    case WM_MAXIMIZE:
      maximise(w);
      return 1;
    case WM_MINIMIZE:
      minimise(w);
      return 1;
    case WM_RESTORE:
      restore(w);
      return 1;
    case WM_KEYDOWN:
      return key(w, wparam, lparam);
    case WM_KEY2:
    case WM_NOTIFYPARENT:
      if (w->parent) PostMessage(w->parent, message, wparam, lparam);
      return 1;
    case WM_LBUTTONDOWN:
      if (captionPress(w, lparam)) return 1;
      return defaultProc(w, message, wparam, lparam);
    case WM_MBUTTONDOWN:
      if ((w->style & WS_SYSMENU) && PosY(lparam) == w->top && PosX(lparam) - w->left == 2) {
        PostMessage(w, WM_DESTROY, 0, 0);
        LeaveMenuBarFocus();
        return 1;
      }
      return defaultProc(w, message, wparam, lparam);
    case TM_SCROLLLINE:
    case TM_SCROLLCOLUMN:
      return 0;
    case TM_SCROLLPAGE:
    case TM_SCROLLPAGEH:
      return 1;
    case WM_MOVE:
      VCMove(w, PosX(lparam), PosY(lparam));
      return 0;
    case WM_SIZE:
      VCSize(w, PosX(lparam), PosY(lparam), wparam != 0);
      return 0;
    case WM_SETSIZE:
      VCSize(w, w->left + PosX(lparam) - 1, w->top + PosY(lparam) - 1, wparam != 0);
      return 0;
    case WM_PAINT:
      WSPaintFormWindow(w, reinterpret_cast<const Rect *>(wparam));
      return 1;
    case FI_COLOURQUERY:
      return WSGetWindowProperty(WSWindowOfPlatform(w), wparam ? kPropertyForeground : kPropertyBackground);
    case WM_FORMNOTIFY1:
      VCSendToBack(w, reinterpret_cast<const Rect *>(wparam));
      return 1;
    case WM_SHOWCLIPPED:
      VCShowAtBack(w, wparam, lparam);
      return 1;
    case WM_FORMNOTIFY2:
      VCHideForMove(w);
      return 1;
    case WM_SHOWWINDOW:
      VCShow(w, wparam, lparam);
      return 1;
    case WM_HIDEWINDOW:
      VCHide(w);
      return 1;
    case WM_DESTROY:
      VCDestroy(w);
      return 1;
    case WM_SETFOCUS:
      return VCFocus(w, wparam);
    // As the default procedure: the frame paint, the hit test, the mouse
    // moves and releases of the move and size modes, the redraw switch.
    case WM_NCPAINT:
    case WM_NCHITTEST:
    case WM_MOUSEMOVE:
    case WM_BUTTONUP:
    case WM_SETREDRAW:
      return defaultProc(w, message, wparam, lparam);
    default:
      return 1;
  }
}
