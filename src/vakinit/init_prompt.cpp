// The prompt module (see init_prompt.h).
#include "vakinit/init_prompt.h"

#include <cctype>
#include <cstring>

namespace {
// Asks questions on one stream and reads the answers as lines from another; both streams are
// file-wide state that PRomptInitialize or PRomptSetStreams binds. PRomptYesNo and PRomptString
// both read through PRomptReadLine and record in inputEnded whether it returned null. The flag
// therefore describes the latest question alone, and a caller has to check it before asking the
// next one.
std::FILE *input = stdin;
std::FILE *output = stderr;
bool inputEnded = false;
}  // namespace

int PRomptInitialize(const char *) {
  input = stdin;
  output = stderr;
  return 0;
}

void PRomptSetStreams(std::FILE *in, std::FILE *out) {
  input = in;
  output = out;
}

std::FILE *PRomptInput() { return input; }
std::FILE *PRomptOutput() { return output; }
bool PRomptInputEnded() { return inputEnded; }

char *PRomptReadLine(char *buffer, int size, std::FILE *stream) {
  if (size <= 0) return nullptr;
  int n = 0, c = 0;
  bool any = false;
  while ((c = std::fgetc(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    // One byte stays free for the terminator: with size 4 the line "abcdef" is stored as "abc".
    // The rest is still read, so that it cannot become the answer to the next question.
    if (n < size - 1) buffer[n++] = char(c);
  }
  buffer[n] = '\0';
  return any ? buffer : nullptr;
}

int PRomptYesNo(const char *question, char yesLetter, char noLetter, char defaultMarker, int defaultResult) {
  std::fputc('\n', output);
  char answer[PR_ANSWER_MAX + 1];
  inputEnded = false;
  for (;;) {
    std::fprintf(output, "%s (%c/%c) : ", question, yesLetter, noLetter);
    std::fflush(output);
    if (!PRomptReadLine(answer, sizeof answer, input)) {
      inputEnded = true;
      return defaultResult;
    }
    int first = std::tolower(static_cast<unsigned char>(answer[0]));
    if (answer[0] == '\0') {
      if (defaultMarker == '^') return defaultResult;
      continue;
    }
    if (first == std::tolower(static_cast<unsigned char>(yesLetter))) return 1;
    if (first == std::tolower(static_cast<unsigned char>(noLetter))) return 0;
  }
}

char *PRomptString(const char *question, int maxLength, char *destination, char defaultMarker,
                   const char *defaultText, int *length) {
  if (question) {
    std::fprintf(output, "\n%s : ", question);
    std::fflush(output);
  }
  char answer[PR_ANSWER_MAX + 1];
  inputEnded = !PRomptReadLine(answer, sizeof answer, input);
  if (inputEnded) answer[0] = '\0';
  const char *chosen = answer;
  if (answer[0] == '\0' && defaultMarker == '^' && defaultText) chosen = defaultText;
  // A maxLength of zero or less still stores the terminator, so destination needs at least one
  // byte.
  int n = maxLength <= 0 ? 0 : int(strnlen(chosen, size_t(maxLength)));
  std::memcpy(destination, chosen, size_t(n));
  destination[n] = '\0';
  if (length) *length = n;
  return destination;
}
