// FMParseItemText and the scratch buffer.
#include "forms/values/item_text.h"

#include "runtime/memory/allocator.h"
#include "runtime/values/collate.h"

// Translates item texts in place and lends out the form run time's scratch memory. The translation
// never writes ahead of its read position, because each step emits at most as many characters as
// it consumes; no terminator is added, so the caller must use the returned length. The scratch
// part has one static buffer with a lent flag and turns to the allocator while that is taken or
// too small.
int FMParseItemText(char *text, int length, char *mnemonic, bool escapes) {
  *mnemonic = 0;
  bool returnDone = false;
  int out = 0;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '&' && i + 1 < length) {
      if (text[i + 1] == '&') {
        // A doubled ampersand stands for itself and names nothing.
        text[out++] = c;
        text[out++] = text[++i];
        continue;
      }
      if (*mnemonic == 0) *mnemonic = char(VALToUpper(uint8_t(text[i + 1])));
    } else if (escapes && c == '\\' && i + 1 < length) {
      char next = text[i + 1];
      if (next == 't') {
        text[out++] = '\t';
        ++i;
        continue;
      }
      if (next == 'r' && !returnDone) {
        returnDone = true;
        text[out++] = 8;
        ++i;
        continue;
      }
    }
    text[out++] = c;
  }
  return out;
}

namespace {
char scratch[FM_SCRATCH_STATIC];
bool lent = false;
}  // namespace

char *FMScratchAlloc(size_t size) {
  if (!lent && size <= FM_SCRATCH_STATIC) {
    lent = true;
    return scratch;
  }
  return static_cast<char *>(MEMAlloc(size ? size : 1));
}

void FMScratchFree(char *buffer) {
  // The address alone tells the two kinds apart, so the pointer must come back exactly as it was
  // lent.
  if (buffer == scratch) {
    lent = false;
    return;
  }
  MEMFree(buffer);
}

bool FMScratchLent() { return lent; }
