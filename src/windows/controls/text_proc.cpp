// TextWndProc: the static text: lines drawn with their mnemonics, the data
// text of its item taken on the first paint, and the paragraph re-wrap at
// one column less than the width.
#include <algorithm>
#include <cstring>
#include <string>

#include "windows/controls/window_controls.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Lines of a screen a static text leaves to the rest.
static constexpr int kScreenReserve = 10;

static long parentProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_TEXT, w, message, wparam, lparam);
}

static bool blankLine(const char *p) {
  while (*p == ' ') ++p;
  return !*p || *p == '\n' || *p == '\r';
}

// Command 59: the first paragraph re-wrapped to lines of at most W - 1 characters.
static void rewrap(WND *w) {
  w->selStartLine = w->selStartColumn = w->selEndLine = w->selEndColumn = 0;
  if (!w->text || w->lineCount == 0) return;
  int line = std::clamp(w->caretLine, 0, w->lineCount - 1);
  char *t = w->text;
  if (blankLine(t + w->lineOffsets[line])) {
    SendMessage(w, WM_KEYDOWN, KEY_DOWN, 0);
    return;
  }
  int start = w->lineOffsets[line], end = int(std::strlen(t));
  for (int l = line + 1; l < w->lineCount; ++l) {
    if (blankLine(t + w->lineOffsets[l])) {
      end = w->lineOffsets[l];
      break;
    }
  }
  int last = end > start && (t[end - 1] == '\n' || t[end - 1] == '\r') ? end - 1 : end;
  for (int i = start; i < last; ++i) {
    if (t[i] == '\n') t[i] = ' ';
  }
  int W = WSTextWidth(w);
  int lineStart = start;
  while (W > 1 && lineStart < last) {
    int i = lineStart;
    while (i < last && i - lineStart < W - 1 && t[i] != '\r') ++i;
    if (i >= last) break;
    if (t[i] == '\r') {
      lineStart = i + 1;
      continue;
    }
    // The line would exceed W - 1 characters: the last blank among its first
    // W characters (not its first), else the next blank in the paragraph.
    int b = -1;
    for (int j = std::min(lineStart + W - 1, last - 1); j > lineStart; --j) {
      if (t[j] == ' ') {
        b = j;
        break;
      }
    }
    for (int j = lineStart + W; b < 0 && j < last && t[j] != '\r'; ++j) {
      if (t[j] == ' ') b = j;
    }
    if (b < 0) break;
    t[b] = '\n';
    lineStart = b + 1;
  }
  RebuildLineIndex(w);
  w->modified = 1;
  SendMessage(w, WM_PAINT, 0, 0);
}

// A line drawn with its mnemonics expanded (no password form, no selection).
static void drawMnemonicLine(WND *w, const Rect *row, int line) {
  char *copy = CopyTextLine(w, line);
  std::string text = WSExpandMnemonics(copy ? copy : "", false, w->colours[COLOUR_TEXT_BG]);
  WSFree(copy);
  WSDrawPreparedLine(w, row, line, text, false);
}

// The first lines of the item's data text, taken on the first paint.
static void takeDataText(WND *w) {
  if (!w->formItem || !w->formItem->dataText || w->text) return;
  int most = std::min(w->formItem->height, WSScreenHeight() - kScreenReserve);
  const char *p = w->formItem->dataText;
  for (int n = 0; n < most && *p; ++n) {
    std::string line = WSExpandMnemonics(p, false, w->colours[COLOUR_TEXT_BG]);
    SendMessage(w, TM_ADDLINE, reinterpret_cast<long>(line.c_str()), 0);
    const char *next = std::strchr(p, '\n');
    if (!next || !WSIsLive(w)) break;
    p = next + 1;
  }
}

long TextWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_COMMAND:
      if (wparam == TC_REFORMAT) {
        rewrap(w);
        return 1;
      }
      break;
    case WM_SETFOCUS:
    case WM_LBUTTONDOWN:
      return 1;
    case WM_PAINT:
      if (w->lineCount > 0 && IsWindowVisible(w)) {
        WSPaintTextRows(w, reinterpret_cast<const Rect *>(wparam), lparam, drawMnemonicLine);
        return 0;
      }
      takeDataText(w);
      break;
    default:
      break;
  }
  return WSIsLive(w) ? parentProc(w, message, wparam, lparam) : 1;
}
