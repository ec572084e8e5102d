// The clipboard and the cut, copy, paste and insert-mode commands of the
// text controls; the mnemonic text form; the temporary text buffers.
#include "window_fixture.h"

#include <cstring>
#include <string>

#include "runtime/memory/tree_pool.h"
#include "windows/window_state.h"

namespace {

class Clipboard : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    startScreen(20, 6);
    desktop = makeDesktop();
  }
  // Three rows by twelve columns in the top left corner, so the box's first line is the start of
  // screen row 0.
  WND *box(uint32_t style = WS_VISIBLE) { return make(CLS_TEXTBOX, 0, 0, 3, 12, desktop, style); }
  static void setText(WND *w, const char *text) { SendMessage(w, WM_SETTEXT, reinterpret_cast<long>(text), 0); }
  static void select(WND *w, int sl, int sc, int el, int ec) {
    w->selStartLine = sl;
    w->selStartColumn = sc;
    w->selEndLine = el;
    w->selEndColumn = ec;
  }
  // Takes the bytes by their count and not up to a terminator. No clipboard and an empty one both
  // come back as an empty string.
  static std::string clip() {
    int n = 0;
    const char *bytes = WSClipboard(&n);
    return bytes ? std::string(bytes, size_t(n)) : std::string();
  }
  WND *desktop = nullptr;
};

TEST_F(Clipboard, CopyingASelectionAcrossAHardBreak) {
  WND *w = box();
  setText(w, "ab\rcd");
  select(w, 0, 2, 1, 1);
  CopySelection(w);
  EXPECT_EQ(clip(), "\rc");
  // Ordered start and end give the same bytes; no selection changes nothing.
  select(w, 1, 1, 0, 2);
  CopySelection(w);
  EXPECT_EQ(clip(), "\rc");
  // Start equal to end means no selection, and the earlier clipboard must survive it.
  select(w, 0, 0, 0, 0);
  CopySelection(w);
  EXPECT_EQ(clip(), "\rc");
}

TEST_F(Clipboard, InsertAtTheCaret) {
  WND *w = box();
  setText(w, "abcd\nef");
  w->caretLine = 1;
  w->caretColumn = 1;
  EXPECT_EQ(InsertAtCaret(w, "XY\nZ", 4), 1);
  EXPECT_STREQ(w->text, "abcd\neXY\nZf");
  EXPECT_EQ(w->lineCount, 3);
  // "abcd\n" takes 5 bytes and "eXY\n" 4, so the third line starts at 9.
  EXPECT_EQ(w->lineOffsets[2], 9);
  EXPECT_EQ(w->modified, 1);
  EXPECT_EQ(w->caretLine, 1);
  EXPECT_EQ(w->caretColumn, 1);
  // Nothing to insert.
  EXPECT_EQ(InsertAtCaret(w, nullptr, 3), 0);
  EXPECT_EQ(InsertAtCaret(w, "q", 0), 0);
  // At the limit.
  w->textLimit = 11;
  // The text is already 11 bytes long, so not even one more fits, and the refusal leaves it as it
  // was.
  EXPECT_EQ(InsertAtCaret(w, "q", 1), 0);
  EXPECT_STREQ(w->text, "abcd\neXY\nZf");
  // Into an empty control.
  WND *empty = box();
  EXPECT_EQ(InsertAtCaret(empty, "hi", 2), 1);
  EXPECT_STREQ(empty->text, "hi");
  EXPECT_EQ(empty->lineCount, 1);
}

TEST_F(Clipboard, Commands) {
  WND *w = box();
  setText(w, "hello world");
  // 39 toggles the insert mode.
  EXPECT_EQ(SendMessage(w, WM_COMMAND, TC_INSERTMODE, 0), 1);
  EXPECT_EQ(w->insertMode, 1);
  SendMessage(w, WM_COMMAND, TC_INSERTMODE, 0);
  EXPECT_EQ(w->insertMode, 0);
  // 57 copies and clears the selection.
  select(w, 0, 0, 0, 5);
  // Cleared after the selection is set, so the paint counted below is the command's own.
  clearRecords();
  EXPECT_EQ(SendMessage(w, WM_COMMAND, TC_COPY, 0), 1);
  EXPECT_EQ(clip(), "hello");
  EXPECT_EQ(w->selEndColumn, 0);
  EXPECT_EQ(countOf(w, WM_PAINT), 1);
  // 56 copies, then sends 61 to the control.
  select(w, 0, 6, 0, 11);
  clearRecords();
  SendMessage(w, WM_COMMAND, TC_CUT, 0);
  EXPECT_EQ(clip(), "world");
  auto commands = messagesOf(w, WM_COMMAND);
  // The first is the cut sent by the test, the second the one the control sends itself.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[1].wparam, TC_DELETESEL);
  // 58 inserts the clipboard at the caret; the caret stays.
  w->caretLine = 0;
  w->caretColumn = 0;
  SendMessage(w, WM_COMMAND, TC_PASTE, 0);
  // The whole of "hello world" is still behind the pasted word: in this TEXTBOX the cut took no
  // text away.
  EXPECT_STREQ(w->text, "worldhello world");
  EXPECT_EQ(w->caretColumn, 0);
  // The box is 12 columns wide, so the 16 characters are cut there on the screen.
  EXPECT_EQ(ScreenGrid()[0].substr(0, 12), "worldhello w");
}

TEST_F(Clipboard, PasteWithAnEmptyClipboardInsertsNothing) {
  WND *w = box();
  setText(w, "abc");
  SendMessage(w, WM_COMMAND, TC_PASTE, 0);
  EXPECT_STREQ(w->text, "abc");
  // Setting the text does not count as a modification, and neither does a paste of nothing.
  EXPECT_EQ(w->modified, 0);
}

TEST_F(Clipboard, PasswordControlsNeverGiveTheirText) {
  WND *plain = box();
  setText(plain, "open");
  select(plain, 0, 0, 0, 4);
  // Puts a known text on the clipboard, so that a refused copy shows as "open" left in place.
  CopySelection(plain);
  WND *secret = box(WS_VISIBLE | WS_PASSWORD);
  setText(secret, "s3cret");
  select(secret, 0, 0, 0, 6);
  for (long command : {TC_COPY, TC_CUT}) {
    clearRecords();
    EXPECT_EQ(SendMessage(secret, WM_COMMAND, command, 0), 1);
    EXPECT_EQ(clip(), "open");
    EXPECT_EQ(bells, 1);
    // Just the command sent by the test: a refused cut stops before it sends the deletion, and the
    // selection stays.
    EXPECT_EQ(countOf(secret, WM_COMMAND), 1);
    EXPECT_EQ(secret->selEndColumn, 6);
  }
  // Paste into it works.
  SendMessage(secret, WM_COMMAND, TC_PASTE, 0);
  EXPECT_STREQ(secret->text, "opens3cret");
}

class Mnemonic : public WindowTest {};

TEST_F(Mnemonic, RenderMnemonicText) {
  // This colour becomes the second byte of the mark, 0x80 + 4 = 0x84; the argument 3 becomes the
  // third, 0x83.
  WS().classColours[CLS_POPDOWNMENU][7] = 4;
  char out[64];
  // Four letters, three bytes before the marked one and one after it make 8; the & is dropped.
  EXPECT_EQ(RenderMnemonicText(out, "&File", false, 3), 8);
  // The literal is split before F because F is a hex digit and would be read as part of \x83.
  EXPECT_EQ(std::string(out, 8), std::string("\xae\x84\x83" "F\xaf" "ile"));
  EXPECT_EQ(RenderMnemonicText(out, "&File", true, 3), 4);
  EXPECT_STREQ(out, "File");
  // The text ends at the line break, so "more" is not rendered.
  EXPECT_EQ(RenderMnemonicText(out, "Sa&ve\nmore", false, 1), 8);
  EXPECT_EQ(std::string(out, 8), std::string("Sa\xae\x84\x81" "v\xaf" "e"));
  EXPECT_EQ(RenderMnemonicText(out, "", false, 1), 0);
  // Cut to the room given.
  EXPECT_EQ(RenderMnemonicText(out, "abcdef", false, 1, 4), 3);
  EXPECT_STREQ(out, "abc");
}

class TempBuffers : public testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early, so moved fronts don't reach the next test.
  void TearDown() override { TRResetFronts(); }
};

TEST_F(TempBuffers, ReleaseSetsTheStatementFrontBackToTheMark) {
  ASSERT_EQ(TRInitPool(), 0);
  uint16_t mark = 0;
  EXPECT_EQ(WSTempMark(&mark), 0);
  EXPECT_EQ(mark, TRGetFront(1));
  void *a = WSTempAlloc(300);
  void *b = WSTempAlloc(500);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  std::memset(a, 'a', 300);
  std::memset(b, 'b', 500);
  EXPECT_NE(TRGetFront(1), mark);
  // Only a is freed by itself; b is given back by the release to the mark.
  WSTempFree(a);
  EXPECT_EQ(WSTempRelease(mark), 0);
  EXPECT_EQ(TRGetFront(1), mark);
}

}  // namespace
