// ListBoxWndProc: the message table of the LISTBOX class, the current item
// and its marks, the keys (steps, Add Mode, marking, type-ahead), the clicks
// and the item texts in and out.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/values/collate.h"
#include "runtime/os/string_utils.h"
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/controls/window_listbox.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Turns messages into changes of the current item, the marks and the item texts, and leaves text
// storage, scrolling and basic painting to the parent class procedure. Keys and clicks go through
// select, which sends LB_SELECT; that case runs makeCurrent and then tells the parent window,
// while LB_SETCURSEL runs makeCurrent silently. In a multiple-selection list the first character
// of an item is its mark, and markedCount and anchorItem must follow it. A value of -1 in
// currentItem or anchorItem means none. Sent messages can end the window, so WSIsLive is asked
// again before w is used further.
inline constexpr long kShiftBits = 0x3;

// Reaches the procedure of the class above LISTBOX, not the parent window; notifyParent does the
// latter.
static long parentProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_LISTBOX, w, message, wparam, lparam);
}

static bool multiple(const WND *w) { return (w->style & WS_MULTILINE) != 0; }

// Does no checking: callers must have passed validItem or be looping below lineCount with a text
// present.
static char *itemText(const WND *w, int item) { return w->text + w->lineOffsets[item]; }

static bool validItem(const WND *w, int item) { return w->text && item >= 0 && item < w->lineCount; }

// The length of an item up to its break.
static int itemLength(const WND *w, int item) {
  const char *p = itemText(w, item);
  int n = 0;
  while (p[n] && p[n] != '\n' && p[n] != '\r') ++n;
  return n;
}

// With firstLine 10 and 5 text rows, items 10 to 14 are in view.
static bool inView(const WND *w, int item) {
  return item >= w->firstLine && item < w->firstLine + WSTextRows(w);
}

// Whether the line is drawn as current is read from currentItem at this moment, so currentItem
// must be updated before the old and new lines are redrawn. Item -1 is filtered out by validItem.
static void drawItem(WND *w, const Rect *rect, int item) {
  if (validItem(w, item) && IsWindowVisible(w) && inView(w, item)) {
    DrawTextLine(w, rect, item, item == w->currentItem);
  }
}

// A null rectangle asks for the whole window, and the WM_PAINT case then draws the current item
// again.
static void repaint(WND *w) { SendMessage(w, WM_PAINT, 0, 0); }

// Marks.

static bool isMarked(const WND *w, int item) { return validItem(w, item) && itemText(w, item)[0] == kListMarked; }

// Sets an item's mark; the lines whose mark changed are collected.
static void setMark(WND *w, int item, bool marked, std::vector<int> *changed) {
  // An empty item has no mark column; writing one would overwrite its line break or the final
  // zero.
  if (!validItem(w, item) || itemLength(w, item) == 0) return;
  char &mark = itemText(w, item)[0];
  // An unchanged mark returns early, so markedCount moves only on a real change.
  if ((mark == kListMarked) == marked) return;
  mark = marked ? kListMarked : kListUnmarked;
  w->markedCount += marked ? 1 : -1;
  if (changed) changed->push_back(item);
}

static void unmarkAll(WND *w, std::vector<int> *changed) {
  for (int i = 0; i < w->lineCount; ++i) setMark(w, i, false, changed);
  // The loop has already counted down; this pins the count to zero even if it had drifted from the
  // marks.
  w->markedCount = 0;
}

// Accepts its ends in either order and only adds marks, so callers that want just the range must
// unmark first.
static void markRange(WND *w, int from, int to, std::vector<int> *changed) {
  if (from > to) std::swap(from, to);
  for (int i = from; i <= to; ++i) setMark(w, i, true, changed);
}

// Makes an item current (messages 120 and 124).
static void makeCurrent(WND *w, int item, long shift) {
  if (item < -1 || item >= w->lineCount) return;
  // Choosing the current item again changes nothing, not even marks; click has to mark such an
  // item itself.
  if (item == w->currentItem) return;
  std::vector<int> changed;
  bool wholeList = false;
  if (multiple(w) && item >= 0) {
    if (!w->addMode) unmarkAll(w, &changed);
    bool ranged = false;
    // With Shift and an anchor the marks run from the anchor to the item, and the anchor stays for
    // the next step. If the item is the anchor, ranged stays false and the plain single-item path
    // below may run.
    if ((shift & kShiftBits) && w->anchorItem >= 0) {
      markRange(w, w->anchorItem, item, &changed);
      ranged = item != w->anchorItem;
      if (std::abs(item - w->anchorItem) > 1) wholeList = true;
    }
    if (!ranged && !w->addMode) {
      setMark(w, w->currentItem, false, &changed);
      setMark(w, item, true, &changed);
      w->anchorItem = item;
    }
  }
  // Near the end the view is set so that the last page is full. With 20 items and 5 rows, item 17
  // gives firstLine 15, while item 8 becomes the top line itself.
  if (item >= 0 && !inView(w, item)) {
    int R = WSTextRows(w);
    w->firstLine = item >= w->lineCount - R ? std::max(w->lineCount - R, 0) : item;
    wholeList = true;
  }
  int old = w->currentItem;
  // Must be set before either way of drawing, since both take the highlighted line from it.
  w->currentItem = item;
  if (wholeList) {
    repaint(w);
    return;
  }
  if (!WSIsLive(w)) return;
  EraseMousePointer();
  for (int line : changed) {
    // The new current line is left out here because it is drawn once at the end.
    if (line != item) drawItem(w, nullptr, line);
  }
  drawItem(w, nullptr, old);
  drawItem(w, nullptr, item);
  DrawMousePointer();
}

static void notifyParent(WND *w, int message, long wparam, long lparam) {
  if (w->parent) SendMessage(w->parent, message, wparam, lparam);
}

// The message route makes the parent hear of the choice even when makeCurrent finds nothing to
// change.
static void select(WND *w, int item, long shift) { SendMessage(w, LB_SELECT, item, shift); }

// The shift state a step carries: a multiple-selection list's, else none.
static long stepShift(const WND *w, long shift) { return multiple(w) ? shift : 0; }

// Keys.

static bool isSeparator(const WND *w, int item) { return validItem(w, item) && itemText(w, item)[0] == kListSeparator; }

// Separators are skipped by the arrow keys only when the whole list fits in the window.
static bool showsAll(const WND *w) { return w->lineCount <= WSTextRows(w); }

static void stepUp(WND *w, long shift) {
  int current = w->currentItem;
  if (current < 1) return;
  int item = current - 1;
  // On the top row the parent class gets the key first; the item above is selected afterwards.
  if (current == w->firstLine) {
    parentProc(w, WM_KEYDOWN, KEY_UP, shift);
  } else if (showsAll(w)) {
    // Going up past item 0 wraps to the last item: in a list of four with a separator at 0, a step
    // up from 1 lands on 3. The guard ends the loop when all items are separators.
    for (int guard = 0; isSeparator(w, item) && guard < w->lineCount; ++guard) {
      item = item > 0 ? item - 1 : w->lineCount - 1;
    }
  }
  if (WSIsLive(w)) select(w, item, stepShift(w, shift));
}

static void stepDown(WND *w, long shift) {
  int current = w->currentItem;
  // Also covers an empty list, where current is -1 and lineCount is 0. Unlike stepUp, the
  // separator skip below never wraps and stops at the last item.
  if (current >= w->lineCount - 1) return;
  int item = current + 1;
  if (current == w->firstLine + WSTextRows(w) - 1) {
    parentProc(w, WM_KEYDOWN, KEY_DOWN, shift);
  } else if (showsAll(w)) {
    while (isSeparator(w, item) && item + 1 < w->lineCount) ++item;
  }
  if (WSIsLive(w)) select(w, item, stepShift(w, shift));
}

static void space(WND *w, long shift) {
  int current = w->currentItem;
  if (!multiple(w) || !validItem(w, current)) return;
  // Only Add Mode toggles the mark. Otherwise Space leaves it and just renews the anchor, or
  // extends the marks from the anchor with Shift.
  if (w->addMode) setMark(w, current, !isMarked(w, current), nullptr);
  if (isMarked(w, current)) {
    if (shift & kShiftBits) {
      if (w->anchorItem >= 0) markRange(w, w->anchorItem, current, nullptr);
    } else {
      w->anchorItem = current;
    }
  } else {
    // An unmarked item cannot start a range, so the anchor is dropped.
    w->anchorItem = -1;
  }
  repaint(w);
}

static void toggleAddMode(WND *w) {
  if (!multiple(w)) return;
  w->addMode = int16_t(!w->addMode);
  // The parent window gets the address of the mode text when the mode goes on and 0 when it goes
  // off.
  notifyParent(w, WM_NOTIFYPARENT, w->addMode ? reinterpret_cast<long>(kAddModeText) : 0, 0);
}

// The first character an item is found by: after the mark column and a '['.
static char searchChar(const WND *w, int item) {
  const char *p = itemText(w, item);
  int length = itemLength(w, item);
  // In a multiple-selection list with '[' in column 1, the character in column 2 is the one
  // compared.
  int at = multiple(w) ? 1 : 0;
  if (at < length && p[at] == '[') ++at;
  return at < length ? p[at] : 0;
}

static long typeAhead(WND *w, long key, long shift) {
  if (!w->text || w->lineCount == 0) return 0;
  int count = w->lineCount, current = w->currentItem;
  // The search begins after the current item and ends with it: with 5 items and current 3 the
  // order is 4, 0, 1, 2, 3. With no current item it begins at 0.
  for (int step = 1; step <= count; ++step) {
    int item = ((current < 0 ? -1 : current) + step) % count;
    if (item < 0) item += count;
    char c = searchChar(w, item);
    // The cast to uint8_t keeps characters above 127 from turning negative. Only the item's
    // character is lowered, so key must arrive in lower case to match a letter.
    if (c && long(VALToLower(uint8_t(c))) == key) {
      select(w, item, stepShift(w, shift));
      return 1;
    }
  }
  return 0;
}

// Both tests rely on the numeric order of the key codes, so renumbering them changes which keys
// count as steps.
static bool isStepKey(long key) {
  return (key >= KEY_HOME && key <= KEY_PAGEUP) || (key >= KEY_END && key <= KEY_PAGEDOWN);
}

static long keyDown(WND *w, long key, long shift) {
  if (WSTrackingMove() || WSTrackingSize()) return 0;
  // A plain step drops a multiple marking here because a step that cannot move, such as Up on item
  // 0, never reaches makeCurrent.
  if (isStepKey(key) && multiple(w) && !w->addMode && !(shift & kShiftBits) && w->markedCount > 1) {
    unmarkAll(w, nullptr);
    repaint(w);
  }
  switch (key) {
    case KEY_SPACE:
      space(w, shift);
      // Returns 0 although the key was acted on, the same result as for the keys ignored below.
      return 0;
    case KEY_TAB:
    case KEY_CANCEL:
    case KEY_BACKTAB:
      return 0;
    case KEY_ACCEPT:
      if (validItem(w, w->currentItem)) {
        // Kept in a local because the parent hears of the selection first and may change
        // currentItem before LB_CHOOSE is sent.
        int item = w->currentItem;
        select(w, item, 1);
        if (WSIsLive(w)) SendMessage(w, LB_CHOOSE, item, shift);
      }
      return 1;
    case KEY_HOME:
    case KEY_PAGEUP:
      parentProc(w, WM_KEYDOWN, key, shift);
      // firstLine is read only after the parent class has handled the key, so the item chosen is
      // the top row of the new view.
      if (WSIsLive(w) && w->lineCount > 0) select(w, w->firstLine, stepShift(w, shift));
      return 1;
    case KEY_END:
    case KEY_PAGEDOWN:
      parentProc(w, WM_KEYDOWN, key, shift);
      if (WSIsLive(w) && w->lineCount > 0) {
        // A short last page ends at the last item: with firstLine 18, 5 rows and 20 items, min(22,
        // 19) gives 19.
        select(w, std::min(w->firstLine + WSTextRows(w) - 1, w->lineCount - 1), stepShift(w, shift));
      }
      return 1;
    case KEY_UP:
      stepUp(w, shift);
      return 1;
    case KEY_DOWN:
      stepDown(w, shift);
      return 1;
    case KEY_ADDMODE:
      toggleAddMode(w);
      return 1;
    default:
      return typeAhead(w, key, shift);
  }
}

// Clicks.

static long click(WND *w, long wparam, long lparam) {
  if (WSTrackingMove() || WSTrackingSize()) return parentProc(w, WM_LBUTTONDOWN, wparam, lparam);
  int x = PosX(lparam) - w->left, y = PosY(lparam) - w->top;
  int item;
  if ((w->style & WS_BORDER) || w->windowClass != CLS_LISTBOX) {
    Rect client = GetClientScreenRect(w);
    if (!PointInRect(client, PosX(lparam), PosY(lparam))) return parentProc(w, WM_LBUTTONDOWN, wparam, lparam);
    // Row 0 is the frame, so y = 1 is the item at firstLine. Other classes using this procedure
    // are treated as framed even without WS_BORDER.
    item = w->firstLine + y - 1;
  } else {
    // Without a border the scroll bar occupies the last column, and presses there belong to the
    // parent class.
    if ((w->style & WS_VSCROLL) && x == w->width - 1) return parentProc(w, WM_LBUTTONDOWN, wparam, lparam);
    item = w->firstLine + y;
  }
  if (!w->text || w->lineCount == 0) return 1;
  // A click below the last item picks the last item.
  item = std::clamp(item, 0, w->lineCount - 1);
  if (multiple(w)) {
    unmarkAll(w, nullptr);
    // The clicked item ends up the only marked one, also when it was current.
    if (item == w->currentItem) setMark(w, item, true, nullptr);
  }
  // Since the anchor is the clicked item and select passes a Shift bit, makeCurrent marks a range
  // of exactly this one item, in Add Mode too.
  w->anchorItem = item;
  repaint(w);
  if (WSIsLive(w)) select(w, item, 1);
  return 1;
}

static long middleClick(WND *w, long wparam, long lparam) {
  if (WSTrackingMove() || WSTrackingSize()) return 1;
  if (!w->text || w->lineCount == 0) return 1;
  parentProc(w, WM_MBUTTONDOWN, wparam, lparam);
  if (WSIsLive(w) && PointInRect(GetClientScreenRect(w), PosX(lparam), PosY(lparam))) {
    // The item sent is whatever is current after the parent class has handled the press; no row is
    // worked out here.
    SendMessage(w, LB_CHOOSE, w->currentItem, lparam);
  }
  return 1;
}

// Texts.

static long addItem(WND *w, long wparam, long lparam) {
  long result = parentProc(w, TM_ADDLINE, wparam, lparam);
  if (!result || !WSIsLive(w)) return result;
  const char *text = reinterpret_cast<const char *>(wparam);
  // A text can arrive already marked, and the count has to include it.
  if (text && text[0] == kListMarked) ++w->markedCount;
  // The first item added becomes current without LB_SELECT reaching the parent window.
  if (w->currentItem < 0) SendMessage(w, LB_SETCURSEL, 0, 0);
  return result;
}

static long getText(WND *w, long wparam, long lparam) {
  char *out = reinterpret_cast<char *>(wparam);
  int item = int(lparam);
  // For item -1 the buffer is left untouched, whereas other invalid items yield an empty string.
  if (!out || item == -1) return 1;
  out[0] = 0;
  if (!validItem(w, item)) return 1;
  // The caller must provide kListTextRoom bytes; longer items are cut to leave room for the zero.
  // The mark column is copied too.
  int n = std::min(itemLength(w, item), kListTextRoom - 1);
  std::memcpy(out, itemText(w, item), size_t(n));
  out[n] = 0;
  return 1;
}

static long findExact(WND *w, const char *text) {
  if (!text || !w->text) return -1;
  int length = int(std::strlen(text));
  for (int i = 0; i < w->lineCount; ++i) {
    // Lengths are passed because an item ends at its line break, not at a zero. A result of 1 is
    // taken as equal.
    if (UTCompareNoCase(itemText(w, i), itemLength(w, i), text, length) == 1) return i;
  }
  return -1;
}

static long findPrefix(WND *w, long start, const char *text) {
  if (!text || !w->text) return -1;
  size_t length = std::strlen(text);
  // The search starts after start and does not wrap: 3 begins at item 4, while -1 or an index past
  // the end begins at 0.
  int from = (start < 0 || start >= w->lineCount) ? 0 : int(start) + 1;
  for (int i = from; i < w->lineCount; ++i) {
    // The length test keeps memcmp inside the item. Case matters here, unlike in findExact.
    if (size_t(itemLength(w, i)) >= length && std::memcmp(itemText(w, i), text, length) == 0) return i;
  }
  return -1;
}

static void reset(WND *w) {
  // Cleared before the text goes, so a repaint during the clearing finds no current item to draw.
  w->currentItem = w->anchorItem = -1;
  w->markedCount = 0;
  parentProc(w, TM_CLEAR, 0, 0);
}

static long listDir(WND *w, long kind, const char *pattern) {
  if (kind == LD_FILES) {
    // The listing sends TM_CLEAR and TM_ADDLINE back to this window, so it passes through reset
    // and addItem.
    ListFiles(w, pattern);
  } else if (kind == LD_DIRECTORIES) {
    ListDirectories(w);
  } else {
    return 1;
  }
  if (WSIsLive(w) && w->currentItem < 0 && w->lineCount > 0) SendMessage(w, LB_SETCURSEL, 0, 0);
  return 1;
}

long ListBoxWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_CREATE:
      parentProc(w, message, wparam, lparam);
      // Zero would mean the first item, so both are set to none once the parent class has done its
      // part.
      if (WSIsLive(w)) w->currentItem = w->anchorItem = -1;
      return 1;
    case WM_DESTROY:
      if (multiple(w) && w->addMode) {
        w->addMode = 0;
        // Withdraws the Add Mode text from the parent window before this one goes.
        notifyParent(w, WM_NOTIFYPARENT, 0, 0);
        if (!WSIsLive(w)) return 1;
      }
      return parentProc(w, message, wparam, lparam);
    case WM_SETFOCUS:
      parentProc(w, message, wparam, lparam);
      if (wparam && WSIsLive(w)) drawItem(w, nullptr, w->currentItem);
      return 1;
    case WM_PAINT:
      parentProc(w, message, wparam, lparam);
      // The parent class paints the lines first; the current one is then drawn over them.
      if (WSIsLive(w)) drawItem(w, reinterpret_cast<const Rect *>(wparam), w->currentItem);
      return 1;
    case WM_KEYDOWN:
      return keyDown(w, wparam, lparam);
    case WM_LBUTTONDOWN:
      return click(w, wparam, lparam);
    case WM_MBUTTONDOWN:
      return middleClick(w, wparam, lparam);
    case WM_BUTTONUP: {
      WindowSystemState &s = WS();
      // A release matters to the parent class only while a move, a resize or a thumb drag of this
      // window is under way.
      bool thumb = s.thumbDragWindow == w && (s.vThumbDrag || s.hThumbDrag);
      if (WSTrackingMove() || WSTrackingSize() || thumb) return parentProc(w, message, wparam, lparam);
      return 1;
    }
    case TM_ADDLINE:
      return addItem(w, wparam, lparam);
    case TM_CLEAR:
    case LB_RESET:
      reset(w);
      return 1;
    case TM_SCROLLLINE:
    case TM_SCROLLCOLUMN:
    case TM_SCROLLPAGE:
    case TM_SCROLLPAGEH:
    case TM_SCROLLEND:
      parentProc(w, message, wparam, lparam);
      // Scrolling leaves currentItem alone; it is redrawn if it is still in view.
      if (WSIsLive(w)) drawItem(w, nullptr, w->currentItem);
      return 1;
    case LB_SELECT:
      makeCurrent(w, int(wparam), lparam);
      // Sends currentItem rather than wparam, so after a refused index the parent learns which
      // item is really current.
      if (WSIsLive(w)) notifyParent(w, LB_SELECT, w->currentItem, 0);
      return 1;
    case LB_CHOOSE:
      notifyParent(w, LB_CHOOSE, wparam, lparam);
      return 1;
    case LB_GETCURSEL:
      return w->currentItem;
    case LB_GETTEXT:
      return getText(w, wparam, lparam);
    case LB_SETCURSEL:
      makeCurrent(w, int(wparam), 0);
      return 1;
    case LB_ADDSTRING:
      // Goes straight to the parent class, past addItem, so an empty list gets no current item
      // this way. The result is the index of the last line.
      return parentProc(w, TM_ADDLINE, lparam, 0) ? w->lineCount - 1 : -1;
    case LB_FINDEXACT:
      return findExact(w, reinterpret_cast<const char *>(lparam));
    case LB_FINDPREFIX:
      return findPrefix(w, wparam, reinterpret_cast<const char *>(lparam));
    case LB_DIR:
      return listDir(w, wparam, reinterpret_cast<const char *>(lparam));
    default:
      return parentProc(w, message, wparam, lparam);
  }
}
