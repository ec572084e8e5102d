// Colours (system colours, class colours and their settings, RGB mapping),
// mnemonic letters, the mouse and its pointer, and the cursor save stack.
#include <cstdio>
#include <fstream>

#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"
#include "windows/window_services.h"
#include "temp_dir.h"
#include "window_fixture.h"

namespace {
// Checks the services underneath the windows: colour settings turned into per-class colour bytes,
// system and RGB colour mapping, mnemonic keys, and the pointer and caret state. Configuration
// text goes through a file in a temporary directory, and InitColors then has to run before the new
// settings appear in the class table. Settings and system colours count from 1, while class bytes
// count from 0. These tables and states are global, so TearDown resets the settings and tests that
// need a mouse start it themselves.
class Device : public WindowTest {
 protected:
  void TearDown() override {
    CNFResetForTests();
    WindowTest::TearDown();
  }
  void readConfig(const std::string &text) {
    std::string path = dir.path() + "/config.vak";
    std::ofstream(path) << text;
    // Settings from an earlier text are dropped first, so each call starts from the defaults plus
    // its own lines.
    CNFResetForTests();
    CNFReadConfigFile(path.c_str(), 1);
  }
  TempDir dir;
};

// The eight bytes are foreground and background pairs; the first pair is for text and the second
// for highlighted text.
struct ColourRow {
  int cls;
  int8_t bytes[8];
};
// Values before any settings are applied. The row of -1 for CLS_TEXT stands for no colours of its
// own; such a child takes its parent's.
const ColourRow kDefaults[] = {
    {CLS_NORMAL, {7, 0, 7, 0, 7, 0, 7, 0}},        {CLS_APPLICATION, {7, 1, 7, 1, 7, 1, 7, 1}},
    {CLS_TEXTBOX, {0, 7, 7, 0, 0, 7, 0, 7}},       {CLS_LISTBOX, {0, 7, 7, 0, 7, 1, 0, 7}},
    {CLS_EDITBOX, {0, 7, 7, 1, 7, 1, 0, 7}},       {CLS_MENUBAR, {0, 7, 0, 3, 0, 7, 8, 4}},
    {CLS_POPDOWNMENU, {0, 3, 0, 7, 0, 3, 8, 4}},   {CLS_DIALOG, {7, 1, 7, 0, 7, 1, 7, 1}},
    {CLS_BOX, {7, 1, 7, 1, 7, 1, 7, 1}},           {CLS_GRAPHIC, {7, 1, 7, 1, 7, 1, 7, 1}},
    {CLS_BUTTON, {0, 3, 15, 3, 0, 3, 8, 4}},       {CLS_COMBOBOX, {0, 7, 7, 0, 7, 0, 0, 7}},
    {CLS_TEXT, {-1, -1, -1, -1, -1, -1, -1, -1}},  {CLS_RADIOBUTTON, {7, 1, 0, 7, 7, 1, 7, 1}},
    {CLS_CHECKBOX, {7, 1, 0, 7, 7, 1, 7, 1}},      {CLS_SCROLLBAR, {7, 1, 0, 7, 7, 1, 7, 1}},
    {CLS_VAKRADIOBUTTON, {7, 1, 0, 7, 7, 1, 7, 1}}, {CLS_VAKCHECKBOX, {7, 1, 7, 1, 7, 1, 7, 1}},
    {CLS_STATUSBAR, {0, 7, 7, 1, 0, 7, 0, 3}},     {CLS_HELPBOX, {0, 7, 7, 0, 0, 7, 0, 7}},
    {CLS_MESSAGEBOX, {7, 0, 7, 0, 7, 0, 7, 0}},    {CLS_VAKCHILD, {7, 0, 7, 0, 7, 0, 7, 0}},
    {CLS_VAKPOPUP, {7, 0, 7, 0, 7, 0, 7, 0}},      {CLS_IMAGE, {7, 0, 7, 0, 7, 0, 7, 0}},
    {CLS_FRAME, {7, 0, 7, 0, 7, 0, 7, 0}},         {CLS_TITLEBAR, {2, 7, 2, 7, 2, 7, 2, 7}},
    {CLS_DUMMY, {0, 0, 0, 0, 0, 0, 0, 0}},         {CLS_LE_FRAME, {7, 0, 7, 0, 7, 0, 7, 0}},
};

void expectBytes(int cls, const int8_t *expected) {
  const int8_t *got = WSClassColours(cls);
  // The failure text counts bytes from 1, one more than the array index.
  for (int i = 0; i < COLOUR_BYTES; ++i) EXPECT_EQ(got[i], expected[i]) << WSClassName(cls) << " byte " << i + 1;
}
}  // namespace

TEST_F(Device, ClassColourDefaults) {
  for (const ColourRow &row : kDefaults) expectBytes(row.cls, row.bytes);
}

TEST_F(Device, ColourSettingsOverrideTheClassBytes) {
  // Each number ends up in the class bytes reduced by one: text 3 becomes 2, background 5 becomes
  // 4, menu 6 becomes 5.
  readConfig(
      "window text color 3\nmenu color 6\nmnemonic pen color 12\nactive caption color 9\n"
      "window background color 5\nbutton face color 2\n");
  EXPECT_EQ(InitColors(), 1);
  WND *d = makeDesktop();
  // Created after InitColors, because a window gets its colours from the class at creation.
  WND *edit = make(CLS_EDITBOX, 1, 1, 1, 10, d);
  EXPECT_EQ(edit->colours[COLOUR_TEXT_FG], 2);
  EXPECT_EQ(edit->colours[COLOUR_TEXT_BG], 4);
  EXPECT_EQ(WSClassColours(CLS_RADIOBUTTON)[3], 2);
  // The highlight pair of the radio button is the reverse of normal text: background colour 4 in
  // front, text colour 2 behind.
  EXPECT_EQ(WSClassColours(CLS_RADIOBUTTON)[2], 4);
  EXPECT_EQ(WSClassColours(CLS_POPDOWNMENU)[1], 5);
  EXPECT_EQ(WSClassColours(CLS_POPDOWNMENU)[5], 5);
  EXPECT_EQ(WSClassColours(CLS_MENUBAR)[7], 11);
  EXPECT_EQ(WSClassColours(CLS_TITLEBAR)[7], 8);
  EXPECT_EQ(WSClassColours(CLS_STATUSBAR)[7], 8);
  EXPECT_EQ(WSClassColours(CLS_BUTTON)[1], 1);
  EXPECT_EQ(WSClassColours(CLS_LISTBOX)[5], 4);
  // This setting is absent from the text above, yet the byte moves from 1 in the default table to
  // 7, since InitColors applies the setting's default as well.
  EXPECT_EQ(WSClassColours(CLS_APPLICATION)[1], 7);  // "application workspace color" 8
  // GetSysColor reports the setting unreduced, so 3 here matches the 2 in the class bytes.
  EXPECT_EQ(GetSysColor(20), 3);
  EXPECT_EQ(GetSysColor(24), 6);
}

TEST_F(Device, CaptionFlags) {
  InitColors();
  // No configuration was read, so these three are the defaults; the second half turns every one of
  // them around.
  EXPECT_TRUE(WSCenterCaption());
  EXPECT_FALSE(WSReverseCaption());
  EXPECT_FALSE(WSUseRgbColours());
  readConfig("center caption no\nreverse caption yes\nuse rgb colors yes\n");
  InitColors();
  EXPECT_FALSE(WSCenterCaption());
  EXPECT_TRUE(WSReverseCaption());
  EXPECT_TRUE(WSUseRgbColours());
}

TEST_F(Device, ASessionChangeOfAColourSettingReadsTheColoursAgain) {
  // The hooks are global, so they are copied before installing and put back at the end for the
  // tests that follow.
  RuntimeHooks saved = RTHooks();
  WINInstallRuntimeHooks();
  InitColors();
  CNFSetValue(OPT_WINDOW_TEXT_COLOR, "5");
  // Storing the value changes no colours, and neither does announcing an unrelated property; the
  // byte stays 0 until the colour property itself is announced, then becomes 5 - 1.
  CNFSetSessionProperty(OPT_DEFERRED_WRITES);
  EXPECT_EQ(WSClassColours(CLS_EDITBOX)[0], 0);
  CNFSetSessionProperty(OPT_WINDOW_TEXT_COLOR);
  EXPECT_EQ(WSClassColours(CLS_EDITBOX)[0], 4);
  RTHooks() = saved;
}

TEST_F(Device, SystemColours) {
  InitColors();
  // Just the low byte of the index counts: 256 + 17 gives the same 8 as 17, and -1 behaves like
  // 255. Index 0 and indexes from 40 up give 0.
  struct Case {
    int index, value;
  } cases[] = {{0, 0}, {40, 0}, {-1, 0}, {255, 0}, {1, 1}, {16, 16}, {17, 8}, {18, 16}, {20, 1},
               {29, 9}, {32, 9}, {33, 4}, {38, 8}, {39, 1}, {256 + 17, 8}};
  for (const Case &c : cases) EXPECT_EQ(GetSysColor(c.index), c.value) << c.index;
}

TEST_F(Device, RgbToColorIndexEveryRow) {
  // The rows sit on the limits between levels, 63 against 64 and 191 against 192, and on the 127
  // against 128 split. For example 64, 192, 127 gives 9 while one more step of blue gives 8.
  struct Case {
    int r, g, b, index;
  } cases[] = {
      {0, 192, 0, 11},    {63, 255, 127, 11}, {0, 192, 128, 12},  {0, 64, 0, 3},     {0, 191, 63, 3},
      {0, 64, 64, 4},     {0, 100, 191, 4},   {0, 64, 192, 12},   {0, 0, 0, 1},      {0, 63, 63, 1},
      {0, 0, 64, 2},      {0, 0, 192, 10},    {64, 0, 0, 5},      {191, 63, 63, 5},  {64, 0, 64, 6},
      {64, 0, 192, 14},   {64, 64, 0, 7},     {64, 64, 64, 9},    {191, 191, 191, 9}, {64, 64, 192, 8},
      {64, 192, 127, 9},  {64, 192, 128, 8},  {192, 128, 0, 15},  {192, 128, 128, 16}, {255, 255, 255, 16},
      {192, 0, 0, 13},    {255, 127, 127, 13}, {192, 0, 128, 14},
  };
  for (const Case &c : cases) {
    // Red is the lowest byte and blue the highest, which is why 0x0000ff below is pure red.
    long rgb = c.r | (c.g << 8) | (long(c.b) << 16);
    EXPECT_EQ(RgbToColorIndex(rgb), c.index) << c.r << "," << c.g << "," << c.b;
  }
  EXPECT_EQ(RgbToColorIndex(0x000000), 1);
  EXPECT_EQ(RgbToColorIndex(0xffffff), 16);
  EXPECT_EQ(RgbToColorIndex(0x0000ff), 13);
}

TEST_F(Device, MnemonicLetters) {
  // 800 to 825 are a to z and 826 to 834 are 1 to 9, with 0 last at 835. The neighbours 799 and
  // 836, and the plain character code 65, give no letter.
  struct Case {
    int key, letter;
  } cases[] = {{800, 'a'}, {825, 'z'}, {826, '1'}, {834, '9'}, {835, '0'}, {836, 0}, {799, 0}, {65, 0}};
  for (const Case &c : cases) EXPECT_EQ(MnemonicLetter(c.key), c.letter) << c.key;
}

TEST_F(Device, InitMouseCentresOnTheTerminalAndThePointerMarks) {
  EXPECT_FALSE(MousePresent());
  InitMouse();
  EXPECT_TRUE(MousePresent());
  int x = -1, y = -1;
  GetMousePosition(&x, &y);
  // Half of the 80 by 25 terminal, rounded down: 40 and 12.
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 12);
  EXPECT_EQ(GetMouseButtons(), 0);
  EXPECT_FALSE(MouseReleased());
  WSPointerCell(&x, &y);
  // A column of -1 means that no pointer is drawn, which is separate from the mouse position
  // already being known.
  EXPECT_EQ(x, -1);
  // Not enabled by the forms layer: drawing shows nothing.
  DrawMousePointer();
  EXPECT_FALSE(MousePointerShown());
  WSEnableMouse(true);
  clearRecords();
  DrawMousePointer();
  EXPECT_TRUE(MousePointerShown());
  WSPointerCell(&x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 12);
  DrawMousePointer();  // already drawn there: no cursor placement
  EXPECT_EQ(termCalls, (std::vector<TermCall>{{TermCall::SYNC_CURSOR, 0}}));
  EraseMousePointer();
  EXPECT_FALSE(MousePointerShown());
  ShowMousePointer();
  EXPECT_TRUE(MousePointerShown());
  HideMousePointer();
  EXPECT_FALSE(MousePointerShown());
}

TEST_F(Device, CursorStackKeepsThePointerCell) {
  InitMouse();
  WSEnableMouse(true);
  DrawMousePointer();
  PlaceCaret(5, 6);
  PushCursor();
  PlaceCaret(1, 1);
  // Moves the mouse and draws there, so that the pop has a different caret and a different pointer
  // cell to undo.
  WSSetMouseStateForTests(2, 3, 0, false);
  DrawMousePointer();
  PopCursor();
  int column, row, px, py;
  GetCursorPosition(&column, &row);
  WSPointerCell(&px, &py);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 6);
  EXPECT_EQ(px, 40);
  EXPECT_EQ(py, 12);
  // The stack held one entry, so this second pop must leave the caret at column 5.
  PopCursor();  // empty: nothing changes
  GetCursorPosition(&column, &row);
  EXPECT_EQ(column, 5);
}

TEST_F(Device, TextAndHighlightColours) {
  WND *d = makeDesktop();
  WND *list = make(CLS_LISTBOX, 1, 1, 3, 10, d);
  // Selects the list box's first colour pair, 0 on 7; the highlight pair below is the exact
  // reverse.
  SetTextColours(list);
  EXPECT_EQ(WSCurrentForeground(), 0);
  EXPECT_EQ(WSCurrentBackground(), 7);
  SetHighlightColours(list);
  EXPECT_EQ(WSCurrentForeground(), 7);
  EXPECT_EQ(WSCurrentBackground(), 0);
}
