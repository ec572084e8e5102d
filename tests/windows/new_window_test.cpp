// WSNewWindow on a fake window table: the name as the message's second
// argument, 3810 for the background window once the manager runs, 3801
// without a table or a free slot, 3800 with slot and memory freed, the
// values of the background window, of a framed and of an unframed window,
// the geometry in cells (sizes to the last row and column, position codes)
// and in twips, the platform window made, a failed platform window, and
// the last steps of the open with the first failure giving the result.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "window_fixture.h"
#include "windows/formwin/window_formwin.h"
#include "windows/window_state.h"

namespace {

// The fake window table: slots with their values, and every call in order.
struct FakeTable {
  // Few enough that a test can fill the table by hand. A test that opens more than four windows
  // has to clear the used flags between opens.
  static constexpr int kSlots = 4;
  bool used[kSlots] = {};
  // Freeing a slot does not clear its values, so they hold whatever the last open wrote there.
  WMWindowValues values[kSlots] = {};
  int cells[kSlots] = {};
  std::vector<std::string> calls;
  std::vector<std::vector<int>> aligns;  // parent, axis, code, size
  // Each flag makes its hook return false after the call has been noted but before the slot's
  // state changes.
  bool allocFails = false, cellsFail = false;
  // Results handed back by the hooks of the same names. Zero lets the open go on; another number
  // stands for a failure of that step.
  int prepareResult = 0, linkResult = 0, clearResult = 0, clampResult = 0;
  int extentRows = 25, extentColumns = 80;
};
// The hooks are lambdas without captures, so they reach the fixture's table through this pointer,
// which SetUp aims at the fixture's own member.
FakeTable *table = nullptr;
bool started = false;
// Does nothing, because the tests need just its address, to compare with the closeCallback the
// open passes to the table.
void releaseForms(int) {}

// A valid record without border, caption or flags, which each test then changes where it needs to.
// The title differs from the name on purpose, so that a check can tell which of the two was used.
WindowRecord record(const char *name, uint32_t id = 7001) {
  WindowRecord r{};
  r.definitionId = id;
  r.windowTag = 12;
  // The record starts zeroed and the copy stops one byte short of the array, so the name stays
  // terminated even when cut, and the length is taken from the cut name.
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.nameLength = int(std::strlen(r.name));
  r.height = 6;
  r.width = 30;
  r.row = 4;
  r.column = 10;
  // With this value the two colour slots arrive swapped in the platform window. The RGB case sets
  // it to 0 to see the colours unswapped.
  r.textAttribute = 0x10;
  r.foregroundSlot = 3;
  r.backgroundSlot = 5;
  // Eight characters without a terminator, so they have to be compared by length and not as a C
  // string.
  std::memcpy(r.borderCharacters, "abcdefgh", 8);
  r.borderAttribute = 1;
  r.borderForeground = 6;
  r.borderColour = 7;
  r.fillCharacter = '.';
  // With no twip values given, the cell values above decide the geometry. The geometry test
  // overrides these four.
  r.twipRow = r.twipColumn = r.twipHeight = r.twipWidth = kTwipNotGiven;
  r.activationKind = 1;
  r.notificationBits = 3;
  r.title = "Orders of the day";
  r.titleLength = int(std::strlen(r.title));
  return r;
}

class NewWindow : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // Clears pushed message arguments, so that a check of argument 2 cannot be met by one left
    // from an earlier test.
    ERRResetArgs();
    table = &fakeTable;
    started = false;
    WindowHooks &h = WSHooks();
    h.WMLayerStarted = [] { return started; };
    // Reports the lowest free slot without claiming it; the slot counts as used after
    // WMAllocWindow succeeds. With nothing open the number is therefore 0, and with four slots
    // used the answer is -1.
    h.WMTakeFreeSlot = [] {
      table->calls.push_back("take");
      for (int i = 0; i < FakeTable::kSlots; ++i)
        if (!table->used[i]) return i;
      return -1;
    };
    h.WMAllocWindow = [](int slot) {
      table->calls.push_back("alloc");
      if (table->allocFails) return false;
      table->used[slot] = true;
      return true;
    };
    h.WMSetWindowValues = [](int slot, const WMWindowValues &v) {
      table->calls.push_back("values");
      table->values[slot] = v;
    };
    h.WMAllocWindowCells = [](int slot, int count) {
      table->calls.push_back("cells");
      if (table->cellsFail) return false;
      table->cells[slot] = count;
      return true;
    };
    h.WMFreeWindow = [](int slot) {
      table->calls.push_back("free");
      table->used[slot] = false;
      table->cells[slot] = 0;
    };
    // Leaves the four values as they are, so the geometry the tests read is what the open worked
    // out itself. It is not noted in calls, so the expected lists do not show it.
    h.WMClampWindow = [](int *, int *, int *, int *) { return table->clampResult; };
    // The answers 1 and 26 are arbitrary marks: finding them as row and column in the geometry
    // test proves that the position came from here.
    h.WMAlignPosition = [](int parent, int axis, int code, int size) {
      table->aligns.push_back({parent, axis, code, size});
      return axis == 1 ? 1 : 26;
    };
    // Gives the same extent whatever slot is asked for, so a test may name a parent that was never
    // opened.
    h.WMWindowExtent = [](int, int *rows, int *columns) {
      *rows = table->extentRows;
      *columns = table->extentColumns;
    };
    h.WMPrepareWindow = [](int) {
      table->calls.push_back("prepare");
      return table->prepareResult;
    };
    h.WMLinkWindow = [](int, bool onTop) {
      table->calls.push_back(onTop ? "link top" : "link bottom");
      return table->linkResult;
    };
    h.WMTakeBreak = [] {
      table->calls.push_back("break");
      return false;
    };
    // Both arguments go into the noted text, so comparing the call list checks them together with
    // the order.
    h.WMClearWindow = [](int, int mode, int repaint) {
      table->calls.push_back("clear " + std::to_string(mode) + " " + std::to_string(repaint));
      return table->clearResult;
    };
    h.FMReleaseWindowForms = releaseForms;
  }
  void TearDown() override {
    // The geometry test changes this option. Putting it back here covers a test that stops early
    // at a failed ASSERT.
    CNFSetValue(OPT_USE_TWIP_DIMENSIONS, "no");
    table = nullptr;
    ERRResetArgs();
    DesktopTest::TearDown();
  }
  // Opens a record; the result, with the number in number.
  int open(const WindowRecord &r, int parent = 0) { return WSNewWindow(r, &number, parent); }
  // A reference into the table, not a copy: a later open into the same slot changes what it shows.
  const WMWindowValues &valuesOf(int slot) const { return fakeTable.values[slot]; }
  static std::vector<int> geometry(const WMWindowValues &v) { return {v.row, v.column, v.height, v.width}; }
  static std::vector<int> rect(const WND *w) { return {w->left, w->top, w->right, w->bottom}; }

  FakeTable fakeTable;
  // Neither a slot nor -1, so an open that forgets to write the number is noticed.
  int number = 99;
};

TEST_F(NewWindow, TheBackgroundWindowUsesTheDesktopAndIsRefusedOnceTheManagerRuns) {
  WindowRecord r = record("BACKSCREEN", kBackgroundWindowId);
  // Larger than the 25 by 80 screen, to show that the recorded size is kept while the text area is
  // cut.
  r.height = 30;
  r.width = 100;
  r.row = r.column = 1;
  ASSERT_EQ(open(r), 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(PushedTextArgument(2), "BACKSCREEN");
  EXPECT_EQ(fakeTable.calls, std::vector<std::string>({"take", "alloc", "values", "cells", "prepare", "link top",
                                                       "break", "clear 1 1"}));
  const WMWindowValues &v = valuesOf(0);
  EXPECT_EQ(v.platformWindow, desktop);
  EXPECT_EQ(v.navigationMode, 1);
  EXPECT_EQ(v.styleBits, 0);
  EXPECT_EQ(v.kindBits, 0);
  EXPECT_EQ(v.borderStyle, kBorderStyleBackground);
  EXPECT_EQ(v.outputBits, kOutputHasCaption);
  EXPECT_EQ(v.parent, -1);
  EXPECT_EQ(geometry(v), std::vector<int>({1, 1, 30, 100}));
  EXPECT_EQ(std::vector<int>({v.textRows, v.textColumns}), std::vector<int>({25, 80}));  // cut to the screen
  EXPECT_EQ(v.fillCharacter, '.');
  // The background window is titled with its name; the record's own title, "Orders of the day", is
  // not used.
  EXPECT_STREQ(v.title, "BACKSCREEN");
  EXPECT_STREQ(v.name, "BACKSCREEN");
  EXPECT_EQ(v.windowId, kBackgroundWindowId);
  EXPECT_EQ(v.windowTag, 12);
  EXPECT_EQ(v.colourBits, 3);
  EXPECT_EQ(v.optionBits, 384);
  EXPECT_EQ(v.stateNibbles, 0x21);
  EXPECT_EQ(v.notificationBits, 3);
  EXPECT_EQ(v.closeCallback, &releaseForms);
  EXPECT_EQ(v.statusBar, nullptr);
  // 2000 cells, from the cut size, and not the 3000 that the record's 30 by 100 would give.
  EXPECT_EQ(v.cellCount, 25 * 80);
  EXPECT_EQ(std::vector<int>({v.cursorRow, v.cursorColumn}), std::vector<int>({1, 1}));
  // Once the manager is started the background record is refused, the table untouched.
  started = true;
  fakeTable.calls.clear();
  EXPECT_EQ(open(r), kErrorBackgroundOpen);
  EXPECT_EQ(number, -1);
  EXPECT_TRUE(fakeTable.calls.empty());
  // Slot 0 still belongs to the first open, so slot 1 is the one a wrongly accepted second open
  // would have taken.
  EXPECT_FALSE(fakeTable.used[1]);
}

TEST_F(NewWindow, NoTableNoSlotAndNoMemory) {
  WindowRecord r = record("orders");
  // Taken before the failing opens and compared at the end, to prove that the platform window made
  // before the cell buffer failed is gone again.
  const size_t windows = WSLiveWindowCount();
  // No window table at all, and a table without a free slot: 3801.
  auto take = WSHooks().WMTakeFreeSlot;
  WSHooks().WMTakeFreeSlot = nullptr;
  EXPECT_EQ(open(r), kErrorNoFreeSlot);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(PushedTextArgument(2), "orders");
  WSHooks().WMTakeFreeSlot = take;
  for (bool &u : fakeTable.used) u = true;
  EXPECT_EQ(open(r), kErrorNoFreeSlot);
  EXPECT_EQ(number, -1);
  // The state or the cell buffer cannot be had: 3800, the slot free again
  // and no platform window left.
  for (bool &u : fakeTable.used) u = false;
  fakeTable.allocFails = true;
  // Set back from -1, so that the next check proves this call wrote it.
  number = 99;
  EXPECT_EQ(open(r), kErrorWindowMemory);
  EXPECT_EQ(number, -1);
  // The slot is freed even though its allocation failed, so WMFreeWindow has to accept a slot that
  // was never marked used.
  EXPECT_EQ(fakeTable.calls.back(), "free");
  fakeTable.allocFails = false;
  fakeTable.cellsFail = true;
  fakeTable.calls.clear();
  EXPECT_EQ(open(r), kErrorWindowMemory);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(fakeTable.calls, std::vector<std::string>({"take", "alloc", "values", "cells", "free"}));
  EXPECT_FALSE(fakeTable.used[0]);
  EXPECT_EQ(WSLiveWindowCount(), windows);
}

// The class procedure of VAKPOPUP with its creation noted among the table's calls.
long notedPopupProc(WND *w, int message, long wparam, long lparam) {
  // Noted before the real procedure runs, which puts the creation of the platform window in one
  // ordered list with the table's calls.
  if (message == WM_CREATE) table->calls.push_back("create");
  return VakPopupWndProc(w, message, wparam, lparam);
}

TEST_F(NewWindow, AFramedWindowWithCaptionAndStatusLineIsAPopup) {
  WSClassTable()[CLS_VAKPOPUP].wndProc = notedPopupProc;
  WindowRecord r = record("orders");
  r.border = 1;
  r.captionKind = 1;
  r.flags = kRecordMovable | kRecordSizable | kRecordStatusLine | kRecordKeepsFocus;
  r.windowKind = 2;
  // A requested state of 1 is stored as window state 2; the unframed test below asks for -1 and
  // gets 3.
  r.requestedState = 1;
  ASSERT_EQ(open(r, 3), 0);
  // The table learns of the platform window only once it is made.
  EXPECT_EQ(fakeTable.calls, std::vector<std::string>({"take", "alloc", "create", "values", "cells", "prepare",
                                                       "link top", "break", "clear 1 1"}));
  const WMWindowValues &v = valuesOf(number);
  WND *w = v.platformWindow;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowClass, CLS_VAKPOPUP);
  EXPECT_EQ(w->parent, desktop);
  const uint32_t style = WS_SIZABLE | WS_SYSMENU | WS_MOVABLE | WS_CAPTION | WS_OWNVSCROLL | WS_STATUSROW;
  EXPECT_EQ(w->style & style, style);
  EXPECT_STREQ(w->title, "Orders of the day");
  // The record counts from 1 and the platform from 0, with right and bottom inclusive: column 10
  // gives left 9 and right 9 + 30 - 1 = 38, row 4 gives top 3 and bottom 3 + 6 - 1 = 8.
  EXPECT_EQ(rect(w), std::vector<int>({9, 3, 38, 8}));
  ASSERT_NE(w->statusBarWindow, nullptr);  // the popup made its status bar
  // The table gets the popup itself here, not the separate status bar window that the popup owns.
  EXPECT_EQ(v.statusBar, w);
  EXPECT_TRUE(v.statusText);
  EXPECT_EQ(v.navigationMode, 4);
  EXPECT_EQ(v.styleBits, kWindowStyleFramed | kWindowStyleKeepsFocus);
  EXPECT_EQ(v.kindBits, kWindowKindChild);
  EXPECT_EQ(v.outputBits, kOutputHasCaption);
  EXPECT_EQ(v.borderStyle, kBorderStylePlatform);
  EXPECT_EQ(v.windowState, 2);
  EXPECT_EQ(v.parent, 3);
  EXPECT_EQ(geometry(v), std::vector<int>({4, 10, 6, 30}));
  // The frame takes one cell on each side: 6 - 2 rows and 30 - 2 columns.
  EXPECT_EQ(std::vector<int>({v.textRows, v.textColumns}), std::vector<int>({4, 28}));
  EXPECT_EQ(std::vector<int>({v.formHeight, v.formWidth}), std::vector<int>({6, 30}));
  EXPECT_EQ(std::vector<int>(v.furtherValues, v.furtherValues + 3), std::vector<int>({0, 30, 6}));
  EXPECT_EQ(v.borderAttribute, 0x11);
  EXPECT_EQ(std::vector<int>({v.borderForeground, v.borderColour}), std::vector<int>({6, 7}));
  // The record's '.' is replaced by a blank here, while the background window keeps it.
  EXPECT_EQ(v.fillCharacter, ' ');
  // The first cell inside the frame, counted from 1. Without a platform frame the cursor starts at
  // 1, 1.
  EXPECT_EQ(std::vector<int>({v.cursorRow, v.cursorColumn}), std::vector<int>({2, 2}));
  EXPECT_EQ(std::string(v.borderCharacters, 8), "abcdefgh");
  EXPECT_STREQ(v.title, "Orders of the day");
  // The buffer covers the frame too: 180 cells, not the 4 by 28 of the text area.
  EXPECT_EQ(v.cellCount, 6 * 30);
  EXPECT_EQ(fakeTable.cells[number], 6 * 30);
  // The colour slots of the record reach the platform window, swapped by
  // the reverse bit of the text attribute.
  EXPECT_EQ(w->colours[COLOUR_TEXT_FG], GetSysColor(5) % 17 - 1);
  // The system colour numbers lie one above the platform's colour indexes, hence the less 1.
  EXPECT_EQ(w->colours[COLOUR_TEXT_BG], GetSysColor(3) - 1);
}

TEST_F(NewWindow, AnUnframedWindowIsAChildOfTheDesktop) {
  WindowRecord r = record("notes");
  r.captionKind = 1;
  // The record asks for moving, a status line and a caption but has no border, and the style check
  // below shows that none of them reaches the platform window.
  r.flags = kRecordMovable | kRecordStatusLine;
  r.foregroundSlot = r.backgroundSlot = 0;
  r.requestedState = -1;
  ASSERT_EQ(open(r), 0);
  const WMWindowValues &v = valuesOf(number);
  WND *w = v.platformWindow;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowClass, CLS_VAKCHILD);
  EXPECT_EQ(w->parent, desktop);
  EXPECT_EQ(w->style & (WS_CAPTION | WS_MOVABLE | WS_STATUSROW | WS_OWNVSCROLL), 0u);
  EXPECT_EQ(w->title, nullptr);
  EXPECT_EQ(v.statusBar, nullptr);
  EXPECT_EQ(v.borderStyle, kBorderStyleCells);
  EXPECT_EQ(v.outputBits, 0);
  // This bit is set without a border as well, so it does not tell the two sorts of window apart;
  // borderStyle does.
  EXPECT_EQ(v.styleBits, kWindowStyleFramed);
  EXPECT_EQ(v.windowState, 3);
  // Slots 0 under window 0 become 20 and 17.
  EXPECT_EQ(std::vector<int>({v.foregroundSlot, v.backgroundSlot}), std::vector<int>({20, 17}));
  EXPECT_EQ(std::vector<int>({v.textRows, v.textColumns}), std::vector<int>({6, 30}));
  EXPECT_EQ(v.cellCount, 6 * 30);
  EXPECT_EQ(std::vector<int>({v.cursorRow, v.cursorColumn}), std::vector<int>({1, 1}));
  // Under another parent the slots stay 0.
  ASSERT_EQ(open(r, 2), 0);
  EXPECT_EQ(std::vector<int>({valuesOf(number).foregroundSlot, valuesOf(number).backgroundSlot}),
            std::vector<int>({0, 0}));
  // Colours given as RGB become colour indexes, which the platform window
  // shows while RGB colours are in use.
  WS().useRgbColours = true;
  r.colourBits = kColourBitRgbForeground | kColourBitRgbBackground;
  r.rgbForeground = 0xffffff;
  r.rgbBackground = 0x000000;
  // Without the swap the foreground and background can be checked directly against the RGB values
  // given.
  r.textAttribute = 0;
  ASSERT_EQ(open(r), 0);
  const WMWindowValues &rgb = valuesOf(number);
  EXPECT_EQ(rgb.colourBits, r.colourBits);
  // White becomes 16 and black 1 in the table; the platform window shows them one lower, as 15 and
  // 0.
  EXPECT_EQ(std::vector<int>({rgb.rgbForeground, rgb.rgbBackground}), std::vector<int>({16, 1}));
  const int8_t *shown = rgb.platformWindow->colours;
  EXPECT_EQ(std::vector<int>({shown[COLOUR_TEXT_FG], shown[COLOUR_TEXT_BG]}), std::vector<int>({15, 0}));
}

TEST_F(NewWindow, TheGeometryInCellsAndInTwips) {
  // A size of 0 reaches to the last cell: on the 25 by 80 screen, row 5 gives 25 - 5 + 1 = 21 rows
  // and column 10 gives 71 columns. Twips scale differently on the two axes: 1000 gives column 11
  // but height 5. One missing twip value sends the whole geometry back to cells.
  struct Case {
    const char *what;
    int height, width, row, column;
    int32_t twipRow, twipColumn, twipHeight, twipWidth;
    bool twips;
    int windowKind;
    std::vector<int> expected;  // row, column, height, width
  } cases[] = {
      {"to the last row and column", 0, 0, 5, 10, kTwipNotGiven, kTwipNotGiven, kTwipNotGiven, kTwipNotGiven,
       false, 0, {5, 10, 21, 71}},
      {"of the parent window", 0, 0, 3, 4, kTwipNotGiven, kTwipNotGiven, kTwipNotGiven, kTwipNotGiven, false, 2,
       {3, 4, 8, 27}},
      {"a position code", 0, 20, 5, kPositionCodeColumn, kTwipNotGiven, kTwipNotGiven, kTwipNotGiven,
       kTwipNotGiven, false, 0, {1, 26, 25, 20}},
      {"twips in use", 3, 10, 2, 2, 500, 1000, 1000, 2000, true, 0, {3, 11, 5, 21}},
      {"twips not in use, cells given", 3, 10, 2, 2, 500, 1000, 1000, 2000, false, 0, {2, 2, 3, 10}},
      {"twips not in use, no cells", 0, 0, 2, 2, 500, 1000, 1000, 2000, false, 0, {3, 11, 5, 21}},
      {"twips in use, twip size missing", 3, 10, 2, 2, 500, 1000, kTwipNotGiven, 2000, true, 0, {2, 2, 3, 10}},
  };
  // The parent's extent, which matters for window kind 2: from row 3 and column 4 there remain 10
  // - 3 + 1 = 8 rows and 30 - 4 + 1 = 27 columns.
  fakeTable.extentRows = 10;
  fakeTable.extentColumns = 30;
  for (const Case &c : cases) {
    // The windows of earlier rounds are not closed, and there are more cases than slots, so the
    // flags are cleared to give each round slot 0.
    for (bool &u : fakeTable.used) u = false;
    fakeTable.aligns.clear();
    CNFSetValue(OPT_USE_TWIP_DIMENSIONS, c.twips ? "yes" : "no");
    WindowRecord r = record("geometry");
    r.height = c.height;
    r.width = c.width;
    r.row = c.row;
    r.column = c.column;
    r.twipRow = c.twipRow;
    r.twipColumn = c.twipColumn;
    r.twipHeight = c.twipHeight;
    r.twipWidth = c.twipWidth;
    r.windowKind = c.windowKind;
    ASSERT_EQ(open(r, 1), 0) << c.what;
    // In the position code case the missing height is worked out after the alignment: row 1 from
    // the hook leaves 25 - 1 + 1 = 25 rows.
    EXPECT_EQ(geometry(valuesOf(number)), c.expected) << c.what;
  }
  // The position code 5 (bottom, centred) without a height is aligned as
  // code 6 (top, centred) on both axes.
  CNFSetValue(OPT_USE_TWIP_DIMENSIONS, "no");
  for (bool &u : fakeTable.used) u = false;
  WindowRecord r = record("code");
  r.height = 0;
  r.width = 20;
  // With kPositionCodeColumn in the column, the row holds a position code and not a row.
  r.row = 5;
  r.column = kPositionCodeColumn;
  ASSERT_EQ(open(r), 0);
  // One call for each axis, the first with the missing height as size 0, the second with the width
  // of 20. Both carry the replaced code.
  EXPECT_EQ(fakeTable.aligns, std::vector<std::vector<int>>({{-1, 1, 6, 0}, {-1, 2, 6, 20}}));
  // Without a width the horizontal part becomes left as well (6 -> 9).
  fakeTable.aligns.clear();
  r.width = 0;
  ASSERT_EQ(open(r), 0);
  EXPECT_EQ(fakeTable.aligns, std::vector<std::vector<int>>({{-1, 1, 9, 0}, {-1, 2, 9, 0}}));
}

// A class procedure whose window does not survive its creation.
long dyingProc(WND *w, int message, long wparam, long lparam) {
  // The window is destroyed inside its own creation, so the open finds no live platform window
  // although the class exists.
  if (message == WM_CREATE) {
    DestroyWindow(w);
    return 1;
  }
  return DefWindowProc(w, message, wparam, lparam);
}

TEST_F(NewWindow, AFailedPlatformWindowShowsTheBoxAndGivesTheClampResult) {
  // The record has no border, so the open uses the child class; replacing the popup's procedure
  // would have no effect here.
  WSClassTable()[CLS_VAKCHILD].wndProc = dyingProc;
  fakeTable.clampResult = 3803;
  clearRecords();
  EXPECT_EQ(open(record("lost")), 3803);
  EXPECT_EQ(number, -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not open window.");
  EXPECT_EQ(boxes[0].caption, "VAK Error");
  // Neither values nor cells appear: the open gives up before the table hears of a platform
  // window, and just the slot has to be given back.
  EXPECT_EQ(fakeTable.calls, std::vector<std::string>({"take", "alloc", "free"}));
  EXPECT_FALSE(fakeTable.used[0]);
}

TEST_F(NewWindow, TheLastStepsInOrderTheFirstFailureGivesTheResult) {
  // Each failing case gives a different number, so the result also tells which step it came from.
  // The tail shows that later steps are skipped and the slot is freed.
  struct Case {
    int prepare, link, clear;
    int result;
    std::vector<std::string> tail;
  } cases[] = {
      {0, 0, 0, 0, {"prepare", "link top", "break", "clear 1 1"}},
      {3806, 0, 0, 3806, {"prepare", "free"}},
      {0, 3802, 0, 3802, {"prepare", "link top", "free"}},
      {0, 0, 3809, 3809, {"prepare", "link top", "break", "clear 1 1", "free"}},
  };
  for (const Case &c : cases) {
    for (bool &u : fakeTable.used) u = false;
    fakeTable.calls.clear();
    fakeTable.prepareResult = c.prepare;
    fakeTable.linkResult = c.link;
    fakeTable.clearResult = c.clear;
    // Counted anew in each round, because the window of the successful first case stays open.
    const size_t windows = WSLiveWindowCount();
    EXPECT_EQ(open(record("steps")), c.result);
    EXPECT_EQ(number, c.result ? -1 : 0);
    // Skips take, alloc, values and cells, which come first in each of these cases.
    std::vector<std::string> tail(fakeTable.calls.begin() + 4, fakeTable.calls.end());
    EXPECT_EQ(tail, c.tail) << c.result;
    // A failed open leaves no platform window behind.
    EXPECT_EQ(WSLiveWindowCount(), windows + (c.result ? 0 : 1)) << c.result;
  }
}

}  // namespace
