// VAKCHILD's showing and hiding (also at the back of its siblings and for
// a move), its focus (window-switch requests between language windows) and
// its destruction.
#include <vector>

#include "windows/formwin/formwin_internal.h"
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

// Carries out the show, hide, restack, focus and destroy steps of a form window. Showing relinks
// the window among its siblings, sets WS_VISIBLE and sends the paint messages, then passes the
// show on to the children; hiding puts back what lay beneath or has the other windows repaint.
// Sent messages can destroy windows, so liveness is tested again before a window is used further.
// The focus is shared through WS().focus, which must not keep a window that is hidden or sent to
// the back.
constexpr int WM_WINDOWSWITCH = 181;  // a window-switch request for the forms run time

// A hook that is not installed counts as "no". Where a missing hook must mean "yes", the caller
// tests it itself, as VCFocus does for WMIsWindowSelectable.
bool ask(bool (*hook)(int), int number) { return hook && hook(number); }
bool askWindow(bool (*hook)(WND *), WND *w) { return hook && hook(w); }

void dropFocus(WND *w) {
  if (WS().focus == w) WS().focus = nullptr;
}

bool parentVisible(const WND *w) { return !w->parent || IsWindowVisible(w->parent); }

// Must run before the window paints, while the cells beneath are still on screen. Cells already
// saved are kept, so showing a visible window again does not save its own picture.
void saveBackground(WND *w) {
  if ((w->style & WS_SAVEBITS) && !w->savedCells) SaveWindowBackground(w);
}

// Every child, the hidden (unlinked) ones too.
std::vector<WND *> liveChildren(WND *w) {
  std::vector<WND *> children;
  WSChildren(w, children);
  return children;
}

bool showsWithParent(const WND *c) { return !c->formItem || WSShowWithParent(c->formItem->field); }

// The shadow adds a column and a row, and the result is clipped to the screen: on 80 columns a
// right edge of 79 becomes 80 and is cut back to 79.
Rect screenArea(const WND *w) {
  Rect r = WSWindowRect(w);
  if (w->style & WS_SHADOW) {
    r.right += 1;
    r.bottom += 1;
  }
  return IntersectRect(r, Rect{0, 0, WSScreenWidth() - 1, WSScreenHeight() - 1});
}

// An unobscured window takes the focus here and repaints; an obscured one goes through
// WSFocusWindow and is then shown.
void takeFocus(WND *w, int number) {
  const WindowHooks &h = WSHooks();
  WindowSystemState &s = WS();
  if (!ask(h.WMIsWindowObscured, number)) {
    WND *old = s.focus;
    if (old && old != w) SendMessage(old, WM_SETFOCUS, 0, 0);
    // The old holder's handler may have destroyed w, which must then not be stored as the focus.
    if (!WSIsLive(w)) return;
    s.focus = w;
    if (askWindow(h.WMWindowHasOutput, w)) SendMessage(w, WM_PAINT, 0, 0);
    if (WSIsLive(w)) SendMessage(w, WM_NCPAINT, 0, 0);
    return;
  }
  WSFocusWindow(w, 1);
  if (!WSIsLive(w)) return;
  // The obscured state is asked again because WSFocusWindow may have changed it.
  const bool plainFramed = !ask(h.WMIsWindowObscured, number) && !askWindow(h.WMWindowHasOutput, w) &&
                           (ask(h.WMHasStatusLine, number) || ask(h.WMHasMenu, number));
  if (!plainFramed) SendMessage(w, WM_SHOWWINDOW, 0, 0);
}

}  // namespace

void VCSendToBack(WND *w, const Rect *rect) {
  dropFocus(w);
  WSUnlink(w);
  WSLinkAtBottom(w);
  if (rect) RedrawRectExcept(w, *rect);
}

void VCShowAtBack(WND *w, long wparam, long lparam) {
  WSUnlink(w);
  WSLinkAtBottom(w);
  if (!parentVisible(w)) return;
  saveBackground(w);
  w->style |= WS_VISIBLE;
  SendMessage(w, WM_PAINT, 0, 0);
  if (WSIsLive(w)) SendMessage(w, WM_NCPAINT, 0, 0);
  if (!WSIsLive(w)) return;
  // The list is a copy, so the tree may change while messages are sent; each child is checked
  // again for life, parent and state before its turn.
  for (WND *c : liveChildren(w)) {
    if (WSIsLive(c) && c->parent == w && c->showState != SHOW_DESTROYING) {
      SendMessage(c, WM_SHOWCLIPPED, wparam, lparam);
    }
  }
}

// Leaves the link and the focus alone, so a moved window keeps both; VCHide drops them as well.
void VCHideForMove(WND *w) {
  if (!(w->style & WS_VISIBLE)) return;
  w->style &= ~uint32_t(WS_VISIBLE);
  if ((w->style & WS_SAVEBITS) && w->savedCells) {
    RestoreWindowBackground(w);
  } else {
    RedrawRectExcept(w, screenArea(w));
  }
}

void VCShow(WND *w, long wparam, long lparam) {
  // The pointer is off the screen while painting goes on. A return added before DrawMousePointer
  // would leave it erased.
  EraseMousePointer();
  WSUnlink(w);
  WSLinkOnTop(w);
  if (parentVisible(w)) {
    const bool alreadyShown = (w->style & WS_VISIBLE) != 0;
    saveBackground(w);
    w->style |= WS_VISIBLE;
    if (alreadyShown) {
      const Rect r = WSWindowRect(w);
      Rect foreign{0, 0, 0, 0};
      // A window already on screen repaints just the area found to be foreign, converted to window
      // coordinates; with none found, no WM_PAINT is sent.
      if (WSFindForeignArea(r.left, r.top, r.right, r.bottom, &foreign, w)) {
        Rect part = ScreenToWindowRect(w, foreign);
        SendMessage(w, WM_PAINT, reinterpret_cast<long>(&part), 1);
      }
    } else {
      SendMessage(w, WM_PAINT, 0, 1);
    }
    if (WSIsLive(w)) SendMessage(w, WM_NCPAINT, 0, 0);
    for (WND *c : WSIsLive(w) ? liveChildren(w) : std::vector<WND *>()) {
      if (!WSIsLive(c) || c->parent != w || c->showState == SHOW_DESTROYING || !showsWithParent(c)) continue;
      SendMessage(c, WM_SHOWWINDOW, wparam, lparam);
    }
  }
  DrawMousePointer();
}

void VCHide(WND *w) {
  VCHideForMove(w);
  dropFocus(w);
  WSUnlink(w);
}

void VCDestroy(WND *w) { WSDestroyWindow(w, false); }

// Gives 1 when the focus change is accepted or requested, 0 when it is refused with a bell. With
// window 3 current and w belonging to 5, a modal 3 or an unselectable 5 refuses; otherwise a
// switch request is posted and the focus stays put for now.
long VCFocus(WND *w, long gained) {
  WindowSystemState &s = WS();
  if (!gained) {
    if (s.focus == w) s.focus = nullptr;
    SendMessage(w, WM_NCPAINT, 0, 0);
    return 1;
  }
  const WindowHooks &h = WSHooks();
  const int number = WSWindowOfPlatform(w);
  // Without a window table every window counts as the current one's.
  const int current = h.WMCurrentWindow ? h.WMCurrentWindow() : number;
  if (number < 0 || number == current) {
    WND *f = s.focus;
    // Coming back from the window's own menu bar, the focus moves at once, yet a switch request is
    // posted even though the number may already be current.
    if (f && f == w->menuBarWindow) {
      s.focus = w;
      PostMessage(w, WM_WINDOWSWITCH, number, reinterpret_cast<long>(w));
    } else if (!IsWithinWindow(f, w)) {
      takeFocus(w, number);
    }
    return 1;
  }
  const bool selectable = !h.WMIsWindowSelectable || h.WMIsWindowSelectable(number);
  if ((current >= 0 && ask(h.WMIsModalWindow, current)) || !selectable) {
    if (WSTerm().bell) WSTerm().bell();
    return 0;
  }
  PostMessage(w, WM_WINDOWSWITCH, number, reinterpret_cast<long>(w));
  return 1;
}
