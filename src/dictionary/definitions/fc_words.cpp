// The fixed word lists of definitions, matching a word against a list, and
// the name routines of the creators and the change log.
#include <cstring>

#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "runtime/os/string_utils.h"

// Supplies the word lists and the small text helpers the creators share. CMPFindWord returns a
// word's one-based position, and callers use that number as the type or kind, so the order of a
// list is part of its meaning. The other routines cut names out of blank-padded text and push the
// texts that error messages need.
const char *const FCFieldTypeWords[10] = {"char    ", "numeric ", "int     ", "longint ", "vastint ",
                                          "date    ", "varchar ", "alpha   ", "varalpha", "object  "};
const char *const FCYesNoWords[2] = {"no ", "yes"};
// The padding keeps "ro " from matching "roe", since CMPFindWord compares the full width of an
// entry.
const char *const FCNullModeWords[5] = {"no ", "yes", "ro ", "roe", "seq"};
const char *const FCIndexKindWords[4] = {"no    ", "yes   ", "unique", "pkey  "};

int CMPFindWord(const char *const *list, int count, const char *text) {
  if (!text) return 0;
  for (int i = 0; i < count; ++i) {
    int n = int(std::strlen(list[i]));
    // A text shorter than the entry cannot match, so callers pad first; of a longer text only the
    // first n characters count.
    if (int(strnlen(text, size_t(n))) < n) continue;
    if (UTCompareNoCase(text, n, list[i], n) == 1) return i + 1;
  }
  return 0;
}

// Stops at a blank, a zero or DD_NAME_MAX characters, so out needs room for DD_NAME_MAX + 1.
int FCCopyName(const char *padded, char *out) {
  int n = 0;
  while (n < DD_NAME_MAX && padded[n] && padded[n] != ' ') {
    out[n] = padded[n];
    ++n;
  }
  out[n] = 0;
  ERRPushText(ERR_SLOT_NAME, out);
  return n;
}

int16_t FCCheckNewName(const char *name, DictObject *directory) {
  int16_t code = 0;
  if (!DIRFindByName(name, directory, &code)) return 0;
  ERRPushText(ERR_SLOT_NAME, directory->name);
  ERRPushText(ERR_SLOT_OBJECT, name);
  return EC_NAME_USED;
}

int16_t FCRefuseWord(const std::string &word, int16_t code) {
  // Trailing blanks are cut for the message; a word of blanks only becomes an empty text.
  size_t n = word.find_last_not_of(' ');
  ERRPushText(ERR_SLOT_OBJECT, word.substr(0, n == std::string::npos ? 0 : n + 1).c_str());
  return code;
}

void FCNameOrDefault(const uint8_t *field, char out[DD_NAME_MAX], int *length, const char *defaultText) {
  std::memset(out, ' ', DD_NAME_MAX);
  const char *text = defaultText ? defaultText : "";
  int n = int(std::strlen(text));
  // A first byte of 1 marks a name as present. It then replaces the default even if it is all
  // blanks, giving length 0.
  if (field && field[0] == 1) {
    text = reinterpret_cast<const char *>(field + 1);
    n = int(strnlen(text, DD_NAME_MAX));
    while (n > 0 && text[n - 1] == ' ') --n;
  }
  if (n > DD_NAME_MAX) n = DD_NAME_MAX;
  // out is blank-filled and gets no terminator, so readers must go by *length or the fixed width.
  std::memcpy(out, text, size_t(n));
  *length = n;
}
