// Drawing of the text controls: one line with alignment, password form,
// selection and horizontal scroll; the paint of the client area; the
// scroll-bar thumbs and the scrolling messages.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// The window-relative client rectangle of a text control.
static Rect clientRect(const WND *w) {
  int border = WSBorderColumns(w->style), top = WSTopRows(w->style);
  return {border, top, w->width - 1 - border, top + WSTextRows(w) - 1};
}

// The rectangle a paint covers: the given one or the whole window, limited to
// width - 2 columns when bordered or with a vertical bar, clipped to the client.
static Rect paintRect(const WND *w, const Rect *rect) {
  Rect r = rect ? *rect : Rect{0, 0, w->width - 1, w->height - 1};
  bool bar = (w->style & WS_VSCROLL) && (w->style & WS_BORDER || w->windowClass == CLS_LISTBOX);
  if ((w->style & WS_BORDER) || bar) r.right = std::min(r.right, w->width - 2);
  return IntersectRect(r, clientRect(w));
}

// Setting the top bit keeps both colour bytes nonzero: colour 0 is stored as 0x80 and cannot end
// the text when it is passed on as a C string.
static std::string escape(int fg, int bg) {
  std::string e(1, char(kEscColour));
  e += char((fg & 0x7f) | 0x80);
  e += char((bg & 0x7f) | 0x80);
  return e;
}

// The line with its selection marks: an escape at the start column, a reset at the end column.
static std::string markSelection(const WND *w, int line, const std::string &text) {
  if (!(w->selStartLine || w->selStartColumn || w->selEndLine || w->selEndColumn)) return text;
  int sl = w->selStartLine, sc = w->selStartColumn, el = w->selEndLine, ec = w->selEndColumn;
  // A selection made backwards is put in order on these copies: start 3,5 and end 1,2 is read as
  // 1,2 to 3,5, while the window keeps its own values.
  if (sl > el || (sl == el && sc > ec)) {
    std::swap(sl, el);
    std::swap(sc, ec);
  }
  if (line < sl || line > el) return text;
  // Lines between the first and the last are marked whole; columns past the end of the text are
  // clamped, so substr never gets a position out of range.
  size_t from = line == sl ? std::min(size_t(std::max(sc, 0)), text.size()) : 0;
  size_t to = line == el ? std::min(size_t(std::max(ec, 0)), text.size()) : text.size();
  if (to < from) to = from;
  return text.substr(0, from) + escape(w->colours[COLOUR_HIGHLIGHT_FG], w->colours[COLOUR_HIGHLIGHT_BG]) +
         text.substr(from, to - from) + char(kEscReset) + text.substr(to);
}

// Skips `skip` visible characters, keeping the escape in force; then at most
// `width` visible characters, padded with the fill character.
static std::string cutLine(const std::string &text, int skip, int width, char fill, int highlightBg) {
  std::string out, pending;
  int seen = 0, shown = 0;
  for (size_t i = 0; i < text.size();) {
    uint8_t c = uint8_t(text[i]);
    if (c == kEscColour && i + 2 < text.size()) {
      std::string e = text.substr(i, 3);
      // On a highlighted line each colour escape keeps its foreground but takes the highlight
      // background, so the bar has no gaps.
      if (highlightBg >= 0) e[2] = char((highlightBg & 0x7f) | 0x80);
      // Only the last colour in the skipped part matters. With skip 3, in a, b, escape, c, d the
      // escape is held back and written just before d.
      if (seen < skip) {
        pending = e;
      } else {
        out += e;
      }
      i += 3;
      continue;
    }
    if (c == kEscReset) {
      if (seen < skip) {
        pending.clear();
      } else {
        out += char(c);
      }
      ++i;
      continue;
    }
    if (seen < skip) {
      ++seen;
      ++i;
      continue;
    }
    if (!pending.empty()) {
      out += pending;
      pending.clear();
    }
    // The width is tested only at a visible character, so a reset directly after the last one
    // shown is still copied.
    if (shown >= width) break;
    out += char(c);
    ++shown;
    ++i;
  }
  for (; shown < width; ++shown) out += fill;
  return out;
}

void DrawTextLine(WND *w, const Rect *rect, int line, bool highlighted) {
  if (!WSIsLive(w)) return;
  char *copy = CopyTextLine(w, line);
  std::string text = copy ? copy : "";
  WSFree(copy);
  // The mask goes on before the selection marks, since afterwards it would overwrite their escape
  // bytes too.
  if (w->style & WS_PASSWORD) {
    for (char &c : text) c = '*';
  }
  WSDrawPreparedLine(w, rect, line, markSelection(w, line, text), highlighted);
}

void WSDrawPreparedLine(WND *w, const Rect *rect, int line, std::string text, bool highlighted) {
  if (!WSIsLive(w)) return;
  int rows = WSTextRows(w), width = WSTextWidth(w);
  if (line < w->firstLine || line >= w->firstLine + rows) return;
  Rect r = paintRect(w, rect);
  int y = line - w->firstLine + WSTopRows(w->style);
  if (IsRectEmpty(r)) return;
  int visible = VisibleTextLength(text.c_str());
  // Alignment puts fill in front of the text: 6 visible characters in a width of 20 get 14 when
  // right-aligned and 7 when centred.
  if (visible < width) {
    if (w->style & WS_RIGHTALIGN) {
      text = std::string(size_t(width - visible), char(w->fillChar)) + text;
    } else if (w->style & WS_CENTRED) {
      text = std::string(size_t((width - visible) / 2), char(w->fillChar)) + text;
    }
  }
  int border = WSBorderColumns(w->style);
  if (highlighted) {
    SetHighlightColours(w);
  } else {
    SetTextColours(w);
  }
  // A paint that begins inside the client skips the columns to its left as well as the scrolled
  // ones: first column 3, border 1 and r.left 5 skip 7.
  std::string out = cutLine(text, w->firstColumn + (r.left - border), r.right - r.left + 1, char(w->fillChar),
                            highlighted ? w->colours[COLOUR_HIGHLIGHT_BG] : -1);
  DrawPaddedLine(w, out.c_str(), r.left, y, false);
}

void WSPaintTextRows(WND *w, const Rect *rect, long flag, void (*drawLine)(WND *, const Rect *, int)) {
  Rect r = paintRect(w, rect);
  WindowSystemState &s = WS();
  if (IsRectEmpty(r)) return;
  int16_t saved = s.occlusionCheck;
  // A window without the focus is painted with occlusionCheck on if the flag is 0; the old value
  // is put back after the last row.
  if (s.focus != w && flag == 0) s.occlusionCheck = 1;
  int top = WSTopRows(w->style);
  for (int y = r.top; y <= r.bottom; ++y) {
    int line = w->firstLine + y - top;
    Rect row = {r.left, y, r.right, y};
    if (line < w->lineCount) {
      if (drawLine) {
        drawLine(w, &row, line);
      } else {
        DrawTextLine(w, &row, line, false);
      }
    } else {
      SetTextColours(w);
      DrawPaddedLine(w, std::string(size_t(r.right - r.left + 1), char(w->fillChar)).c_str(), r.left, y, false);
    }
  }
  s.occlusionCheck = saved;
}

void WSPaintText(WND *w, const Rect *rect, long flag) {
  WSPaintTextRows(w, rect, flag, nullptr);
  if (w->style & (WS_VSCROLL | WS_HSCROLL)) {
    int v = TextLineToThumb(w), h = TextColumnToThumb(w);
    // The thumbs are recomputed on each paint, but the frame is painted again only if one moved.
    // The new cells are stored before the message goes out.
    if (v != w->vThumb || h != w->hThumb) {
      w->vThumb = v;
      w->hThumb = h;
      SendMessage(w, WM_NCPAINT, 0, 0);
    }
  }
}

void RedrawTextRows(WND *w, int rows) {
  if (!WSIsLive(w)) return;
  rows = std::min(rows, WSTextRows(w));
  EraseMousePointer();
  for (int i = 0; i < rows; ++i) DrawTextLine(w, nullptr, w->firstLine + i, false);
  DrawMousePointer();
}

// Thumbs.

static int ratioOf(int track, int hidden) { return track < hidden ? hidden / track : track / hidden; }

int TextLineToThumb(WND *w) {
  int R = WSTextRows(w), H = w->lineCount - R, T = R - 2;
  // Text that fits, or a track with no cells, puts the thumb at 1; this also keeps ratioOf from
  // dividing by zero.
  if (H <= 0 || T <= 0) return 1;
  // 50 lines in 10 rows hide 40 on a track of 8 cells, 5 lines a cell: firstLine 12 gives cell 3.
  // When the last line is in view the thumb goes to cell 8.
  int e = w->firstLine / ratioOf(T, H);
  return (e + 1 < R - 1 && w->firstLine + R < w->lineCount) ? e + 1 : T;
}

int TextColumnToThumb(WND *w) {
  int W = WSTextWidth(w), K = w->longestLine - W, D = W - 2;
  if (K <= 0 || D <= 0) return 1;
  int e = w->firstColumn / ratioOf(D, K) + 1;
  return (e >= W - 1 || w->firstColumn + W >= w->longestLine) ? D : e;
}

// The origin from a thumb cell along a track for a hidden count.
static int originOf(int thumb, int track, int hidden) {
  if (thumb == 0 || hidden <= 0 || track <= 0) return 0;
  if (thumb == track) return hidden;
  return track < hidden ? (hidden / track) * (thumb - 1) : (thumb - 1) / (track / hidden);
}

void TextThumbToLine(WND *w) {
  int R = WSTextRows(w), H = w->lineCount - R;
  int first = originOf(w->vThumb, R - 2, H);
  // With 4 lines in 10 rows H is -6 and is taken here, then raised to 0.
  if (w->lineCount < first + R) first = H;
  w->firstLine = std::max(first, 0);
}

void TextThumbToColumn(WND *w) {
  int W = WSTextWidth(w), K = w->longestLine - W;
  int first = originOf(w->hThumb, W - 2, K);
  if (w->longestLine < first + W) first = K;
  w->firstColumn = std::max(first, 0);
}

// Foreground in the low four bits, background in the next four: 7 on 1 gives 0x17.
static int frameAttr(const WND *w) { return (w->colours[COLOUR_FRAME_FG] & 0xf) | (w->colours[COLOUR_FRAME_BG] & 0xf) << 4; }

static void putBarChar(WND *w, int ch, int x, int y) {
  char text[2] = {char(ch), 0};
  DrawWindowTextAttr(w, text, x, y, frameAttr(w));
}

void MoveVThumb(WND *w, int cell) {
  int lower = (w->style & WS_BORDER) ? 1 : 0;
  HideMousePointer();
  // The old cell is wiped before the new one is drawn, so a move to the same cell still leaves the
  // thumb visible. Only the bar changes; TextThumbToLine moves the text.
  putBarChar(w, LC_TRACK, w->width - 1, w->vThumb + lower);
  putBarChar(w, LC_THUMB, w->width - 1, cell + lower);
  ShowMousePointer();
  w->vThumb = cell;
}

void WSMoveHThumb(WND *w, int cell) {
  HideMousePointer();
  putBarChar(w, LC_TRACK, w->hThumb + 1, w->height - 1);
  putBarChar(w, LC_THUMB, cell + 1, w->height - 1);
  ShowMousePointer();
  w->hThumb = cell;
}

// Scrolling.

static void repaint(WND *w) { SendMessage(w, WM_PAINT, 0, 0); }

// Moves the screen cells of a rectangle one row up (down false: one row down).
static void shiftRows(const Rect &r, bool up) {
  if (r.bottom <= r.top) return;
  int w = r.right - r.left + 1;
  std::vector<uint32_t> cells(size_t(w) * size_t(r.bottom - r.top));
  if (up) {
    SaveScreenRect(r.left, r.top + 1, r.right, r.bottom, cells.data());
    RestoreScreenRect(r.left, r.top, r.right, r.bottom - 1, cells.data());
  } else {
    SaveScreenRect(r.left, r.top, r.right, r.bottom - 1, cells.data());
    RestoreScreenRect(r.left, r.top + 1, r.right, r.bottom, cells.data());
  }
}

long WSScrollLine(WND *w, bool down) {
  int R = WSTextRows(w);
  if (down) {
    // A 0 tells the caller that the text is already at its end; keyDown then hands the key to
    // DefWindowProc.
    if (w->firstLine + R >= w->lineCount) return 0;
    ++w->firstLine;
  } else {
    if (w->firstLine == 0) return 0;
    --w->firstLine;
  }
  if (IsWindowVisible(w)) {
    Rect vis = IntersectRect(GetVisibleRect(w), GetClientScreenRect(w));
    if (!IsRectEmpty(vis)) {
      if (WS().focus == w) {
        shiftRows(vis, down);
        DrawTextLine(w, nullptr, down ? w->firstLine + R - 1 : w->firstLine, false);
      } else {
        repaint(w);
      }
    }
  }
  if (WSIsLive(w) && (w->style & WS_VSCROLL)) {
    int thumb = TextLineToThumb(w);
    if (thumb != w->vThumb) MoveVThumb(w, thumb);
  }
  return 1;
}

long WSScrollColumn(WND *w, bool right) {
  if (right) {
    if (w->longestLine < w->firstColumn + WSTextWidth(w)) return 0;
    ++w->firstColumn;
  } else {
    if (w->firstColumn == 0) return 0;
    --w->firstColumn;
  }
  // The thumbs are not touched here: WSPaintText adjusts them during the paint.
  repaint(w);
  return 1;
}

void WSScrollPage(WND *w, bool down) {
  int R = WSTextRows(w);
  if (down) {
    // The last page stays full: 50 lines, 10 rows and firstLine 35 move to 40, not 45.
    if (w->firstLine + R < w->lineCount) w->firstLine = std::min(w->firstLine + R, w->lineCount - R);
  } else {
    w->firstLine -= R;
  }
  w->firstLine = std::max(w->firstLine, 0);
  repaint(w);
}

void WSScrollPageH(WND *w, bool right) {
  int W = WSTextWidth(w);
  if (right) {
    w->firstColumn = std::min(w->firstColumn + W, w->longestLine - W);
  } else {
    w->firstColumn -= W;
  }
  w->firstColumn = std::max(w->firstColumn, 0);
  repaint(w);
}

void WSScrollEnd(WND *w, bool start) {
  int R = WSTextRows(w);
  if (start) {
    w->firstLine = w->firstColumn = 0;
  } else if (w->firstLine + R < w->lineCount) {
    // With the last line already in view neither value changes, so the column is kept.
    w->firstLine = w->lineCount - R;
    w->firstColumn = 0;
  }
  repaint(w);
}
