// EditBoxWndProc: the message table of the EDITBOX class (creation, clear,
// limit, texts in and out, the caret, focus, sizes, scrolls that the caret
// follows, commands, selections set and read from outside, the hook slots),
// and the caret's placement and alignment offset.
#include <algorithm>
#include <cstring>

#include "windows/editbox/editbox_internal.h"
#include "windows/controls/window_combobox.h"
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Calls the procedure of the class EDITBOX derives from. The handlers below use it to wrap the
// inherited behaviour; sending the same message to w again would come straight back to
// EditBoxWndProc.
long EBParentProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_EDITBOX, w, message, wparam, lparam);
}

// The caret.

void EBSyncRow(WND *w) { w->caretRow = w->caretLine - w->firstLine; }

// The columns the caret may use: one less in a drop-down combo (its arrow).
static int visibleColumns(const WND *w) {
  int W = WSTextWidth(w);
  if (IsComboBox(w) && !(w->style & WS_COMBOSTYLE)) --W;
  // Without the floor of 1, a zero width would make EBShowCaret put firstColumn one past the
  // caret.
  return std::max(W, 1);
}

bool EBShowCaret(WND *w) {
  int R = WSTextRows(w);
  int firstLine = w->firstLine, firstColumn = w->firstColumn;
  if (w->caretLine < firstLine) {
    firstLine = w->caretLine;
  } else if (R > 0 && w->caretLine >= firstLine + R) {
    firstLine = w->caretLine - R + 1;
  }
  // Only single-line controls scroll sideways here; a multi-line control keeps its firstColumn.
  if (!EBMulti(w)) {
    int W = visibleColumns(w);
    if (w->caretColumn < firstColumn) {
      firstColumn = w->caretColumn;
    } else if (w->caretColumn - firstColumn >= W) {
      // With 20 usable columns and the caret at 25, firstColumn becomes 6, which puts the caret in
      // cell 19, the last one.
      firstColumn = w->caretColumn - W + 1;
    }
  }
  bool moved = firstLine != w->firstLine || firstColumn != w->firstColumn;
  w->firstLine = std::max(firstLine, 0);
  w->firstColumn = std::max(firstColumn, 0);
  EBSyncRow(w);
  if (moved) EBRepaint(w);
  return moved;
}

// Sends the caret as a client cell. placeCaret adds firstLine and firstColumn back, so both must
// be final before this call.
void EBPlaceCaret(WND *w) {
  if (!WSIsLive(w)) return;
  EBSyncRow(w);
  SendMessage(w, SR_PLACECARET, 0, PackPos(w->caretColumn - w->firstColumn, w->caretRow));
}

// For a 5-character line in a width of 20 this gives 14 when right-aligned and 7 when centred. A
// right-aligned line that fills the width gives -1. Right alignment wins if both styles are set.
int WSEditAlignOffset(WND *w) {
  if (!(w->style & (WS_RIGHTALIGN | WS_CENTRED))) return 0;
  char *line = CopyTextLine(w, EBMulti(w) ? w->caretLine : 0);
  int length = line ? VisibleTextLength(line) : 0;
  WSFree(line);
  int W = WSTextWidth(w);
  if (w->style & WS_RIGHTALIGN) return (length < W ? W - length : 0) - 1;
  return length < W ? (W - length) / 2 : 0;
}

// Message 43: the caret from a client cell, shown or hidden for the focus window.
static long placeCaret(WND *w, long lparam) {
  int column = PosX(lparam), row = PosY(lparam);
  // The position is stored whether or not the window has the focus; only showing or hiding the
  // screen caret depends on it.
  w->caretColumn = column + w->firstColumn;
  w->caretRow = row;
  w->caretLine = row + w->firstLine;
  if (WS().focus == w) {
    bool visible = IsWindowVisible(w) && column >= 0 && column < WSTextWidth(w) && row >= 0 && row < WSTextRows(w);
    if (visible) {
      SendMessage(w, SR_SHOWCARET, w->insertMode && !EBDragging(w) ? 1 : 0, 0);
    } else {
      SendMessage(w, SR_HIDECARET, 0, 0);
    }
  }
  return 1;
}

// Creation, clear and the limit.

static void clearEdit(WND *w) {
  EBParentProc(w, TM_CLEAR, 0, 0);
  // The parent's handler may have destroyed the window, so w is checked before its fields are
  // touched.
  if (!WSIsLive(w)) return;
  uint32_t size = EBMulti(w) ? kEditMultiLineSize : kEditSingleLineSize;
  // The new buffer is obtained before the old one is freed, so a failed allocation leaves the
  // control with its text. The two bytes beyond the capacity hold the terminating zeros.
  char *buffer = static_cast<char *>(WSCalloc(size + 2, 1));
  if (!buffer) return;
  WSFree(w->text);
  w->text = buffer;
  w->textSize = size;
  RebuildLineIndex(w);
  w->caretLine = w->caretColumn = w->caretRow = 0;
  w->firstLine = w->firstColumn = 0;
  w->longestLine = 0;
  w->modified = 0;
  EBForget(w);
}

// textLimit is stored as one more than the limit asked for: 100 gives 101. Negative limits and
// those above 64998 are refused with 0.
static long limitText(WND *w, long limit) {
  if (limit < 0 || limit + 1 > kEditMaxLimit) return 0;
  w->textLimit = int32_t(limit + 1);
  // Only a capacity above the new limit is changed here. A smaller buffer stays as it is and grows
  // in EBMakeRoom while typing.
  if (uint32_t(w->textLimit) < w->textSize && w->text) {
    size_t length = EBLength(w);
    char *buffer = static_cast<char *>(WSRealloc(w->text, size_t(limit) + 3));
    if (!buffer) return 0;
    // With a limit of 100, a text of 300 characters is cut at offset 101, while a shorter one
    // keeps its own end.
    buffer[std::min(length, size_t(limit) + 1)] = 0;
    buffer[limit + 1] = buffer[limit + 2] = 0;
    w->text = buffer;
    w->textSize = uint32_t(limit + 1);
    RebuildLineIndex(w);
    // The line index has been rebuilt, so the caret's line and column are worked out again from
    // its offset, at most the end of the cut text.
    EBSetCaretOffset(w, std::min(EBCaretOffset(w), int(EBLength(w))));
  }
  return 1;
}

static void destroyEdit(WND *w) {
  EBForget(w);
  WSFree(EBHooks(w));
  // Clearing long0 makes EBHooks return null, so a message arriving during the rest of the
  // destruction finds no freed hook record.
  w->long0 = 0;
  WSFree(w->undoText);
  w->undoText = nullptr;
  w->undoLength = 0;
}

// Texts in.

static long addLine(WND *w, long wparam, long lparam) {
  const char *text = reinterpret_cast<const char *>(wparam);
  size_t length = text ? std::strlen(text) : 0;
  // The sum uses the capacity, not the length of the present text. With the default limit of 65001
  // and a capacity of 256, a line of up to 64745 characters passes.
  if (long(length) + long(w->textSize) > long(w->textLimit)) return 0;
  long result;
  if (EBMulti(w)) {
    // The conversion turns each "\r\n" into the single '\r' that marks a hard break. The copy
    // belongs to this function and is freed once the parent returns.
    char *copy = EBConvertedCopy(w, text);
    if (!copy) return 0;
    result = EBParentProc(w, TM_ADDLINE, reinterpret_cast<long>(copy), lparam);
    WSFree(copy);
    return result;
  }
  result = EBParentProc(w, TM_ADDLINE, wparam, lparam);
  if (!result || !WSIsLive(w)) return result;
  // The caret to the end, the selection from the given column to it.
  w->caretLine = 0;
  w->caretColumn = EBLineLength(w, 0);
  EBShowCaret(w);
  w->selStartLine = w->selEndLine = 0;
  // On a line of 8 characters, lparam 3 selects columns 3 to 8, and lparam 50 is cut to 8, which
  // leaves start and end equal.
  w->selStartColumn = int32_t(std::clamp(lparam, 0L, long(w->caretColumn)));
  w->selEndColumn = w->caretColumn;
  return result;
}

static long setText(WND *w, long wparam) {
  char *copy = EBMulti(w) ? EBConvertedCopy(w, reinterpret_cast<const char *>(wparam)) : nullptr;
  // Without a converted copy, as in a single-line control or after a failed allocation, the parent
  // gets the caller's text unchanged.
  EBParentProc(w, WM_SETTEXT, copy ? reinterpret_cast<long>(copy) : wparam, 0);
  // Freed before the liveness check, so the copy does not leak when the window dies during the
  // call.
  WSFree(copy);
  if (!WSIsLive(w)) return 1;
  FieldInstance *field = EBField(w);
  if (WS().focus == w && field) {
    EBHooksOff off;
    WSRestoreCaret(field);
  }
  return 1;
}

// Selections from outside.

static long setSelection(WND *w, long wparam, long lparam) {
  // The low half of lparam is the start offset and the high half the end, both unsigned:
  // 0x00050002 selects offsets 2 to 5.
  int start = int(uint16_t(lparam & 0xffff)), end = int(uint16_t((lparam >> 16) & 0xffff));
  EditHooks *hooks = EBHooks(w);
  FieldInstance *field = EBField(w);
  if (EBHookCallsOff() == 0 && hooks && hooks->slots[EH_CURSORKEY]) {
    EditHookRequest request = {1, 0, WSGetKeptCaret(field), start};
    hooks->slots[EH_CURSORKEY](field, &request);
    // A hook may refuse the selection or destroy the window; in both cases nothing has been
    // changed yet and the caller gets 0.
    if (!request.proceed || !WSIsLive(w)) return 0;
    WSSetKeptCaret(field, request.position);
    // The hook's position replaces the whole requested range with one character: 7 selects 7 to 8,
    // and a negative answer selects 0 to 1.
    start = std::max(int(request.position), 0);
    end = start + 1;
  }
  // Each column at most the longest line's length without its break.
  int most = std::max(w->longestLine - 1, 0);
  // EBPosition clamps the offsets to the text. A start after the end is stored as given, and
  // EBSelectionOffsets puts the two in order when they are used.
  EBPosition(w, start, &w->selStartLine, &w->selStartColumn);
  EBPosition(w, end, &w->selEndLine, &w->selEndColumn);
  w->selStartColumn = std::min(w->selStartColumn, most);
  w->selEndColumn = std::min(w->selEndColumn, most);
  if (!wparam && !EBMulti(w)) {
    w->caretLine = 0;
    // For a field that keeps its caret, the caret stands on the last selected character instead of
    // after it: a selection of 7 to 8 puts it at 7.
    w->caretColumn = w->selEndColumn - (WSKeepsCaret(field) ? 1 : 0);
    w->caretColumn = std::max(w->caretColumn, 0);
    EBShowCaret(w);
  }
  EBRepaint(w);
  return 1;
}

// Packs the result as EM_SETSEL takes it, start low and end high. Without a selection both halves
// are the caret's column counted from firstColumn.
static long getSelection(const WND *w) {
  int a = 0, b = 0;
  if (EBHasSelection(w)) {
    a = EBOffset(w, w->selStartLine, w->selStartColumn);
    b = EBOffset(w, w->selEndLine, w->selEndColumn);
  } else {
    a = b = w->caretColumn - w->firstColumn;
    // In a full single-line control EBTypeChar leaves the caret on the last cell, so the position
    // is reported one further: cell 9 of 10 gives 10.
    if (!EBMulti(w) && a >= WSTextWidth(w) - 1 && w->longestLine == w->textLimit) a = b = a + 1;
  }
  return long(uint32_t(uint16_t(b)) << 16 | uint16_t(a));
}

// Returns 0 on success and 1 for a bad slot or a failed allocation. The record is created zeroed
// on first use, so unset slots are skipped; a function of 0 empties a slot.
static long setHook(WND *w, long slot, long function) {
  if (slot < 0 || slot >= EH_SLOTS) return 1;
  EditHooks *hooks = EBHooks(w);
  if (!hooks) {
    hooks = static_cast<EditHooks *>(WSCalloc(1, sizeof(EditHooks)));
    if (!hooks) return 1;
    w->long0 = reinterpret_cast<long>(hooks);
  }
  hooks->slots[slot] = reinterpret_cast<EditHook>(function);
  return 0;
}

// Focus.

static void runFocusHook(WND *w, int slot) {
  EditHooks *hooks = EBHooks(w);
  // Focus hooks get a null request, so they cannot refuse the change as a cursor-key hook can.
  if (hooks && hooks->slots[slot]) hooks->slots[slot](EBField(w), nullptr);
}

static long focus(WND *w, long wparam, long lparam) {
  if (IsComboBox(w)) ComboResetTypeAhead(w);
  if (wparam) {
    runFocusHook(w, EH_FOCUSGAINED);
    if (!WSIsLive(w)) return 1;
    FieldInstance *field = EBField(w);
    // A successful restore has already set the caret, so this path skips EBPlaceCaret.
    if (WSKeepsCaret(field) && WSRestoreCaret(field)) {
      return WSIsLive(w) ? EBParentProc(w, WM_SETFOCUS, wparam, lparam) : 1;
    }
    if (!WSIsLive(w)) return 1;
    long result = EBParentProc(w, WM_SETFOCUS, wparam, lparam);
    // Placed after the parent's handling because placeCaret shows the caret only when w is the
    // focus window.
    EBPlaceCaret(w);
    return result;
  }
  runFocusHook(w, EH_FOCUSLOST);
  if (!WSIsLive(w)) return 1;
  EBForget(w);
  if (EBHasSelection(w)) {
    EBClearSelection(w);
    EBRepaint(w);
  }
  SendMessage(w, SR_HIDECARET, 0, 0);
  if (!WSIsLive(w)) return 1;
  long result = EBParentProc(w, WM_SETFOCUS, wparam, lparam);
  EBPlaceCaret(w);
  return result;
}

// Sizes and scrolls.

static long sizeEdit(WND *w, long lparam) {
  // The parent applies the new size first; the width and rows read below must be the new ones.
  long result = EBParentProc(w, WM_SIZE, 0, lparam);
  if (!WSIsLive(w)) return result;
  int W = WSTextWidth(w), R = WSTextRows(w);
  // The caret moves into the view, not the view to the caret: with firstColumn 5 and a width of
  // 10, column 20 becomes 14.
  if (w->caretColumn - w->firstColumn >= W) w->caretColumn = w->firstColumn + std::max(W - 1, 0);
  if (w->caretRow >= R) {
    w->caretRow = std::max(R - 1, 0);
    w->caretLine = w->firstLine + w->caretRow;
  }
  EBPlaceCaret(w);
  return result;
}

// The caret's column cut to its line.
static void fitColumn(WND *w) { w->caretColumn = std::min(w->caretColumn, EBLineLength(w, w->caretLine)); }

// Here the caret follows the view, the reverse of EBShowCaret: the parent scrolls, then the caret
// is brought back inside.
static long scroll(WND *w, int message, long wparam, long lparam) {
  if (!EBMulti(w) && (message == TM_SCROLLLINE || message == TM_SCROLLPAGE)) return 0;
  // With the caret in the first visible column and already at the end of its line, a further
  // scroll would leave it past the text, so it is refused.
  if (message == TM_SCROLLCOLUMN && wparam && w->caretColumn == w->firstColumn && w->text) {
    char c = w->text[EBCaretOffset(w)];
    if (!c || EBIsBreak(c)) return 0;
  }
  long result = EBParentProc(w, message, wparam, lparam);
  if (!WSIsLive(w)) return result;
  int R = WSTextRows(w), W = WSTextWidth(w);
  switch (message) {
    case TM_SCROLLLINE:
      if (w->caretLine < w->firstLine) {
        w->caretLine = w->firstLine;
        fitColumn(w);
      } else if (w->caretLine >= w->firstLine + R) {
        w->caretLine = w->firstLine + R - 1;
        fitColumn(w);
      }
      break;
    case TM_SCROLLPAGE:
      w->caretLine = std::min(w->firstLine + w->caretRow, std::max(w->lineCount - 1, 0));
      fitColumn(w);
      break;
    case TM_SCROLLCOLUMN:
    case TM_SCROLLPAGEH:
      w->caretColumn = std::clamp(w->caretColumn, w->firstColumn, w->firstColumn + std::max(W - 1, 0));
      break;
    default:
      break;
  }
  EBPlaceCaret(w);
  return result;
}

// Commands.

static long command(WND *w, long wparam, long lparam) {
  switch (wparam) {
    case TC_UNDO:
      // The text goes in at the present caret, not where it was deleted, and is then dropped, so a
      // second undo does nothing.
      if (w->undoText) {
        InsertAtCaret(w, w->undoText, w->undoLength);
        WSFree(w->undoText);
        w->undoText = nullptr;
        w->undoLength = 0;
        EBRepaint(w);
      }
      return 1;
    case TC_REFORMAT:
      EBReformat(w);
      return 1;
    case TC_CLEAR:
    case TC_DELETESEL:
      // Clearing keeps the breaks: "ab\rcd" wholly selected leaves "\r", while TC_DELETESEL
      // removes everything. Both leave the old text for TC_UNDO.
      EBDeleteSelection(w, wparam == TC_CLEAR);
      EBRepaint(w);
      if (WSIsLive(w)) EBPlaceCaret(w);
      return 1;
    default:
      return EBParentProc(w, WM_COMMAND, wparam, lparam);
  }
}

long EditBoxWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_COMMAND:
      return command(w, wparam, lparam);
    case WM_CREATE: {
      long result = EBParentProc(w, WM_CREATE, wparam, lparam);
      if (!WSIsLive(w)) return result;
      // The limit and the insert mode come before TM_CLEAR, which allocates the first text buffer.
      w->textLimit = kEditDefaultLimit;
      w->insertMode = 1;
      SendMessage(w, TM_CLEAR, 0, 0);
      return result;
    }
    case WM_DESTROY:
      // The control's own memory is released while w is still valid, before the parent destroys
      // the window.
      destroyEdit(w);
      return EBParentProc(w, WM_DESTROY, wparam, lparam);
    case WM_SETFOCUS:
      return focus(w, wparam, lparam);
    case WM_MOVE:
    case WM_MOVEINPARENT: {
      long result = EBParentProc(w, message, wparam, lparam);
      EBPlaceCaret(w);
      return result;
    }
    case WM_SIZE:
      return sizeEdit(w, lparam);
    case WM_SETSIZE:
      // Turns a width and height into the inclusive right and bottom edges that WM_SIZE takes:
      // left 10 and width 20 give 29.
      return sizeEdit(w, PackPos(w->left + PosX(lparam) - 1, w->top + PosY(lparam) - 1));
    case WM_KEYDOWN:
      return EBKeyDown(w, wparam, lparam);
    case SR_PLACECARET:
      return placeCaret(w, lparam);
    case WM_KEY2:
      EBKey2(w, wparam);
      return EBParentProc(w, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_BUTTONUP:
      return EBMouse(w, message, wparam, lparam);
    case TM_ADDLINE:
      return addLine(w, wparam, lparam);
    case TM_CLEAR:
      clearEdit(w);
      return 1;
    case WM_SETTEXT:
      return setText(w, wparam);
    case TM_SCROLLLINE:
    case TM_SCROLLCOLUMN:
    case TM_SCROLLPAGE:
    case TM_SCROLLPAGEH:
      return scroll(w, message, wparam, lparam);
    case WM_GETTEXT:
      return EBGetText(w, reinterpret_cast<char *>(wparam), lparam);
    case EM_LIMITTEXT:
      return limitText(w, wparam);
    case EM_SETSEL:
      return setSelection(w, wparam, lparam);
    case EM_GETSEL:
      return getSelection(w);
    case EM_SETHOOK:
      return setHook(w, wparam, lparam);
    default:
      return EBParentProc(w, message, wparam, lparam);
  }
}
