// TextBoxWndProc: the message table of the TEXTBOX class (commands with
// cut, copy and paste, creation and destruction, paint, scroll keys, clicks
// and thumb drags on the control's own bars, the text messages).
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Handles the messages of a text control and passes what it does not finish to DefWindowProc. Keys
// and clicks on the bars become TM_ scroll messages sent back to the window, so they take the same
// route as scrolling asked for by other code. A thumb drag is held in WS() across three messages:
// the press starts it, moves shift only the thumb, and the release turns the thumb cell into a
// scroll position. A window may be destroyed while a message is being sent, so several paths test
// WSIsLive before going on.
static void repaint(WND *w) { SendMessage(w, WM_PAINT, 0, 0); }

static void clearSelection(WND *w) { w->selStartLine = w->selStartColumn = w->selEndLine = w->selEndColumn = 0; }

static long command(WND *w, long wparam, long lparam) {
  switch (wparam) {
    case TC_INSERTMODE:
      w->insertMode = int16_t(!w->insertMode);
      return 1;
    case TC_CUT:
    case TC_COPY:
      if (w->style & WS_PASSWORD) {
        // A password never reaches the clipboard.
        if (WSTerm().bell) WSTerm().bell();
        return 1;
      }
      // The copy is made while the selection still stands; cutting then deletes it by message, so
      // the window's own procedure takes part.
      CopySelection(w);
      if (wparam == TC_CUT) {
        SendMessage(w, WM_COMMAND, TC_DELETESEL, 0);
      } else {
        clearSelection(w);
      }
      if (WSIsLive(w)) repaint(w);
      return 1;
    case TC_PASTE: {
      int length = 0;
      const char *bytes = WSClipboard(&length);
      InsertAtCaret(w, bytes, length);
      repaint(w);
      return 1;
    }
    case TC_CLEAR:
    case TC_DELETESEL:
      repaint(w);
      return WSIsLive(w) ? DefWindowProc(w, WM_COMMAND, wparam, lparam) : 1;
    default:
      return DefWindowProc(w, WM_COMMAND, wparam, lparam);
  }
}

static long keyDown(WND *w, long key, long shift) {
  if (WSTrackingMove() || WSTrackingSize()) return DefWindowProc(w, WM_KEYDOWN, key, shift);
  int message = 0;
  long arg = 0;
  switch (key) {
    // For TM_SCROLLEND 1 means the start; in the other messages 1 means down or right.
    case KEY_HOME: message = TM_SCROLLEND, arg = 1; break;
    case KEY_END: message = TM_SCROLLEND, arg = 0; break;
    case KEY_UP: message = TM_SCROLLLINE, arg = 0; break;
    case KEY_DOWN: message = TM_SCROLLLINE, arg = 1; break;
    case KEY_PAGEUP: message = TM_SCROLLPAGE, arg = 0; break;
    case KEY_PAGEDOWN: message = TM_SCROLLPAGE, arg = 1; break;
    case KEY_LEFT: message = TM_SCROLLCOLUMN, arg = 0; break;
    case KEY_RIGHT: message = TM_SCROLLCOLUMN, arg = 1; break;
    case KEY_VTHUMB: message = TM_SCROLLPAGEH, arg = 0; break;
    case KEY_VTHUMB2: message = TM_SCROLLPAGEH, arg = 1; break;
    default: break;
  }
  // A result of 0 lets the key go on: KEY_UP at the first line scrolls nothing, so DefWindowProc
  // gets it.
  if (message && SendMessage(w, message, arg, 0)) return 1;
  return WSIsLive(w) ? DefWindowProc(w, WM_KEYDOWN, key, shift) : 1;
}

static void startDrag(WND *w, bool vertical) {
  WindowSystemState &s = WS();
  s.vThumbDrag = vertical;
  s.hThumbDrag = !vertical;
  s.thumbDragWindow = w;
}

// A click on the control's own bars; false when it is not on one.
static bool barClick(WND *w, int x, int y) {
  if ((w->style & WS_VSCROLL) && x == w->width - 1) {
    // An unbordered list has no top frame row, so its rows are counted from 1 and share the tests
    // below with bordered controls.
    int row = (!(w->style & WS_BORDER) && w->windowClass == CLS_LISTBOX) ? y + 1 : y;
    int last = WSTopRows(w->style) + WSTextRows(w) - 1 + (row - y);
    // An unbordered list's bar has no corner rows: its last row is the down arrow.
    if (row == 0 || (row == y && row == w->height - 1)) return true;
    if (row == 1) {
      SendMessage(w, TM_SCROLLLINE, 0, 0);
    } else if (row == last) {
      SendMessage(w, TM_SCROLLLINE, 1, 0);
    } else if (row == w->vThumb + 1) {
      // The thumb cell counts from the row below the up arrow: vThumb 3 is hit at row 4.
      startDrag(w, true);
    } else {
      SendMessage(w, TM_SCROLLPAGE, row < w->vThumb + 1 ? 0 : 1, 0);
    }
    return true;
  }
  // Column 0 is not taken here, while a click in the last column is taken and does nothing.
  if ((w->style & WS_HSCROLL) && y == w->height - 1 && x != 0) {
    if (x == 1) {
      SendMessage(w, TM_SCROLLCOLUMN, 0, 0);
    } else if (x == w->width - 2) {
      SendMessage(w, TM_SCROLLCOLUMN, 1, 0);
    } else if (x == w->hThumb + 1) {
      startDrag(w, false);
    } else if (x < w->width - 1) {
      SendMessage(w, TM_SCROLLPAGEH, x < w->hThumb + 1 ? 0 : 1, 0);
    }
    return true;
  }
  return false;
}

static bool dragMove(WND *w, long pos) {
  WindowSystemState &s = WS();
  if (s.thumbDragWindow != w || !(s.vThumbDrag || s.hThumbDrag)) return false;
  if (s.vThumbDrag) {
    int track = WSTextRows(w) - 2;
    // A bordered window at top 5 with the pointer on screen row 9 gives cell 3, the same offset
    // that MoveVThumb draws with.
    int cell = PosY(pos) - w->top - ((w->style & WS_BORDER) ? 1 : 0);
    cell = cell < 1 ? 1 : (cell > track ? track : cell);
    // A bar with no track cells keeps its thumb where it is; the text waits for dragEnd.
    if (track >= 1 && cell != w->vThumb) MoveVThumb(w, cell);
  } else {
    int track = WSTextWidth(w) - 2;
    int cell = PosX(pos) - w->left - 1;
    cell = cell < 1 ? 1 : (cell > track ? track : cell);
    if (track >= 1 && cell != w->hThumb) WSMoveHThumb(w, cell);
  }
  return true;
}

static void dragEnd(WND *w) {
  WindowSystemState &s = WS();
  if (s.thumbDragWindow != w || !(s.vThumbDrag || s.hThumbDrag)) return;
  if (s.vThumbDrag) {
    TextThumbToLine(w);
  } else {
    TextThumbToColumn(w);
  }
  // The drag is ended before the repaint, whose handlers then see no drag in progress.
  s.vThumbDrag = s.hThumbDrag = false;
  s.thumbDragWindow = nullptr;
  repaint(w);
  if (WSIsLive(w)) SendMessage(w, SR_PLACECARET, 0, 0);
}

long TextBoxWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_COMMAND:
      return command(w, wparam, lparam);
    case WM_CREATE:
      w->hThumb = w->vThumb = 1;
      RebuildLineIndex(w);
      break;
    case WM_DESTROY:
      SendMessage(w, TM_CLEAR, 0, 0);
      if (!WSIsLive(w)) return 1;
      WSFree(w->lineOffsets);
      // WSFreeRecord frees lineOffsets too, so the pointer is cleared to keep the block from being
      // freed twice.
      w->lineOffsets = nullptr;
      break;
    case WM_PAINT:
      // A hidden control or one without lines leaves the paint to DefWindowProc.
      if (IsWindowVisible(w) && w->lineCount > 0) {
        WSPaintText(w, reinterpret_cast<const Rect *>(wparam), lparam);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      return keyDown(w, wparam, lparam);
    case WM_LBUTTONDOWN:
      if (!WSTrackingMove() && !WSTrackingSize() && barClick(w, PosX(lparam) - w->left, PosY(lparam) - w->top)) {
        return 1;
      }
      break;
    case WM_MOUSEMOVE:
      if (dragMove(w, lparam)) return 1;
      break;
    case WM_BUTTONUP:
      // The release ends a drag of this window if there is one and still goes on to DefWindowProc.
      dragEnd(w);
      if (!WSIsLive(w)) return 1;
      break;
    case TM_ADDLINE:
      return WSAppendLine(w, reinterpret_cast<const char *>(wparam));
    case TM_CLEAR:
      WSClearText(w);
      break;
    case WM_SETTEXT:
      WSSetText(w, reinterpret_cast<const char *>(wparam));
      return 1;
    case TM_SCROLLLINE:
      return WSScrollLine(w, wparam != 0);
    case TM_SCROLLCOLUMN:
      return WSScrollColumn(w, wparam != 0);
    case TM_SCROLLPAGE:
      WSScrollPage(w, wparam != 0);
      return 1;
    case TM_SCROLLPAGEH:
      WSScrollPageH(w, wparam != 0);
      return 1;
    case TM_SCROLLEND:
      WSScrollEnd(w, wparam != 0);
      return 1;
    default:
      break;
  }
  return DefWindowProc(w, message, wparam, lparam);
}
