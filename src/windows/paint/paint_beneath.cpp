// Repainting what a hidden window covered, the saved background of windows
// with the save-background style, and the tracking outline drawn over saved
// screen cells.
//
// Saved background block (savedCells): int32 left, top, right, bottom of the
// saved screen rectangle, then its cells row by row.
#include <algorithm>
#include <cstring>
#include <vector>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Puts back what a window or the tracking outline covered on the screen, either by repainting or
// from saved cells. RepaintBeneath walks the window tree from the topmost ancestor down and sends
// paint messages for the freed area, leaving out the hidden window. The background functions keep
// one block of cells per window record, and the outline keeps its cells in WS(). Saved cells must
// be taken before the drawing that covers them and are dropped once they are put back.
static constexpr int kSavedHeader = 4;

static Rect screenRect() { return {0, 0, WSScreenWidth() - 1, WSScreenHeight() - 1}; }

static Rect withShadow(const WND *w) {
  Rect r = WSWindowRect(w);
  // The shadow adds one column on the right and one row at the bottom to the area a window covers.
  if (w->style & WS_SHADOW) {
    r.right += 1;
    r.bottom += 1;
  }
  return r;
}

// Answers true when the window overlaps the area, even if painting freed it; repaintOver goes on
// to the children only then.
bool WSRepaintWindowOver(WND *v, const Rect &area) {
  if (!WSIsLive(v) || !(v->style & WS_VISIBLE)) return false;
  Rect ov = IntersectRect(area, withShadow(v));
  if (IsRectEmpty(ov)) return false;
  // The message takes window coordinates: for a window at column 10, screen columns 12 to 15
  // become 2 to 5. The rectangle lives on this stack frame, so its pointer is good only while the
  // sends run.
  Rect rel = ScreenToWindowRect(v, ov);
  int border = WSBorderColumns(v->style);
  Rect client = {border, WSTopRows(v->style), v->width - 1 - border, v->height - 1 - WSBottomRows(v->style)};
  if (!IsRectEmpty(IntersectRect(rel, client))) SendMessage(v, WM_PAINT, reinterpret_cast<long>(&rel), 1);
  if (!WSIsLive(v)) return true;
  // The right and bottom tests use >= because the overlap may reach into the shadow, one cell past
  // the window's last column or row.
  bool edge = rel.left == 0 || rel.top == 0 || rel.right >= v->width - 1 || rel.bottom >= v->height - 1;
  if ((v->style & WS_BORDER) && edge) {
    SendMessage(v, WM_NCPAINT, reinterpret_cast<long>(&rel), 0);
  } else if ((v->style & WS_CAPTION) && rel.top == 0) {
    SendMessage(v, WM_NCPAINT, reinterpret_cast<long>(&rel), 0);
  }
  return true;
}

// Repaints a window and, recursively, its children over a screen area.
static void repaintOver(WND *v, const Rect &area, const WND *hidden) {
  if (!WSRepaintWindowOver(v, area)) return;
  std::vector<WND *> children;
  // The child list is copied before any child is painted, as a paint may change the tree;
  // WSRepaintWindowOver skips those no longer live.
  for (WND *c = WSIsLive(v) ? v->firstChild : nullptr; c; c = c->nextSibling) {
    if (c != hidden) children.push_back(c);
  }
  for (WND *c : children) repaintOver(c, area, hidden);
}

void RepaintBeneath(WND *w) {
  if (!WSIsLive(w)) return;
  Rect freed = WSWindowRect(w);
  if (w->windowClass == CLS_COMBOBOX) {
    freed.right += 1;
    WND *list = static_cast<WND *>(w->createData);
    // A combo box also frees the rows of its list window, which it holds in createData.
    if (WSIsLive(list)) freed.bottom += list->height;
  }
  if (w->style & WS_SHADOW) {
    freed.right += 1;
    freed.bottom += 1;
  }
  freed = IntersectRect(freed, screenRect());
  if (IsRectEmpty(freed)) return;
  for (WND *a = w; a; a = a->parent) {
    if (a == w || !(a->style & WS_VISIBLE) || !WSIsUserWindow(a)) continue;
    Rect foreign{0, 0, 0, 0};
    if (!WSFindForeignArea(freed.left, freed.top, freed.right, freed.bottom, &foreign, a)) return;
  }
  WND *top = w->parent;
  if (!top) return;
  while (top->parent) top = top->parent;
  // Parents are painted before their children, so the children end up on top. Skipping w leaves
  // out its whole subtree.
  repaintOver(top, freed, w);
}

void SaveWindowBackground(WND *w) {
  if (!WSIsLive(w)) return;
  Rect r = GetVisibleRect(w);
  if (IsRectEmpty(r)) return;
  size_t n = size_t(r.right - r.left + 1) * size_t(r.bottom - r.top + 1);
  // An earlier block is reused and resized. For 4 by 3 cells it holds 4 + 12 = 16 numbers; if the
  // allocation fails, savedCells keeps its old value.
  auto *block = static_cast<uint32_t *>(WSRealloc(w->savedCells, sizeof(uint32_t) * (kSavedHeader + n)));
  if (!block) return;
  w->savedCells = block;
  int32_t corners[kSavedHeader] = {r.left, r.top, r.right, r.bottom};
  std::memcpy(block, corners, sizeof corners);
  SaveScreenRect(r.left, r.top, r.right, r.bottom, block + kSavedHeader);
}

void RestoreWindowBackground(WND *w) {
  if (!WSIsLive(w) || !w->savedCells) return;
  int32_t c[kSavedHeader];
  std::memcpy(c, w->savedCells, sizeof c);
  // The corners come from the block and not from the window, so the cells return to where they
  // were taken even if the window has moved since.
  RestoreScreenRect(c[0], c[1], c[2], c[3], w->savedCells + kSavedHeader);
  WSFree(w->savedCells);
  w->savedCells = nullptr;
}

// The four edges of a rectangle cut to the screen, as one-row or one-column rectangles.
static std::vector<Rect> edgesOf(const Rect &o) {
  Rect r = IntersectRect(o, screenRect());
  std::vector<Rect> out;
  if (IsRectEmpty(r)) return out;
  out.push_back({r.left, r.top, r.right, r.top});
  if (r.bottom > r.top) out.push_back({r.left, r.bottom, r.right, r.bottom});
  // The side edges leave out the corners, which belong to the top and bottom rows, so no cell is
  // saved twice. A box of 5 by 4 cells gives 5 + 5 + 2 + 2 = 14 cells.
  if (r.bottom - r.top > 1) {
    out.push_back({r.left, r.top + 1, r.left, r.bottom - 1});
    if (r.right > r.left) out.push_back({r.right, r.top + 1, r.right, r.bottom - 1});
  }
  return out;
}

static size_t cellsOf(const Rect &r) { return size_t(r.right - r.left + 1) * size_t(r.bottom - r.top + 1); }

void WSDrawOutline() {
  WindowSystemState &s = WS();
  WND *o = &s.outline;
  s.outlineRect = WSWindowRect(o);
  s.outlineCells.clear();
  for (const Rect &e : edgesOf(s.outlineRect)) {
    size_t at = s.outlineCells.size();
    s.outlineCells.resize(at + cellsOf(e));
    // All four edges are saved before WSPaintFrame draws over them, one after another in the order
    // of edgesOf.
    SaveScreenRect(e.left, e.top, e.right, e.bottom, s.outlineCells.data() + at);
  }
  if (s.trackWindow) std::memcpy(o->colours, WSClassColours(s.trackWindow->windowClass), COLOUR_BYTES);
  WSPaintFrame(o, nullptr);
}

void WSEraseOutline() {
  WindowSystemState &s = WS();
  // A negative right edge means that no outline is drawn, so a repeated erase does nothing.
  if (s.outlineRect.right < 0) return;
  size_t at = 0;
  // edgesOf gives the same order for the same rectangle, so the running offset finds each edge's
  // cells again.
  for (const Rect &e : edgesOf(s.outlineRect)) {
    if (at + cellsOf(e) > s.outlineCells.size()) break;
    RestoreScreenRect(e.left, e.top, e.right, e.bottom, s.outlineCells.data() + at);
    at += cellsOf(e);
  }
  s.outlineCells.clear();
  s.outlineRect = kEmptyRect;
}
