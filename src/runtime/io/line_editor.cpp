// The terminal line editor: reads keys through the terminal layer in raw
// mode, echoes on standard output after the lexer's prompt, and offers
// cursor movement, deletion, insert or overwrite, and the 15-line history.
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/io/channel_state.h"
#include "runtime/io/null_terminal.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/io/text_channel.h"

namespace {

enum Key {
  KEY_RETURN = 286,
  KEY_ESCAPE = 283,
  KEY_BACKSPACE = 383,
  KEY_DELETE = 428,
  KEY_HOME = 416,
  KEY_END = 424,
  KEY_LEFT = 420,
  KEY_RIGHT = 422,
  KEY_UP = 417,
  KEY_DOWN = 425,
  KEY_INSERT = 427,
};

// The echo: keeps the cursor's place in characters after the prompt and
// moves it with ANSI cursor controls, wrapping rows at the terminal's width.
struct Echo {
  std::string out;
  int columns;
  int promptLength;
  int at = 0;  // cursor position within the line

  int row(int pos) const { return (promptLength + pos) / columns; }
  int column(int pos) const { return (promptLength + pos) % columns; }

  void moveTo(int pos) {
    if (pos == at) return;
    int dr = row(pos) - row(at);
    if (dr < 0) out += "\x1b[" + std::to_string(-dr) + "A";
    if (dr > 0) out += "\x1b[" + std::to_string(dr) + "B";
    out += '\r';
    if (column(pos) > 0) out += "\x1b[" + std::to_string(column(pos)) + "C";
    at = pos;
  }
  // Writes the line from pos to its end, blanks over erased characters, and
  // puts the cursor at cursor.
  void redraw(const std::string &line, int pos, int erased, int cursor) {
    moveTo(pos);
    for (int i = pos; i < int(line.size()); ++i) put(line[size_t(i)]);
    for (int i = 0; i < erased; ++i) put(' ');
    moveTo(cursor);
  }
  void put(char c) {
    out += c;
    ++at;
    if (column(at) == 0) out += "\r\n";
  }
  void flush() {
    if (out.empty()) return;
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    out.clear();
  }
};

// The history slot before (step -1) or after (step 1) from, skipping empty
// slots; -1 when every slot is empty.
int historyStep(int from, int step) {
  const ChnState &s = CHNState();
  for (int i = 1; i <= CHN_HISTORY_SLOTS; ++i) {
    int slot = ((from + step * i) % CHN_HISTORY_SLOTS + CHN_HISTORY_SLOTS) % CHN_HISTORY_SLOTS;
    if (!s.history[slot].empty()) return slot;
  }
  return -1;
}

}  // namespace

char *CHNLineEdit(char *buffer, int room) {
  const ChnTerminal &term = CHNTerminal();
  // The null terminal reads no keys: there is no keyboard to edit a line on.
  if (!term.readKey || term.readKey == TRMNullReadKey || room < 2) return nullptr;
  const char *prompt = RTHooks().currentPrompt ? RTHooks().currentPrompt() : "";
  if (!prompt) prompt = "";
  int maxLength = room - 2;  // room for the line feed and the NUL
  if (term.setMode) term.setMode(2);
  Echo echo{std::string(), term.columns > 0 ? term.columns : 80, int(std::strlen(prompt))};
  echo.promptLength %= echo.columns;
  std::string line;
  int cursor = 0;
  bool overwrite = false;
  int browse = CHNState().historyIndex;
  for (;;) {
    echo.flush();
    int key = term.readKey();
    if (key == KEY_RETURN) {
      echo.moveTo(int(line.size()));
      echo.out += "\r\n";
      break;
    }
    switch (key) {
      case KEY_ESCAPE:
        if (!line.empty()) {
          echo.moveTo(int(line.size()));
          echo.out += "\r\n";
          echo.out += prompt;
          echo.at = 0;
          line.clear();
          cursor = 0;
        }
        break;
      case KEY_BACKSPACE:
        if (cursor > 0) {
          line.erase(size_t(--cursor), 1);
          echo.redraw(line, cursor, 1, cursor);
        }
        break;
      case KEY_DELETE:
        if (cursor < int(line.size())) {
          line.erase(size_t(cursor), 1);
          echo.redraw(line, cursor, 1, cursor);
        }
        break;
      case KEY_HOME:
        cursor = 0;
        echo.moveTo(cursor);
        break;
      case KEY_END:
        cursor = int(line.size());
        echo.moveTo(cursor);
        break;
      case KEY_LEFT:
        if (cursor > 0) echo.moveTo(--cursor);
        break;
      case KEY_RIGHT:
        if (cursor < int(line.size())) echo.moveTo(++cursor);
        break;
      case KEY_UP:
      case KEY_DOWN: {
        int slot = historyStep(browse, key == KEY_UP ? -1 : 1);
        if (slot < 0) break;
        browse = slot;
        std::string recalled = CHNState().history[slot];
        if (!recalled.empty() && recalled.back() == '\n') recalled.pop_back();
        if (int(recalled.size()) > maxLength) recalled.resize(size_t(maxLength));
        int erased = int(line.size()) > int(recalled.size()) ? int(line.size() - recalled.size()) : 0;
        line = recalled;
        cursor = int(line.size());
        echo.redraw(line, 0, erased, cursor);
        break;
      }
      case KEY_INSERT:
        overwrite = !overwrite;
        break;
      case 32765:
      case -3:
      case -2:
      case -1:
        break;
      default: {
        char c = char(key & 0xff);
        if (overwrite && cursor < int(line.size())) {
          line[size_t(cursor)] = c;
          echo.redraw(line, cursor, 0, cursor + 1);
          ++cursor;
        } else if (int(line.size()) < maxLength) {
          line.insert(size_t(cursor), 1, c);
          echo.redraw(line, cursor, 0, cursor + 1);
          ++cursor;
        }
        break;
      }
    }
  }
  echo.flush();
  if (term.setMode) term.setMode(1);
  line += '\n';
  std::memcpy(buffer, line.data(), line.size());
  buffer[line.size()] = 0;
  return buffer;
}
