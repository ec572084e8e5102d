// The description of a terminfo entry (see vaktcap.h). The cursor address
// must have the shape prefix, [%i,] %p1%d (or %p2%d), separator, the other
// parameter, suffix: the driver writes the two coordinates as decimals with
// a bias between prefix, separator and suffix.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "vaktcap.h"

namespace {

// A string capability without its padding ("$<...>"); empty when absent.
std::string capability(const char *name) {
  char *value = tigetstr(const_cast<char *>(name));
  if (value == nullptr || value == reinterpret_cast<char *>(-1)) return "";
  std::string out;
  for (const char *p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char *end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// A literal part of the cursor address: up to the next '%'; "%%" is a '%'.
bool literal(const std::string &cup, size_t *at, std::string *out) {
  while (*at < cup.size()) {
    if (cup[*at] != '%') {
      *out += cup[(*at)++];
    } else if (cup.compare(*at, 2, "%%") == 0) {
      *out += '%';
      *at += 2;
    } else {
      break;
    }
  }
  return true;
}

bool take(const std::string &cup, size_t *at, const char *word) {
  size_t n = std::strlen(word);
  if (cup.compare(*at, n, word) != 0) return false;
  *at += n;
  return true;
}

struct CursorShape {
  std::string prefix, separator, suffix;
  bool oneBased = false;
  bool columnFirst = false;
};

bool cursorShape(const std::string &cup, CursorShape *shape) {
  size_t at = 0;
  literal(cup, &at, &shape->prefix);
  if (take(cup, &at, "%i")) {
    shape->oneBased = true;
    literal(cup, &at, &shape->prefix);
  }
  bool rowFirst = take(cup, &at, "%p1%d");
  if (!rowFirst && !take(cup, &at, "%p2%d")) return false;
  shape->columnFirst = !rowFirst;
  literal(cup, &at, &shape->separator);
  if (!take(cup, &at, rowFirst ? "%p2%d" : "%p1%d")) return false;
  literal(cup, &at, &shape->suffix);
  return at == cup.size();
}

bool fits(const std::string &text) { return text.size() <= size_t(TD_TEXT_MAX); }

// The text when it fits its field, else empty.
std::string bounded(const std::string &text) { return fits(text) ? text : ""; }

std::string colour(const char *cap, int n) {
  char *value = tigetstr(const_cast<char *>(cap));
  if (value == nullptr || value == reinterpret_cast<char *>(-1)) return "";
  const char *set = tiparm(value, n);
  return set ? std::string(set) : "";
}

// The key slots filled from terminfo (the rest stay empty).
struct SlotCapability {
  int slot;
  const char *name;
};
constexpr SlotCapability kKeyCapabilities[] = {
    {0, "kcuu1"}, {1, "kcud1"}, {2, "kcub1"},  {3, "kcuf1"}, {8, "khome"}, {9, "kend"},   {10, "kich1"},
    {11, "kdch1"}, {12, "kbs"}, {14, "kcbt"},  {15, "kent"}, {117, "kpp"}, {118, "knp"},
};
constexpr int kEscapeSlot = 16;          // ESCAPE: the escape key typed twice
constexpr int kTerminfoFunctionKeys = 63;  // kf1 to kf63

}  // namespace

bool VTCDescribe(const char *name, TerminalDescription *out, std::string *why) {
  int status = 0;
  if (setupterm(const_cast<char *>(name), STDERR_FILENO, &status) != OK) {
    *why = std::string("no terminfo entry for ") + name;
    return false;
  }
  TerminalDescription d;
  CursorShape shape;
  std::string cup = capability("cup");
  bool ok = !cup.empty() && cursorShape(cup, &shape) && fits(shape.prefix) && fits(shape.separator) &&
            fits(shape.suffix);
  if (!ok) {
    *why = std::string("the cursor address of ") + name + " has a shape the terminal driver cannot write";
    del_curterm(cur_term);
    return false;
  }
  d.setNumber(TD_AT_VERSION, TD_VERSION);
  d.setNumber(TD_AT_LINES, 0);
  d.setNumber(TD_AT_COLUMNS, 0);
  std::string keypadOn = capability("smkx"), keypadOff = capability("rmkx");
  std::string screenOn = capability("smcup") + keypadOn, screenOff = keypadOff + capability("rmcup");
  d.setText(TD_AT_SCREEN_ON, fits(screenOn) ? screenOn : bounded(keypadOn));
  d.setText(TD_AT_SCREEN_OFF, fits(screenOff) ? screenOff : bounded(keypadOff));
  d.setLetter(TD_AT_COORD_FORM, 'd');
  d.setLetter(TD_AT_COORD_ORDER, shape.columnFirst ? TD_ORDER_COLUMN_FIRST : 'r');
  // The driver's coordinates are 1-based; without %i the terminal counts from 0.
  d.setNumber(TD_AT_ROW_BIAS, shape.oneBased ? 0 : -1);
  d.setNumber(TD_AT_COLUMN_BIAS, shape.oneBased ? 0 : -1);
  d.setText(TD_AT_CURSOR_PREFIX, shape.prefix);
  d.setText(TD_AT_CURSOR_SUFFIX, shape.suffix);
  d.setText(TD_AT_CURSOR_SEPARATOR, shape.separator);
  int cookie = tigetnum(const_cast<char *>("xmc"));
  d.setNumber(TD_AT_COOKIE_WIDTH, int16_t(cookie >= 0 ? cookie : -1));
  d.setText(TD_AT_CLEAR, bounded(capability("clear")));
  std::string reset = bounded(capability("sgr0"));
  d.setText(TD_AT_BLINK_ON, bounded(capability("blink")));
  d.setText(TD_AT_BLINK_OFF, reset);
  d.setText(TD_AT_BOLD_ON, bounded(capability("bold")));
  d.setText(TD_AT_BOLD_OFF, reset);
  d.setText(TD_AT_REVERSE_ON, bounded(capability("rev")));
  d.setText(TD_AT_REVERSE_OFF, reset);
  d.setText(TD_AT_UNDERLINE_ON, bounded(capability("smul")));
  d.setText(TD_AT_UNDERLINE_OFF, bounded(capability("rmul")));
  // Colours 1 to 8 are the terminal's 0 to 7; 9 to 16 the same with bold.
  std::string bold = capability("bold");
  for (int n = 1; n <= TD_FOREGROUNDS; ++n) {
    std::string text = colour("setaf", (n - 1) % 8);
    if (n > 8 && !text.empty()) text = bold + text;
    d.setText(TDForegroundAt(n), bounded(text));
  }
  for (int n = 1; n <= TD_BACKGROUNDS; ++n) d.setText(TDBackgroundAt(n), bounded(colour("setab", n - 1)));
  for (const SlotCapability &k : kKeyCapabilities) d.setKey(k.slot, bounded(capability(k.name)));
  d.setKey(kEscapeSlot, "\033\033");
  for (int n = 1; n <= kTerminfoFunctionKeys; ++n)
    d.setKey(TD_SLOT_F1 + n - 1, bounded(capability(("kf" + std::to_string(n)).c_str())));
  d.setText(TD_AT_CURSOR_VISIBLE, bounded(capability("cnorm")));
  d.setText(TD_AT_CURSOR_HIDDEN, bounded(capability("civis")));
  d.setLetter(TD_AT_AUTO_MARGIN, tigetflag(const_cast<char *>("am")) > 0 ? TD_AUTO_MARGIN_YES : 'n');
  d.setText(TD_AT_GRAPHICS_ON, bounded(capability("smacs")));
  d.setText(TD_AT_GRAPHICS_OFF, bounded(capability("rmacs")));
  // The letters stand for themselves unless the alternate character set
  // maps them ("acsc": pairs of the line-drawing letter and the terminal's).
  for (int i = 0; i < TD_GRAPHICS_LETTERS; ++i) {
    d.setLetter(TD_AT_GRAPHICS_UPPER + i, char('A' + i));
    d.setLetter(TD_AT_GRAPHICS_LOWER + i, char('a' + i));
  }
  std::string pairs = capability("acsc");
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    char c = pairs[i];
    if (c >= 'A' && c <= 'Z') d.setLetter(TD_AT_GRAPHICS_UPPER + (c - 'A'), pairs[i + 1]);
    if (c >= 'a' && c <= 'z') d.setLetter(TD_AT_GRAPHICS_LOWER + (c - 'a'), pairs[i + 1]);
  }
  del_curterm(cur_term);
  *out = d;
  return true;
}
