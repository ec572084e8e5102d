// The console line editor of a language window (WMConsoleReadLine): overtype
// editing echoed through the console writer, and the history ring.
#include <algorithm>
#include <cstring>
#include <string>

#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_console.h"
#include "forms/windows/window_input.h"
#include "forms/windows/window_table.h"
#include "runtime/errors/errors.h"
#include "runtime/io/null_terminal.h"
#include "runtime/os/break_flag.h"
#include "runtime/os/term_mode.h"

namespace {

// Runs one key loop per line: WMscrmap delivers a key, the switch changes the text and position
// held in an Editor, and the Editor rewrites the changed tail through WMConsoleWrite and then puts
// the window's cursor back. The line's start is taken once from the window's cursor, so text
// offsets turn into cells by arithmetic, and startRow has to follow a scroll. The return keys
// store the line in the history ring held in WMState() and copy it to the caller. Without a
// history the read ends before the first key.
constexpr int kRawMode = 2;
constexpr int kTabStep = 4;
constexpr int kLastCharacter = 255;

// The index is not checked here, so callers keep it within 0 to kWMHistoryLines - 1 and make sure
// the history exists. Slot 3 starts at byte 24000.
char *slotText(int i) { return WMState().history + size_t(i) * kWMHistoryLineBytes; }

// True for an empty line too, so a bare return stores nothing in the history.
bool allBlanks(const std::string &s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// One line being edited in a window's text area of rows x cols cells, from
// startRow, startColumn (1-based text coordinates).
struct Editor {
  int n = 0;
  int rows = 0, cols = 0;
  int startRow = 1, startColumn = 1;
  // The most characters the line may hold: the caller's room less the NUL, or the cells left in
  // the text area if fewer.
  int limit = 0;
  std::string line;
  // 0-based offset into line, from 0 to its size; at the size the next character is appended.
  int pos = 0;

  // With 10 columns and a start at row 2, column 8, offset 2 is row 2, column 10, and offset 5
  // wraps to row 3, column 3.
  int cellRow(int offset) const { return startRow + (startColumn + offset - 1) / cols; }
  int cellColumn(int offset) const { return (startColumn + offset - 1) % cols + 1; }
  void placeAt(int offset) const { WMSetCursor(cellRow(offset), cellColumn(offset), n); }

  // Rewrites the line from offset from (erased cells after it get the fill
  // character), scrolls when it reached the last cell, and puts the cursor back.
  void echo(int from, int erased) {
    // The writer starts at the window's cursor, so the cursor has to stand at the first changed
    // cell before the write.
    placeAt(from);
    const WMWindow *w = WMWindowAt(n);
    std::string text = line.substr(size_t(from)) + std::string(size_t(erased), char(w->fillCharacter));
    WMConsoleWrite(n, text.c_str());
    // With 5 rows of 10 and a start at row 5, column 1, ten characters give 40 + 0 + 10 = 50 and
    // fill the area. The line feed then scrolls the window by one, so the start of the line moves
    // up with it.
    if (rows > 1 && (startRow - 1) * cols + startColumn - 1 + int(line.size()) >= rows * cols) {
      WMConsoleWrite(n, "\n");
      --startRow;
    }
    placeAt(pos);
  }
  void replace(const std::string &text) {
    // An old line of 12 characters replaced by one of 5 needs 7 fill characters to cover its tail.
    const int erased = std::max(0, int(line.size()) - int(text.size()));
    line = text;
    pos = int(line.size());
    echo(0, erased);
  }
  void erase(int at, int count) {
    // The rest of the line moves left: erasing one character at offset 2 of "abcdef" writes "def"
    // and one fill character from there.
    line.erase(size_t(at), size_t(count));
    echo(at, count);
  }
};

// The next non-empty history slot from `from` in direction step; `from` itself
// when the search comes back to it.
int historyStep(int from, int step) {
  int slot = from;
  for (int i = 0; i < kWMHistoryLines; ++i) {
    // Adding the slot count keeps the remainder from going negative: one step back from slot 0
    // gives slot 19.
    slot = (slot + step + kWMHistoryLines) % kWMHistoryLines;
    if (slot == from) break;
    if (slotText(slot)[0]) return slot;
  }
  return from;
}

// Blanks are passed first, then the word: in "ab cd" position 5 goes to 3, and 3 goes to 0.
int wordLeft(const std::string &s, int pos) {
  while (pos > 0 && s[size_t(pos - 1)] == ' ') --pos;
  while (pos > 0 && s[size_t(pos - 1)] != ' ') --pos;
  return pos;
}

int wordRight(const std::string &s, int pos) {
  const int len = int(s.size());
  while (pos < len && s[size_t(pos)] != ' ') ++pos;
  while (pos < len && s[size_t(pos)] == ' ') ++pos;
  return pos;
}

void store(const std::string &line) {
  WMManager &m = WMState();
  // A longer line is cut only in the history; the caller still gets all of it.
  const size_t kept = std::min(line.size(), size_t(kWMHistoryLineBytes - 1));
  char *slot = slotText(m.historyNext);
  std::memcpy(slot, line.data(), kept);
  slot[kept] = 0;
  m.historyNext = (m.historyNext + 1) % kWMHistoryLines;
}

int endEmpty(char *buffer, int result) {
  buffer[0] = 0;
  return result;
}

}  // namespace

const char *WMHistorySlot(int i) {
  if (!WMState().history || i < 0 || i >= kWMHistoryLines) return "";
  return slotText(i);
}

int WMHistoryNext() { return WMState().historyNext; }

int WMConsoleReadLine(int window, char *buffer, int length) {
  if (length < 1) return 0;
  buffer[0] = 0;
  int n = 0;
  if (int rc = WMResolve(window, &n)) {
    ERRRaise(rc);
    return 0;
  }
  WMManager &m = WMState();
  if (!m.history) return 0;
  const bool interactive = WMCurrentProgram() == WMProgram::Interactive;
  WMWindow *w = WMWindowAt(n);
  w->outputBits |= kWMOutputHad;
  const int b = w->border ? 1 : 0;
  Editor e;
  e.n = n;
  e.rows = interactive ? w->height - 2 * b : w->textRows;
  e.cols = interactive ? w->width - 2 * b : w->textColumns;
  if (interactive && (e.rows < 1 || e.cols < 1)) return 0;
  OSSetTermMode(kRawMode);
  // This must come before the start is read below, since the cursor would otherwise stand outside
  // the text area.
  if (w->cursorColumn - b > e.cols) WMConsoleWrite(n, "\n");  // a wrap waiting from the writer
  e.startRow = w->cursorRow - b;
  e.startColumn = w->cursorColumn - b;
  // With 5 rows of 10 and a start at row 4, column 3, this is 10 + 8 = 18 cells.
  const int cells = e.rows < 1 || e.cols < 1 ? 0 : (e.rows - e.startRow) * e.cols + (e.cols - e.startColumn + 1);
  e.limit = std::min(length - 1, cells);
  if (e.limit < 1) {
    if (interactive) return 0;
    WMPushWindowArgs(n);
    ERRRaise(kWMErrNoConsoleRoom);
    if (n != 0) WMCloseWindow(n);
    return 0;
  }
  e.placeAt(0);
  int mode = 2;
  // Starting at the slot to be filled next makes the first step up reach the newest line.
  int browse = m.historyNext;
  bool browsing = false;
  for (;;) {
    WMInputRecord record;
    const int key = WMscrmap(mode, n, &record, 1);
    if (RTHangupPending()) RTPollHangup();
    // Only a break with the input exhausted gives -1; other breaks look to the caller like an
    // empty line.
    if (RTBreakFlag() || key == WMK_BREAK) return endEmpty(buffer, WMInputExhausted() ? -1 : 0);
    switch (key) {
      case WMK_NONE:
        mode = mode == 2 ? 1 : 2;
        break;
      case WMK_BACKSPACE_CTRL:
      case WMK_BACKSPACE:
        if (e.pos > 0) {
          // The position moves first because echo leaves the cursor at pos.
          --e.pos;
          e.erase(e.pos, 1);
        }
        break;
      case WMK_DELETE_CTRL:
      case WMK_DELETE:
        if (e.pos < int(e.line.size())) e.erase(e.pos, 1);
        break;
      case WMK_CLEAREND:
      case WMK_CLEAREND_F:
        e.erase(e.pos, int(e.line.size()) - e.pos);
        break;
      case WMK_CLEARLINE:
      case WMK_ESCAPE:
      case WMK_CLEARLINE_F:
        e.pos = 0;
        e.erase(0, int(e.line.size()));
        break;
      case WMK_TABFORWARD:
        e.pos = std::min(e.pos + kTabStep, int(e.line.size()));
        e.placeAt(e.pos);
        break;
      case WMK_TABBACK:
        e.pos = std::max(e.pos - kTabStep, 0);
        e.placeAt(e.pos);
        break;
      case WMK_LEFT:
        e.pos = std::max(e.pos - 1, 0);
        e.placeAt(e.pos);
        break;
      case WMK_RIGHT:
        e.pos = std::min(e.pos + 1, int(e.line.size()));
        e.placeAt(e.pos);
        break;
      case WMK_JUMPLEFT:
        e.pos = wordLeft(e.line, e.pos);
        e.placeAt(e.pos);
        break;
      case WMK_JUMPRIGHT:
        e.pos = wordRight(e.line, e.pos);
        e.placeAt(e.pos);
        break;
      case WMK_HOME:
      case WMK_PAGEUP:
        e.pos = 0;
        e.placeAt(e.pos);
        break;
      case WMK_END:
      case WMK_PAGEDOWN:
        e.pos = std::min(int(e.line.size()), e.limit);
        e.placeAt(e.pos);
        break;
      case WMK_UP:
      case WMK_JUMPUP:
      case WMK_DOWN:
      case WMK_JUMPDOWN: {
        browse = historyStep(browse, key == WMK_UP || key == WMK_JUMPUP ? -1 : 1);
        browsing = true;
        std::string text = slotText(browse);
        if (int(text.size()) > e.limit) text.resize(size_t(e.limit));
        e.replace(text);
        break;
      }
      case WMK_REPAINT:
      case WMK_F1:
        WMRepaintScreen();
        break;
      case WMK_REDISPLAY:
        e.echo(0, 0);
        break;
      case WMK_LINEEND:
      case WMK_RETURN:
      case WMK_ENTER: {
        // A recalled line entered unchanged is not stored again; one that was edited, or cut to
        // the limit, is stored as a new line.
        if (!allBlanks(e.line) && !(browsing && e.line == slotText(browse))) store(e.line);
        // Moving to the end first puts the line feed after the last row of a wrapped line, not in
        // its middle.
        e.pos = int(e.line.size());
        e.placeAt(e.pos);
        WMConsoleWrite(n, "\n");
        // The limit never exceeds length - 1, so the text and its NUL fit.
        std::memcpy(buffer, e.line.data(), e.line.size());
        buffer[e.line.size()] = 0;
        return int(e.line.size());
      }
      case WMK_PANIC:
        WMPushWindowArgs(n);
        ERRRaise(kWMErrConsolePanic);
        if (n != 0) WMCloseWindow(n);
        return endEmpty(buffer, 0);
      case WMK_CONSOLEEND:
        if (!interactive) return endEmpty(buffer, 0);
        break;
      default:
        if (key < 1 || key > kLastCharacter) break;
        if (e.pos >= e.limit) {
          if (WMScreenTerminal().bell) WMScreenTerminal().bell();
          break;
        }
        // Overtype: a character inside the line is replaced, and only one at the end makes it
        // longer.
        if (e.pos < int(e.line.size())) {
          e.line[size_t(e.pos)] = char(key);
        } else {
          e.line += char(key);
        }
        ++e.pos;
        e.echo(e.pos - 1, 0);
        break;
    }
  }
}
