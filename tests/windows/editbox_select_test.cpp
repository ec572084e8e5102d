// The EDITBOX class's caret, selections from outside and by the mouse,
// sizes and scrolls that the caret follows, focus, the hook slots of a bound
// field with its kept caret, and what destroy frees.
#include <string>
#include <vector>

#include "editbox_fixture.h"
#include "windows/window_state.h"

namespace {

using EditSelect = EditBoxTest;

TEST_F(EditSelect, SetAndGetSelection) {
  WND *w = multi(3, 10);
  setText(w, "abc\r\ndefgh\r\nij");
  // Offsets in the text, turned into lines and columns.
  EXPECT_EQ(SendMessage(w, EM_SETSEL, 0, sel(2, 6)), 1);
  EXPECT_EQ(w->selStartLine, 0);
  EXPECT_EQ(w->selStartColumn, 2);
  EXPECT_EQ(w->selEndLine, 1);
  EXPECT_EQ(w->selEndColumn, 2);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(2, 6));
  // Without a selection: the caret's visible column in both halves.
  SendMessage(w, EM_SETSEL, 0, 0);
  w->firstColumn = 1;
  caretAt(w, 1, 4);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(3, 3));
  // A single-line control: the caret goes to the end, which is scrolled into view.
  WND *single = edit(0, 4, 1, 5);
  setText(single, "abcdefgh\n");
  SendMessage(single, EM_SETSEL, 0, sel(1, 7));
  EXPECT_EQ(single->caretColumn, 7);
  EXPECT_EQ(single->firstColumn, 3);
  // With the no-scroll flag the caret and the view stay.
  SendMessage(single, EM_SETSEL, 1, sel(0, 1));
  EXPECT_EQ(single->caretColumn, 7);
  EXPECT_EQ(single->firstColumn, 3);
  // The full case: one more when the caret is at the last visible column
  // and the longest line equals the limit.
  SendMessage(single, EM_SETSEL, 1, 0);
  SendMessage(single, EM_LIMITTEXT, 8, 0);
  EXPECT_EQ(single->longestLine, 9);
  caretAt(single, 0, 7);
  single->firstColumn = 3;
  EXPECT_EQ(SendMessage(single, EM_GETSEL, 0, 0), sel(5, 5));
}

TEST_F(EditSelect, CaretPlacementShowsOrHidesTheCaret) {
  WND *w = edit(3, 2, 1, 6);
  setText(w, "abcdefghij\n");
  SendMessage(w, WM_SETFOCUS, 1, 0);
  clearRecords();
  w->firstColumn = 2;
  EXPECT_EQ(SendMessage(w, SR_PLACECARET, 0, PackPos(3, 0)), 1);
  EXPECT_EQ(w->caretColumn, 5);
  EXPECT_EQ(w->caretLine, 0);
  auto shown = messagesOf(w, SR_SHOWCARET);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].wparam, 1);
  int column = -1, screenRow = -1;
  GetCursorPosition(&column, &screenRow);
  EXPECT_EQ(column, 3 + 3);
  EXPECT_EQ(screenRow, 2);
  // Overwrite mode: wparam 0.
  SendMessage(w, WM_COMMAND, TC_INSERTMODE, 0);
  clearRecords();
  SendMessage(w, SR_PLACECARET, 0, PackPos(1, 0));
  shown = messagesOf(w, SR_SHOWCARET);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].wparam, 0);
  // A cell outside the client area hides it.
  clearRecords();
  SendMessage(w, SR_PLACECARET, 0, PackPos(6, 0));
  EXPECT_EQ(countOf(w, SR_HIDECARET), 1);
  EXPECT_EQ(countOf(w, SR_SHOWCARET), 0);
  EXPECT_FALSE(WSCaretShown());
  // Another window than the focus window only keeps the position.
  WND *other = edit(3, 4, 1, 6);
  clearRecords();
  SendMessage(other, SR_PLACECARET, 0, PackPos(2, 0));
  EXPECT_EQ(other->caretColumn, 2);
  EXPECT_EQ(countOf(other, SR_SHOWCARET) + countOf(other, SR_HIDECARET), 0);
}

TEST_F(EditSelect, SizesAndMovesKeepTheCaretInside) {
  WND *w = multi(4, 10);
  setText(w, "one\r\ntwo\r\nthree\r\nfour");
  caretAt(w, 3, 8);
  SendMessage(w, WM_SIZE, 0, PackPos(5, 1));
  EXPECT_EQ(w->width, 6);
  EXPECT_EQ(w->height, 2);
  EXPECT_EQ(w->caretColumn, 5);
  EXPECT_EQ(w->caretRow, 1);
  EXPECT_EQ(w->caretLine, 1);
  // 219 gives height and width.
  caretAt(w, 1, 5);
  SendMessage(w, WM_SETSIZE, 0, PackPos(3, 1));
  EXPECT_EQ(w->width, 3);
  EXPECT_EQ(w->height, 1);
  EXPECT_EQ(w->caretColumn, 2);
  EXPECT_EQ(w->caretRow, 0);
  // A move re-places the caret.
  clearRecords();
  SendMessage(w, WM_MOVE, 0, PackPos(2, 2));
  EXPECT_EQ(countOf(w, SR_PLACECARET), 1);
}

TEST_F(EditSelect, ScrollsTakeTheCaretAlong) {
  WND *w = multi(2, 4);
  setText(w, "abcdefgh\r\nij\r\nklmnop\r\nqr");
  caretAt(w, 0, 1);
  // 85: the caret keeps its line while it stays in view, else the edge line.
  EXPECT_EQ(SendMessage(w, TM_SCROLLLINE, 1, 0), 1);
  EXPECT_EQ(w->firstLine, 1);
  EXPECT_EQ(w->caretLine, 1);
  EXPECT_EQ(w->caretColumn, 1);
  caretAt(w, 2, 5);
  SendMessage(w, TM_SCROLLLINE, 1, 0);
  EXPECT_EQ(w->caretLine, 2);
  EXPECT_EQ(w->caretRow, 0);
  SendMessage(w, TM_SCROLLLINE, 0, 0);
  SendMessage(w, TM_SCROLLLINE, 0, 0);
  EXPECT_EQ(w->caretLine, 1);
  EXPECT_EQ(w->caretColumn, 2);
  // 86 and 88 keep the caret inside the visible columns.
  caretAt(w, 0, 0);
  SendMessage(w, TM_SCROLLCOLUMN, 1, 0);
  EXPECT_EQ(w->firstColumn, 1);
  EXPECT_EQ(w->caretColumn, 1);
  SendMessage(w, TM_SCROLLPAGEH, 1, 0);
  EXPECT_EQ(w->firstColumn, 5);
  EXPECT_EQ(w->caretColumn, 5);
  // Scrolling right is refused while the caret stands on a break in the first visible column.
  w->firstColumn = 2;
  caretAt(w, 1, 2);
  EXPECT_EQ(SendMessage(w, TM_SCROLLCOLUMN, 1, 0), 0);
  EXPECT_EQ(w->firstColumn, 2);
  // 87: the caret line becomes firstLine + caretRow.
  w->firstColumn = 0;
  w->firstLine = 0;
  caretAt(w, 1, 1);
  SendMessage(w, TM_SCROLLPAGE, 1, 0);
  EXPECT_EQ(w->firstLine, 2);
  EXPECT_EQ(w->caretLine, 3);
  EXPECT_EQ(w->caretColumn, 1);
  // A single-line control answers 85 and 87 with 0.
  WND *single = edit(0, 4, 1, 4);
  setText(single, "abcdefgh\n");
  EXPECT_EQ(SendMessage(single, TM_SCROLLLINE, 1, 0), 0);
  EXPECT_EQ(SendMessage(single, TM_SCROLLPAGE, 1, 0), 0);
  EXPECT_EQ(SendMessage(single, TM_SCROLLCOLUMN, 1, 0), 1);
}

// The mouse: screen positions of a bordered multi-line control at 2, 1.
class EditMouse : public EditBoxTest {
 protected:
  void SetUp() override {
    EditBoxTest::SetUp();
    w = edit(2, 1, 5, 10, WS_MULTILINE | WS_BORDER);
    setText(w, "alpha\r\nbeta\r\ngamma\r\ndelta\r\nomega");
    SendMessage(w, WM_SETFOCUS, 1, 0);
  }
  // The screen position of a client cell.
  long at(int column, int row) const { return PackPos(3 + column, 2 + row); }
  WND *w = nullptr;
};

TEST_F(EditMouse, PressDragAndRelease) {
  EXPECT_EQ(SendMessage(w, WM_LBUTTONDOWN, 0, at(2, 1)), 1);
  EXPECT_EQ(w->caretLine, 1);
  EXPECT_EQ(w->caretColumn, 2);
  // A column past the line's end is cut to it.
  SendMessage(w, WM_LBUTTONDOWN, 0, at(7, 1));
  EXPECT_EQ(w->caretColumn, 4);
  SendMessage(w, WM_BUTTONUP, 0, at(7, 1));
  // Drag from 2,2 back to 1,0: the selection runs from the press point.
  SendMessage(w, WM_LBUTTONDOWN, 0, at(3, 2));
  clearRecords();
  SendMessage(w, WM_MOUSEMOVE, 0, at(4, 2));
  // While dragging the caret is shown with wparam 0.
  auto shown = messagesOf(w, SR_SHOWCARET);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().wparam, 0);
  SendMessage(w, WM_MOUSEMOVE, 0, at(1, 0));
  EXPECT_EQ(w->selStartLine, 2);
  EXPECT_EQ(w->selStartColumn, 3);
  EXPECT_EQ(w->selEndLine, 0);
  EXPECT_EQ(w->selEndColumn, 1);
  SendMessage(w, WM_BUTTONUP, 0, at(1, 0));
  EXPECT_EQ(w->selStartLine, 0);
  EXPECT_EQ(w->selStartColumn, 1);
  EXPECT_EQ(w->selEndLine, 2);
  EXPECT_EQ(w->selEndColumn, 3);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(1, 14));
  // A new press drops the selection; a press below the last line is ignored.
  w->firstLine = 2;
  caretAt(w, 2, 0);
  SendMessage(w, WM_LBUTTONDOWN, 0, at(1, 2));
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0) & 0xffff, 1);
  EXPECT_EQ(w->caretLine, 4);
  SendMessage(w, WM_BUTTONUP, 0, at(1, 2));
  w->firstLine = 3;
  caretAt(w, 4, 1);
  SendMessage(w, WM_LBUTTONDOWN, 0, at(1, 2));
  EXPECT_EQ(w->caretLine, 4);
  EXPECT_EQ(w->caretColumn, 1);
}

TEST_F(EditMouse, BorderClicksScrollWhileDragging) {
  SendMessage(w, WM_LBUTTONDOWN, 0, at(2, 2));
  SendMessage(w, WM_MOUSEMOVE, 0, at(2, 2));
  ASSERT_EQ(w->firstLine, 0);
  // The bottom border row scrolls one line down and extends the selection.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(5, 1 + 4));
  EXPECT_EQ(w->firstLine, 1);
  EXPECT_EQ(w->selStartLine, 2);
  EXPECT_EQ(w->selEndLine, w->caretLine);
  // The right border scrolls one column.
  setText(w, "alpha beta gamma\r\nb\r\nc\r\nd");
  SendMessage(w, WM_LBUTTONDOWN, 0, at(0, 0));
  SendMessage(w, WM_MOUSEMOVE, 0, at(1, 0));
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(2 + 9, 2));
  EXPECT_EQ(w->firstColumn, 1);
  EXPECT_EQ(w->selEndColumn, w->caretColumn);
  SendMessage(w, WM_BUTTONUP, 0, at(1, 0));
}

TEST_F(EditMouse, ASingleLineClickOnlyPutsTheCaret) {
  WND *s = edit(2, 7, 1, 8);
  setText(s, "abcd\n");
  SendMessage(s, WM_LBUTTONDOWN, 0, PackPos(4, 7));
  EXPECT_EQ(s->caretColumn, 2);
  // Past the text, or with a selection: nothing.
  SendMessage(s, WM_LBUTTONDOWN, 0, PackPos(8, 7));
  EXPECT_EQ(s->caretColumn, 2);
  SendMessage(s, EM_SETSEL, 1, sel(0, 2));
  SendMessage(s, WM_LBUTTONDOWN, 0, PackPos(3, 7));
  EXPECT_EQ(s->caretColumn, 2);
  EXPECT_EQ(SendMessage(s, EM_GETSEL, 0, 0), sel(0, 2));
}

// The hooks of a bound field.
struct HookLog {
  std::vector<std::string> calls;
  std::vector<int> keys;
  bool refuse = false;
  int position = -1;
  int kept = 7;
  bool keepsCaret = false;
};
HookLog hookLog;
FieldInstance *const boundField = reinterpret_cast<FieldInstance *>(0x4321);

void hookFocusGained(FieldInstance *f, EditHookRequest *r) {
  hookLog.calls.push_back(std::string("gained") + (f == boundField && !r ? "" : "?"));
}
void hookFocusLost(FieldInstance *f, EditHookRequest *r) {
  hookLog.calls.push_back(std::string("lost") + (f == boundField && !r ? "" : "?"));
}
void hookAsk(const char *name, FieldInstance *f, EditHookRequest *r) {
  hookLog.calls.push_back(std::string(name) + (f == boundField && r->proceed == 1 && r->kept == hookLog.kept ? "" : "?"));
  hookLog.keys.push_back(r->key);
  if (hookLog.refuse) r->proceed = 0;
  if (hookLog.position >= 0) r->position = hookLog.position;
}
void hookCursor(FieldInstance *f, EditHookRequest *r) { hookAsk("cursor", f, r); }
void hookOther(FieldInstance *f, EditHookRequest *r) { hookAsk("other", f, r); }

bool fieldKeepsCaret(FieldInstance *) { return hookLog.keepsCaret; }
int fieldGetKept(FieldInstance *) { return hookLog.kept; }
void fieldSetKept(FieldInstance *, int position) { hookLog.kept = position; }
WND *restoreTarget = nullptr;
int fieldRestore(FieldInstance *) {
  if (!hookLog.keepsCaret) return 0;
  hookLog.calls.push_back("restore");
  SendMessage(restoreTarget, EM_SETSEL, 0, long(uint32_t(hookLog.kept + 1) << 16 | uint32_t(hookLog.kept)));
  return 1;
}

class EditHooksTest : public EditBoxTest {
 protected:
  void SetUp() override {
    EditBoxTest::SetUp();
    hookLog = HookLog{};
    WindowHooks &h = WSHooks();
    h.CTLKeepsCaret = fieldKeepsCaret;
    h.CTLGetKeptCaret = fieldGetKept;
    h.CTLSetKeptCaret = fieldSetKept;
    h.CTLRestoreCaret = fieldRestore;
    w = edit(0, 0, 1, 12);
    item.field = boundField;
    w->formItem = &item;
    restoreTarget = w;
    setText(w, "abcdefghij\n");
  }
  void TearDown() override {
    if (WSIsLive(w)) DestroyWindow(w);
    EditBoxTest::TearDown();
  }
  void setHook(int slot, EditHook hook) {
    EXPECT_EQ(SendMessage(w, EM_SETHOOK, slot, reinterpret_cast<long>(hook)), 0);
  }
  DialogItem item{};
  WND *w = nullptr;
};

TEST_F(EditHooksTest, SetHookStoresFourSlots) {
  setHook(EH_FOCUSGAINED, hookFocusGained);
  setHook(EH_OTHERKEY, hookOther);
  auto *hooks = reinterpret_cast<EditHooks *>(GetWindowLong(w, GWL_LONG0));
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(hooks->slots[EH_FOCUSGAINED], hookFocusGained);
  EXPECT_EQ(hooks->slots[EH_FOCUSLOST], nullptr);
  EXPECT_EQ(hooks->slots[EH_OTHERKEY], hookOther);
  EXPECT_EQ(SendMessage(w, EM_SETHOOK, 4, reinterpret_cast<long>(hookCursor)), 1);
  EXPECT_EQ(SendMessage(w, EM_SETHOOK, -1, reinterpret_cast<long>(hookCursor)), 1);
}

TEST_F(EditHooksTest, CursorKeysGoReducedToSlotTwo) {
  setHook(EH_CURSORKEY, hookCursor);
  caretAt(w, 0, 3);
  for (long k : {long(KEY_HOME), long(KEY_UP), long(KEY_LEFT), long(KEY_RIGHT), long(KEY_DOWN), long(KEY_END)}) {
    EXPECT_EQ(key(w, k), 0) << k;
  }
  EXPECT_EQ(hookLog.keys, (std::vector<int>{KEY_HOME, KEY_LEFT, KEY_LEFT, KEY_RIGHT, KEY_RIGHT, KEY_END}));
  for (const std::string &c : hookLog.calls) EXPECT_EQ(c, "cursor");
  // The caret does not move by itself; the hook's position is selected and kept.
  hookLog = HookLog{};
  hookLog.position = 5;
  key(w, KEY_RIGHT);
  EXPECT_EQ(hookLog.kept, 5);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(5, 6));
  // The selection made for the hook asks no hook.
  EXPECT_EQ(hookLog.calls.size(), 1u);
  // A hook that clears proceed stops the key.
  hookLog = HookLog{};
  hookLog.refuse = true;
  hookLog.position = 1;
  key(w, KEY_RIGHT);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(5, 6));
  EXPECT_EQ(hookLog.kept, 7);
}

TEST_F(EditHooksTest, OtherKeysGoToSlotThreeAndOnToTextbox) {
  setHook(EH_OTHERKEY, hookOther);
  caretAt(w, 0, 2);
  hookLog.position = 3;
  key(w, 'x');
  EXPECT_EQ(raw(w), "abxcdefghij\n");
  EXPECT_EQ(hookLog.keys, (std::vector<int>{'x'}));
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(3, 4));
  // The key also went to TEXTBOX, which hands it to the parent.
  EXPECT_EQ(QueuedPosts(WM_KEY2, parent), 1);
  // Refused: the text stays, the key still goes on.
  hookLog.refuse = true;
  key(w, 'y');
  EXPECT_EQ(raw(w), "abxcdefghij\n");
  EXPECT_EQ(QueuedPosts(WM_KEY2, parent), 2);
}

TEST_F(EditHooksTest, SelectionFromOutsideAsksSlotTwo) {
  setHook(EH_CURSORKEY, hookCursor);
  hookLog.position = 4;
  EXPECT_EQ(SendMessage(w, EM_SETSEL, 1, sel(1, 3)), 1);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(4, 5));
  EXPECT_EQ(hookLog.kept, 4);
  hookLog.refuse = true;
  EXPECT_EQ(SendMessage(w, EM_SETSEL, 1, sel(0, 2)), 0);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(4, 5));
}

TEST_F(EditHooksTest, FocusRunsTheFocusSlotsAndRestoresTheKeptCaret) {
  setHook(EH_FOCUSGAINED, hookFocusGained);
  setHook(EH_FOCUSLOST, hookFocusLost);
  setHook(EH_CURSORKEY, hookCursor);
  SendMessage(w, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(hookLog.calls, (std::vector<std::string>{"gained"}));
  EXPECT_EQ(WSKeyTarget(), w);
  SendMessage(w, EM_SETSEL, 1, sel(0, 3));
  hookLog.calls.clear();
  SendMessage(w, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(hookLog.calls, (std::vector<std::string>{"lost"}));
  // Losing the focus drops the selection and hides the caret.
  EXPECT_FALSE(w->selStartColumn || w->selEndColumn);
  EXPECT_FALSE(WSCaretShown());
  // A field that keeps its caret gets it back on the focus and after 84,
  // with the hook calls off.
  hookLog.calls.clear();
  hookLog.keepsCaret = true;
  hookLog.kept = 2;
  SendMessage(w, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(hookLog.calls, (std::vector<std::string>{"gained", "restore", "cursor"}));
  hookLog.calls.clear();
  hookLog.kept = 6;
  setText(w, "0123456789\n");
  EXPECT_EQ(hookLog.calls, (std::vector<std::string>{"restore"}));
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(6, 7));
  // The caret of a field that keeps one stands one column before the end.
  EXPECT_EQ(w->caretColumn, 6);
}

TEST_F(EditHooksTest, DestroyFreesTheHookRecordTheUndoTextAndTheText) {
  setHook(EH_OTHERKEY, hookOther);
  SendMessage(w, EM_SETSEL, 1, sel(0, 3));
  SendMessage(w, WM_COMMAND, TC_DELETESEL, 0);
  ASSERT_NE(w->undoText, nullptr);
  size_t live = WSLiveWindowCount();
  DestroyWindow(w);
  EXPECT_EQ(WSLiveWindowCount(), live - 1);
  // The leak check of the sanitizer build reports anything left.
}

}  // namespace
