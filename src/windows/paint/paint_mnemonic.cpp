// The mnemonic text form of menus and controls, and the temporary text
// buffers that the text controls take from the tree pool's statement region.
#include "runtime/memory/tree_pool.h"
#include "windows/screen/window_device.h"
#include "windows/paint/window_paint.h"

// A '&' at the end of the text or before a newline is copied as an ordinary character, and "&&"
// gives a marked '&'. Null text gives an empty string.
int RenderMnemonicText(char *out, const char *text, bool grey, int background, int room) {
  if (!out || room <= 0) return 0;
  int pen = WSClassColours(CLS_POPDOWNMENU)[COLOUR_BYTES - 1];
  int n = 0;
  for (const char *p = text; p && *p && *p != '\n'; ++p) {
    if (*p == '&' && p[1] && p[1] != '\n') {
      ++p;
      if (grey) {
        if (n + 1 >= room) break;
        out[n++] = *p;
        continue;
      }
      // The five bytes and the NUL must all fit, so a cut never splits an escape.
      if (n + 5 >= room) break;
      out[n++] = char(kEscColour);
      // The high bit keeps colour 0 from becoming a NUL inside the string.
      out[n++] = char((pen & 0x7f) | 0x80);
      out[n++] = char((background & 0x7f) | 0x80);
      out[n++] = *p;
      out[n++] = char(kEscReset);
      continue;
    }
    if (n + 1 >= room) break;
    out[n++] = *p;
  }
  out[n] = 0;
  return n;
}

static bool poolStarted() {
  TreePool *pool = TRCurrentPool();
  return pool && pool->pageTable && pool->pageTable[0];
}

int WSTempMark(uint16_t *mark) {
  *mark = poolStarted() ? TRGetFront(1) : TR_NULL_HANDLE;
  return 0;
}

void *WSTempAlloc(int length) {
  if (length <= 0 || !poolStarted()) return nullptr;
  TreePoolHandle h = TRAllocCopy(nullptr, length);
  return h == TR_NULL_HANDLE ? nullptr : TRHandleToPtr(h);
}

// Blocks are not given back singly; WSTempRelease moves the region's front back to the mark.
void WSTempFree(void *) {}

int WSTempRelease(uint16_t mark) {
  // A mark taken before the pool started is the null handle and resets nothing.
  if (poolStarted() && mark != TR_NULL_HANDLE) TRSetFront(1, mark);
  return 0;
}
