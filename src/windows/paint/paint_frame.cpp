// Frame paint of the default procedure (borders in the active or inactive
// line set, the caption with its boxes, the scroll bars, the top border row
// with a box's label, the shadow) and the client fill.
#include <algorithm>
#include <cstring>
#include <string>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

// One set of border characters; WSPaintFrame picks the active or the inactive set once and takes
// each line and corner of that paint from it.
struct LineSet {
  uint8_t h, v, tl, tr, bl, br;
};
constexpr LineSet kActive = {LC_HLINE_ACTIVE, LC_VLINE_ACTIVE,      LC_TOPLEFT_ACTIVE,
                             LC_TOPRIGHT_ACTIVE, LC_BOTTOMLEFT_ACTIVE, LC_BOTTOMRIGHT_ACTIVE};
constexpr LineSet kInactive = {LC_HLINE, LC_VLINE, LC_TOPLEFT, LC_TOPRIGHT, LC_BOTTOMLEFT, LC_BOTTOMRIGHT};

// Packs the frame colours as drawText unpacks them: foreground in bits 0-3, background in bits
// 4-7. Foreground 7 on background 1 gives 0x17.
int frameAttr(const WND *w) { return (w->colours[COLOUR_FRAME_FG] & 0xf) | (w->colours[COLOUR_FRAME_BG] & 0xf) << 4; }

// Draws the columns of a window row that lie inside the rectangle.
void drawRowPart(WND *w, const std::string &row, int y, const Rect &r, int attr) {
  if (y < r.top || y > r.bottom) return;
  // The string index is also the window column, so the row must be built from column 0. The right
  // end stops at the row's last character: a rectangle of columns 3 to 90 over an 80-character row
  // draws 3 to 79, and a one-character row can only reach column 0.
  int from = std::max(r.left, 0), to = std::min<int>(r.right, int(row.size()) - 1);
  if (from > to) return;
  DrawWindowTextAttr(w, row.substr(from, to - from + 1).c_str(), from, y, attr);
}

void drawCaption(WND *w, bool active) {
  // A zero result from WM_DRAWCAPTION means the caption is not drawn here. The handler runs
  // arbitrary window code, so the window is tested again before its fields are read.
  if (!SendMessage(w, WM_DRAWCAPTION, 0, 0) || !WSIsLive(w)) return;
  WindowSystemState &s = WS();
  const int8_t *tc = WSClassColours(CLS_TITLEBAR);
  bool focus = s.focus == w;
  int fg = active ? tc[COLOUR_EXTRA_FG] : tc[COLOUR_TEXT_FG];
  int bg = active ? tc[COLOUR_EXTRA_BG] : tc[COLOUR_TEXT_BG];
  int flags = (WSReverseCaption() && !s.colourMode) ? kFlagReverseCaption : 0;
  // drawText takes at most kLineBufferSize cells, so a longer row would be cut there anyway.
  int width = std::min(w->width, kLineBufferSize);
  if (width <= 0) return;
  std::string row(size_t(width), ' ');
  if (w->showState != SHOW_MINIMISED && w->title) {
    std::string title(w->title);
    if (int(title.size()) > width - 2) title.resize(size_t(std::max(width - 2, 0)));
    int len = int(title.size());
    // Centred, a 10-character title in a width of 40 starts at 1 + (38 - 10) / 2 = 15; otherwise
    // titles start at column 4. The loop stops at the row's end because a long title that starts
    // at column 4 can still pass it.
    int at = 1 + (WSCenterCaption() ? (width - 2 - len) / 2 : 3);
    for (int i = 0; i < len && at + i < width; ++i) row[size_t(at + i)] = title[size_t(i)];
  }
  // The boxes are set after the title, so they replace the title characters in their columns.
  if ((w->style & WS_SYSMENU) && width > 2) row[2] = char(LC_SYSMENU);
  if ((w->style & WS_MINMAXBOX) && width >= 3) {
    if (w->showState == SHOW_MINIMISED) {
      row[size_t(width - 2)] = char(LC_MAXIMISE);
    } else {
      // A normal or maximised window uses the last two columns before the right edge; a minimised
      // one shows only the maximise box.
      row[size_t(width - 3)] = char(LC_MINIMISE);
      row[size_t(width - 2)] = char(w->showState == SHOW_MAXIMISED ? LC_RESTORE : LC_MAXIMISE);
    }
  }
  int16_t saved = s.occlusionCheck;
  // Without the focus the window may lie under others, so each cell goes through the occlusion
  // test. The caller's setting is put back after the output.
  if (!focus) s.occlusionCheck = 1;
  DrawWindowTextAttr(w, row.c_str(), 0, 0, (fg & 0xf) | (bg & 0xf) << 4 | flags << 8);
  s.occlusionCheck = saved;
}

// The label of a BOX or FRAME on its top border row.
void drawLabel(WND *w, const Rect &r) {
  // A rectangle that starts below row 0 leaves the top border row alone, and the label with it.
  if (!w->formItem || !w->formItem->text || !*w->formItem->text || r.top > 0) return;
  const char *label = w->formItem->text;
  char line[kLineBufferSize + 1];
  // Tests the label's first cell, column 1 of the top row, against the parent's client area.
  // Outside it the label takes the plain form without a marked letter.
  bool inParent = !w->parent || PointInRect(GetClientScreenRect(w->parent), w->left + 1, w->top);
  if (std::strchr(label, '&') && inParent) {
    char marked[kLineBufferSize + 1];
    RenderMnemonicText(marked, label, false, w->colours[COLOUR_FRAME_BG], sizeof marked);
    // Cut to width - 1 visible characters, escapes kept.
    int n = 0, shown = 0;
    for (const uint8_t *p = reinterpret_cast<const uint8_t *>(marked); *p && n < kLineBufferSize;) {
      // An escape is copied whole and not counted as visible. The copy is never longer than
      // marked, which holds at most kLineBufferSize bytes before its NUL, so line has room for it.
      if (*p == kEscColour && p[1] && p[2]) {
        for (int k = 0; k < 3; ++k) line[n++] = char(*p++);
        continue;
      }
      // A reset still passes once the limit is reached, so a marked letter in the last place gets
      // its closing escape. At width 6, five visible characters are kept.
      if (*p != kEscReset && shown >= w->width - 1) break;
      if (*p != kEscReset) ++shown;
      line[n++] = char(*p++);
    }
    line[n] = 0;
  } else {
    std::strncpy(line, label, kLineBufferSize);
    // strncpy writes no NUL when the label fills the whole count.
    line[kLineBufferSize] = 0;
    // The markers go before the length is measured, so they take no room from the label.
    StripMnemonics(line);
    int room = std::max(w->width - 2, 0);
    if (int(std::strlen(line)) > room) line[room] = 0;
  }
  WindowSystemState &s = WS();
  int fg = s.currentForeground, bg = s.currentBackground;
  // DrawWindowText starts in the current colours of the shared state, so the frame colours are
  // lent to it for this one call.
  s.currentForeground = w->colours[COLOUR_FRAME_FG];
  s.currentBackground = w->colours[COLOUR_FRAME_BG];
  DrawWindowText(w, line, 1, 0);
  s.currentForeground = fg;
  s.currentBackground = bg;
}

// Works in screen coordinates and recolours what is already there: the character stays, while
// colours and flags are replaced. The right column includes the lower corner, so the bottom row
// ends at w->right and no cell is shaded twice.
void drawShadow(WND *w) {
  int fg = 8, bg = (GetSysColor(32) - 1) % 8;
  // The remainder keeps its sign in C++: a system colour of 0 gives -1, which becomes 7.
  if (bg < 0) bg += 8;
  Rect vis = GetVisibleRect(w);
  auto shade = [&](int x, int y) {
    if (!PointInRect(vis, x, y)) return;
    uint32_t c = GetScreenCell(x, y);
    PutScreenCell(x, y, MakeCell(int(c & 0xff), fg, bg, 0));
  };
  for (int y = w->top + 1; y <= w->bottom + 1; ++y) shade(w->right + 1, y);
  for (int x = w->left + 1; x <= w->right; ++x) shade(x, w->bottom + 1);
}

}  // namespace

bool WSFrameActive(const WND *w) {
  WND *focus = WS().focus;
  if (!focus) return false;
  // Focus in a descendant counts only for a window with a frame title; any other window must hold
  // the focus itself.
  return focus == w || (HasFrameTitle(w) && IsWithinWindow(focus, w));
}

void WSPaintFrame(WND *w, const Rect *rect) {
  if (!WSIsLive(w)) return;
  uint32_t st = w->style;
  bool border = st & WS_BORDER, caption = st & WS_CAPTION;
  // A shadow or horizontal scroll bar alone gives nothing to paint, as both are drawn only for
  // bordered windows.
  if (!border && !caption && !(st & WS_VSCROLL)) return;
  int W = w->width, H = w->height;
  if (W <= 0 || H <= 0) return;
  // Coordinates are window-relative and inclusive. For a 10 by 5 window with a shadow the default
  // is {0, 0, 10, 5}; the extra column and row are what trigger the shadow at the end.
  Rect r = rect ? *rect : Rect{0, 0, W - 1 + ((st & WS_SHADOW) ? 1 : 0), H - 1 + ((st & WS_SHADOW) ? 1 : 0)};
  if (IsRectEmpty(r)) return;
  EraseMousePointer();
  bool active = WSFrameActive(w);
  const LineSet &ls = active ? kActive : kInactive;
  int attr = frameAttr(w);
  int topRows = WSTopRows(st);
  if (!border) {
    if (caption) {
      if (r.top <= 0) drawCaption(w, active);
    } else if (w->windowClass == CLS_LISTBOX) {
      // Only the bar column of an unbordered list.
      for (int y = std::max(r.top, 0); y <= std::min(r.bottom, H - 1); ++y) {
        // The arrows win over the thumb at both ends. Here vThumb is the row itself, while the
        // bordered case below counts it from topRows.
        int ch = y == 0 ? LC_UP_ARROW : (y == H - 1 ? LC_DOWN_ARROW : (y == w->vThumb ? LC_THUMB : LC_TRACK));
        // The blanks only place the character at index W - 1; the one-column rectangle keeps them
        // from being drawn.
        drawRowPart(w, std::string(size_t(W - 1), ' ') + char(ch), y, {W - 1, r.top, W - 1, r.bottom}, attr);
      }
    }
    DrawMousePointer();
    return;
  }
  // A single column or row has no room for two corners, so it becomes a plain line.
  if (W == 1) {
    for (int y = std::max(r.top, 0); y <= std::min(r.bottom, H - 1); ++y) drawRowPart(w, std::string(1, char(ls.v)), y, r, attr);
  } else if (H == 1) {
    std::string row(size_t(W), char(ls.h));
    drawRowPart(w, row, 0, r, attr);
  } else {
    // Top row.
    if (caption && r.top <= 0) {
      // The caption fills the whole row, so the corners must be drawn after it.
      drawCaption(w, active);
      // drawCaption sends a message, and the window may be gone when it returns.
      if (!WSIsLive(w)) return;
      drawRowPart(w, std::string(1, char(ls.tl)), 0, r, attr);
      if (r.left <= W - 1 && r.right >= W - 1) DrawWindowTextAttr(w, std::string(1, char(ls.tr)).c_str(), W - 1, 0, attr);
    } else if (!caption && !(st & WS_MENUBAR)) {
      std::string row(size_t(W), char(ls.h));
      row[0] = char(ls.tl);
      row[size_t(W - 1)] = char(ls.tr);
      if ((st & WS_SYSMENU) && W > 3) row[2] = char(LC_SYSMENU);
      drawRowPart(w, row, 0, r, attr);
      if (w->windowClass == CLS_BOX || w->windowClass == CLS_FRAME) drawLabel(w, r);
    } else if (r.top <= 0) {
      // Reached with a menu bar and no caption: only the corners are drawn, and the cells between
      // them are left as they are.
      drawRowPart(w, std::string(1, char(ls.tl)), 0, r, attr);
      if (r.left <= W - 1 && r.right >= W - 1) DrawWindowTextAttr(w, std::string(1, char(ls.tr)).c_str(), W - 1, 0, attr);
    }
    // Middle rows.
    for (int y = std::max(r.top, 1); y <= std::min(r.bottom, H - 2); ++y) {
      // The rows above topRows get no side lines here: with topRows 3, rows 1 and 2 are skipped.
      if (y < topRows) continue;
      if (r.left <= 0) DrawWindowTextAttr(w, std::string(1, char(ls.v)).c_str(), 0, y, attr);
      if (r.left <= W - 1 && r.right >= W - 1) {
        int ch = ls.v;
        if (st & WS_VSCROLL) {
          // With H 12 and topRows 1 the arrows stand in rows 1 and 10, and vThumb 3 puts the thumb
          // in row 4. A vThumb of 0 falls on the up arrow and does not show.
          if (y == topRows) {
            ch = LC_UP_ARROW;
          } else if (y == H - 2) {
            ch = LC_DOWN_ARROW;
          } else {
            ch = y == topRows + w->vThumb ? LC_THUMB : LC_TRACK;
          }
        }
        DrawWindowTextAttr(w, std::string(1, char(ch)).c_str(), W - 1, y, attr);
      }
    }
    // Bottom row.
    std::string bottom(size_t(W), char(ls.h));
    bottom[0] = char(ls.bl);
    bottom[size_t(W - 1)] = char(ls.br);
    if ((st & WS_HSCROLL) && W >= 4) {
      for (int x = 2; x < W - 2; ++x) bottom[size_t(x)] = char(LC_TRACK);
      bottom[1] = char(LC_LEFT_ARROW);
      bottom[size_t(W - 2)] = char(LC_RIGHT_ARROW);
      // With W 20 the arrows are in columns 1 and 18 and the track in 2 to 17; hThumb 5 marks
      // column 6. A position on or beyond an arrow shows no thumb.
      int thumb = 1 + w->hThumb;
      if (thumb > 1 && thumb < W - 2) bottom[size_t(thumb)] = char(LC_THUMB);
    }
    drawRowPart(w, bottom, H - 1, r, attr);
  }
  // Any reach past the right or bottom edge redraws the whole shadow, not just the part in the
  // rectangle.
  if ((st & WS_SHADOW) && (r.right >= W || r.bottom >= H)) drawShadow(w);
  DrawMousePointer();
}

// Fills the part of the rectangle inside the borders and the top and bottom rows; a null rectangle
// stands for the whole window.
void WSPaintClient(WND *w, const Rect *rect, long flag) {
  if (!WSIsLive(w)) return;
  int border = WSBorderColumns(w->style);
  int top = WSTopRows(w->style), bottomRow = w->height - 1 - WSBottomRows(w->style);
  int firstCol = border, lastCol = w->width - 1 - border;
  Rect r = rect ? *rect : Rect{0, 0, w->width - 1, w->height - 1};
  if (IsRectEmpty(r) || firstCol > lastCol) return;
  WindowSystemState &s = WS();
  int16_t saved = s.occlusionCheck;
  if (flag == 0 && WSLanguageLayerStarted()) s.occlusionCheck = 1;
  // Must come before the fill, which is drawn in the current colours.
  SetTextColours(w);
  // The fill stops at the rectangle's right as well: beyond it lie cells of
  // other windows when the fill repaints what a hidden window freed.
  int from = std::max(firstCol, r.left), to = std::min(lastCol, r.right);
  if (from > to) {
    s.occlusionCheck = saved;
    return;
  }
  std::string fill(size_t(to - from + 1), char(w->fillChar));
  for (int y = std::max(top, r.top); y <= std::min(bottomRow, r.bottom); ++y) DrawPaddedLine(w, fill.c_str(), from, y, false);
  s.occlusionCheck = saved;
}
