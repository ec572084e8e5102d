// The virtual screen's cells: initialisation, blanking, writing a text with
// its runs, the area searches, the save area and the difference repaint.
// The repaint of one run is in screen_repaint.cpp.
#include <algorithm>
#include <vector>

#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_table.h"
#include "runtime/io/null_terminal.h"
#include "runtime/memory/allocator.h"
#include "windows/screen/window_geometry.h"

namespace {

// Invariant: cells and save hold count cells each while count > 0; run
// holds at most width characters (a run never passes the end of a row).
struct ScreenState {
  // All three are 0 while there is no screen, which makes the range checks on rows and columns
  // fail.
  int width = 0, height = 0, count = 0;
  WMCell *cells = nullptr;
  WMCell *save = nullptr;
  // True from WMSaveScreenArea until WMRepaintSavedArea; the four save bounds below are meaningful
  // only in that time.
  bool busy = false;
  int saveTop = 0, saveLeft = 0, saveBottom = 0, saveRight = 0;
  char *run = nullptr;
  WMCell blank;
  // True while no text has been put since the last blanking, which lets WMResetScreen skip its
  // work.
  bool blankFlag = false;
  int repaintMode = kRepaintAtOnce;
  int cursorRow = 1, cursorColumn = 1;
  // Null selects the default terminal, see WMScreenTerminal.
  const TerminalOps *terminal = nullptr;
};

ScreenState &screen() {
  static ScreenState s;
  return s;
}

// Pointers and sizes are reset together, so that no later call finds dimensions without cells
// behind them.
void freeArrays(ScreenState &s) {
  MEMFree(s.cells);
  MEMFree(s.save);
  MEMFree(s.run);
  s.cells = s.save = nullptr;
  s.run = nullptr;
  s.width = s.height = s.count = 0;
}

// Rows and columns count from 1: at width 80, row 2 and column 3 give index 82. There is no range
// check here; callers clamp or test first.
WMCell *cellAt(ScreenState &s, int row, int column) { return s.cells + (row - 1) * s.width + (column - 1); }

// Hands the gathered run on and empties it.
void flushRun(std::string &run, int row, int column, int owner) {
  if (run.empty()) return;
  WMRepaintRun(row, column, run.data(), int(run.size()), owner);
  run.clear();
}

}  // namespace

void WMSetScreenTerminal(const TerminalOps *ops) { screen().terminal = ops; }
const TerminalOps &WMScreenTerminal() { return screen().terminal ? *screen().terminal : TRMTerminal(); }

int WMInitScreen(int height, int width, int blankCharacter, int blankAttribute, int blankBackground,
                 int blankForeground) {
  ScreenState &s = screen();
  freeArrays(s);
  if (height <= 0 || width <= 0) return kVSErrNoMemory;
  const size_t count = size_t(height) * size_t(width);
  // Each array is requested only if the one before it was obtained, so the single test of the last
  // pointer covers all three, and a partial success is released again.
  s.cells = static_cast<WMCell *>(MEMTryAlloc(count * sizeof(WMCell)));
  s.save = s.cells ? static_cast<WMCell *>(MEMTryAlloc(count * sizeof(WMCell))) : nullptr;
  s.run = s.save ? static_cast<char *>(MEMTryAlloc(count + 1)) : nullptr;
  if (!s.run) {
    freeArrays(s);
    return kVSErrNoMemory;
  }
  s.width = width;
  s.height = height;
  s.count = int(count);
  s.blank = WMCell{-1, uint8_t(blankCharacter), uint8_t(blankAttribute), uint8_t(blankForeground),
                   uint8_t(blankBackground)};
  // Needs the count and the blank cell set above, since it fills that many cells with that cell.
  WMBlankScreen();
  s.busy = false;
  s.repaintMode = kRepaintAtOnce;
  s.cursorRow = s.cursorColumn = 1;
  return 0;
}

// Also forgets the terminal set by WMSetScreenTerminal, so that one must be set again after a new
// WMInitScreen.
void WMFreeScreen() {
  ScreenState &s = screen();
  freeArrays(s);
  s.busy = false;
  s.blankFlag = false;
  s.repaintMode = kRepaintAtOnce;
  s.terminal = nullptr;
}

int WMScreenHeight() { return screen().height; }
int WMScreenWidth() { return screen().width; }

// Gives null outside the screen, which includes each position once the screen is freed.
const WMCell *WMScreenCell(int row, int column) {
  ScreenState &s = screen();
  if (row < 1 || column < 1 || row > s.height || column > s.width) return nullptr;
  return cellAt(s, row, column);
}

// Changes the cells only and paints nothing. Without a screen the count is 0 and the fill does
// nothing.
void WMBlankScreen() {
  ScreenState &s = screen();
  std::fill(s.cells, s.cells + s.count, s.blank);
  s.blankFlag = true;
}

int WMResetScreen(int, int, int, int) {
  ScreenState &s = screen();
  // The terminal layer clears itself in the background colour; its table
  // has no clear operation of its own, so only the cells are reset.
  if (!s.blankFlag && s.cells) WMBlankScreen();
  return 0;
}

// Writes the text cell by cell, going on in column 1 of the next row at a row's end, and repaints
// only the stretches that really changed. A start outside the screen writes nothing; the result is
// 0 in every case.
int WMPutScreenString(int attribute, int row, int column, const char *text, int length, int foreground,
                      int background, int owner, bool respectOwnership) {
  ScreenState &s = screen();
  if (!s.cells || !text || row < 1 || column < 1 || row > s.height || column > s.width) return 0;
  s.blankFlag = false;
  int index = (row - 1) * s.width + (column - 1);
  // Cuts the text at the end of the screen: on 24 rows of 80, row 24 and column 71 give index
  // 1910, which leaves room for 10 characters.
  length = std::min(length, s.count - index);
  const bool gather = s.repaintMode == kRepaintAtOnce;
  const bool interactive = WMCurrentProgram() == WMProgram::Interactive;
  std::string run;
  int runColumn = column;
  // The agent repaints through the owner's platform window; the interactive
  // terminal takes the run with its attribute and colours.
  auto flush = [&](int atRow) {
    if (run.empty()) return;
    if (interactive) {
      // The colours travel in one number with the background in the higher byte: foreground 7 and
      // background 1 give 263.
      WMScreenTerminal().writeText(atRow, runColumn, run.data(), int(run.size()), attribute,
                                   foreground | background << 8, int(run.size()));
      run.clear();
    } else {
      flushRun(run, atRow, runColumn, owner);
    }
  };
  const WMCell fresh{int16_t(owner), 0, uint8_t(attribute), uint8_t(foreground), uint8_t(background)};
  for (int i = 0; i < length; ++i, ++index, ++column) {
    // The run must go out before the row advances, because a run is painted at one row and one
    // start column.
    if (column > s.width) {
      flush(row);
      ++row;
      column = 1;
    }
    WMCell &cell = s.cells[index];
    WMCell next = fresh;
    next.character = uint8_t(text[i]);
    // A cell with owner -1 belongs to nobody and may be taken; a cell of another window is left as
    // it is when ownership is respected.
    const bool skipped = respectOwnership && cell.owner != -1 && cell.owner != owner;
    // A cell that stays as it is ends the run, since the gathered characters must be adjacent on
    // the screen.
    if (skipped || cell == next) {
      flush(row);
      continue;
    }
    cell = next;
    // In other repaint modes only the cells change. The run then stays empty and each flush does
    // nothing.
    if (!gather) continue;
    if (run.empty()) runColumn = column;
    run.push_back(char(next.character));
  }
  flush(row);
  return 0;
}

namespace {

// Scans an area (0-based) for positions where the window is (owned) or is
// not (foreign) the topmost window.
int findArea(int left, int top, int right, int bottom, Rect *out, int window, bool owned) {
  int minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;
  bool any = false;
  for (int row = top + 1; row <= bottom + 1; ++row) {
    for (int column = left + 1; column <= right + 1; ++column) {
      const bool mine = WMOwnerAt(row, column) == window;
      if (mine != owned) continue;
      if (!any) {
        minRow = maxRow = row;
        minColumn = maxColumn = column;
        any = true;
      } else {
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        minColumn = std::min(minColumn, column);
        maxColumn = std::max(maxColumn, column);
      }
      // Nothing further right can widen the result on this row.
      if (maxColumn == right + 1 && row == maxRow && column >= minColumn) {
        // Moving to the last column lets the loop's own increment end this row.
        column = right + 1;
      }
    }
  }
  if (!any) {
    *out = Rect{0, 0, 0, 0};
    // The zero rectangle is also what a hit at only the top left cell gives, so callers must tell
    // the two apart by the result.
    return 0;
  }
  *out = Rect{minColumn - 1, minRow - 1, maxColumn - 1, maxRow - 1};
  return 1;
}

}  // namespace

int WMFindOwnedArea(int left, int top, int right, int bottom, Rect *out, int window) {
  return findArea(left, top, right, bottom, out, window, true);
}

int WMFindForeignArea(int left, int top, int right, int bottom, Rect *out, int window) {
  return findArea(left, top, right, bottom, out, window, false);
}

// Takes 1-based bounds with top before left, unlike the searches above, which are 0-based with
// left first. Window -1 blanks the whole area whoever owns it.
void WMBlankOwnedArea(int window, int top, int left, int bottom, int right) {
  ScreenState &s = screen();
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, s.height);
  right = std::min(right, s.width);
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      WMCell *c = cellAt(s, row, column);
      if (window == -1 || c->owner == window) *c = s.blank;
    }
  }
}

// Keeps a copy of the area against which WMRepaintSavedArea later compares, and can blank the area
// or one window's cells in it at the same time. The two calls form a pair: a second save is
// refused until the repaint has run.
int WMSaveScreenArea(int top, int left, int bottom, int right, int clearFlag, int window) {
  ScreenState &s = screen();
  if (s.busy) return kVSErrSaveBusy;
  if (!s.cells) return kVSErrNothingSaved;
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, s.height);
  right = std::min(right, s.width);
  s.busy = true;
  s.saveTop = top;
  s.saveLeft = left;
  s.saveBottom = bottom;
  s.saveRight = right;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const int i = (row - 1) * s.width + (column - 1);
      // The copy uses the same index as the screen and must come before the blanking, or the old
      // contents would be lost to the comparison.
      s.save[i] = s.cells[i];
      if (clearFlag == 1 && (window == -1 || s.cells[i].owner == window)) s.cells[i] = s.blank;
    }
  }
  return 0;
}

// Paints what differs between the screen now and the copy from WMSaveScreenArea, then releases the
// copy. Calling it without a save gives an error and paints nothing.
int WMRepaintSavedArea(int gapPercent) {
  ScreenState &s = screen();
  if (!s.busy) return kVSErrNothingSaved;
  const int columns = s.saveRight - s.saveLeft + 1;
  // Bridging short unchanged stretches saves separate writes: 80 columns at 10 percent allow 8
  // such cells in a run. The division rounds down, so 9 columns at 10 percent allow none.
  const int gap = columns * gapPercent / 100;
  const bool interactive = WMCurrentProgram() == WMProgram::Interactive;
  for (int row = s.saveTop; row <= s.saveBottom; ++row) {
    int column = s.saveLeft;
    while (column <= s.saveRight) {
      const int i = (row - 1) * s.width + (column - 1);
      if (s.cells[i].looksLike(s.save[i])) {
        ++column;
        continue;
      }
      // A run from the first changed cell over following cells of the same
      // attribute and colours, up to more than gap unchanged ones.
      const WMCell first = s.cells[i];
      const int start = column;
      int lastChanged = column, unchanged = 0;
      std::string text;
      while (column <= s.saveRight) {
        const int j = (row - 1) * s.width + (column - 1);
        const WMCell &c = s.cells[j];
        // One write carries one attribute and one colour pair, so a change in any of them ends the
        // run.
        if (c.attribute != first.attribute || c.foreground != first.foreground || c.background != first.background) {
          break;
        }
        if (c.looksLike(s.save[j])) {
          if (++unchanged > gap) break;
        } else {
          unchanged = 0;
          lastChanged = column;
        }
        text.push_back(char(c.character));
        ++column;
      }
      // Drops the unchanged cells gathered after the last change: a run from column 5 with its
      // last change in column 8 keeps 4 characters.
      text.resize(size_t(lastChanged - start + 1));
      if (interactive) {
        WMScreenTerminal().writeText(row, start, text.data(), int(text.size()), first.attribute,
                                     first.foreground | first.background << 8, int(text.size()));
      } else {
        // Owner -1 makes WMRepaintRun look up the owner of each cell and split the run between
        // their windows.
        WMRepaintRun(row, start, text.data(), int(text.size()), -1);
      }
      // Goes on right after the last change, so the dropped cells are compared again. The first
      // cell of a run is a changed one, which guarantees progress.
      column = lastChanged + 1;
    }
  }
  s.busy = false;
  return 0;
}

void WMSetRepaintMode(int mode) { screen().repaintMode = mode; }
int WMGetRepaintMode() { return screen().repaintMode; }

// Only records the position, unchecked; WMPendingCursor hands it out.
void WMPlaceCursor(int row, int column) {
  screen().cursorRow = row;
  screen().cursorColumn = column;
}

void WMPendingCursor(int *row, int *column) {
  *row = screen().cursorRow;
  *column = screen().cursorColumn;
}

void WMRepaintTerminal() {
  const ScreenState &s = screen();
  WMRepaintTerminalArea(1, 1, s.height, s.width);
}

// Writes all cells of the clipped area to the terminal, changed or not, without looking at the
// saved copy or the repaint mode.
void WMRepaintTerminalArea(int top, int left, int bottom, int right) {
  ScreenState &s = screen();
  const TerminalOps &t = WMScreenTerminal();
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, s.height);
  right = std::min(right, s.width);
  for (int row = top; row <= bottom; ++row) {
    int column = left;
    while (column <= right) {
      const WMCell first = *cellAt(s, row, column);
      std::string text;
      const int start = column;
      // Extends the run while attribute and colours stay equal: a row of 4 plain cells and 6
      // highlighted ones takes two writes. The first cell equals itself, so each run has at least
      // one character.
      while (column <= right) {
        const WMCell &c = *cellAt(s, row, column);
        if (c.attribute != first.attribute || c.foreground != first.foreground || c.background != first.background) {
          break;
        }
        text.push_back(char(c.character));
        ++column;
      }
      // The plain attribute is passed to the terminal as 0; other values go through unchanged.
      const int attribute = first.attribute == kVSAttrPlain ? 0 : first.attribute;
      t.writeText(row, start, text.data(), int(text.size()), attribute, first.foreground | first.background << 8,
                  int(text.size()));
    }
  }
}
