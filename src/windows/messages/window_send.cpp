// SendMessage and the system requests: the caret, the modal and capture
// stacks, the cursor save stack, the mouse, the key-read time-out and the
// exclusive hit-test window.
#include "windows/screen/window_device.h"
#include "windows/editbox/window_editbox.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Runs a message in two steps: SendMessage hands it to the window procedure after a few checks per
// message, and WSSystemRequest then acts on the same number for the window system itself. A result
// of 0 from the procedure stops the second step, and a null window goes straight to it. The
// requests change the shared state behind WS(), above all the modal and capture stacks, whose
// links lie in the window records. Procedures may free windows, so liveness is checked again after
// calls into them.
static bool isCaptureTop(const WND *w) { return w && WS().captureTop == w; }

// A window without a procedure answers 1, not 0, so the system request of the message still runs
// for it.
static long callProc(WND *w, int message, long wparam, long lparam) {
  return w->wndProc ? w->wndProc(w, message, wparam, lparam) : 1;
}

// A null rectangle passes, while one with any negative coordinate, such as right = -1, is refused.
// SendMessage then skips the procedure but keeps its result of 1.
static bool paintRectUsable(long wparam) {
  const Rect *r = reinterpret_cast<const Rect *>(wparam);
  return !r || (r->left >= 0 && r->top >= 0 && r->right >= 0 && r->bottom >= 0);
}

long SendMessage(WND *w, int message, long wparam, long lparam) {
  WindowSystemState &s = WS();
  long result = 1;
  if (w) {
    if (!WSIsLive(w)) return 0;
    switch (message) {
      case WM_SHOWCLIPPED:
      case WM_SHOWWINDOW:
        // This nested send can run code that frees the window, hence the second liveness check
        // before the procedure is called.
        if (w->parent && !w->parent->redraw) SendMessage(w, WM_SETREDRAW, 0, 0);
        if (!WSIsLive(w)) return 0;
        result = callProc(w, message, wparam, lparam);
        break;
      case WM_DESTROY:
        result = callProc(w, message, wparam, lparam);
        // A procedure may answer WM_DESTROY without freeing the record. In that case its queued
        // messages, focus and caret are still taken away here.
        if (WSIsLive(w)) PurgeWindowMessages(w);
        break;
      case WM_PAINT:
      case WM_NCPAINT:
        result = 1;
        // While an exclusive hit-test window is set, paints reach the procedure with lparam 0,
        // whatever the sender passed.
        if (message == WM_PAINT && s.hitTestWindow) lparam = 0;
        if (!IsWindowVisible(w)) break;
        if (!w->redraw) {
          // With redraw off nothing is painted now; the area is marked invalid instead.
          InvalidateRect(w, reinterpret_cast<const Rect *>(wparam));
        } else if (paintRectUsable(wparam)) {
          result = callProc(w, message, wparam, lparam);
          // Only the client paint validates its area. A WM_NCPAINT leaves the invalid area as it
          // is.
          if (message == WM_PAINT && WSIsLive(w)) ValidateRect(w, reinterpret_cast<const Rect *>(wparam));
        }
        break;
      case WM_KEYDOWN:
      case WM_KEY2:
      case WM_RBUTTONDOWN:
      case WM_LBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_BUTTONUP:
        // Keys and buttons reach an invisible window only when it is on top of the capture stack;
        // otherwise they count as handled with result 1.
        if (IsWindowVisible(w) || isCaptureTop(w)) {
          result = callProc(w, message, wparam, lparam);
        } else {
          result = 1;
        }
        break;
      default:
        result = callProc(w, message, wparam, lparam);
        break;
    }
    if (result == 0) return 0;
    // Clearing both keeps the freed pointer away from WSSystemRequest: message 0 makes the next
    // line return the procedure's result.
    if (w && !WSIsLive(w)) w = nullptr, message = 0;  // the procedure freed it
    if (!message) return result;
  }
  bool hasResult = false;
  long requestResult = WSSystemRequest(w, message, wparam, lparam, &hasResult);
  return hasResult ? requestResult : result;
}

// The modal and capture stacks: a top pointer and a link field in the records.
struct WindowStack {
  // References to the fields in WS(), so a push or pop through this short-lived struct changes the
  // real stack.
  WND *&top;
  bool &exclusive;
  WND *WND::*link;
};

static void pushStack(const WindowStack &st, WND *w, long wparam, long lparam) {
  if (!w) return;
  // The old top is stored in the record given by lparam, or in w itself. With A on top, pushing B
  // without lparam gives B's link = A and top = B.
  WND *record = lparam ? reinterpret_cast<WND *>(lparam) : w;
  record->*st.link = st.top;
  st.top = w;
  st.exclusive = wparam != 0;
}

static void emptyStack(const WindowStack &st) {
  for (WND *e = st.top; e;) {
    WND *next = e->*st.link;
    e->*st.link = nullptr;
    e = next;
  }
  st.top = nullptr;
}

// With C on top of B on top of A, popping B with wparam 0 links C to A and leaves C on top. With a
// non-zero wparam the stack is cut at B, so A becomes the top and C goes too. A null window, or
// one that is not on the stack, empties the whole stack.
static void popStack(const WindowStack &st, WND *w, long wparam) {
  if (!w) {
    emptyStack(st);
  } else if (st.top == w || wparam != 0) {
    st.top = w->*st.link;
  } else {
    WND *e = st.top;
    while (e && e->*st.link != w) e = e->*st.link;
    if (e) {
      e->*st.link = w->*st.link;
    } else {
      emptyStack(st);
    }
  }
  if (w) w->*st.link = nullptr;
  // Every pop ends exclusive mode, even when entries remain on the stack.
  st.exclusive = false;
}

// Stores two numbers into the int32 that wparam and lparam point at (when given).
static void storePair(long wparam, long lparam, int first, int second) {
  if (wparam) *reinterpret_cast<int32_t *>(wparam) = first;
  if (lparam) *reinterpret_cast<int32_t *>(lparam) = second;
}

long WSSystemRequest(WND *w, int message, long wparam, long lparam, bool *hasResult) {
  WindowSystemState &s = WS();
  WindowStack modal = {s.modalTop, s.modalExclusive, &WND::modalLink};
  WindowStack capture = {s.captureTop, s.captureExclusive, &WND::captureLink};
  *hasResult = false;
  switch (message) {
    case SR_ERASEPOINTER:
    case SR_ERASEPOINTER2:
      EraseMousePointer();
      break;
    case SR_FOCUSNONE:
      if (!w) HideCaret();
      break;
    case SR_PUSHMODAL:
      pushStack(modal, w, wparam, lparam);
      break;
    case SR_POPMODAL:
      popStack(modal, w, wparam);
      break;
    case SR_PLACECARET: {
      int x = PosX(lparam), y = PosY(lparam);
      // Without a window the position is in screen cells. With one it counts from the client area,
      // so x 3 in a client area starting at column 10 gives column 13; a window without the focus
      // cannot move the caret.
      if (!w) {
        PlaceCaret(x, y);
      } else if (w == s.focus) {
        x += WSClientLeft(w);
        y += WSClientTop(w);
        if (w->windowClass == CLS_EDITBOX && (w->style & (WS_RIGHTALIGN | WS_CENTRED))) x += WSEditAlignOffset(w);
        if (s.caretShown) s.caretOwner = w;
        PlaceCaret(x, y);
      }
      break;
    }
    case SR_GETCURSOR: {
      int column = 0, row = 0;
      GetCursorPosition(&column, &row);
      storePair(wparam, lparam, column, row);
      break;
    }
    case SR_HIDECARET:
      HideCaret();
      break;
    case SR_SHOWCARET:
      ShowCaret();
      break;
    case SR_PUSHCURSOR:
      PushCursor();
      break;
    case SR_POPCURSOR:
      PopCursor();
      break;
    case SR_MOUSEPRESENT:
      *hasResult = true;
      return MousePresent() ? 1 : 0;
    case SR_GETMOUSEPOS: {
      int x = 0, y = 0;
      GetMousePosition(&x, &y);
      storePair(wparam, lparam, x, y);
      break;
    }
    case SR_DRAWPOINTER:
      DrawMousePointer();
      break;
    case SR_MOUSEBUTTONS:
      *hasResult = true;
      return GetMouseButtons();
    case SR_PUSHCAPTURE:
      pushStack(capture, w, wparam, lparam);
      break;
    case SR_POPCAPTURE:
      popStack(capture, w, wparam);
      break;
    case SR_TIMEOUTQUERY:
      *hasResult = true;
      return 1;
    case SR_TIMEOUTOFF:
      if (WSTerm().setTimeout) WSTerm().setTimeout(TIMEOUT_NONE);
      break;
    case SR_TIMEOUTON:
      if (WSTerm().setTimeout) WSTerm().setTimeout(TIMEOUT_ARMED);
      *hasResult = true;
      return 1;
    case SR_SWAPHITTEST:
      *hasResult = true;
      {
        // The old state must be read before the next line overwrites it, since the caller gets it
        // back as 1 or 0.
        long had = s.hitTestWindow ? 1 : 0;
        s.hitTestWindow = wparam == 1 ? reinterpret_cast<WND *>(lparam) : nullptr;
        return had;
      }
    case SR_SETHITTEST:
      s.hitTestWindow = wparam == 1 ? reinterpret_cast<WND *>(lparam) : nullptr;
      break;
    default:
      break;  // 31, 32, 50, 60, 61, 69 and every other number: no effect
  }
  return 0;
}
