// The keys of an edit control: the keys it leaves to its parent, the hook
// slots of a bound field, the keyboard selection, the movement keys and the
// editing keys.
#include <algorithm>

#include "runtime/values/collate.h"
#include "windows/editbox/editbox_internal.h"
#include "windows/messages/window_defproc.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Keys of the edit control beyond those the window system names.
enum EditKey : int {
  EK_LINEFEED = '\n',
  EK_RETURN_CHAR = '\r',
  EK_IGNORED_427 = 427,
  EK_IGNORED_759 = 759,
  EK_IGNORED_761 = 761,
  EK_TEXTSTART = 792,
  EK_PAGELEFT = 793,
  EK_DELETEWORD = 794,
  EK_NEXTWORD = 796,
  EK_TEXTEND = 797,
  EK_PAGERIGHT = 798,
};

// Shift-state bits.
inline constexpr long kShiftBits = 0x3;
inline constexpr long kControlBit = 0x4;
inline constexpr long kAltBit = 0x8;

static bool isCursorKey(long key) {
  return key == KEY_HOME || key == KEY_END || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_UP ||
         key == KEY_DOWN;
}

// The keys that extend a keyboard selection.
static bool isSelectionKey(long key) {
  return (key >= KEY_HOME && key <= KEY_PAGEUP) || key == KEY_LEFT || key == KEY_RIGHT ||
         (key >= KEY_END && key <= KEY_PAGEDOWN) || key == EK_TEXTSTART || key == EK_PAGELEFT ||
         (key >= EK_NEXTWORD && key <= EK_PAGERIGHT);
}

// The keys the control leaves to its parent (result 0).
static bool leftToParent(long key, long shift) {
  // Alt is tested first, so no key pressed with it moves the caret, types a character or reaches a
  // hook slot.
  if (shift & kAltBit) return true;
  if (key == KEY_CANCEL || (key >= KEY_COMMAND && key <= KEY_F10) || key == EK_IGNORED_427 ||
      key == EK_IGNORED_759 || key == EK_IGNORED_761) {
    return true;
  }
  // With Control held, just 792 to 794, 796 to 798 and the line feed stay here; Control with 'A'
  // (65), for example, goes to the parent.
  if (shift & kControlBit) {
    if (key == EK_LINEFEED) return false;  // counts as RETURN
    bool kept = (key >= EK_TEXTSTART && key <= EK_DELETEWORD) || (key >= EK_NEXTWORD && key <= EK_PAGERIGHT);
    return !kept;
  }
  return false;
}

// Movement.

static void scrollLine(WND *w, bool down) { SendMessage(w, TM_SCROLLLINE, down ? 1 : 0, 0); }

// A right-aligned control stops at column 1, not 0. The step to the end of the line above needs
// column 0 exactly, so a right-aligned caret in column 1 stays where it is.
static void moveLeft(WND *w) {
  int least = EBRightAligned(w) ? 1 : 0;
  if (w->caretColumn > least) {
    --w->caretColumn;
    if (w->caretColumn < w->firstColumn) SendMessage(w, TM_SCROLLCOLUMN, 0, 0);
  } else if (EBMulti(w) && w->caretColumn == 0 && w->caretLine > 0) {
    --w->caretLine;
    w->caretColumn = EBLineLength(w, w->caretLine);
    if (w->caretLine < w->firstLine) scrollLine(w, false);
  }
}

static void moveRight(WND *w) {
  if (!w->text) return;
  int at = EBCaretOffset(w);
  char c = w->text[at];
  // The tests run in this order so that nothing past the terminator is read. The caret stays when
  // the next character is the terminator: in "ab" it does not leave offset 1. With a textLimit of
  // 10 it does not leave offset 8.
  if (!c || !w->text[at + 1] || at + 1 > w->textLimit - 2) return;
  if (!EBMulti(w)) {
    ++w->caretColumn;
    if (w->caretColumn - w->firstColumn >= WSTextWidth(w)) SendMessage(w, TM_SCROLLCOLUMN, 1, 0);
    return;
  }
  // A caret on a break or in the last column of the width goes to the start of the next line: with
  // a width of 20, column 18 steps to 19, and 19 to column 0 below.
  if (EBIsBreak(c) || w->caretColumn + 1 >= WSTextWidth(w)) {
    ++w->caretLine;
    w->caretColumn = 0;
    if (w->firstColumn) {
      w->firstColumn = 0;
      EBRepaint(w);
    }
  } else {
    ++w->caretColumn;
  }
  if (w->caretLine >= w->firstLine + WSTextRows(w)) scrollLine(w, true);
}

// UP and DOWN: the column cut to the new line, the view following it.
static void moveLine(WND *w, int step) {
  int target = w->caretLine + step;
  if (target < 0 || target >= w->lineCount) return;
  if (target < w->firstLine) scrollLine(w, false);
  if (target >= w->firstLine + WSTextRows(w)) scrollLine(w, true);
  w->caretLine = target;
  w->caretColumn = std::min(w->caretColumn, EBLineLength(w, target));
  int W = WSTextWidth(w);
  int first = w->firstColumn;
  if (w->caretColumn < first) {
    // Going left, the view keeps kEditTabWidth columns before the caret where it can; going right,
    // it moves just enough: with a width of 20 and the caret in column 25, first becomes 6.
    first = w->caretColumn < kEditTabWidth ? 0 : w->caretColumn - kEditTabWidth;
  } else if (w->caretColumn >= first + W) {
    first = w->caretColumn - W + 1;
  }
  if (first != w->firstColumn) {
    w->firstColumn = first;
    EBRepaint(w);
  }
}

static void nextWord(WND *w) {
  if (!w->text) return;
  const char *t = w->text;
  // The first loop leaves the current word, the second skips blanks and breaks but stays on the
  // text's last character: in "ab  cd" offset 0 goes to 2, then 4.
  int at = EBCaretOffset(w);
  while (t[at] && !EBIsBlankOrBreak(t[at])) ++at;
  while (t[at] && EBIsBlankOrBreak(t[at]) && t[at + 1]) ++at;
  at = std::min(at, std::max(w->textLimit - 2, 0));
  EBSetCaretOffset(w, at);
  EBShowCaret(w);
}

// True does not mean that the caret moved. A false result makes processKey try the key as an
// editing key.
bool EBMove(WND *w, long key) {
  bool multi = EBMulti(w);
  switch (key) {
    case KEY_HOME:
      w->caretColumn = 0;
      if (w->firstColumn) {
        w->firstColumn = 0;
        EBRepaint(w);
      }
      return true;
    case KEY_END:
      w->caretColumn = EBLineLength(w, w->caretLine);
      if (!multi) EBShowCaret(w);
      return true;
    case KEY_LEFT:
      moveLeft(w);
      return true;
    case KEY_RIGHT:
      moveRight(w);
      return true;
    case KEY_UP:
    case KEY_DOWN:
      if (!multi) return false;
      moveLine(w, key == KEY_UP ? -1 : 1);
      return true;
    case KEY_PAGEUP:
    case KEY_PAGEDOWN:
      if (!multi) return false;
      SendMessage(w, TM_SCROLLPAGE, key == KEY_PAGEDOWN ? 1 : 0, 0);
      return true;
    case EK_TEXTSTART:
      if (!multi) return false;
      SendMessage(w, TM_SCROLLEND, 1, 0);
      w->caretLine = w->caretRow = w->caretColumn = 0;
      return true;
    case EK_TEXTEND:
      if (!multi) return false;
      if (w->caretLine < w->lineCount - 1) {
        SendMessage(w, TM_SCROLLEND, 0, 0);
        w->caretLine = w->lineCount - 1;
      }
      w->caretColumn = EBLineLength(w, w->caretLine);
      EBSyncRow(w);
      return true;
    case EK_PAGELEFT:
    case EK_PAGERIGHT:
      SendMessage(w, TM_SCROLLPAGEH, key == EK_PAGERIGHT ? 1 : 0, 0);
      return true;
    case EK_NEXTWORD:
      nextWord(w);
      return true;
    default:
      return false;
  }
}

// Editing keys.

static void deleteWord(WND *w) {
  if (!w->text) return;
  char *t = w->text;
  // Works backwards from the caret: first over blanks and breaks, then over the word before them.
  // In "one two " with the caret at 8, the start goes to 7, then 4, and "one " remains.
  int end = EBCaretOffset(w), at = end;
  while (at > 0 && EBIsBlankOrBreak(t[at - 1])) --at;
  while (at > 0 && !EBIsBlankOrBreak(t[at - 1])) --at;
  if (at == end) return;
  std::copy(t + end, t + EBLength(w) + 1, t + at);
  w->modified = 1;
  RebuildLineIndex(w);
  EBSetCaretOffset(w, at);
  if (EBMulti(w)) {
    EBWrapParagraph(w, w->caretLine);
    // Wrapping may move breaks, so the same offset can now belong to another line and column.
    EBSetCaretOffset(w, at);
  }
  // Steps over a separator left at the join: deleting "cd" in "ab cd ef" leaves two blanks, and
  // the caret goes from offset 3 to 4, onto the "e".
  if (EBIsBlankOrBreak(t[at])) moveRight(w);
  EBShowCaret(w);
  EBRepaint(w);
}

static int forcedCase(const WND *w, int c) {
  if (w->style & WS_UPPERCASE) return VALToUpper(uint8_t(c));
  if (w->style & WS_LOWERCASE) return VALToLower(uint8_t(c));
  return c;
}

static void postToParent(WND *w, long key, long shift) {
  if (w->parent) PostMessage(w->parent, WM_KEYDOWN, key, shift);
}

// The tab keys of a multi-line control: to the next (or back to the last)
// multiple of the tab width.
static void tabForward(WND *w) {
  // With a tab width of 4, column 5 would take three steps to 8. A step that changes nothing ends
  // the loop, as at the text's end.
  for (int step = 0; step < kEditTabWidth; ++step) {
    int before = EBCaretOffset(w);
    int line = w->caretLine, column = w->caretColumn;
    if (w->insertMode) {
      if (!EBTypeChar(w, ' ')) break;
    } else {
      moveRight(w);
    }
    if (EBCaretOffset(w) == before && w->caretLine == line && w->caretColumn == column) break;
    if (w->caretColumn % kEditTabWidth == 0) break;
  }
}

static void tabBack(WND *w) {
  // Moves without deleting. The column is tested after the step, so a caret already on a tab stop
  // goes back to the one before; a right-aligned caret ends at column 1, where moveLeft no longer
  // moves it.
  for (int step = 0; step < kEditTabWidth; ++step) {
    int line = w->caretLine, column = w->caretColumn;
    moveLeft(w);
    if (w->caretLine == line && w->caretColumn == column) break;
    if (w->caretColumn % kEditTabWidth == 0) break;
  }
}

// An editing key; 1 when used.
static long editKey(WND *w, long key, long shift) {
  bool multi = EBMulti(w);
  bool readOnly = (w->style & WS_READONLY) != 0;
  // Comes before the read-only test, so a read-only single-line control passes these keys on
  // without a bell.
  if (!multi && (key == KEY_TAB || key == KEY_BACKTAB || key == KEY_ACCEPT)) {
    postToParent(w, key, shift);
    return 1;
  }
  int c = -1;
  if (key == KEY_ACCEPT || key == EK_RETURN_CHAR) {
    c = '\r';
  } else if (key == EK_LINEFEED || (key >= ' ' && key <= 255)) {
    c = int(key);
  }
  bool editing = key == KEY_TAB || key == KEY_BACKTAB || key == KEY_BACKSPACE || key == KEY_DELETE ||
                 key == EK_DELETEWORD || c >= 0;
  if (!editing) return 0;
  if (c >= 0 && c < ' ' && !multi) return 0;
  if (readOnly) {
    EBBell();
    return 1;
  }
  switch (key) {
    case KEY_TAB:
      tabForward(w);
      break;
    case KEY_BACKTAB:
      tabBack(w);
      break;
    case KEY_BACKSPACE:
      if (EBCaretOffset(w) > 0) {
        if (EBHasSelection(w)) {
          EBClearSelection(w);
          EBRepaint(w);
        }
        moveLeft(w);
        EBDeleteAtCaret(w);
      }
      break;
    case KEY_DELETE:
      EBDeleteAtCaret(w);
      break;
    case EK_DELETEWORD:
      deleteWord(w);
      break;
    default:
      // A typed character replaces the selection. The command runs other code that may end the
      // window, hence the live test before w is used again.
      if (EBHasSelection(w)) SendMessage(w, WM_COMMAND, TC_DELETESEL, 0);
      if (!WSIsLive(w)) return 1;
      EBTypeChar(w, c == '\r' || c == '\n' ? c : forcedCase(w, c));
      break;
  }
  if (WSIsLive(w)) EBPlaceCaret(w);
  return 1;
}

// A key without hooks; 1 when used.
static long processKey(WND *w, long key, long shift) {
  WindowSystemState &s = WS();
  if (EBMulti(w) && isSelectionKey(key) && (shift & kShiftBits)) {
    // The first key with Shift anchors both ends at the caret as it stands before the move; later
    // ones change the end alone, so it may lie before the start.
    if (s.editKeySelection != w) {
      s.editKeySelection = w;
      w->selStartLine = w->selEndLine = w->caretLine;
      w->selStartColumn = w->selEndColumn = w->caretColumn;
    }
    int oldEnd = w->selEndLine;
    EBMove(w, key);
    if (!WSIsLive(w)) return 1;
    w->selEndLine = w->caretLine;
    w->selEndColumn = w->caretColumn;
    EBDrawLines(w, oldEnd, w->selEndLine);
    EBPlaceCaret(w);
    return 1;
  }
  if ((key == KEY_LEFT || key == KEY_RIGHT) && s.editKeySelection != w && EBHasSelection(w)) {
    EBClearSelection(w);
    EBRepaint(w);
  }
  if (EBMove(w, key)) {
    if (WSIsLive(w)) EBPlaceCaret(w);
    return 1;
  }
  return editKey(w, key, shift);
}

// Asks a hook slot about a key; true when it leaves proceed set (the
// request's position is then in *position).
static bool askHook(WND *w, EditHook hook, int key, int *position) {
  FieldInstance *field = EBField(w);
  // The hook may end the window, so callers test WSIsLive after this call before they touch w
  // again.
  EditHookRequest request = {1, int16_t(key), WSGetKeptCaret(field), -1};
  hook(field, &request);
  *position = request.position;
  return request.proceed != 0;
}

static int reducedCursorKey(long key) {
  if (key == KEY_UP) return KEY_LEFT;
  if (key == KEY_DOWN) return KEY_RIGHT;
  return int(key);
}

long EBKeyDown(WND *w, long key, long shift) {
  if (WSTrackingMove() || WSTrackingSize()) return 0;
  if (leftToParent(key, shift)) return 0;
  if ((shift & kControlBit) && key == EK_LINEFEED) key = KEY_ACCEPT;
  EditHooks *hooks = EBHooks(w);
  // With this slot set, the control's own movement does not run: the hook's position becomes the
  // field's kept caret and the one selected character.
  if (hooks && isCursorKey(key) && hooks->slots[EH_CURSORKEY]) {
    int position = -1;
    if (askHook(w, hooks->slots[EH_CURSORKEY], reducedCursorKey(key), &position) && WSIsLive(w)) {
      WSSetKeptCaret(EBField(w), position);
      EBSelectOne(w, position);
    }
    return 0;
  }
  // Here the key does its normal work first and the hook's position is selected afterwards. The
  // parent gets the key even when the hook refuses it.
  if (hooks && !isCursorKey(key) && hooks->slots[EH_OTHERKEY]) {
    int position = -1;
    if (askHook(w, hooks->slots[EH_OTHERKEY], int(key), &position) && WSIsLive(w)) {
      processKey(w, key, shift);
      if (WSIsLive(w)) EBSelectOne(w, position);
    }
    return WSIsLive(w) ? EBParentProc(w, WM_KEYDOWN, key, shift) : 1;
  }
  return processKey(w, key, shift);
}

void EBKey2(WND *w, long shift) {
  WindowSystemState &s = WS();
  // The keyboard selection ends once Shift is up, but the text stays selected; ordering puts its
  // start before its end, which a selection made upwards needs.
  if (s.editKeySelection == w && !(shift & kShiftBits)) {
    s.editKeySelection = nullptr;
    EBOrderSelection(w);
  }
}
