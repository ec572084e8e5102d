// The terminal driver (see terminal_driver.h).
#include "vakrun/terminal/terminal_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/terminal/key_names.h"
#include "runtime/io/null_terminal.h"
#include "runtime/terminal/terminal_description.h"
#include "vakrun/terminal/terminfo_size.h"

namespace {

// Turns positioned text with attributes into terminal byte sequences, and incoming bytes into key
// codes, both by the texts of a terminal description record read from disk. One Driver object
// holds the state that the functions share, and TRMOpen has to fill its description before the
// others have texts to send. On the way out TRMWriteText places the cursor, sends the attribute
// texts and then the characters into stdout's buffer, while a move recorded by TRMSetCursorPos
// waits until TRMPlaceCursor. On the way in TRMReadKey compares the key slots with a pushback that
// grows byte by byte. TRMDriverTable offers the same functions as a TerminalOps table.
constexpr int kOutputBuffer = 8192;
constexpr int kPushback = 20;
constexpr int kCompared = TD_TEXT_MAX;  // bytes of a key sequence compared, at most
constexpr int kZeroTimeoutMs = 300;     // a time-out of 0 waits 0.3 seconds
constexpr int kDefaultRows = 24, kDefaultColumns = 80;
constexpr int kColourOffA = 3, kColourOffB = 4;  // "screen io" values without colour output
constexpr int kBrightForeground = 16;
constexpr const char *kDescriptionSuffix = ".vtcap";

struct Driver {
  int rows = 1, columns = 1;              // the current output area
  int screenRows = 1, screenColumns = 1;  // the terminal
  bool colour = false;
  bool flushAfterWrite = true;
  int cursorMode = TRM_CURSOR_VISIBLE;
  int termMode = TRM_LINE_MODE;
  // The move recorded last, written only while pending is true; a newer TRMSetCursorPos overwrites
  // it, so the moves in between are never sent.
  int pendingRow = 0, pendingColumn = 0;
  bool pending = false;
  bool flushRequested = false;
  int timeout = -1;
  // Bytes already read but not yet delivered as a key, oldest first; pushed counts them.
  unsigned char pushback[kPushback] = {};
  int pushed = 0;
  bool loaded = false;
  bool inputEnded = false;  // standard input at its end or failing: 267 from now on
  // Screen cells that an attribute text takes up; a negative width means none and selects the
  // simpler branch of TRMWriteText.
  int cookieWidth = -1;
  int lineBackground = 1;
  // True once savedModes holds modes really read from standard input, so line mode never applies a
  // zeroed termios.
  bool saved = false;
  struct termios savedModes {};
  struct termios workingModes {};
  TerminalDescription description;
};

Driver driver;
// Static because stdout keeps using it after TRMOpen returns, up to the last flush at process
// exit.
char outputBuffer[kOutputBuffer];

void put(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}
// A description field without text sends nothing, so a capability the terminal lacks is skipped
// silently.
void putField(int at) { put(driver.description.text(at)); }
void flushIfAsked() {
  if (driver.flushAfterWrite) std::fflush(stdout);
}

// The colour index of a background given as 1 to 16.
int plainColour(int colour) { return colour > 8 ? colour - 8 : colour; }
void putForeground(int n) {
  if (n >= 1 && n <= TD_FOREGROUNDS) putField(TDForegroundAt(n));
}
void putBackground(int n) {
  // Folds 9 to 16 onto 1 to 8, for example 12 becomes 4; a number still out of range sends
  // nothing.
  n = plainColour(n);
  if (n >= 1 && n <= TD_BACKGROUNDS) putField(TDBackgroundAt(n));
}

void writeMove() {
  const TerminalDescription &d = driver.description;
  // Each bias is added before a possible swap, so it stays with its own coordinate whichever goes
  // first.
  int first = driver.pendingRow + d.number(TD_AT_ROW_BIAS);
  int second = driver.pendingColumn + d.number(TD_AT_COLUMN_BIAS);
  if (d.letter(TD_AT_COORD_ORDER) == TD_ORDER_COLUMN_FIRST) std::swap(first, second);
  std::string move(d.text(TD_AT_CURSOR_PREFIX));
  auto coordinate = [&](int value) {
    // Character form sends the sum as one byte: row 5 with a bias of 31 becomes byte 36, '$'.
    // Decimal form with no bias sends the digit 5. The string is written by its length, so a zero
    // byte would not cut it short.
    if (d.letter(TD_AT_COORD_FORM) == TD_FORM_CHARACTER) move += char(value);
    else move += std::to_string(value);
  };
  coordinate(first);
  move += d.text(TD_AT_CURSOR_SEPARATOR);
  coordinate(second);
  move += d.text(TD_AT_CURSOR_SUFFIX);
  put(move);
}

// The text, the letters through the graphics maps with TRM_GRAPHICS.
void putText(const char *text, int length, bool graphics) {
  if (!graphics) {
    put(std::string_view(text, size_t(length)));
    return;
  }
  const TerminalDescription &d = driver.description;
  // Works on a copy because the caller's text must stay unchanged. Letters are replaced one for
  // one from the maps, 'C' by the third byte of the upper-case map, and other characters pass
  // through.
  std::string mapped(text, size_t(length));
  for (char &c : mapped) {
    if (c >= 'A' && c <= 'Z') c = char(d.bytes[TD_AT_GRAPHICS_UPPER + (c - 'A')]);
    else if (c >= 'a' && c <= 'z') c = char(d.bytes[TD_AT_GRAPHICS_LOWER + (c - 'a')]);
  }
  put(mapped);
}

// The on texts and colours of the attributes.
void putAttributesOn(int attributes, int foreground, int background) {
  if (attributes & TRM_GRAPHICS) putField(TD_AT_GRAPHICS_ON);
  if (attributes & TRM_BLINK) putField(TD_AT_BLINK_ON);
  if (attributes & TRM_BOLD) putField(TD_AT_BOLD_ON);
  if (attributes & TRM_UNDERLINE) putField(TD_AT_UNDERLINE_ON);
  if (attributes & TRM_REVERSE) {
    if (!driver.colour) {
      putField(TD_AT_REVERSE_ON);
    } else {
      // With colour, reverse is done by exchanging the two colours instead of sending the reverse
      // text. Foreground 15 on background 1 becomes foreground 1 on background 7, since
      // backgrounds fold to 1 to 8.
      int newBackground = plainColour(foreground);
      foreground = background;
      background = newBackground;
    }
  }
  if (driver.colour) {
    putBackground(background);
    putForeground(foreground);
    // Sent a second time so that graphics is on after the colour texts, whatever those contain.
    if (attributes & TRM_GRAPHICS) putField(TD_AT_GRAPHICS_ON);
  }
}

void placeAt(int row, int column) {
  TRMSetCursorPos(row, column);
  TRMPlaceCursor();
}

// One byte of standard input into *byte: 1, 0 when the time-out passed,
// -1 at the end of input or on a failure. The time-out is the wait for the
// byte itself (poll), not a signal: no alarm can come between the check
// and the read, and nothing has to unwind out of the read.
int readByte(unsigned char *byte) {
  if (driver.inputEnded) return -1;
  for (;;) {
    if (driver.timeout >= 0) {
      struct pollfd p {STDIN_FILENO, POLLIN, 0};
      int waitMs = driver.timeout == 0 ? kZeroTimeoutMs : driver.timeout * 1000;
      int ready = poll(&p, 1, waitMs);
      if (ready == 0) return 0;
      // A signal restarts the loop with the full time-out, so the wait can last longer than asked
      // when signals arrive.
      if (ready < 0 && errno == EINTR) continue;
    }
    ssize_t got = read(STDIN_FILENO, byte, 1);
    if (got == 1) return 1;
    if (got < 0 && errno == EINTR) continue;
    // The end is remembered, so later calls fail at once without touching standard input again.
    driver.inputEnded = true;
    return -1;
  }
}

// Whether a key slot's sequence is at the front of the pushback, reading
// bytes while the pushback is too short; *outcome 0 or the read's failure.
bool slotMatches(int slot, int *outcome) {
  std::string_view sequence = driver.description.key(slot);
  // An undefined key has no sequence; without this test it would match before any byte was read.
  if (sequence.empty()) return false;
  for (size_t i = 0; i < sequence.size() && i < size_t(kCompared); ++i) {
    // Reads only when this slot needs a byte the earlier slots did not. The byte stays in the
    // pushback after a mismatch, so the next slot compares the same input.
    if (int(i) >= driver.pushed) {
      unsigned char b = 0;
      int got = readByte(&b);
      if (got <= 0) {
        *outcome = got == 0 ? KC_TIMEOUT : KC_PANIC;
        return false;
      }
      driver.pushback[driver.pushed++] = b;
    }
    if (driver.pushback[i] != static_cast<unsigned char>(sequence[i])) return false;
  }
  return true;
}

// The first byte of the pushback, or a byte read; a KeyCode of failure.
int nextByte() {
  if (driver.pushed > 0) {
    int b = driver.pushback[0];
    std::memmove(driver.pushback, driver.pushback + 1, size_t(driver.pushed - 1));
    --driver.pushed;
    return b;
  }
  unsigned char b = 0;
  int got = readByte(&b);
  // Failure codes are negated to keep them apart from the byte values 0 to 255.
  if (got == 0) return -KC_TIMEOUT;
  if (got < 0) return -KC_PANIC;
  return b;
}

// The control bytes reported as KC_CONTROL_BASE plus the byte, such as 9 for Tab. Other control
// bytes, apart from line feed, carriage return and escape, are returned as they are.
bool controlKey(int b) {
  switch (b) {
    case 6: case 8: case 9: case 11: case 12: case 15: case 18: case 20: case 24: case 25: case 127:
      return true;
    default:
      return false;
  }
}

constexpr int kEscape = 27, kLineFeed = 10, kCarriageReturn = 13;

// The terminal's name: VAKTERM, else TERM; null when neither is set.
const char *terminalName() {
  const char *name = std::getenv("VAKTERM");
  return name ? name : std::getenv("TERM");
}

// VAK/<name>.vtcap (without VAK, <name>.vtcap).
std::string descriptionPath(const char *name) {
  const char *home = std::getenv("VAK");
  std::string path = home ? std::string(home) + "/" : std::string();
  return path + name + kDescriptionSuffix;
}

// Reads the description file into the driver's record; false when it cannot
// be opened (or its path is too long), else *got the bytes read.
bool readDescription(const std::string &path, int *got) {
  int fd = path.size() <= size_t(TRM_PATH_MAX) ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return false;
  TerminalDescription &d = driver.description;
  *got = 0;
  // Loops because a read may deliver less than asked. A short file still counts as read, so
  // callers must compare *got with TD_RECORD_SIZE; bytes beyond the record are ignored.
  while (*got < TD_RECORD_SIZE) {
    ssize_t n = read(fd, d.bytes + *got, size_t(TD_RECORD_SIZE - *got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    *got += int(n);
  }
  close(fd);
  return true;
}

}  // namespace

int16_t TRMOpen() {
  driver.pushed = 0;
  driver.rows = driver.columns = driver.screenRows = driver.screenColumns = 1;
  int screenIo = CNFNumber(OPT_SCREEN_IO);
  driver.colour = screenIo != kColourOffA && screenIo != kColourOffB;
  // Sends what is already buffered before the buffer is replaced.
  std::fflush(stdout);
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  driver.flushAfterWrite = true;
  driver.cookieWidth = -1;

  const char *name = terminalName();
  if (!name) {
    ERRRaise(TRM_ERR_NO_TERMINAL);
    return TRM_ERR_OPEN_FAILED;
  }
  std::string path = descriptionPath(name);
  int got = 0;
  if (!readDescription(path, &got)) {
    std::fprintf(stderr, "Terminal description file %s not found.\n", path.c_str());
    std::fputs("Use the 'vaktcap' utility to define it in the directory\n", stderr);
    std::fputs("     pointed to by the VAK environment variable.\n", stderr);
    ERRPushText(ERR_SLOT_SUBJECT, path.c_str());
    ERRRaise(TRM_ERR_NO_DESCRIPTION);
    return TRM_ERR_OPEN_FAILED;
  }
  TerminalDescription &d = driver.description;
  // The version field is looked at only when its two bytes have arrived; a shorter file reports
  // version 0.
  int version = got >= 2 ? d.number(TD_AT_VERSION) : 0;
  if (got < TD_RECORD_SIZE || version != TD_VERSION) {
    ERRPushInt16(ERR_SLOT_VALUE, int16_t(version / 100));
    ERRPushInt16(ERR_SLOT_NAME, int16_t(version % 100));
    ERRRaise(TRM_ERR_BAD_DESCRIPTION);
    std::fprintf(stderr, "len %d SIZEOF(struct doverid_entry) %d vtcap_entry.vakversion %d  TCAPVERSION %d\n", got,
                 int(TD_RECORD_SIZE), version, int(TD_VERSION));
    return TRM_ERR_OPEN_FAILED;
  }
  int rows = d.number(TD_AT_LINES), columns = d.number(TD_AT_COLUMNS);
  // Zero in the description means the size is not fixed there, so terminfo is asked. Each
  // dimension that is still zero afterwards falls back on its own, to 24 rows or 80 columns.
  if (rows == 0 || columns == 0) TRMTerminfoSize(name, &rows, &columns);
  if (rows == 0) rows = kDefaultRows;
  if (columns == 0) columns = kDefaultColumns;
  driver.rows = driver.screenRows = rows;
  driver.columns = driver.screenColumns = columns;
  driver.cookieWidth = d.number(TD_AT_COOKIE_WIDTH);
  // Comes after the description is loaded, because leaving screen mode sends its texts. When line
  // mode is already in force this only writes a pending cursor move.
  TRMSetTermMode(TRM_LINE_MODE);
  driver.loaded = true;
  return 0;
}

// The bell is an ordinary positioned write, so it replaces a pending cursor move and leaves the
// cursor on that last row; a caller that wants it elsewhere must set the position again.
int TRMBell() {
  TRMWriteText(0, 0, driver.rows, 1, "\a", 1, 8, 1);
  return 0;
}

int TRMClearScreen(int, int, int background, int) {
  if (driver.colour) {
    // The colours go before the clear text because many terminals fill erased cells with the
    // background in force.
    putBackground(background);
    putForeground(kBrightForeground);
  }
  putField(TD_AT_CLEAR);
  TRMSetCursorPos(1, 1);
  flushIfAsked();
  return 0;
}

void TRMSetCursorMode(int mode) {
  if (mode == driver.cursorMode) return;
  putField(mode == TRM_CURSOR_VISIBLE ? TD_AT_CURSOR_VISIBLE : TD_AT_CURSOR_HIDDEN);
  // Flushed even when flushAfterWrite is off, so the change shows at once.
  std::fflush(stdout);
  driver.cursorMode = mode;
}

int TRMCursorMode() { return driver.cursorMode; }

// Pays no attention to cursorMode, so the text goes out even if the cursor is already recorded as
// visible. It needs a loaded description, which is why RUNMain calls TRMLoadQuietly first.
void TRMRestoreCursor() {
  if (!driver.loaded) return;
  putField(TD_AT_CURSOR_VISIBLE);
  std::fflush(stdout);
}

// Fills only the description and the loaded flag; sizes, colour and cookie width keep their
// values, so this does not replace TRMOpen. A short record or another version leaves loaded false.
void TRMLoadQuietly() {
  if (driver.loaded) return;
  const char *name = terminalName();
  int got = 0;
  if (name && readDescription(descriptionPath(name), &got) && got == TD_RECORD_SIZE &&
      driver.description.number(TD_AT_VERSION) == TD_VERSION)
    driver.loaded = true;
}

void TRMSetCursorPos(int row, int column) {
  driver.pendingRow = row;
  driver.pendingColumn = column;
  driver.pending = true;
}

void TRMPlaceCursor() {
  if (!driver.pending) return;
  writeMove();
  flushIfAsked();
  driver.pending = false;
}

void TRMRequestInputFlush() { driver.flushRequested = true; }

// Drops what the terminal's input queue holds; bytes already in the driver's pushback stay there.
void TRMFlushInput() { tcflush(STDIN_FILENO, TCIFLUSH); }

void TRMSetTimeout(int seconds) { driver.timeout = seconds < 0 ? -1 : seconds; }

int TRMTimeout() { return driver.timeout; }

// The interval part stays zero, so the timer fires once, and an all-zero value disarms it. A
// time-out of 0 arms 300000 microseconds. TRMReadKey does not depend on this timer, as readByte
// waits with poll.
void TRMArmTimer(int mode) {
  struct itimerval timer {};
  if (mode == 1) {
    if (driver.timeout == 0) timer.it_value.tv_usec = kZeroTimeoutMs * 1000;
    else timer.it_value.tv_sec = driver.timeout;
  }
  setitimer(ITIMER_REAL, &timer, nullptr);
}

// In key mode the slots are tried in order and the first full match wins; only when none matches
// is the first byte taken by itself. Other modes skip the slots but still take pushback bytes
// before reading new ones. The time-out applies to each byte waited for, not to the whole key.
int TRMReadKey(int mode) {
  TRMPlaceCursor();
  if (driver.flushRequested) {
    driver.flushRequested = false;
    TRMFlushInput();
  }
  if (driver.inputEnded) return KC_PANIC;
  for (;;) {
    if (mode == TRM_READ_KEYS) {
      for (int slot = 0; slot < TD_KEY_SLOTS; ++slot) {
        int outcome = 0;
        if (slotMatches(slot, &outcome)) {
          driver.pushed = 0;
          // KeySlotCodes runs parallel to the description's key slots, so the two orders must be
          // kept the same.
          return KeySlotCodes[size_t(slot)];
        }
        // An unfinished sequence is dropped on time-out, so its bytes do not turn up as separate
        // keys later.
        if (outcome == KC_TIMEOUT) {
          driver.pushed = 0;
          return KC_TIMEOUT;
        }
        if (outcome == KC_PANIC) return KC_PANIC;
      }
    }
    int b = nextByte();
    if (b == -KC_TIMEOUT) {
      driver.pushed = 0;
      return KC_TIMEOUT;
    }
    if (b < 0) return KC_PANIC;
    if (mode != TRM_READ_KEYS) return b;
    if (controlKey(b)) return KC_CONTROL_BASE + b;
    // Enter arrives as 13 in screen mode, where ICRNL is off, and usually as 10 in line mode; both
    // give KC_RETURN.
    if (b == kLineFeed || b == kCarriageReturn) return KC_RETURN;
    // An escape that starts no known sequence is swallowed and the rest is matched afresh. If ESC
    // [ Z fits no slot, this call returns '[' and the next one 'Z'.
    if (b == kEscape) continue;
    return b;
  }
}

int TRMWriteText(int cookieFlags, int attributes, int row, int column, const char *text, int length, int foreground,
                 int background) {
  const TerminalDescription &d = driver.description;
  // On a terminal that wraps by itself, filling the bottom right cell would scroll the screen, so
  // the last character is left out. With 24 rows of 80, ten characters at row 24, column 71 would
  // end at column 80, and nine are written.
  if (d.letter(TD_AT_AUTO_MARGIN) == TD_AUTO_MARGIN_YES && row == driver.screenRows &&
      column + length - 1 >= driver.screenColumns && length > 0)
    --length;
  if (length <= 0) {
    flushIfAsked();
    return 0;
  }
  bool graphics = attributes & TRM_GRAPHICS;
  int w = driver.cookieWidth;
  if (w < 0) {
    placeAt(row, column);
    putAttributesOn(attributes, foreground, background);
    putText(text, length, graphics);
    if (graphics) putField(TD_AT_GRAPHICS_OFF);
    if (attributes & TRM_BLINK) putField(TD_AT_BLINK_OFF);
    // Foregrounds 9 to 16 also end with the bold-off text, even when TRM_BOLD was not asked for.
    if ((attributes & TRM_BOLD) || foreground > 8) putField(TD_AT_BOLD_OFF);
    if (attributes & TRM_UNDERLINE) putField(TD_AT_UNDERLINE_OFF);
    if ((attributes & TRM_REVERSE) && !driver.colour) putField(TD_AT_REVERSE_OFF);
  } else {
    // Attributes that take cells are sent only when the caller asks with TRM_COOKIE_WRITE;
    // otherwise just the plain text is written.
    bool attributesWritten = (cookieFlags & TRM_COOKIE_WRITE) && attributes != 0;
    if (attributesWritten && (cookieFlags & TRM_COOKIE_AFTER)) {
      // Keeps the closing cookie on the screen. With w = 1, 80 columns, column 75 and length 6, n
      // is 5 and the cookie goes to column 80. The off texts come before the on texts, so the
      // attributes are still on when the text itself is written.
      int n = std::min(length, driver.screenColumns - w - column + 1);
      placeAt(row, column + n);
      if (attributes & TRM_BLINK) putField(TD_AT_BLINK_OFF);
      if (attributes & TRM_BOLD) putField(TD_AT_BOLD_OFF);
      if (attributes & TRM_UNDERLINE) putField(TD_AT_UNDERLINE_OFF);
      if (attributes & TRM_REVERSE) putField(TD_AT_REVERSE_OFF);
      if (graphics) putField(TD_AT_GRAPHICS_OFF);
    }
    // The opening cookie stands in the cells left of the text, so with w = 1 a text at column 1
    // gets none. With w = 0 it takes no room and needs no TRM_COOKIE_BEFORE.
    if (attributesWritten && ((cookieFlags & TRM_COOKIE_BEFORE) || w == 0) && column - w > 0) {
      placeAt(row, column - w);
      putAttributesOn(attributes, foreground, background);
    }
    placeAt(row, column);
    putText(text, length, graphics);
  }
  flushIfAsked();
  return 0;
}

void TRMSetTermMode(int mode) {
  if (mode == driver.termMode) {
    TRMPlaceCursor();
    return;
  }
  if (mode == TRM_SCREEN_MODE) {
    struct termios modes {};
    // Fails when standard input is not a terminal; the modes are then left alone, but the
    // screen-on text and the recorded mode still change.
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
      driver.savedModes = modes;
      driver.saved = true;
      // Keeps carriage return and line feed as typed.
      modes.c_iflag &= ~tcflag_t(ICRNL | INLCR);
      if ((modes.c_cflag & CSIZE) == CS8) modes.c_iflag &= ~tcflag_t(ISTRIP);
      // Without output processing a coordinate sent as byte 10 is not expanded to carriage return
      // and line feed.
      modes.c_oflag &= ~tcflag_t(OPOST);
      // Bytes arrive without waiting for a whole line and are not echoed. ISIG is left alone, so
      // the interrupt key keeps its effect.
      modes.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ECHONL);
      modes.c_cc[VMIN] = 1;
      modes.c_cc[VTIME] = 1;
      driver.workingModes = modes;
      tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    }
    putField(TD_AT_SCREEN_ON);
    std::fflush(stdout);
    driver.termMode = TRM_SCREEN_MODE;
    return;
  }
  TRMPlaceCursor();
  putField(TD_AT_SCREEN_OFF);
  if (driver.colour) {
    putBackground(driver.lineBackground);
    putForeground(kBrightForeground);
  }
  // Has to precede tcsetattr: TCSADRAIN waits only for bytes already handed to the terminal, not
  // for those in stdout's buffer.
  std::fflush(stdout);
  driver.termMode = TRM_LINE_MODE;
  if (driver.saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &driver.savedModes);
}

int TRMGetTermMode() { return driver.termMode; }

// Leaves the screen size alone, so the margin test and the cookie placing in TRMWriteText still go
// by the real edges.
void TRMSetOutputArea(int rows, int columns) {
  driver.rows = rows;
  driver.columns = columns;
}
int TRMRows() { return driver.rows; }
int TRMColumns() { return driver.columns; }
int TRMScreenRows() { return driver.screenRows; }
int TRMScreenColumns() { return driver.screenColumns; }
bool TRMColourOutput() { return driver.colour; }
void TRMSetFlushAfterWrite(bool on) { driver.flushAfterWrite = on; }
void TRMSetLineBackground(int colour) { driver.lineBackground = colour; }
bool TRMDescriptionLoaded() { return driver.loaded; }
const TerminalDescription &TRMDescription() { return driver.description; }

namespace {

// The table's entries whose form differs from the driver's own.
int tableOpen() { return TRMOpen(); }
int tableSetCursorMode(int mode) {
  TRMSetCursorMode(mode);
  return mode;
}
int tableSyncCursor() {
  TRMPlaceCursor();
  return 0;
}
int tableSetTimeout(int seconds) {
  TRMSetTimeout(seconds);
  return seconds;
}
int tableArmTimer(int mode) {
  TRMArmTimer(mode);
  return mode;
}
int tableReadKey() { return TRMReadKey(TRM_READ_KEYS); }
// The colours of the older entry: foreground in the low byte, background
// in the next.
int tableWriteText(int row, int column, const char *text, int length, int attributes, int colours, int count) {
  // For example, colours 0x0110 give foreground 16 and background 1. Cookie flags of 0 mean that
  // terminals whose attributes take cells get plain text through this entry.
  TRMWriteText(0, attributes, row, column, text, length, colours & 0xff, (colours >> 8) & 0xff);
  return count;
}
int tableSetTermMode(int mode) {
  TRMSetTermMode(mode);
  return mode;
}
int tableNothing(int, int, int, int) { return 0; }
void tableNothingVoid() {}

}  // namespace

// The entries are matched by position with the fields of TerminalOps. Several share a signature,
// such as TRMColumns and TRMRows, so the compiler would accept them swapped.
const TerminalOps &TRMDriverTable() {
  static const TerminalOps ops = {tableOpen,       TRMBell,          tableNothing,      tableSetCursorMode,
                                  tableSyncCursor, TRMPlaceCursor,   tableNothingVoid,  tableSetTimeout,
                                  tableArmTimer,   tableReadKey,     tableWriteText,    tableNothingVoid,
                                  tableNothingVoid, TRMColumns,      TRMRows,           tableSetTermMode,
                                  TRMGetTermMode,  TRMClearScreen,   TRMRestoreCursor,  TRMSetCursorPos,
                                  TRMRequestInputFlush, TRMFlushInput, TRMReadKey,     TRMWriteText,
                                  TRMCursorMode,   TRMSetOutputArea};
  return ops;
}

// Resets memory only; the terminal's modes and stdout's buffer stay as they are, and the saved
// modes are forgotten.
void TRMResetForTests() { driver = Driver(); }
