// Moving, sizing, minimising, maximising and restoring windows, the system
// commands, and the interactive tracking by keyboard and mouse with the
// outline record.
#include <vector>

#include "windows/messages/window_defproc.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Changes the place and show state of windows and lets the user drag or size them with an outline.
// WSMoveWindowTo and WSSizeWindowTo set the coordinates, while maximise, minimise and restore
// reach a new place by sending WM_MOVE and WM_SIZE. Tracking starts from a system command or a
// mouse press, shifts only the outline record in WS(), and posts the final place to the tracked
// window on button up. Keyboard tracking feeds the same mouse handlers. Sent messages may free the
// window, so its liveness is checked between steps.
bool WSTrackingMove() { return WS().moving != 0; }
bool WSTrackingSize() { return WS().sizing; }
WND *WSOutlineWindow() { return &WS().outline; }

void WSMoveWindowTo(WND *w, int x, int y) {
  if (x == w->left && y == w->top) return;
  bool wasVisible = IsWindowShown(w);
  // Hidden before the coordinates change, so that whatever the hide repaints is still worked out
  // from the old rectangle.
  if (wasVisible) SendMessage(w, WM_HIDEWINDOW, 0, 0);
  if (!WSIsLive(w)) return;
  // Children keep their place within the window: moving it from column 5 to 8 gives dx = 3, and
  // each child is sent its own left + 3.
  int dx = x - w->left, dy = y - w->top;
  w->left = x;
  w->top = y;
  // Right and bottom are inclusive: x = 8 with width 10 gives right = 17.
  w->right = x + w->width - 1;
  w->bottom = y + w->height - 1;
  // Only a normal window updates its restore rectangle; a maximised or minimised one must keep the
  // place it will return to.
  if (w->showState == SHOW_NORMAL) w->restoreRect = WSWindowRect(w);
  // The children are copied first because the messages may free or re-parent some of them, which
  // the test in the loop then catches.
  std::vector<WND *> children;
  WSChildren(w, children);
  for (WND *c : children) {
    if (WSIsLive(c) && c->parent == w) SendMessage(c, WM_MOVE, 0, PackPos(c->left + dx, c->top + dy));
  }
  if (wasVisible && WSIsLive(w)) SendMessage(w, WM_SHOWWINDOW, 0, 0);
}

// Takes the new inclusive right and bottom edges, not a width and height; the top left corner
// stays. Maximised children are resized to fill the new client area, while other children are left
// alone.
void WSSizeWindowTo(WND *w, int right, int bottom) {
  if (right == w->right && bottom == w->bottom) return;
  bool wasVisible = IsWindowShown(w);
  if (wasVisible) SendMessage(w, WM_HIDEWINDOW, 0, 0);
  if (!WSIsLive(w)) return;
  w->right = right;
  w->bottom = bottom;
  w->height = bottom - w->top + 1;
  w->width = right - w->left + 1;
  if (w->showState == SHOW_NORMAL) w->restoreRect = WSWindowRect(w);
  Rect client = GetClientScreenRect(w);
  std::vector<WND *> children;
  WSChildren(w, children);
  for (WND *c : children) {
    if (WSIsLive(c) && c->parent == w && c->showState == SHOW_MAXIMISED) {
      SendMessage(c, WM_SIZE, 0, PackPos(client.right, client.bottom));
    }
  }
  // The border is decided anew at every change of size: 3 by 3 cells is the smallest window that
  // has one, so a height of 2 drops it.
  if ((w->style & WS_OWNSCROLLBARS) || (w->exStyle & WS_EX_BORDERED)) {
    if (w->height >= 3 && w->width >= 3) {
      w->style |= WS_BORDER;
    } else {
      w->style &= ~uint32_t(WS_BORDER);
    }
  }
  if (wasVisible && WSIsLive(w)) SendMessage(w, WM_SHOWWINDOW, 0, 0);
}

// The client area a maximised or minimised window fills: the parent's, or the screen.
static Rect parentArea(const WND *w, bool client) {
  if (w->parent) return client ? GetClientScreenRect(w->parent) : WSWindowRect(w->parent);
  return {0, 0, WSScreenWidth() - 1, WSScreenHeight() - 1};
}

// The style to return to: as it was before the hide that starts a minimise
// or maximise, so that a restored window is visible again.
static uint32_t styleBeforeHide(const WND *w, bool wasShown) { return w->style | (wasShown ? WS_VISIBLE : 0u); }

void WSMaximiseWindow(WND *w) {
  w->prevShowState = w->showState;
  // Set before the messages below, so that WSMoveWindowTo and WSSizeWindowTo do not take the
  // maximised rectangle for the restore rectangle.
  w->showState = SHOW_MAXIMISED;
  // Must be read before the hide, since styleBeforeHide uses it to put WS_VISIBLE back into the
  // saved style.
  bool wasShown = IsWindowShown(w);
  SendMessage(w, WM_HIDEWINDOW, 0, 0);
  Rect area = parentArea(w, true);
  SendMessage(w, WM_MOVE, 0, PackPos(area.left, area.top));
  if (!WSIsLive(w)) return;
  SendMessage(w, WM_SIZE, 0, PackPos(area.right, area.bottom));
  if (!WSIsLive(w)) return;
  // A style already saved is kept. Going from minimised to maximised thus still holds the style of
  // the normal window, not the reduced one.
  if (!w->savedStyle) w->savedStyle = styleBeforeHide(w, wasShown);
  w->style &= ~uint32_t(WS_SHADOW);
  SendMessage(w, WM_SHOWWINDOW, 0, 0);
}

void WSMinimiseWindow(WND *w) {
  Rect area = parentArea(w, false);
  // The first slot is at the bottom right, one cell in from the area's inclusive edges. If
  // area.right were 79 and kMinimisedWidth 10, it would span columns 69 to 78.
  Rect slot = {area.right - kMinimisedWidth, area.bottom - kMinimisedHeight, area.right - 1, area.bottom - 1};
  bool taken = false;
  if (w->parent) {
    std::vector<WND *> siblings;
    WSChildren(w->parent, siblings);
    for (WND *c : siblings) {
      if (c != w && c->showState == SHOW_MINIMISED && c->left == slot.left && c->top == slot.top) taken = true;
    }
  }
  // When a minimised sibling holds the corner slot, the next one to the left is taken. If that
  // would cross the left edge, the slot goes to the right end of the row above, and back to the
  // corner if there is no room above either.
  if (taken) {
    slot.left -= kMinimisedWidth;
    slot.right -= kMinimisedWidth;
    if (slot.left < area.left) {
      slot.left = area.right - kMinimisedWidth;
      slot.right = area.right - 1;
      slot.top -= kMinimisedHeight;
      slot.bottom -= kMinimisedHeight;
      if (slot.top < area.top) {
        slot = {area.right - kMinimisedWidth, area.bottom - kMinimisedHeight, area.right - 1, area.bottom - 1};
      }
    }
  }
  w->prevShowState = w->showState;
  w->showState = SHOW_MINIMISED;
  bool wasShown = IsWindowShown(w);
  SendMessage(w, WM_HIDEWINDOW, 0, 0);
  SendMessage(w, WM_MOVE, 0, PackPos(slot.left, slot.top));
  if (!WSIsLive(w)) return;
  SendMessage(w, WM_SIZE, 0, PackPos(slot.right, slot.bottom));
  if (!WSIsLive(w)) return;
  // A window that is being minimised gives up the focus. The focus change sends messages of its
  // own, so liveness is tested again.
  if (WS().focus == w) FocusNextWindow();
  if (!WSIsLive(w)) return;
  if (!w->savedStyle) w->savedStyle = styleBeforeHide(w, wasShown);
  // Must follow the save above, or a restore would bring the window back without its menu bar,
  // scroll bars and sizing corner.
  w->style &= ~uint32_t(WS_SHADOW | WS_SIZABLE | WS_MENUBAR | WS_VSCROLL | WS_HSCROLL);
  SendMessage(w, WM_SHOWWINDOW, 0, 0);
}

void WSRestoreWindow(WND *w) {
  if (w->showState == SHOW_NORMAL) return;
  // A window minimised from maximised goes back to maximised first. That call records
  // SHOW_MINIMISED as the previous state, so the next restore passes this test and reaches the
  // normal state.
  if (w->prevShowState == SHOW_MAXIMISED) {
    WSMaximiseWindow(w);
    return;
  }
  w->prevShowState = w->showState;
  w->showState = SHOW_NORMAL;
  SendMessage(w, WM_HIDEWINDOW, 0, 0);
  w->style = w->savedStyle;
  w->savedStyle = 0;
  // Copied because the state is already SHOW_NORMAL: WSMoveWindowTo rewrites restoreRect with the
  // new corner but the old size, which would spoil the right and bottom used by the size message.
  Rect target = w->restoreRect;
  SendMessage(w, WM_MOVE, 0, PackPos(target.left, target.top));
  if (!WSIsLive(w)) return;
  SendMessage(w, WM_SIZE, 0, PackPos(target.right, target.bottom));
  if (!WSIsLive(w)) return;
  if (WS().focus == w) {
    SendMessage(w, WM_SHOWWINDOW, 0, 0);
  } else {
    SendMessage(w, WM_SETFOCUS, 1, 0);
    // The focus shows the top of the new focus path, which need not hold
    // this window: a restored window that should be visible is shown here.
    if (WSIsLive(w) && !w->inSiblingList && (w->style & WS_VISIBLE)) SendMessage(w, WM_SHOWWINDOW, 0, 0);
  }
}

// Tracking.

static void startTracking(WND *tracked, bool size, int grab, bool keyboard) {
  WindowSystemState &s = WS();
  WND *outline = &s.outline;
  // Keyboard tracking also makes the outline modal, while mouse tracking needs only the capture.
  // endTracking tests each stack for that reason.
  if (keyboard) SendMessage(outline, SR_PUSHMODAL, 1, 0);
  SendMessage(outline, SR_PUSHCAPTURE, 1, 0);
  if (keyboard) SendMessage(nullptr, SR_SETMOUSEPOS, 0, 0);
  s.trackWindow = tracked;
  s.moving = size ? 0 : 1;
  s.sizing = size;
  s.grabColumn = grab;
  // The outline begins as an exact copy of the tracked rectangle, and the window itself stays
  // where it is until the tracking ends.
  outline->parent = tracked->parent;
  outline->left = tracked->left;
  outline->top = tracked->top;
  outline->right = tracked->right;
  outline->bottom = tracked->bottom;
  outline->width = tracked->width;
  outline->height = tracked->height;
  s.lastTrackX = s.lastTrackY = -1;
  WSDrawOutline();
}

static void endTracking() {
  WindowSystemState &s = WS();
  WSEraseOutline();
  WND *outline = &s.outline;
  // A mouse tracking never pushed the outline on the modal stack: popping
  // it there would cut the stack of a dialog that runs.
  if (s.captureTop == outline) SendMessage(outline, SR_POPCAPTURE, 1, 0);
  if (s.modalTop == outline) SendMessage(outline, SR_POPMODAL, 1, 0);
  s.moving = 0;
  s.sizing = false;
  s.trackWindow = nullptr;
  s.lastTrackX = s.lastTrackY = -1;
}

void WSSystemCommand(WND *w, long command) {
  switch (command) {
    case SC_RESTORE:
      SendMessage(w, WM_RESTORE, 0, 0);
      break;
    case SC_MOVE:
    case SC_SIZE:
      // Only one tracking can run at a time, since there is a single outline record and a single
      // trackWindow.
      if (!WSTrackingMove() && !WSTrackingSize()) startTracking(w, command == SC_SIZE, 0, true);
      break;
    case SC_MINIMIZE:
      SendMessage(w, WM_MINIMIZE, 0, 0);
      break;
    case SC_MAXIMIZE:
      SendMessage(w, WM_MAXIMIZE, 0, 0);
      break;
    case SC_CLOSE:
      SendMessage(w, WM_DESTROY, 1, 0);
      LeaveMenuBarFocus();
      break;
    default:
      break;
  }
}

// Answers true when the key is used up. During tracking that holds for each key, including those
// without effect; otherwise only the system keys below are taken.
bool WSTrackingKey(WND *w, long key, long shift) {
  WindowSystemState &s = WS();
  if (s.moving || s.sizing) {
    WND *o = &s.outline;
    // The point that the arrow keys shift is the outline's top left corner when moving and its
    // bottom right corner when sizing.
    int x = s.moving ? o->left : o->right;
    int y = s.moving ? o->top : o->bottom;
    switch (key) {
      case KEY_CANCEL:
        endTracking();
        return true;
      case KEY_ACCEPT:
        // Accepting acts as a release of the mouse button. WSButtonUp takes the result from the
        // outline, not from the position sent here.
        SendMessage(WindowFromPoint(x, y), WM_BUTTONUP, 0, PackPos(x, y));
        return true;
      case KEY_UP:
        if (y > 0) --y;
        break;
      case KEY_LEFT:
        if (x > 0) --x;
        break;
      case KEY_RIGHT:
        if (x < WSScreenWidth() - 1) ++x;
        break;
      case KEY_DOWN:
        if (y < WSScreenHeight() - 1) ++y;
        break;
      default:
        return true;
    }
    SendMessage(nullptr, SR_SETMOUSEPOS, 0, 0);
    SendMessage(nullptr, SR_PLACECARET, 0, PackPos(x, y));
    int grab = s.grabColumn;
    // WSMouseMove subtracts the grab column, so it is added here first: with left 20 and grab 5,
    // column 25 is sent and the outline lands on 20.
    SendMessage(WindowFromPoint(x, y), WM_MOUSEMOVE, 0, PackPos(x + (s.moving ? grab : 0), y));
    return true;
  }
  switch (key) {
    case KEY_COMMAND:
      SendMessage(w, WM_COMMAND, SC_DEFAULT, 0);
      return true;
    case KEY_CLOSE:
      if (!(w->style & WS_SYSMENU)) return false;
      SendMessage(w, WM_DESTROY, 1, 0);
      LeaveMenuBarFocus();
      return true;
    case KEY_SPACE:
      if ((shift & KEY_SHIFT_POPUP) && (w->style & WS_CAPTION) && (w->style & WS_SYSMENU)) OpenSystemMenu(w);
      return true;
    default:
      return false;
  }
}

void WSMousePress(WND *w, long pos) {
  WindowSystemState &s = WS();
  if (s.moving || s.sizing) return;
  // x counts from the window's left edge, but y stays a screen row, which is why it is compared
  // with top and bottom directly.
  int x = PosX(pos) - w->left, y = PosY(pos);
  if ((w->style & WS_CAPTION) && y == w->top) {
    if (x == 2 && (w->style & WS_SYSMENU)) {
      OpenSystemMenu(w);
      return;
    }
    if (w->style & WS_MINMAXBOX) {
      // The buttons lie at fixed columns from the right: in a window 20 wide, column 18 maximises
      // or restores and column 17 minimises.
      if (x == w->width - 2) {
        SendMessage(w, w->showState != SHOW_NORMAL ? WM_RESTORE : WM_MAXIMIZE, 0, 0);
        return;
      }
      if (x == w->width - 3 && w->showState != SHOW_MINIMISED) {
        SendMessage(w, WM_MINIMIZE, 0, 0);
        return;
      }
    }
    // x is kept as the grab column, so the outline stays under the pointer at the spot where the
    // caption was pressed.
    if ((w->style & WS_MOVABLE) && w->showState != SHOW_MAXIMISED) startTracking(w, false, x, false);
    return;
  }
  if (PosX(pos) == w->right && y == w->bottom && (w->style & WS_SIZABLE) && w->showState != SHOW_MINIMISED) {
    WND *tracked = w;
    // A maximised window fills its parent's client area, so its corner sizes the parent instead,
    // provided that the parent has no border of its own to grab.
    if (w->showState == SHOW_MAXIMISED) {
      if (!w->parent || (w->parent->style & WS_BORDER)) return;
      tracked = w->parent;
    }
    startTracking(tracked, true, 0, false);
  }
}

void WSMiddlePress(WND *w, long pos) {
  if ((w->style & WS_CAPTION) && (w->style & WS_SYSMENU) && PosY(pos) == w->top && PosX(pos) - w->left == 2) {
    // Posted rather than sent, so the window is not destroyed in the middle of handling this
    // press.
    PostMessage(w, WM_DESTROY, 1, 0);
    LeaveMenuBarFocus();
  }
}

void WSMouseMove(WND *, long pos) {
  WindowSystemState &s = WS();
  if (!s.moving && !s.sizing) return;
  WND *o = &s.outline;
  WND *t = s.trackWindow;
  if (!t) return;
  int px = PosX(pos), py = PosY(pos);
  if (s.moving) {
    int minX = 0, minY = 0, maxX = WSScreenWidth() - 2, maxY = WSScreenHeight() - 2;
    // A clipped child keeps its top left corner inside the parent's client area. Others may go as
    // far as the last screen column and row but one.
    if (t->parent && !(t->style & WS_UNCLIPPED)) {
      Rect c = GetClientScreenRect(t->parent);
      minX = c.left;
      minY = c.top;
      maxX = c.right;
      maxY = c.bottom;
    }
    // The wanted left edge is the pointer less the grab column: pointer 30 and grab 5 give 25,
    // which is then limited to the range above.
    int x = px - s.grabColumn, y = py;
    int cx = x < minX ? minX : (x > maxX ? maxX : x);
    int cy = y < minY ? minY : (y > maxY ? maxY : y);
    if (cx != x || cy != y) SendMessage(nullptr, SR_SETMOUSEPOS, 0, 0);
    if (cx != o->left || cy != o->top) {
      // Erasing must come before the next draw, because WSDrawOutline replaces the saved cells
      // with what is then on the screen.
      WSEraseOutline();
      o->left = cx;
      o->top = cy;
      o->right = cx + o->width - 1;
      o->bottom = cy + o->height - 1;
      WSDrawOutline();
    }
  } else {
    int maxX = WSScreenWidth() - 1, maxY = WSScreenHeight() - 1;
    if (t->parent) {
      Rect c = GetClientScreenRect(t->parent);
      maxX = c.right;
      maxY = c.bottom;
    }
    int x = px > maxX ? maxX : px, y = py > maxY ? maxY : py;
    // The minimum size is applied after the maximum and so wins when the two conflict, even if the
    // outline then passes the parent's edge.
    if (x < t->left + kMinimisedWidth) x = t->left + kMinimisedWidth;
    if (y < t->top + kMinimisedHeight) y = t->top + kMinimisedHeight;
    SendMessage(nullptr, SR_SETMOUSEPOS, 0, 0);
    if (x != o->right || y != o->bottom) {
      WSEraseOutline();
      o->right = x;
      o->bottom = y;
      o->width = x - o->left + 1;
      o->height = y - o->top + 1;
      WSDrawOutline();
    }
  }
  s.lastTrackX = px;
  s.lastTrackY = py;
}

void WSButtonUp(WND *, long) {
  WindowSystemState &s = WS();
  if (!s.moving && !s.sizing) return;
  WND *o = &s.outline;
  // Read before endTracking, which clears both the tracked window and the moving flag.
  WND *t = s.trackWindow;
  bool moving = s.moving != 0;
  int left = o->left, top = o->top, right = o->right, bottom = o->bottom;
  endTracking();
  if (!t || !WSIsLive(t)) return;
  if (moving) {
    PostMessage(t, WM_MOVE, 0, PackPos(left, top));
  } else {
    // A size message carries the inclusive right and bottom edges, and a move message the left and
    // top, matching what the two functions at the start of this source take.
    PostMessage(t, WM_SIZE, 0, PackPos(right, bottom));
  }
}
