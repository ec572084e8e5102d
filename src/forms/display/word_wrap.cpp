// Word wrap of a multi-line field's fixed text buffer: the scan over its
// words, pulling surplus blanks out in front of a word and moving a word
// that crosses a line end down into the blanks that follow it.
#include "forms/display/word_wrap.h"

#include <cstring>

bool FMIsPunctuation(uint8_t c) {
  return c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}

bool FMIsSentenceEnd(uint8_t c) { return c != ',' && FMIsPunctuation(c); }

namespace {

constexpr uint8_t kBlank = ' ';

struct WrapBuffer {
  uint8_t *text;
  int total;  // lines x width
  int width;
  bool changed = false;
};

// The blanks of a gap that a move may eat. A gap that lies before the end
// of the buffer keeps the whole lines it spans (a blank line between two
// paragraphs stays); the blanks at the very end of the buffer all count.
int UsableBlanks(int blanks, bool atEnd, int width) {
  if (atEnd || blanks < width) return blanks;
  return blanks % width;
}

// Moves the word at start (significant length n, not longer than a line)
// down by d cells into the first gap after it that can take the move: the
// text from the word up to the gap shifts right and eats d of its blanks.
void MoveWordDown(WrapBuffer &b, int start, int n, int d) {
  int q = start + n;
  while (q < b.total) {
    while (q < b.total && b.text[q] != kBlank) q++;
    if (q >= b.total) return;
    int gapStart = q;
    while (q < b.total && b.text[q] == kBlank) q++;
    int blanks = q - gapStart;
    bool atEnd = q == b.total;
    int usable = UsableBlanks(blanks, atEnd, b.width);
    // Inside the text one blank must stay to keep the next word apart.
    if (atEnd ? usable >= d : usable > d) {
      std::memmove(b.text + start + d, b.text + start, static_cast<size_t>(gapStart - start));
      std::memset(b.text + start, kBlank, static_cast<size_t>(d));
      b.changed = true;
      return;
    }
  }
}

// The number of blanks a word of significant length n should have in front
// of it after its gap [gapStart, start) is pulled back; -1 leaves it.
int PulledBackBlanks(const WrapBuffer &b, int gapStart, int start, int n) {
  bool punct = FMIsPunctuation(b.text[start]);
  if (gapStart / b.width == (start - 1) / b.width) return punct ? 0 : 1;
  int g = b.width - gapStart % b.width;  // cells left on the gap's first line
  if (punct) return n < g ? 0 : -1;
  return n + 2 < g ? 1 : g;
}

// One scan over the buffer's words.
void WrapPass(WrapBuffer &b) {
  int p = 0;
  while (p < b.total) {
    int gapStart = p;
    while (p < b.total && b.text[p] == kBlank) p++;
    if (p >= b.total) return;
    int blanks = p - gapStart;
    int end = p;
    while (end < b.total && b.text[end] != kBlank) end++;
    int n = 0;
    if (FMIsPunctuation(b.text[p])) {
      n = 1;
    } else {
      while (p + n < end && !FMIsPunctuation(b.text[p + n])) n++;
    }

    // Pull back surplus blanks in front of the word (never before the
    // buffer's first word: its indentation is the user's).
    if (gapStart > 0) {
      bool surplus = blanks > 1 && !FMIsSentenceEnd(b.text[gapStart - 1]);
      bool sentenceMark = FMIsSentenceEnd(b.text[p]) && blanks >= 1;
      bool placed = p / b.width != 0 && p % b.width == 0 && blanks <= n + 1;
      if ((surplus || sentenceMark) && !placed) {
        int keep = PulledBackBlanks(b, gapStart, p, n);
        int shift = keep < 0 ? 0 : blanks - keep;
        if (shift > 0) {
          std::memmove(b.text + p - shift, b.text + p, static_cast<size_t>(end - p));
          std::memset(b.text + end - shift, kBlank, static_cast<size_t>(shift));
          b.changed = true;
          p -= shift;
        }
      }
    }

    int column = p % b.width;
    if (column + n > b.width && n <= b.width) {
      bool before = b.changed;
      b.changed = false;
      MoveWordDown(b, p, n, b.width - column);
      if (b.changed) p += b.width - column;
      b.changed = b.changed || before;
    }
    p += n;
  }
}

}  // namespace

int FMWordWrap(uint8_t *text, int lines, int width, bool *changed) {
  WrapBuffer b{text, lines * width, width};
  if (b.total > 0) {
    // A move down can open room that an earlier cut word could have used:
    // scan again until a pass moves nothing. Each pass that moves pulls a
    // word left or mends a cut, so the passes end; the bound is a guard.
    for (int pass = 0; pass <= b.total; pass++) {
      bool before = b.changed;
      b.changed = false;
      WrapPass(b);
      bool moved = b.changed;
      b.changed = before || moved;
      if (!moved) break;
    }
  }
  if (changed != nullptr) *changed = b.changed;
  int last = b.total - 1;
  while (last >= 0 && text[last] == kBlank) last--;
  return last < 0 ? 1 : last + 1;
}
