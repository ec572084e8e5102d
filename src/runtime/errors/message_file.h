// Reader of the messages file errors.vak: text lines of at most 256
// characters in ascending order of code; columns 1-4 the code, 5 the
// severity letter, 6 the cache letter, 7 the display letter, 8 on the text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

enum { ERR_LINE_MAX = 256 };

struct ErrMessageLine {
  int code;
  char severityLetter;  // I W E S X
  char cacheLetter;     // H kept in preference
  char displayLetter;   // F traced only, T displayed only, N neither
  const char *text;     // from column 8 on
};

// Splits a line; false when its first four characters are not decimal digits.
bool ERRParseMessageLine(const char *line, ErrMessageLine *out);
// The severity of a severity letter: I and X 1, W 2, E 3, S 4; 3 for any other.
int ERRSeverityOfLetter(char letter);

// Reads the next line (without its line end, cut to 256 characters) and the
// byte offset at which it begins; false at the end of the file.
bool ERRReadMessageLine(std::FILE *f, std::string &line, long *offset);

enum ErrScanResult { ERR_SCAN_FOUND, ERR_SCAN_MISSING, ERR_SCAN_BROKEN };
// Reads from the current position to the line of code. On the way it records,
// in index (100 entries), the offset of the first line of each hundred that
// is still 0. Gives up with ERR_SCAN_BROKEN when the break flag is set.
ErrScanResult ERRScanMessages(std::FILE *f, int code, int32_t *index, std::string &line);
