// The SELECT check of the call-level interface: a statement with outputs is
// a SELECT; its select list must not begin with an asterisk, and the word
// FOR outside quotes sets the FOR flag (see cpi_arena.h).
#include <cctype>
#include <cstring>

#include "sqlgateway/calllevel/cpi_internal.h"

namespace {

bool wordAt(const char *t, const char *word) {
  size_t n = std::strlen(word);
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(t[i])) != word[i]) return false;
  return t[n] == ' ';
}

bool hasForOutsideQuotes(const char *t) {
  bool quoted = false;
  for (; *t; ++t) {
    if (*t == '\'') quoted = !quoted;
    else if (!quoted && *t == ' ' && wordAt(t + 1, "FOR")) return true;
  }
  return false;
}

}  // namespace

int32_t CPICheckSelect(int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  if (!CPIDescriptorValid(descriptor)) return 0;
  if (CPIGet16(descriptor + CPI_D_OUTPUT_COUNT) <= 0) return 0;
  CPIPut8(descriptor + CPI_D_SELECT, 1);
  const char *text = CPITextAt(CPIGet32(descriptor + CPI_D_SQL));
  const char *t = text;
  while (*t && *t != 'S' && *t != 's') ++t;
  while (*t && *t != ' ') ++t;
  while (*t == ' ') ++t;
  for (const char *word : {"ALL", "DISTINCT"})
    if (wordAt(t, word)) {
      t += std::strlen(word);
      while (*t == ' ') ++t;
      break;
    }
  if (*t == '*') {
    CPISetFailure(CPI_ERR_SELECT_STAR);
    return CPI_ERR_SELECT_STAR;
  }
  if (hasForOutsideQuotes(text)) CPIPut8(descriptor + CPI_D_FOR, 1);
  return 0;
}
