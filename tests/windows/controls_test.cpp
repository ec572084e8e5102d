// The simple controls: TEXT with mnemonics and its re-wrap, BUTTON with its
// shadow, default frame, disabled look and press, the form check and radio
// boxes, FRAME and BOX, and the relay of paints to children.
#include <string>
#include <vector>

#include "window_fixture.h"
#include "windows/window_state.h"

namespace {

class Controls : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    startScreen(30, 14);
    desktop = makeDesktop();
    parent = make(CLS_NORMAL, 0, 0, 14, 30, desktop, WS_VISIBLE);
  }
  // A control bound to an item record of the fixture.
  WND *control(int cls, int x, int y, int height, int width, DialogItem &item, uint32_t style = WS_VISIBLE) {
    WND *w = make(cls, x, y, height, width, parent, style);
    w->formItem = &item;
    w->fillChar = '.';
    return w;
  }
  static DialogItem itemOf(const char *data, int state = 1, int id = 0, int height = 1) {
    DialogItem item{};
    item.dataText = const_cast<char *>(data);
    item.currentState = state;
    item.id = id;
    item.height = height;
    return item;
  }
  static std::string row(int y, int x, int n) { return ScreenGrid()[size_t(y)].substr(size_t(x), size_t(n)); }
  static uint8_t cellChar(int x, int y) { return uint8_t(GetScreenCell(x, y) & 0xff); }
  static int cellFg(int x, int y) { return int(GetScreenCell(x, y) >> 8) & 0xf; }
  static int cellBg(int x, int y) { return int(GetScreenCell(x, y) >> 12) & 0xf; }
  static void paint(WND *w) { SendMessage(w, WM_PAINT, 0, 0); }
  WND *desktop = nullptr;
  WND *parent = nullptr;
};

TEST_F(Controls, TextTakesTheDataTextWithItsMnemonics) {
  DialogItem item = itemOf("&File menu\nsecond\nthird", 1, 0, 2);
  WND *w = control(CLS_TEXT, 1, 1, 3, 12, item);
  paint(w);
  EXPECT_EQ(w->lineCount, 2);
  EXPECT_EQ(row(1, 1, 12), "File menu...");
  EXPECT_EQ(row(2, 1, 12), "second......");
  EXPECT_EQ(row(3, 1, 12), "............");
  // The mnemonic letter in the pen of the menus, on the text background.
  EXPECT_EQ(cellFg(1, 1), WSClassColours(CLS_POPDOWNMENU)[7] & 0xf);
  EXPECT_EQ(cellBg(1, 1), w->colours[COLOUR_TEXT_BG] & 0xf);
  EXPECT_EQ(cellFg(2, 1), w->colours[COLOUR_TEXT_FG] & 0xf);
  // A static text takes neither the focus nor clicks.
  EXPECT_EQ(SendMessage(w, WM_SETFOCUS, 1, 0), 1);
  EXPECT_NE(GetFocus(), w);
  EXPECT_EQ(SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(2, 1)), 1);
  // Lines of its own are drawn with their mnemonics too.
  SetWindowText(w, "a&bc");
  EXPECT_EQ(row(1, 1, 4), "abc.");
  EXPECT_EQ(cellFg(2, 1), WSClassColours(CLS_POPDOWNMENU)[7] & 0xf);
}

TEST_F(Controls, TextRewrapsAtOneColumnLessThanItsWidth) {
  DialogItem item = itemOf(nullptr);
  WND *w = control(CLS_TEXT, 0, 0, 3, 11, item);
  SendMessage(w, WM_SETTEXT, reinterpret_cast<long>("the quick brown fox"), 0);
  SendMessage(w, WM_COMMAND, TC_REFORMAT, 0);
  EXPECT_STREQ(w->text, "the quick\nbrown fox");
  EXPECT_EQ(w->lineCount, 2);
  EXPECT_EQ(w->modified, 1);
  EXPECT_EQ(row(0, 0, 11), "the quick..");
  EXPECT_EQ(row(1, 0, 11), "brown fox..");
}

TEST_F(Controls, DefaultButtonFaces) {
  struct Case {
    int width;
    std::string face;
  } cases[] = {{10, "  < OK >  "}, {5, " OK  "}};
  for (const Case &c : cases) {
    DialogItem item = itemOf("OK");
    WND *w = control(CLS_BUTTON, 2, 2, 1, c.width, item, WS_VISIBLE | BS_DEFAULT);
    w->fillChar = ' ';
    paint(w);
    EXPECT_EQ(row(2, 2, c.width), c.face) << c.width;
    DestroyWindow(w);
  }
}

TEST_F(Controls, ButtonShadowAndDisabledText) {
  parent->colours[COLOUR_TEXT_BG] = 5;
  DialogItem item = itemOf("&Cancel", 0);
  WND *w = control(CLS_BUTTON, 2, 2, 1, 8, item, WS_VISIBLE | BS_SHADOW);
  w->fillChar = ' ';
  paint(w);
  EXPECT_EQ(row(2, 2, 8), " Cancel ");
  // The disabled text in byte 7 of the colours.
  EXPECT_EQ(cellFg(3, 2), w->colours[COLOUR_EXTRA_FG] & 0xf);
  // The shadow: 223 below from column 1, 222 to the right, foreground 0 on the parent's background.
  for (int x = 3; x <= 10; ++x) EXPECT_EQ(cellChar(x, 3), 223) << x;
  EXPECT_EQ(cellChar(2, 3), ' ');
  EXPECT_EQ(cellChar(10, 2), 222);
  EXPECT_EQ(cellFg(10, 2), 0);
  EXPECT_EQ(cellBg(10, 2), 5);
  // A disabled button rings the bell and posts nothing.
  clearRecords();
  EXPECT_EQ(SendMessage(w, WM_KEYDOWN, KEY_ACCEPT, 0), 1);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(QueuedPosts(WM_COMMAND), 0);
}

TEST_F(Controls, APressPostsTheCommandAndAFocusedButtonIsHighlighted) {
  DialogItem item = itemOf("&Go", 1, 42);
  WND *w = control(CLS_BUTTON, 2, 2, 1, 6, item, WS_VISIBLE | BS_SHADOW);
  paint(w);
  clearRecords();
  EXPECT_EQ(SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(3, 2)), 1);
  // The pressed face was drawn, then the button repainted.
  bool pressed = false;
  for (const TermRun &r : runs) pressed = pressed || r.text.find(char(222)) != std::string::npos;
  EXPECT_TRUE(pressed);
  EXPECT_EQ(countOf(w, WM_PAINT), 1);
  SendMessage(w, WM_KEYDOWN, KEY_ACCEPT, 0);
  DispatchMessages();
  auto commands = messagesOf(parent, WM_COMMAND);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].wparam, 42);
  EXPECT_EQ(commands[0].lparam, 0);
  // Focused: the line in the highlight colours.
  SendMessage(w, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(cellBg(3, 2), w->colours[COLOUR_HIGHLIGHT_BG] & 0xf);
  EXPECT_EQ(SendMessage(w, TM_SCROLLCOLUMN, 1, 0), 1);
}

TEST_F(Controls, CheckBoxStatesAndTheirMarks) {
  DialogItem item = itemOf("&Yes\nignored", 2);
  WND *w = control(CLS_VAKCHECKBOX, 1, 1, 1, 10, item);
  paint(w);
  EXPECT_EQ(cellChar(2, 1), 9);
  EXPECT_EQ(row(1, 1, 8), "[?] Yes.");
  SendMessage(w, WM_KEYDOWN, KEY_SPACE, 0);
  EXPECT_EQ(item.currentState, 3);
  EXPECT_EQ(row(1, 1, 4), "[ ] ");
  SendMessage(w, WM_KEYDOWN, KEY_SPACE, 0);
  EXPECT_EQ(item.currentState, 2);
  EXPECT_EQ(cellChar(2, 1), 9);
  SendMessage(w, BM_SETCHECK, 1, 0);
  EXPECT_EQ(row(1, 1, 4), "[X] ");
  EXPECT_EQ(SendMessage(w, BM_GETCHECK, 0, 0), 1);
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(2, 1));
  EXPECT_EQ(SendMessage(w, BM_GETCHECK2, 0, 0), 0);
  // 90 gives the data text and its length.
  char buffer[32];
  EXPECT_EQ(SendMessage(w, WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer), 12);
  EXPECT_STREQ(buffer, "&Yes\nignored");
  // Without a data text only the box.
  DialogItem bare = itemOf(nullptr, 1);
  WND *box = control(CLS_VAKCHECKBOX, 1, 3, 1, 10, bare);
  paint(box);
  EXPECT_EQ(row(3, 1, 6), "[X] ..");
  EXPECT_EQ(SendMessage(box, WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer), 0);
}

TEST_F(Controls, RadioButtonsKeepTheirStateAndTheCaretSitsOnTheMark) {
  struct Case {
    int state;
    uint8_t mark;
  } cases[] = {{0, ' '}, {1, 255}, {2, 253}};
  for (const Case &c : cases) {
    DialogItem item = itemOf("one", c.state);
    WND *w = control(CLS_VAKRADIOBUTTON, 4, 5, 1, 10, item);
    paint(w);
    EXPECT_EQ(cellChar(4, 5), '(');
    EXPECT_EQ(cellChar(5, 5), c.mark) << c.state;
    SendMessage(w, WM_KEYDOWN, KEY_SPACE, 0);
    EXPECT_EQ(item.currentState, c.state);
    SendMessage(w, BM_SETCHECK2, 1, 0);
    EXPECT_EQ(SendMessage(w, BM_GETCHECK, 0, 0), 1);
    SendMessage(w, WM_SETFOCUS, 1, 0);
    int column = -1, screenRow = -1;
    GetCursorPosition(&column, &screenRow);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(screenRow, 5);
    EXPECT_TRUE(WSCaretShown());
    SendMessage(w, WM_SETFOCUS, 0, 0);
    EXPECT_FALSE(WSCaretShown());
    DestroyWindow(w);
  }
}

TEST_F(Controls, FrameShowsAndPaintsItsChildren) {
  DialogItem frameItem = itemOf(nullptr), childItem = itemOf("kid");
  WND *frame = control(CLS_FRAME, 2, 2, 6, 16, frameItem, WS_BORDER);
  // A child of a frame is placed inside its border; items are linked when made.
  WND *kid = make(CLS_TEXT, 1, 1, 1, 6, frame, WS_VISIBLE);
  kid->formItem = &childItem;
  WSLinkOnTop(kid);
  EXPECT_EQ(kid->left, 2 + 1 + 1);
  EXPECT_EQ(kid->top, 2 + 1 + 1);
  clearRecords();
  SendMessage(frame, WM_SHOWWINDOW, 0, 0);
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_EQ(parent->lastChild, frame);
  EXPECT_EQ(countOf(kid, WM_SHOWWINDOW), 1);
  // The frame's own paint during the show is not relayed.
  auto paints = messagesOf(kid, WM_PAINT);
  EXPECT_EQ(paints.size(), 1u);
  // Later paints are relayed, in the child's coordinates.
  clearRecords();
  Rect r = {2, 2, 4, 2};
  SendMessage(frame, WM_PAINT, reinterpret_cast<long>(&r), 0);
  paints = messagesOf(kid, WM_PAINT);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_NE(paints[0].wparam, 0);
  EXPECT_EQ(countOf(kid, WM_NCPAINT), 1);
  // An empty rectangle in the child's coordinates is skipped.
  clearRecords();
  Rect outside = {12, 4, 14, 4};
  RelayToChildren(frame, WM_PAINT, reinterpret_cast<long>(&outside), 0);
  EXPECT_EQ(countOf(kid, WM_PAINT), 0);
  // 185 invalidates the rectangle in the child's coordinates.
  Rect some = {2, 2, 3, 2};
  kid->redraw = 0;
  RelayToChildren(frame, WM_UPDATE, reinterpret_cast<long>(&some), 0);
  EXPECT_EQ(kid->updateRect.left, 0);
  EXPECT_EQ(kid->updateRect.right, 1);
  EXPECT_EQ(kid->updateRect.top, 0);
  // 213: every child gets it, and with redraw on and lparam 0 is updated.
  clearRecords();
  RelayToChildren(frame, WM_SETREDRAW, 1, 0);
  EXPECT_EQ(countOf(kid, WM_SETREDRAW), 1);
  EXPECT_EQ(kid->redraw, 1);
  EXPECT_EQ(kid->updateRect.right, -1);
  // No focus; presses go to the parent with the shift state and the position.
  EXPECT_EQ(SendMessage(frame, WM_SETFOCUS, 1, 0), 0);
  SendMessage(frame, WM_LBUTTONDOWN, 3, PackPos(5, 4));
  DispatchMessages();
  auto presses = messagesOf(parent, WM_LBUTTONDOWN);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].wparam, 3);
  EXPECT_EQ(presses[0].lparam, PackPos(5, 4));
}

TEST_F(Controls, ABoxDrawsItsFrameInItsFrameColours) {
  DialogItem item = itemOf(nullptr);
  WND *box = control(CLS_GRAPHIC, 1, 1, 3, 6, item);
  box->colours[COLOUR_FRAME_FG] = 9;
  paint(box);
  EXPECT_EQ(box->colours[COLOUR_TEXT_FG], 9);
  EXPECT_EQ(row(1, 1, 6), "r----t");
  EXPECT_EQ(row(3, 1, 6), "l----j");
  EXPECT_EQ(SendMessage(box, WM_NCPAINT, 0, 0), 1);
  EXPECT_EQ(SendMessage(box, WM_SETFOCUS, 1, 0), 0);
}

}  // namespace
