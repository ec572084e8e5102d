// Recognising a copy command and splitting its arguments (see cli_copy.h).
#include <strings.h>

#include <climits>
#include <cstring>

#include "sqlgateway/client/cli_copy.h"
#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_status.h"
#include "runtime/errors/errors.h"
#include "runtime/start/server_config.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char *skipBlanks(const char *p) {
  while (isBlank(*p)) ++p;
  return p;
}

// Copies the word at p into out (cut to size - 1) and returns the place
// after it.
const char *takeWord(const char *p, char *out, size_t size) {
  size_t n = 0;
  while (*p && !isBlank(*p)) {
    if (n + 1 < size) out[n++] = *p;
    ++p;
  }
  out[n] = '\0';
  return p;
}

}  // namespace

void CLICopyArguments(const char *text, CLICopyArgs *args) {
  *args = CLICopyArgs();
  const char *p = skipBlanks(text);
  p = skipBlanks(takeWord(p, args->first, sizeof args->first));
  p = skipBlanks(takeWord(p, args->second, sizeof args->second));
  // Further words: "/" and b or B (blanks may follow the "/") selects binary
  // mode; any other word is a directory number, the last one counting.
  char word[64];
  while (*p) {
    if (*p == '/') {
      p = skipBlanks(p + 1);
      if (*p == 'b' || *p == 'B') args->binary = true;
      while (*p && !isBlank(*p)) ++p;
    } else {
      p = takeWord(p, word, sizeof word);
      int n = NETDecimal(word);
      args->directory = int16_t(n < INT16_MIN ? INT16_MIN : n > INT16_MAX ? INT16_MAX : n);
    }
    p = skipBlanks(p);
  }
}

int16_t CLICopyCommand(CLIStatement *statement) {
  CLIConnection *c = statement->connection;
  CLIResetStatus(c);
  statement->rows = 0;
  static const char kTo[] = "copytoserver ";
  static const char kFrom[] = "copyfromserver ";
  const char *p = statement->text ? skipBlanks(statement->text) : "";
  if (*p == '!') p = skipBlanks(p + 1);
  else p = "";
  CLICopyArgs args;
  int16_t code;
  if (strncasecmp(p, kTo, sizeof kTo - 1) == 0) {
    CLICopyArguments(p + sizeof kTo - 1, &args);
    code = CLICopyToServer(statement, args);
  } else if (strncasecmp(p, kFrom, sizeof kFrom - 1) == 0) {
    CLICopyArguments(p + sizeof kFrom - 1, &args);
    code = CLICopyFromServer(statement, args);
  } else {
    ERRRaise(EC_NOT_COPY_COMMAND);
    return c->statusCode;
  }
  statement->rows = 0;
  return code;
}
