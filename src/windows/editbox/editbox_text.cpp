// The text of an edit control: positions, the selection, typing with its
// capacity and limit, deletions into the undo text, the paragraph wrap, and
// the conversions of texts handed in and out.
#include <algorithm>
#include <cstring>

#include "runtime/values/collate.h"
#include "windows/editbox/editbox_internal.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Positions.

size_t EBLength(const WND *w) { return w->text ? std::strlen(w->text) : 0; }

int EBLineLength(const WND *w, int line) {
  if (!w->text || line < 0 || line >= w->lineCount) return 0;
  const char *p = w->text + w->lineOffsets[line];
  int n = 0;
  while (p[n] && !EBIsBreak(p[n])) ++n;
  return n;
}

int EBLastCaretLine(const WND *w) {
  size_t length = EBLength(w);
  if (length == 0) return 0;
  // After a closing hard break the caret may stand on the line that follows.
  return w->text[length - 1] == '\r' && EBMulti(w) ? w->lineCount : w->lineCount - 1;
}

int EBOffset(const WND *w, int line, int column) {
  int length = int(EBLength(w));
  if (line < 0 || w->lineCount == 0) return std::clamp(column, 0, length);
  if (line >= w->lineCount) return length;
  return std::clamp(w->lineOffsets[line] + std::max(column, 0), 0, length);
}

void EBPosition(const WND *w, int offset, int *line, int *column) {
  int length = int(EBLength(w));
  offset = std::clamp(offset, 0, length);
  if (w->lineCount == 0) {
    *line = 0;
    *column = offset;
    return;
  }
  if (offset == length && length > 0 && w->text[length - 1] == '\r' && EBMulti(w)) {
    *line = w->lineCount;
    *column = 0;
    return;
  }
  // The last line that starts at or before the offset.
  int lo = 0, hi = w->lineCount - 1;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (w->lineOffsets[mid] <= offset) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  *line = lo;
  *column = offset - w->lineOffsets[lo];
}

int EBCaretOffset(const WND *w) { return EBOffset(w, w->caretLine, w->caretColumn); }

void EBSetCaretOffset(WND *w, int offset) {
  EBPosition(w, offset, &w->caretLine, &w->caretColumn);
  EBSyncRow(w);
}

// The selection.

bool EBHasSelection(const WND *w) {
  return w->selStartLine || w->selStartColumn || w->selEndLine || w->selEndColumn;
}

void EBClearSelection(WND *w) { w->selStartLine = w->selStartColumn = w->selEndLine = w->selEndColumn = 0; }

void EBOrderSelection(WND *w) {
  if (w->selStartLine > w->selEndLine || (w->selStartLine == w->selEndLine && w->selStartColumn > w->selEndColumn)) {
    std::swap(w->selStartLine, w->selEndLine);
    std::swap(w->selStartColumn, w->selEndColumn);
  }
}

bool EBSelectionOffsets(const WND *w, int *start, int *end) {
  if (!EBHasSelection(w) || !w->text) return false;
  int a = EBOffset(w, w->selStartLine, w->selStartColumn);
  int b = EBOffset(w, w->selEndLine, w->selEndColumn);
  *start = std::min(a, b);
  *end = std::max(a, b);
  return true;
}

void EBRepaint(WND *w) {
  if (WSIsLive(w)) SendMessage(w, WM_PAINT, 0, 0);
}

void EBDrawLines(WND *w, int from, int to) {
  if (!WSIsLive(w) || !IsWindowVisible(w)) return;
  if (from > to) std::swap(from, to);
  from = std::max(from, w->firstLine);
  to = std::min(to, w->firstLine + WSTextRows(w) - 1);
  EraseMousePointer();
  for (int line = from; line <= to; ++line) {
    if (line < w->lineCount) {
      DrawTextLine(w, nullptr, line, false);
    } else {
      // A row without a line shows the fill character.
      int y = line - w->firstLine + WSTopRows(w->style);
      Rect row = {0, y, w->width - 1, y};
      SendMessage(w, WM_PAINT, reinterpret_cast<long>(&row), 1);
    }
  }
  DrawMousePointer();
}

// The bound field and the hooks.

FieldInstance *EBField(const WND *w) { return w->formItem ? w->formItem->field : nullptr; }

EditHooks *EBHooks(const WND *w) { return reinterpret_cast<EditHooks *>(w->long0); }

int &EBHookCallsOff() { return WS().editHookCallsOff; }

void EBSelectOne(WND *w, int offset) {
  if (offset < 0) offset = 0;
  EBHooksOff off;
  SendMessage(w, EM_SETSEL, 0, long(uint32_t(uint16_t(offset + 1)) << 16 | uint16_t(offset)));
}

void EBBell() {
  if (WSTerm().bell) WSTerm().bell();
}

// Capacity and typing.

// Characters of the text without its trailing breaks.
static size_t contentLength(const WND *w) {
  size_t n = EBLength(w);
  while (n && EBIsBreak(w->text[n - 1])) --n;
  return n;
}

// Sets the capacity and the buffer to it (textSize characters and 2 bytes).
static bool resize(WND *w, uint32_t size) {
  size_t length = EBLength(w);
  char *buffer = static_cast<char *>(WSRealloc(w->text, size_t(size) + 2));
  if (!buffer) return false;
  if (!w->text) length = 0;
  std::memset(buffer + length, 0, size_t(size) + 2 - length);
  w->text = buffer;
  w->textSize = size;
  return true;
}

bool EBMakeRoom(WND *w) {
  size_t length = EBLength(w);
  if (w->text && length + 1 <= w->textSize) return true;
  // Full: grow by a step, at most to the limit (one more for a text that
  // still needs its closing '\n').
  uint32_t cap = uint32_t(std::max(w->textLimit, 1)) + (w->text && std::strchr(w->text, '\n') ? 0 : 1);
  if (w->textSize >= cap || length + 1 > cap) {
    EBBell();
    return false;
  }
  uint32_t size = std::min(std::max(w->textSize, uint32_t(length)) + kEditGrowStep, cap);
  return resize(w, size);
}

// Opens a gap of one character at an offset.
static void openGap(WND *w, int at) {
  size_t length = EBLength(w);
  std::memmove(w->text + at + 1, w->text + at, length - size_t(at) + 1);
}

static bool lineBlankBefore(const WND *w, int line, int column, int *blank) {
  const char *start = w->text + w->lineOffsets[line];
  for (int i = column - 1; i > 0; --i) {
    if (start[i] == ' ') {
      *blank = i;
      return true;
    }
  }
  return false;
}

bool EBTypeChar(WND *w, int c) {
  int at = EBCaretOffset(w);
  if (at >= w->textLimit) {
    EBBell();
    return false;
  }
  bool isBreak = c == '\n' || c == '\r';
  if (!w->text || !w->text[at]) {
    // An empty position receives the closing '\n' first.
    if (!EBMakeRoom(w)) return false;
    w->text[at] = '\n';
    w->text[at + 1] = 0;
    RebuildLineIndex(w);
  }
  char here = w->text[at];
  bool inserting = isBreak || w->insertMode || EBIsBreak(here);
  if (inserting && !(isBreak && here == '\n')) {
    if (!isBreak && contentLength(w) + 1 >= size_t(w->textLimit)) {
      EBBell();
      return false;
    }
    if (!EBMakeRoom(w)) return false;
    openGap(w, at);
  }
  w->text[at] = char(c);
  w->modified = 1;
  RebuildLineIndex(w);
  int W = WSTextWidth(w);
  if (isBreak) {
    EBPosition(w, at, &w->caretLine, &w->caretColumn);
    EBWrapParagraph(w, w->caretLine);
    w->firstColumn = 0;
    w->caretLine += 1;
    w->caretColumn = 0;
    EBShowCaret(w);
    EBRepaint(w);
    return true;
  }
  bool lastColumn = w->caretColumn - w->firstColumn >= W - 1;
  bool atLimit = contentLength(w) + 1 >= size_t(w->textLimit);
  bool scrolled = false, repaint = false;
  if (!EBMulti(w)) {
    if (lastColumn && !atLimit) {
      ++w->firstColumn;
      scrolled = true;
    }
  } else if (lastColumn) {
    int blank = 0;
    if (w->wordWrap && lineBlankBefore(w, w->caretLine, w->caretColumn, &blank)) {
      // The word after the blank moves to a new line; the caret follows.
      w->text[w->lineOffsets[w->caretLine] + blank] = '\n';
      RebuildLineIndex(w);
      w->caretLine += 1;
      w->caretColumn -= blank + 1;
      w->firstColumn = 0;
      repaint = true;
    } else {
      PostMessage(w, WM_KEYDOWN, '\n', 0);
    }
  }
  if (EBMulti(w) && w->longestLine > W) {
    // Keep the caret on its character through the wrap.
    int caret = EBCaretOffset(w);
    EBWrapParagraph(w, w->caretLine);
    EBSetCaretOffset(w, caret);
    repaint = true;
  }
  // The caret advances, except at the last position the limit allows and at
  // the last visible column of a single-line control whose view cannot move.
  int offset = EBCaretOffset(w);
  bool advance = offset != w->textLimit - 2 && !(!EBMulti(w) && lastColumn && !scrolled);
  if (advance) ++w->caretColumn;
  if (EBMulti(w) && w->caretColumn > EBLineLength(w, w->caretLine) && w->caretLine + 1 < w->lineCount &&
      w->text[EBOffset(w, w->caretLine, w->caretColumn - 1)] == '\n') {
    // Stepping past a soft break lands on the next line.
    w->caretLine += 1;
    w->caretColumn = 0;
  }
  if (EBShowCaret(w)) return true;
  if (scrolled || repaint || EBRightAligned(w) || (w->style & WS_CENTRED)) {
    EBRepaint(w);
  } else {
    EBDrawLines(w, w->caretLine, w->caretLine);
  }
  return true;
}

// Deletion.

void EBDeleteAtCaret(WND *w) {
  if (!w->text || !w->text[0]) return;
  if (EBHasSelection(w)) {
    SendMessage(w, WM_COMMAND, TC_DELETESEL, 0);
    EBRepaint(w);
    return;
  }
  int at = EBCaretOffset(w);
  if (EBRightAligned(w)) {
    if (at == 0) return;
    --at;
  }
  char c = w->text[at];
  if (!c) return;
  if (EBMulti(w) && EBIsBreak(c) && !w->text[at + 1]) return;
  if (!EBRightAligned(w) && c == '\n') return;
  std::memmove(w->text + at, w->text + at + 1, EBLength(w) - size_t(at));
  w->modified = 1;
  RebuildLineIndex(w);
  if (EBMulti(w) && w->longestLine > 2) {
    EBReformat(w);
  } else {
    EBDrawLines(w, w->caretLine, w->lineCount);
  }
  if (EBRightAligned(w)) {
    int here = EBCaretOffset(w);
    char now = w->text[here];
    if ((now == '\n' || !now) && w->caretColumn > 0) --w->caretColumn;
    EBRepaint(w);
  }
  EBPlaceCaret(w);
}

void EBDeleteSelection(WND *w, bool keepBreaks) {
  int start = 0, end = 0;
  if (!EBSelectionOffsets(w, &start, &end)) return;
  WSFree(w->undoText);
  w->undoText = nullptr;
  w->undoLength = 0;
  int n = end - start;
  char *undo = static_cast<char *>(WSMalloc(size_t(n) + 1));
  if (!undo) return;
  std::memcpy(undo, w->text + start, size_t(n));
  undo[n] = 0;
  w->undoText = undo;
  w->undoLength = n;
  size_t length = EBLength(w);
  if (keepBreaks) {
    // Only the characters between the breaks go; the lines stay.
    int out = start;
    for (int i = start; i < end; ++i) {
      if (EBIsBreak(w->text[i])) w->text[out++] = w->text[i];
    }
    std::memmove(w->text + out, w->text + end, length - size_t(end) + 1);
  } else {
    std::memmove(w->text + start, w->text + end, length - size_t(end) + 1);
  }
  EBClearSelection(w);
  RebuildLineIndex(w);
  EBSetCaretOffset(w, start);
  EBShowCaret(w);
  w->modified = 1;
}

// The paragraph wrap.

static bool blankLine(const char *p) {
  while (*p == ' ') ++p;
  return !*p || EBIsBreak(*p);
}

void EBWrapParagraph(WND *w, int line) {
  if (!w->text || line < 0 || line >= w->lineCount) return;
  int W = WSTextWidth(w);
  int start = w->lineOffsets[line];
  int end = int(EBLength(w));
  for (int l = line + 1; l < w->lineCount; ++l) {
    if (blankLine(w->text + w->lineOffsets[l])) {
      end = w->lineOffsets[l];
      break;
    }
  }
  char *t = w->text;
  // The break that closes the paragraph stays; soft breaks inside become blanks.
  int last = end > start && EBIsBreak(t[end - 1]) ? end - 1 : end;
  for (int i = start; i < last; ++i) {
    if (t[i] == '\n') t[i] = ' ';
  }
  if (W > 0) {
    int lineStart = start;
    while (lineStart < last) {
      int i = lineStart;
      while (i < last && i < lineStart + W && t[i] != '\r') ++i;
      if (i >= last) break;
      if (t[i] == '\r') {
        lineStart = i + 1;
        continue;
      }
      // The line reaches W characters at i: the last blank at or before i
      // breaks it, else the next blank after it; without one, wrapping stops.
      int b = -1;
      for (int j = i; j > lineStart; --j) {
        if (t[j] == ' ') {
          b = j;
          break;
        }
      }
      if (b < 0) {
        for (int j = i + 1; j < last && t[j] != '\r'; ++j) {
          if (t[j] == ' ') {
            b = j;
            break;
          }
        }
        if (b < 0) {
          int r = i + 1;
          while (r < last && t[r] != '\r') ++r;
          if (r >= last) break;
          lineStart = r + 1;
          continue;
        }
      }
      t[b] = '\n';
      lineStart = b + 1;
    }
  }
  RebuildLineIndex(w);
}

void EBReformat(WND *w) {
  if (!EBMulti(w) || !w->text || w->caretLine >= w->lineCount) return;
  if (blankLine(w->text + w->lineOffsets[w->caretLine])) {
    SendMessage(w, WM_KEYDOWN, KEY_DOWN, 0);
    return;
  }
  int W = WSTextWidth(w);
  int line = w->caretLine, column = w->caretColumn, row = w->caretRow;
  EBWrapParagraph(w, line);
  w->caretLine = std::min(line, std::max(w->lineCount - 1, 0));
  w->caretColumn = column < W ? std::min(column, EBLineLength(w, w->caretLine)) : 0;
  w->caretRow = row;
  if (w->caretLine - row < 0) w->caretRow = w->caretLine;
  w->firstLine = w->caretLine - w->caretRow;
  w->modified = 1;
  EBRepaint(w);
  EBPlaceCaret(w);
}

// Texts in and out.

char *EBConvertedCopy(const WND *w, const char *text) {
  if (!text) text = "";
  size_t length = std::strlen(text);
  char *copy = static_cast<char *>(WSMalloc(length + 1));
  if (!copy) return nullptr;
  size_t n = 0, limit = size_t(std::max(w->textLimit, 0));
  for (size_t i = 0; i < length && n < limit; ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      copy[n++] = '\r';
      ++i;
    } else {
      copy[n++] = text[i];
    }
  }
  copy[n] = 0;
  return copy;
}

long EBGetText(WND *w, char *buffer, long size) {
  bool hasText = w->text && w->text[0];
  if (!buffer || size <= 0) return hasText ? 1 : 0;
  buffer[0] = 0;
  if (!hasText) return 0;
  size_t length = EBLength(w);
  if (length && EBIsBreak(w->text[length - 1])) --length;
  long room = size - 1, n = 0;
  if (!EBMulti(w)) {
    n = std::min(long(length), room);
    std::memcpy(buffer, w->text, size_t(n));
    buffer[n] = 0;
    return 1;
  }
  int W = WSTextWidth(w);
  int lineLength = 0;
  for (size_t i = 0; i < length && n < room; ++i) {
    char c = w->text[i];
    if (c == '\r') {
      if (n + 2 > room) break;
      buffer[n++] = '\r';
      buffer[n++] = '\n';
      lineLength = 0;
    } else if (c == '\n') {
      // A soft break after a full line stood for nothing.
      if (lineLength < W) buffer[n++] = ' ';
      lineLength = 0;
    } else {
      buffer[n++] = c;
      ++lineLength;
    }
  }
  buffer[n] = 0;
  return 1;
}
