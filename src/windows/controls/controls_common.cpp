// What the simple controls share: the mnemonic expansion of their texts,
// the check-box caret, and the relay of paint and redraw messages to the
// children of a window.
#include <cstring>
#include <vector>

#include "windows/controls/window_controls.h"
#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Bytes one expanded '&' pair takes: escape, pen, background, character, reset.
static constexpr size_t kEscapeBytes = 5;

// Expands the first line only. The room needed is its length, five bytes for each '&' and a
// terminator: "&Save" takes 5 + 5 + 1 = 11. Longer results use temporary memory; if that cannot be
// had, the fixed buffer stays in use and its size is passed as the limit.
std::string WSExpandMnemonics(const char *text, bool grey, int background) {
  if (!text) return std::string();
  size_t length = 0, pairs = 0;
  while (text[length] && text[length] != '\n') {
    if (text[length] == '&') ++pairs;
    ++length;
  }
  size_t need = length + pairs * kEscapeBytes + 1;
  char fixed[kMnemonicRoom];
  char *out = fixed;
  int room = kMnemonicRoom;
  uint16_t mark = 0;
  WSTempMark(&mark);
  if (need >= size_t(kMnemonicRoom)) {
    if (char *temp = static_cast<char *>(WSTempAlloc(int(need)))) {
      out = temp;
      room = int(need);
    }
  }
  int n = RenderMnemonicText(out, text, grey, background, room);
  // Copied out before the mark is released, since the buffer may be temporary memory.
  std::string result(out, size_t(n));
  WSTempRelease(mark);
  return result;
}

void PlaceCheckCaret(WND *w) {
  if (!WSIsLive(w) || WS().focus != w) return;
  SendMessage(w, SR_SHOWCARET, 0, 0);
  if (WSIsLive(w)) SendMessage(w, SR_PLACECARET, 0, PackPos(1, 0));
}

void RelayToChildren(WND *w, int message, long wparam, long lparam) {
  // Works on a copy of the child list, because a message may destroy or move children. Those that
  // are gone or have another parent by then are skipped.
  std::vector<WND *> children;
  for (WND *c = w->firstChild; c; c = c->nextSibling) children.push_back(c);
  // For WM_SETREDRAW wparam is a flag and not a rectangle; that branch does not read through this
  // pointer.
  const Rect *given = reinterpret_cast<const Rect *>(wparam);
  for (WND *c : children) {
    if (!WSIsLive(c) || c->parent != w) continue;
    if (message == WM_SETREDRAW) {
      SendMessage(c, message, wparam, lparam);
      if (wparam && !lparam && WSIsLive(c)) UpdateWindow(c);
      continue;
    }
    if (!IsWindowVisible(c)) continue;
    Rect own = {0, 0, c->width - 1, c->height - 1};
    Rect r = own;
    if (given) {
      // From the window's coordinates to the child's: left 5 in a window at 10 is 3 in a child at
      // 12. The result is cut to the child, and a child outside it gets no message.
      Rect moved = {given->left + w->left - c->left, given->top + w->top - c->top, given->right + w->left - c->left,
                    given->bottom + w->top - c->top};
      r = IntersectRect(moved, own);
      if (IsRectEmpty(r)) continue;
    }
    if (message == WM_UPDATE) {
      InvalidateRect(c, &r);
    } else {
      // The pointer refers to a local rectangle, valid only while the message is being handled.
      SendMessage(c, message, given ? reinterpret_cast<long>(&r) : 0, lparam);
    }
  }
}
