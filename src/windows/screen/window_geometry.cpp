// Rectangles, frame geometry, the screen buffer size and the occlusion check.
#include "windows/screen/window_geometry.h"

#include <algorithm>

#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Does the cell arithmetic for windows and keeps the size and contents of the screen buffer. Right
// and bottom edges belong to the rectangle, and one negative edge is enough to make it empty. The
// border and row counts of a style give the client rectangle; GetVisibleRect and WSHitRect walk up
// the parents and intersect with it at each step. The buffer's size supplies the final clip for
// the visible rectangle.
bool IsRectEmpty(const Rect &r) { return r.left < 0 || r.top < 0 || r.right < 0 || r.bottom < 0; }

bool PointInRect(const Rect &r, int x, int y) {
  return !IsRectEmpty(r) && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// If the two do not meet on an axis, both edges of that axis become -1, which IsRectEmpty
// recognises: columns 0..4 and 10..12 give left 10 and right 4, hence -1 and -1.
Rect IntersectRect(const Rect &a, const Rect &b) {
  Rect r;
  r.left = std::max(a.left, b.left);
  r.right = std::min(a.right, b.right);
  if (r.left > r.right) r.left = r.right = -1;
  r.top = std::max(a.top, b.top);
  r.bottom = std::min(a.bottom, b.bottom);
  if (r.top > r.bottom) r.top = r.bottom = -1;
  return r;
}

// Gives the box around both. Empty ones are left out first, since their -1 edges would drag the
// box's corner along.
Rect UnionRect(const Rect &a, const Rect &b) {
  if (IsRectEmpty(a)) return b;
  if (IsRectEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Cuts off the part at negative positions, so columns -3..5 become 0..5. Only when both edges of
// an axis are negative is nothing left.
Rect NormaliseRect(const Rect &r) {
  if ((r.left < 0 && r.right < 0) || (r.top < 0 && r.bottom < 0)) return kEmptyRect;
  return {std::max(r.left, 0), std::max(r.top, 0), std::max(r.right, 0), std::max(r.bottom, 0)};
}

Rect WSWindowRect(const WND *w) { return {w->left, w->top, w->right, w->bottom}; }

int WSBorderColumns(uint32_t style) { return (style & WS_BORDER) ? 1 : 0; }
// Caption and menu bar take a row each, while a border shares the top row with whichever of them
// is there.
int WSTopRows(uint32_t style) {
  if ((style & WS_CAPTION) && (style & WS_MENUBAR)) return 2;
  return (style & (WS_BORDER | WS_CAPTION | WS_MENUBAR)) ? 1 : 0;
}
int WSBottomRows(uint32_t style) { return (style & (WS_BORDER | WS_STATUSROW)) ? 1 : 0; }
int WSClientLeft(const WND *w) { return w->left + WSBorderColumns(w->style); }
int WSClientTop(const WND *w) { return w->top + WSTopRows(w->style); }

Rect GetClientScreenRect(const WND *w) {
  int border = WSBorderColumns(w->style);
  return {w->left + border, w->top + WSTopRows(w->style), w->right - border, w->bottom - WSBottomRows(w->style)};
}

Rect ScreenToWindowRect(const WND *w, const Rect &r) {
  return {r.left - w->left, r.top - w->top, r.right - w->left, r.bottom - w->top};
}
Rect WindowToScreenRect(const WND *w, const Rect &r) {
  return {r.left + w->left, r.top + w->top, r.right + w->left, r.bottom + w->top};
}
Rect ScreenToClientRect(const WND *w, const Rect &r) {
  int x = WSClientLeft(w), y = WSClientTop(w);
  return {r.left - x, r.top - y, r.right - x, r.bottom - y};
}

// Expects window-relative cells. In a window 10 wide, columns 12..15 become -1..9, which counts as
// empty.
Rect ClipToWindow(const WND *w, const Rect &r) {
  Rect c = r;
  if (c.left >= w->width) c.left = -1;
  if (c.top >= w->height) c.top = -1;
  c.right = std::min(c.right, w->width - 1);
  c.bottom = std::min(c.bottom, w->height - 1);
  return c;
}

Rect GetVisibleRect(const WND *w) {
  Rect r = WSWindowRect(w);
  if (w->style & WS_SHADOW) {
    r.right += 1;
    r.bottom += 1;
  }
  if (!(w->style & WS_UNCLIPPED)) {
    for (const WND *a = w->parent; a; a = a->parent) {
      // A COMBOBOX ancestor ends the walk before it clips, so its child may reach outside it.
      if (a->windowClass == CLS_COMBOBOX) break;
      r = IntersectRect(r, GetClientScreenRect(a));
    }
  }
  // Applies to unclipped windows too. With a 0 x 0 screen the right edge is -1 and the result is
  // empty.
  Rect screen = {0, 0, WSScreenWidth() - 1, WSScreenHeight() - 1};
  return IntersectRect(r, screen);
}

// Unlike GetVisibleRect it leaves out the shadow and the screen edge, and a COMBOBOX matters only
// as the direct parent.
Rect WSHitRect(const WND *w) {
  Rect r = WSWindowRect(w);
  if ((w->style & WS_UNCLIPPED) || (w->parent && w->parent->windowClass == CLS_COMBOBOX)) return r;
  for (const WND *a = w->parent; a; a = a->parent) {
    r = IntersectRect(r, GetClientScreenRect(a));
    // An unclipped ancestor still clips its children, but is itself not confined by its parents,
    // so the walk ends after it.
    if (a->style & WS_UNCLIPPED) break;
  }
  return r;
}

// One negative size makes both 0. The cells are all blanked, and pointers from an earlier
// WSScreenCells must not be used afterwards.
void WSSetScreenSize(int width, int height) {
  WindowSystemState &s = WS();
  if (width < 0 || height < 0) width = height = 0;
  s.screenWidth = width;
  s.screenHeight = height;
  s.cells.assign(size_t(width) * size_t(height), kBlankCell);
}
int WSScreenWidth() { return WS().screenWidth; }
int WSScreenHeight() { return WS().screenHeight; }
uint32_t *WSScreenCells(int *count) {
  WindowSystemState &s = WS();
  *count = int(s.cells.size());
  return s.cells.empty() ? nullptr : s.cells.data();
}

void WSSetOcclusionCheck() { WS().occlusionCheck = 1; }
void WSClearOcclusionCheck() { WS().occlusionCheck = 0; }
int16_t WSOcclusionCheck() { return WS().occlusionCheck; }
