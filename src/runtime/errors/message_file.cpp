// Line reader and scanner of the messages file.
#include "runtime/errors/message_file.h"

#include "runtime/os/break_flag.h"

bool ERRParseMessageLine(const char *line, ErrMessageLine *out) {
  int code = 0;
  // The digit test also stops at the NUL of a line shorter than four characters, so nothing behind
  // its end is read.
  for (int i = 0; i < 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    code = code * 10 + (line[i] - '0');
  }
  out->code = code;
  const char *p = line + 4;
  // Each letter that a short line lacks becomes a blank and p stays on the NUL: "0123W" gives code
  // 123, severity W, two blanks and an empty text.
  out->severityLetter = *p ? *p++ : ' ';
  out->cacheLetter = *p ? *p++ : ' ';
  out->displayLetter = *p ? *p++ : ' ';
  out->text = p;
  return true;
}

int ERRSeverityOfLetter(char letter) {
  switch (letter) {
    case 'I':
    case 'X':
      return 1;
    case 'W':
      return 2;
    case 'S':
      return 4;
    default:
      return 3;
  }
}

bool ERRReadMessageLine(std::FILE *f, std::string &line, long *offset) {
  line.clear();
  *offset = std::ftell(f);
  int c = std::getc(f);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    // One character beyond the limit is kept, so that a carriage return behind 256 characters can
    // still be dropped; the rest is read and discarded.
    if (line.size() < ERR_LINE_MAX + 1) line += char(c);
    c = std::getc(f);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > ERR_LINE_MAX) line.resize(ERR_LINE_MAX);
  // A NUL inside a line ends its text.
  line.resize(std::char_traits<char>::length(line.c_str()));
  return true;
}

ErrScanResult ERRScanMessages(std::FILE *f, int code, int32_t *index, std::string &line) {
  int lastHundred = -1;
  long offset = 0;
  while (ERRReadMessageLine(f, line, &offset)) {
    if (RTBreakFlag()) return ERR_SCAN_BROKEN;
    ErrMessageLine m;
    if (!ERRParseMessageLine(line.c_str(), &m)) continue;
    int hundred = m.code / 100;
    if (hundred > lastHundred) {
      // Zero marks an entry not yet recorded, so a line at offset 0 is never entered.
      if (index[hundred] == 0 && offset > 0 && offset <= INT32_MAX) index[hundred] = int32_t(offset);
      lastHundred = hundred;
    }
    // Codes ascend, so the first greater one ends the search.
    if (m.code > code) return ERR_SCAN_MISSING;
    if (m.code == code) return ERR_SCAN_FOUND;
  }
  return ERR_SCAN_MISSING;
}
