// The pending update rectangle of a window: invalidating, validating and
// painting it now.
#include <algorithm>

#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"

// Keeps one pending rectangle for each window, in window-relative cells, along with a posted
// WM_UPDATE. InvalidateRect widens the rectangle and posts the message, ValidateRect shrinks or
// empties it, and UpdateWindow paints at once and then validates everything. A right edge of -1
// means that nothing is pending.
static bool anyNegative(const Rect &r) { return r.left < 0 || r.top < 0 || r.right < 0 || r.bottom < 0; }

static void withdrawUpdate(WND *w) {
  MSG found;
  PeekMessage(&found, w, WM_UPDATE, WM_UPDATE, 1);
}

void InvalidateRect(WND *w, const Rect *rect) {
  if (!WSIsLive(w)) return;
  Rect r;
  if (rect) {
    if (anyNegative(*rect)) return;
    r = *rect;
  } else {
    // The shadow adds a column and a row: a window 10 wide is invalidated over columns 0..9, or
    // 0..10 with a shadow.
    int extra = (w->style & WS_SHADOW) ? 1 : 0;
    r = {0, 0, w->width - 1 + extra, w->height - 1 + extra};
    if (anyNegative(r)) return;
  }
  if (w->updateRect.right == -1) {
    w->updateRect = r;
  } else {
    // The earlier message is withdrawn because a new one is posted below for the combined
    // rectangle.
    withdrawUpdate(w);
    w->updateRect = UnionRect(w->updateRect, r);
  }
  if (w->updateRect.left + w->left < 0) w->updateRect.left -= w->left;
  if (w->updateRect.top + w->top < 0) w->updateRect.top -= w->top;
  PostMessage(w, WM_UPDATE, 0, 0);
}

void ValidateRect(WND *w, const Rect *rect) {
  if (!WSIsLive(w)) return;
  Rect &u = w->updateRect;
  if (!rect || (u.right != -1 && rect->left <= u.left && rect->top <= u.top && rect->right >= u.right &&
                rect->bottom >= u.bottom)) {
    u = kEmptyRect;
    withdrawUpdate(w);
    return;
  }
  if (u.right == -1) return;
  const Rect &r = *rect;
  // What remains must still be one rectangle, so a strip is cut off only if it spans the full
  // width or height; a hole or a corner leaves everything pending.
  bool spansX = r.left <= u.left && u.right <= r.right;
  bool spansY = r.top <= u.top && u.bottom <= r.bottom;
  if (spansX && r.top <= u.top && u.top <= r.bottom) {
    u.top = r.bottom;
  } else if (spansY && r.left <= u.left && u.left <= r.right) {
    u.left = r.right;
  } else if (spansX && r.top <= u.bottom && u.bottom <= r.bottom) {
    u.bottom = r.top;
  } else if (spansY && r.left <= u.right && u.right <= r.right) {
    u.right = r.left;
  }
}

void UpdateWindow(WND *w) {
  // With redraw off the pending rectangle is kept for later.
  if (!WSIsLive(w) || !w->redraw) return;
  if (w->updateRect.right >= 0) {
    int extra = (w->style & WS_SHADOW) ? 1 : 0;
    Rect r = w->updateRect;
    // The window may have become smaller since the rectangle was recorded.
    r.right = std::min(r.right, w->width - 1 + extra);
    r.bottom = std::min(r.bottom, w->height - 1 + extra);
    if (w->style & WS_BORDER) SendMessage(w, WM_NCPAINT, reinterpret_cast<long>(&r), 0);
    // The handler of WM_NCPAINT may have destroyed the window, so it is checked again. The
    // rectangle is a local, valid only while the message is being handled.
    if (WSIsLive(w)) SendMessage(w, WM_PAINT, reinterpret_cast<long>(&r), 0);
  }
  ValidateRect(w, nullptr);
}
