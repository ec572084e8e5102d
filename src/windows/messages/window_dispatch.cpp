// The key target, hit testing (WindowFromPoint) and the two message pumps:
// DispatchMessages for the modal loops and GetMessage for the language
// window layer and the menu loop.
#include "windows/controls/window_bars.h"
#include "windows/screen/window_device.h"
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

// An open modal window takes the keys when nothing has the focus, when it is exclusive, or when
// the focus lies outside it. The result is null when there is neither focus nor modal window.
WND *WSKeyTarget() {
  WindowSystemState &s = WS();
  WND *target = s.focus;
  if (s.modalTop && (!target || s.modalExclusive || !IsWithinWindow(target, s.modalTop))) target = s.modalTop;
  return target;
}

static bool cornerCell(const Rect &r, int x, int y) {
  // Right and bottom are inclusive. For left 5, top 2, right 9 and bottom 4 just the cells (5,2),
  // (9,2), (5,4) and (9,4) match, so a graphic item leaves the cells between them to the windows
  // behind it.
  return (x == r.left || x == r.right) && (y == r.top || y == r.bottom);
}

static WND *hitList(WND *top, int x, int y, int depth);

// Finds the deepest window at the point. An invisible window hides its whole subtree, but children
// are searched even when the point misses the window itself, so a child reaching beyond its parent
// can be hit.
static WND *hitWindow(WND *w, int x, int y, int depth) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  Rect r = WSHitRect(w);
  bool hit;
  if (IsGraphicClass(w)) {
    hit = !IsRectEmpty(r) && cornerCell(r, x, y);
  } else {
    hit = PointInRect(r, x, y);
    // A combo box on a form also owns the cell just right of its top row, unless the form's mouse
    // filter claims that cell.
    if (!hit && w->windowClass == CLS_COMBOBOX && GetFormWindow(w) && !IsRectEmpty(r) && x == r.right + 1 &&
        y == r.top) {
      hit = !FormWindowMouseFilter(GetFormWindow(w), WM_BUTTONUP, x, y);
    }
  }
  if (WND *child = hitList(w->lastChild, x, y, depth + 1)) return child;
  return hit ? w : nullptr;
}

static WND *hitList(WND *top, int x, int y, int depth) {
  // Siblings are tried from last to first, so the later one wins where two overlap. The depth
  // limit bounds the recursion; anything deeper counts as no hit.
  if (depth > 1000) return nullptr;
  for (WND *w = top; w; w = w->prevSibling) {
    if (WND *hit = hitWindow(w, x, y, depth)) return hit;
  }
  return nullptr;
}

WND *WindowFromPoint(int x, int y) {
  WindowSystemState &s = WS();
  WND *result;
  // The hit-test window is tried before the tree and is returned itself, without a search of its
  // children. The capture comes last and can override either result.
  if (s.hitTestWindow && WSIsLive(s.hitTestWindow) && PointInRect(WSWindowRect(s.hitTestWindow), x, y)) {
    result = s.hitTestWindow;
  } else {
    result = s.desktop ? hitWindow(s.desktop, x, y, 0) : nullptr;
  }
  if (s.captureTop && (s.captureExclusive || !IsWithinWindow(result, s.captureTop))) result = s.captureTop;
  return result;
}

static bool takeInput(InputEvent &e) {
  WindowSystemState &s = WS();
  return WSTakeFromRing(s.input, s.inputRead, s.inputCount, e);
}

static bool takePost(MSG &m) {
  WindowSystemState &s = WS();
  return WSTakeMessage(s.post, s.postRead, s.postCount, m);
}

// Whether a press may move the focus: no capture, or a shared one holding the window.
static bool pressMayFocus(WND *w) {
  WindowSystemState &s = WS();
  return !s.captureTop || (!s.captureExclusive && IsWithinWindow(w, s.captureTop));
}

void WSDeliverPostedMessages() {
  WindowSystemState &s = WS();
  // A message a delivered one posts waits for the next delivery, so that
  // two windows posting to each other cannot hold the statement.
  const int posts = s.postCount;
  for (int i = 0; i < posts; ++i) {
    MSG m;
    if (!takePost(m)) break;
    // The quit and end-modal messages are taken off the ring but not sent, since there is no modal
    // loop here for them to end.
    if (m.removed || m.message == WM_QUIT || m.message == WM_ENDMODAL) continue;
    SendMessage(m.window, m.message, m.wparam, m.lparam);
  }
  FlushDeferredPaints();
}

// Runs input first, then posts. Returns 0 after sending a quit or end-modal message, 1 when
// handling has left new entries in a ring, and -1 when both were empty and a mouse poll brought
// nothing. Input found by the poll starts another round.
int DispatchMessages() {
  WindowSystemState &s = WS();
  for (;;) {
    // The count is fixed before the loop, so events pushed by a handler wait for a later round and
    // cannot starve the posts; the post loop below does the same.
    int events = s.inputCount;
    for (int i = 0; i < events; ++i) {
      InputEvent e;
      if (!takeInput(e)) break;
      switch (e.event) {
        case WM_KEYDOWN:
        case WM_KEY2:
          SendMessage(WSKeyTarget(), e.event, e.x, e.y);
          break;
        case WM_LBUTTONDOWN: {
          WND *w = WindowFromPoint(e.x, e.y);
          if (w && w != s.focus && pressMayFocus(w)) SendMessage(w, WM_SETFOCUS, 1, 0);
          // The focus change runs handlers that may destroy the window, so it is tested again
          // before it gets the press.
          if (w && WSIsLive(w)) SendMessage(w, e.event, 0, PackPos(e.x, e.y));
          break;
        }
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_BUTTONUP: {
          WND *w = WindowFromPoint(e.x, e.y);
          if (w) SendMessage(w, e.event, 0, PackPos(e.x, e.y));
          break;
        }
        default:
          break;
      }
    }
    int posts = s.postCount;
    for (int i = 0; i < posts; ++i) {
      MSG m;
      if (!takePost(m)) break;
      if (m.removed) continue;
      SendMessage(m.window, m.message, m.wparam, m.lparam);
      if (m.message == WM_QUIT || m.message == WM_ENDMODAL) return 0;
    }
    if (s.inputCount > 0 || s.postCount > 0) return 1;
    PollMouse();
    if (s.inputCount == 0) return -1;
  }
}

// The language window a window belongs to: itself, or its form window.
static WND *languageWindowOf(WND *w) {
  if (!w) return nullptr;
  if (WSIsLanguageWindow(w)) return w;
  WND *f = GetFormWindow(w);
  return f && WSIsLanguageWindow(f) ? f : nullptr;
}

static int deliver(WND **window, int *message, long *wparam, long *lparam, WND *w, int m, long wp, long lp) {
  *window = w;
  *message = m;
  *wparam = wp;
  *lparam = lp;
  return 1;
}

// One key event of GetMessage; true when it is returned to the caller.
static bool keyEvent(const InputEvent &e, WND **target) {
  WND *t = WSKeyTarget();
  if (!t) t = WSGetPlatformWindow(-1);
  *target = t;
  WND *form = languageWindowOf(t);
  if (!form) return true;
  int key = e.x;
  // A focused menu bar is sent F10 first; the caller then gets the key with the form, not the bar,
  // as its target.
  if (key == KEY_MENU) {
    if (t && t->windowClass == CLS_MENUBAR) SendMessage(t, WM_KEYDOWN, KEY_F10, e.y);
    *target = form;
    return true;
  }
  // Thumb keys become a left press on the form's border and are used up here. With left 10 and
  // hThumb 4, KEY_HTHUMB presses column 14 and KEY_HTHUMB2 column 16, both on the bottom row.
  if (key == KEY_HTHUMB || key == KEY_VTHUMB || key == KEY_HTHUMB2 || key == KEY_VTHUMB2) {
    int x, y;
    if (key == KEY_HTHUMB || key == KEY_HTHUMB2) {
      x = form->left + form->hThumb + (key == KEY_HTHUMB2 ? 2 : 0);
      y = form->bottom;
    } else {
      x = form->right;
      y = form->top + form->vThumb + (key == KEY_VTHUMB2 ? 2 : 0);
    }
    FormWindowMouseFilter(form, WM_LBUTTONDOWN, x, y);
    return false;
  }
  return true;
}

// Whether mouse input goes to windows at all.
static bool mouseTakesInput() {
  WND *f = WS().focus;
  // While the system menu procedure has the focus, mouse events are swallowed.
  return WSMouseEnabled() && !(f && f->wndProc == SystemMenuProc);
}

// One mouse event (63, 64, 65, 67) of GetMessage; true when it is returned.
static bool mouseEvent(const InputEvent &e, WND **target) {
  WindowSystemState &s = WS();
  if (!mouseTakesInput()) return false;
  WND *w = WindowFromPoint(e.x, e.y);
  if (!w || !IsWindowEnabled(w)) return false;
  *target = w;
  WND *output = WSOutputPlatformWindow();
  bool language = WSIsLanguageWindow(w);
  long pos = PackPos(e.x, e.y);
  // Moves never arrive here, so this branch handles releases and the right and middle buttons.
  // They do not change the focus, and they reach the caller only for a window that belongs to no
  // form or to the output form.
  if (e.event != WM_LBUTTONDOWN) {
    if (language && w != s.focus && !WSIsFramed(WSWindowOfPlatform(w)) && w != output) return false;
    if (language && FormWindowMouseFilter(w, e.event, e.x, e.y)) return false;
    if (IsListBoxScrollHit(w, e.x)) {
      SendMessage(w, e.event, 0, pos);
      return false;
    }
    WND *form = GetFormWindow(w);
    return !form || form == output;
  }
  // Under an exclusive capture the press goes straight back to the caller, before scroll bars,
  // form filter or focus can act on it.
  if (s.captureTop && (s.captureExclusive || !IsWithinWindow(w, s.captureTop))) return true;
  // Scroll bar presses are sent to the window directly and do not move the focus to it.
  if (IsListBoxScrollHit(w, e.x) || ScrollBarThumbAt(w, e.x, e.y)) {
    SendMessage(w, e.event, 0, pos);
    return false;
  }
  if (w != s.focus) {
    if (language) {
      if (w == output && FormWindowMouseFilter(w, e.event, e.x, e.y)) return false;
      if (!WSIsFramed(WSWindowOfPlatform(w)) && w != output) return false;
    }
    WND *focusTarget = w;
    // The list of a combo box does not take the focus itself; its combo box does.
    if (w->windowClass == CLS_LISTBOX && w->parent && w->parent->windowClass == CLS_COMBOBOX) focusTarget = w->parent;
    // A press on the top right cell of such a combo box while a hit-test window is set swaps the
    // hit test, focuses the combo box and is used up.
    if (focusTarget->windowClass == CLS_COMBOBOX && !(focusTarget->style & WS_COMBOSTYLE) && s.hitTestWindow &&
        e.x == focusTarget->right && e.y == focusTarget->top) {
      SendMessage(nullptr, SR_SWAPHITTEST, 0, 0);
      SendMessage(focusTarget, WM_SETFOCUS, 1, 0);
      return false;
    }
    // The caller sees the press only if the focus message returned non-zero and the pressed window
    // survived it.
    return SendMessage(focusTarget, WM_SETFOCUS, 1, 0) != 0 && WSIsLive(w);
  }
  WND *form = languageWindowOf(w);
  return !(form && FormWindowMouseFilter(form, e.event, e.x, e.y));
}

// The posted messages that GetMessage hands to its caller instead of sending them.
static bool returnedToCaller(int m) {
  // The range covers 179 to 182 and 184 is named separately, so 183 is sent like other messages.
  return m == WM_COMMAND || m == WM_LBUTTONDOWN || m == WM_BUTTONUP || (m >= MM_LOOP_FIRST && m <= MM_LOOP_LAST) ||
         m == MM_LEAVEMENU;
}

// Handles input and posts until something is meant for the caller, and returns 1 with it in the
// outs. A quit or end-modal message is sent to its window first and then handed out with result 0.
// When nothing is left, the caller gets WM_TIMEOUT with a null window.
int GetMessage(WND **window, int *message, long *wparam, long *lparam) {
  WindowSystemState &s = WS();
  for (;;) {
    InputEvent e;
    while (takeInput(e)) {
      WND *target = nullptr;
      switch (e.event) {
        case WM_TIMEOUT:
          if (WSTerm().setTimeout) WSTerm().setTimeout(TIMEOUT_NONE);
          return deliver(window, message, wparam, lparam, nullptr, WM_TIMEOUT, 0, 0);
        case WM_KEYDOWN:
          // For key events x carries the key code and y the shift state.
          if (keyEvent(e, &target)) return deliver(window, message, wparam, lparam, target, WM_KEYDOWN, e.x, e.y);
          break;
        case WM_KEY2:
          SendMessage(WSKeyTarget(), WM_KEY2, e.x, e.y);
          break;
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_BUTTONUP:
          if (mouseEvent(e, &target)) {
            return deliver(window, message, wparam, lparam, target, e.event, 0, PackPos(e.x, e.y));
          }
          break;
        case WM_MOUSEMOVE: {
          WND *w = WindowFromPoint(e.x, e.y);
          if (w) SendMessage(w, WM_MOUSEMOVE, 0, PackPos(e.x, e.y));
          break;
        }
        default:
          break;
      }
    }
    MSG m;
    while (takePost(m)) {
      if (m.removed) continue;
      if (returnedToCaller(m.message)) {
        return deliver(window, message, wparam, lparam, m.window, m.message, m.wparam, m.lparam);
      }
      SendMessage(m.window, m.message, m.wparam, m.lparam);
      if (m.message == WM_QUIT || m.message == WM_ENDMODAL) {
        deliver(window, message, wparam, lparam, m.window, m.message, m.wparam, m.lparam);
        return 0;
      }
      // New input goes before the remaining posts: leaving this loop leads to the continue below,
      // which drains the input ring again.
      if (s.inputCount > 0) break;
    }
    if (s.inputCount > 0 || s.postCount > 0) continue;
    PollMouse();
    if (s.inputCount == 0) {
      // The key-read time-out is switched off before the idle message goes out, as for an expired
      // one above.
      if (WSTerm().setTimeout) WSTerm().setTimeout(TIMEOUT_NONE);
      return deliver(window, message, wparam, lparam, nullptr, WM_TIMEOUT, 0, 0);
    }
  }
}
