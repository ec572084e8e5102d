// The occlusion test of text output: whether a window shows one of its cells,
// given its ancestors' client areas, open drop-down lists of other combo
// boxes and the visible windows above it.
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/paint/window_paint.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

static bool visibleBit(const WND *w) { return (w->style & WS_VISIBLE) != 0; }

// BOX and GRAPHIC windows cover nothing.
static bool coversNothing(const WND *w) { return w->windowClass == CLS_BOX || w->windowClass == CLS_GRAPHIC; }

// The window's rectangle and its shadow (the shadow's first cell excluded).
static bool holdsWithShadow(const WND *w, int x, int y) {
  if (PointInRect(WSWindowRect(w), x, y)) return true;
  if (!(w->style & WS_SHADOW)) return false;
  if (x == w->right + 1 && y > w->top && y <= w->bottom + 1) return true;
  return y == w->bottom + 1 && x > w->left && x <= w->right + 1;
}

// Whether a child of a container covers the screen cell.
static bool childCovers(const WND *c, int x, int y) {
  if (!visibleBit(c)) return false;
  if (coversNothing(c)) {
    if (!(c->style & WS_BORDER) || !PointInRect(WSWindowRect(c), x, y)) return false;
    return x == c->left || x == c->right || y == c->top || y == c->bottom;
  }
  return holdsWithShadow(c, x, y);
}

// Whether a sibling above covers the screen cell.
static bool siblingCovers(const WND *s, int x, int y) {
  if (!visibleBit(s) || coversNothing(s)) return false;
  if (s->exStyle & WS_EX_CONTAINER) {
    for (const WND *c = s->firstChild; c; c = c->nextSibling) {
      if (childCovers(c, x, y)) return true;
    }
    return false;
  }
  return holdsWithShadow(s, x, y);
}

static bool coveredAbove(const WND *w, int x, int y) {
  for (const WND *s = w->nextSibling; s; s = s->nextSibling) {
    if (siblingCovers(s, x, y)) return true;
  }
  return false;
}

static bool inLanguageWindow(const WND *w) {
  for (const WND *a = w; a; a = a->parent) {
    if (WSIsLanguageWindow(const_cast<WND *>(a))) return true;
  }
  return false;
}

// Whether the open drop-down list of another combo box of the same form window holds the cell.
static bool underOpenList(const WND *w, int x, int y) {
  WND *form = GetFormWindow(w);
  for (WND *c : WS().windows) {
    if (c->windowClass != CLS_COMBOBOX || c == w || IsWithinWindow(w, c)) continue;
    WND *list = static_cast<WND *>(c->createData);
    if (!WSIsLive(list) || list == w || !visibleBit(list) || !(list->style & WS_UNCLIPPED)) continue;
    if (GetFormWindow(c) != form) continue;
    int right = c->right > list->right ? c->right : list->right;
    if (x >= c->left && x <= right && y >= c->top && y <= list->bottom) return true;
  }
  return false;
}

bool WSCellShown(const WND *w, int wx, int wy) {
  if (!w || !visibleBit(w)) return false;
  int x = wx + w->left, y = wy + w->top;
  if (!(w->style & WS_UNCLIPPED) && w->windowClass != CLS_STATUSBAR) {
    for (const WND *a = w->parent; a; a = a->parent) {
      if (a == w->parent && a->windowClass == CLS_COMBOBOX && (a->style & WS_COMBOSTYLE)) continue;
      if (!visibleBit(a) || !PointInRect(GetClientScreenRect(a), x, y)) return false;
    }
  }
  if (underOpenList(w, x, y)) return false;
  if (w->windowClass == CLS_STATUSBAR && !(w->style & WS_UNCLIPPED) && w->parent && w->parent->menuBarWindow) {
    for (const WND *c = w->parent->menuBarWindow->firstChild; c; c = c->nextSibling) {
      if (visibleBit(c) && PointInRect(WSWindowRect(c), x, y)) return false;
    }
  }
  if (coveredAbove(w, x, y)) return false;
  if (inLanguageWindow(w)) {
    for (const WND *a = w->parent; a; a = a->parent) {
      if (coveredAbove(a, x, y)) return false;
    }
  }
  return x >= 0 && y >= 0 && x < WSScreenWidth() && y < WSScreenHeight();
}
