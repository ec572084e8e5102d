// The text of a text control: the line index, line copies, appends, set and
// clear, and the clipboard (copying a selection, inserting at the caret).
#include <algorithm>
#include <cstring>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Holds a control's text as one zero-terminated buffer with an index of the offset at which each
// line starts. Appending, setting, clearing and inserting all rebuild the index once the text has
// changed, because the line look-ups and the caret and selection offsets depend on it. The
// clipboard belongs to the shared state and holds plain bytes with a separate length.
static constexpr int kIndexStep = 100;

static bool isBreak(char c) { return c == '\n' || c == '\r'; }

int WSTextRows(const WND *w) { return w->height - WSTopRows(w->style) - WSBottomRows(w->style); }
int WSTextWidth(const WND *w) { return w->width - 2 * WSBorderColumns(w->style); }

// Sizes the line index for a count of entries (at least one), in steps of 100.
static bool sizeIndex(WND *w, int entries) {
  // Rounds up to whole steps: 1 entry gets room for 100, and 101 get room for 200.
  int capacity = (std::max(entries, 1) + kIndexStep - 1) / kIndexStep * kIndexStep;
  auto *index = static_cast<int32_t *>(WSRealloc(w->lineOffsets, sizeof(int32_t) * capacity));
  if (!index) return false;
  w->lineOffsets = index;
  return true;
}

// Goes through the text twice, first to count the lines and size the index, then to fill it. If
// the index cannot be sized, the line count stays 0 and no reader trusts old offsets.
void RebuildLineIndex(WND *w) {
  w->lineCount = 0;
  w->longestLine = 0;
  const char *t = w->text;
  if (!t) {
    if (sizeIndex(w, 1)) w->lineOffsets[0] = 0;
    return;
  }
  int lines = 0;
  // Every break character ends a line by itself, so "a\r\nb" counts as three lines, the middle one
  // empty. A break at the very end opens no further line: "ab\n" is one.
  for (const char *p = t; *p;) {
    ++lines;
    while (*p && !isBreak(*p)) ++p;
    if (*p) ++p;
  }
  if (!sizeIndex(w, lines)) return;
  w->lineOffsets[0] = 0;
  for (const char *p = t; *p;) {
    const char *start = p;
    w->lineOffsets[w->lineCount++] = int32_t(start - t);
    while (*p && !isBreak(*p)) ++p;
    // Counts one more than the characters of the line, so "abc" gives 4.
    w->longestLine = std::max(w->longestLine, int32_t(p - start + 1));
    if (*p) ++p;
  }
}

// The copy has no line break and belongs to the caller, who must free it. Null means no text, no
// such line or no memory.
char *CopyTextLine(WND *w, int line) {
  if (!w->text || line < 0 || line >= w->lineCount) return nullptr;
  const char *start = w->text + w->lineOffsets[line];
  size_t n;
  // A single-line edit box gives its whole text whatever valid line is asked for, less the
  // newlines at its end.
  if (w->windowClass == CLS_EDITBOX && !(w->style & WS_MULTILINE)) {
    start = w->text;
    n = std::strlen(start);
    while (n && start[n - 1] == '\n') --n;
  } else {
    n = 0;
    while (start[n] && !isBreak(start[n])) ++n;
  }
  char *copy = static_cast<char *>(WSMalloc(n + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, start, n);
  copy[n] = 0;
  return copy;
}

int LineOfTextPointer(WND *w, const char *pointer) {
  if (!w->text || !pointer || pointer < w->text) return -1;
  int32_t offset = int32_t(pointer - w->text);
  int found = -1;
  for (int i = 0; i < w->lineCount && w->lineOffsets[i] <= offset; ++i) found = i;
  return found;
}

int WSAppendLine(WND *w, const char *text) {
  if (!text) text = "";
  size_t length = std::strlen(text);
  size_t have = w->text ? std::strlen(w->text) : 0;
  // The new length is checked by itself first, so the sum after it cannot wrap around.
  if (length >= size_t(kTextLimit) + 1 || have + length > size_t(kTextLimit)) return 0;
  size_t combined = have + length;
  // Makes room for the newline and the end mark. The appended text must not lie in the window's
  // own buffer, which may move here.
  char *buffer = static_cast<char *>(WSRealloc(w->text, combined + 3));
  if (!buffer) return 0;
  std::memcpy(buffer + have, text, length);
  buffer[combined] = '\n';
  buffer[combined + 1] = 0;
  w->text = buffer;
  w->textSize = uint32_t(combined + 1);
  RebuildLineIndex(w);
  return 1;
}

// Scroll position and selection return to 0 because they would point into text that is gone. The
// caret fields are left alone.
void WSClearText(WND *w) {
  WSFree(w->text);
  w->text = nullptr;
  w->textSize = 0;
  w->firstLine = w->firstColumn = 0;
  w->selStartLine = w->selStartColumn = w->selEndLine = w->selEndColumn = 0;
  RebuildLineIndex(w);
}

void WSSetText(WND *w, const char *text) {
  if (!text) text = "";
  size_t length = std::strlen(text);
  // Size and line count are noted before TM_CLEAR, since clearing resets them and the repaint
  // below needs the old values.
  uint32_t oldSize = w->textSize;
  int oldLines = w->lineCount;
  SendMessage(w, TM_CLEAR, 0, 0);
  // Handling a message may destroy the window, so it is checked after each send.
  if (!WSIsLive(w)) return;
  if (oldLines > 1) {
    SendMessage(w, WM_PAINT, 0, 0);
  } else if (length + 1 < oldSize) {
    int row = WSTopRows(w->style);
    // With one old line, only the cells left over are repainted: a new length of 3 and an old size
    // of 11 give columns 5..11 of the first text row.
    Rect tail = {int32_t(length + 2), row, int32_t(oldSize), row};
    SendMessage(w, WM_PAINT, reinterpret_cast<long>(&tail), 0);
  }
  if (!WSIsLive(w)) return;
  char *buffer = static_cast<char *>(WSMalloc(length + 2));
  // Without memory the control stays cleared.
  if (!buffer) return;
  std::memcpy(buffer, text, length + 1);
  buffer[length + 1] = 0;
  WSFree(w->text);
  w->text = buffer;
  w->textSize = uint32_t(length + 1);
  RebuildLineIndex(w);
}

// The clipboard.

static bool hasSelection(const WND *w) {
  return w->selStartLine || w->selStartColumn || w->selEndLine || w->selEndColumn;
}

// The text offset of a line and column, cut to the text.
static size_t offsetOf(const WND *w, int line, int column) {
  size_t length = w->text ? std::strlen(w->text) : 0;
  if (line < 0 || w->lineCount == 0) return 0;
  if (line >= w->lineCount) return length;
  long at = long(w->lineOffsets[line]) + std::max(column, 0);
  return std::min(size_t(at), length);
}

// The end position is not included, and a selection made backwards is swapped into order. Without
// a selection the clipboard keeps its former contents.
void CopySelection(WND *w) {
  if (!w->text || !hasSelection(w)) return;
  size_t a = offsetOf(w, w->selStartLine, w->selStartColumn);
  size_t b = offsetOf(w, w->selEndLine, w->selEndColumn);
  if (a > b) std::swap(a, b);
  WS().clipboard.assign(w->text + a, w->text + b);
}

// The bytes have no end mark, so the length must be used. The pointer holds only until the
// clipboard changes.
const char *WSClipboard(int *length) {
  std::vector<char> &c = WS().clipboard;
  *length = int(c.size());
  return c.empty() ? nullptr : c.data();
}

// Inserts everything or nothing, and returns 0 when the text would pass the limit. The caret is
// not moved, so the caller has to advance it.
int InsertAtCaret(WND *w, const char *bytes, int length) {
  if (!bytes || length <= 0) return 0;
  size_t have = w->text ? std::strlen(w->text) : 0;
  long limit = w->textLimit > 0 ? w->textLimit : kTextLimit;
  if (long(have) + length > limit) return 0;
  size_t at = offsetOf(w, w->caretLine, w->caretColumn);
  size_t total = have + size_t(length);
  // An edit control's buffer never shrinks below its capacity.
  char *buffer = static_cast<char *>(WSRealloc(w->text, std::max(total + 3, size_t(w->textSize) + 2)));
  if (!buffer) return 0;
  // A new buffer needs its end mark first, because the move below carries that byte along.
  if (!w->text) buffer[0] = 0;
  // Opens the gap, end mark included: in "abcd" with 3 bytes inserted at 2, the three bytes from
  // 'c' on move to offset 5. The ranges may overlap, hence memmove.
  std::memmove(buffer + at + length, buffer + at, have - at + 1);
  std::memcpy(buffer + at, bytes, size_t(length));
  w->text = buffer;
  if (w->textSize < total + 1) w->textSize = uint32_t(total + 1);
  RebuildLineIndex(w);
  w->modified = 1;
  return 1;
}
