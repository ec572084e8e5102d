// RedrawRectExcept: after a form window was hidden (or by the language
// window manager), every other language window of the tree repaints the
// part of a screen rectangle whose cells it owns, from the top down.
#include <vector>

#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/paint/window_paint.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

void redrawOwned(WND *w, const Rect &area, const WND *excluded, int depth) {
  if (!WSIsLive(w) || w == excluded) return;
  bool repainted = false;
  if (WSIsLanguageWindow(w)) {
    Rect owned{0, 0, 0, 0};
    if (WSFindOwnedArea(area.left, area.top, area.right, area.bottom, &owned, w)) {
      repainted = WSRepaintWindowOver(w, owned);
    }
  }
  if (!repainted && w != GetDesktopWindow()) return;
  std::vector<WND *> children;
  for (WND *c = WSIsLive(w) ? w->firstChild : nullptr; c; c = c->nextSibling) children.push_back(c);
  if (depth >= 64) return;
  for (WND *c : children) redrawOwned(c, area, excluded, depth + 1);
}

}  // namespace

void RedrawRectExcept(WND *w, const Rect &rect) {
  if (!WSIsLive(w) || IsRectEmpty(rect)) return;
  WND *top = w;
  while (top->parent) top = top->parent;
  redrawOwned(top, rect, w, 0);
}
