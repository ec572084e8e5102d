// Statement-text capture (see statement_capture.h).
#include "dictionary/changes/statement_capture.h"

#include <cstring>
#include <new>


namespace {

enum : int { CAPTURE_ROOM = 255, CAPTURE_FULL = 254, CUT_SEARCH_FROM = 253 };

struct Capture {
  char text[CAPTURE_ROOM + 1] = {};
  int length = 0;
  std::vector<std::string> overflow;
};

Capture &capture() {
  static Capture c;
  return c;
}

}  // namespace

void DIRCaptureReset() {
  Capture &c = capture();
  c.length = 0;
  c.text[0] = 0;
  c.overflow.clear();
}

void DIRCaptureAppend(int ch, int raw) {
  Capture &c = capture();
  if (c.length > CAPTURE_FULL) {
    int cut = CAPTURE_FULL;
    // The blank stays at the end of the overflow line. With the last blank at 200, cut is 201 and
    // 54 of the 255 characters remain; with none, 254 go and one remains.
    for (int i = CUT_SEARCH_FROM; i >= 1; --i)
      if (c.text[i] == ' ') {
        cut = i + 1;
        break;
      }
    try {
      c.overflow.emplace_back(c.text, size_t(cut));
    } catch (const std::bad_alloc &) {
      // The new character is dropped but the buffer is unchanged, so the next append tries the cut
      // again.
      return;
    }
    std::memmove(c.text, c.text + cut, size_t(c.length - cut));
    c.length -= cut;
  }
  if (c.length > CAPTURE_FULL) return;
  char last = c.length ? c.text[c.length - 1] : 0;
  if (!raw) {
    if (ch == ' ' || ch == '\t') {
      // A NUL counts as a blank here, so indentation after a line end is not stored.
      if (c.length == 0 || last == ' ' || last == 0) return;
      ch = ' ';
    } else if (ch == '\\') {
      if (c.length == 0 || last == ' ') return;
      ch = ' ';
    }
  } else if (ch == 0 && c.length && last == '\\') {
    // Inside quotes, a backslash before a line end joins the two lines: neither is kept.
    --c.length;
    return;
  }
  c.text[c.length++] = char(ch);
  c.text[c.length] = 0;
}

std::string DIRCaptureBuffer() {
  const Capture &c = capture();
  return std::string(c.text, size_t(c.length));
}

const std::vector<std::string> &DIRCaptureOverflow() { return capture().overflow; }

int DIRCapturedText(const char **text) {
  const Capture &c = capture();
  *text = c.text;
  // The bound is needed because dropping a backslash shortens length without writing a new NUL
  // there.
  return int(strnlen(c.text, size_t(c.length)));
}
