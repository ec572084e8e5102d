// Dialog boxes from templates: the "MsgBox" template, the items made from a
// template, the dialog and item procedures, the look-ups, the keyboard
// navigation, the mnemonics and the combo box item's text.
#include <cstring>
#include <string>
#include <vector>

#include "window_fixture.h"
#include "windows/window_state.h"

namespace {

class Dialogs : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    startScreen(40, 20);
    desktop = makeDesktop();
  }
  // An item of a template.
  static DialogItem item(int cls, int x, int y, int height, int width, long id, const char *data = nullptr) {
    DialogItem i{};
    i.itemClass = cls;
    i.x = x, i.y = y, i.height = height, i.width = width;
    i.id = int32_t(id);
    i.dataText = const_cast<char *>(data);
    i.initialState = 1;
    return i;
  }
  WND *dialog(DialogTemplate &t, uint32_t style = WS_VISIBLE | WS_BORDER) {
    return CreateWindow(CLS_DIALOG, nullptr, 2, 1, 12, 30, &t, desktop, recordingProc, style);
  }
  // A template of a label, an edit control, two buttons and a box.
  void fill(DialogTemplate &t) {
    t = DialogTemplate{};
    t.items[0] = item(CLS_TEXT, 1, 1, 1, 8, 5, "&Name");
    t.items[1] = item(CLS_EDITBOX, 10, 1, 1, 10, 5);
    t.items[2] = item(CLS_BOX, 1, 3, 3, 20, 9);
    t.items[3] = item(CLS_BUTTON, 2, 7, 1, 6, 1, "&OK");
    t.items[4] = item(CLS_BUTTON, 12, 7, 1, 8, 2, "&Cancel");
  }
  std::vector<std::pair<long, long>> commandsOf(WND *w) const {
    std::vector<std::pair<long, long>> out;
    for (const RecordedMessage &m : messagesOf(w, WM_COMMAND)) out.push_back({m.wparam, m.lparam});
    return out;
  }
  WND *desktop = nullptr;
};

TEST_F(Dialogs, TheMsgBoxTemplate) {
  DialogTemplate *t = MsgBoxTemplate();
  EXPECT_STREQ(t->header.name, "MsgBox");
  EXPECT_EQ(t->header.title, nullptr);
  EXPECT_EQ(t->header.x, -1);
  EXPECT_EQ(t->header.y, -1);
  EXPECT_EQ(t->header.height, 25);
  EXPECT_EQ(t->header.width, 25);
  const DialogItem &text = t->items[0];
  EXPECT_EQ(text.itemClass, CLS_TEXT);
  EXPECT_EQ(std::vector<int>({text.x, text.y, text.height, text.width}), std::vector<int>({1, 1, 2, 20}));
  EXPECT_EQ(text.id, 0);
  EXPECT_STREQ(text.idName, "0");
  const DialogItem &ok = t->items[1];
  EXPECT_EQ(ok.itemClass, CLS_BUTTON);
  EXPECT_EQ(std::vector<int>({ok.x, ok.y, ok.height, ok.width}), std::vector<int>({3, 0, 1, 8}));
  EXPECT_STREQ(ok.dataText, "OK");
  EXPECT_STREQ(ok.idName, "ID_OK");
  EXPECT_EQ(ok.initialState, 1);
  EXPECT_EQ(t->items[2].itemClass, 0);
}

TEST_F(Dialogs, ItemsAreMadeFromTheTemplate) {
  DialogTemplate t;
  fill(t);
  t.items[3].initialState = 0;
  WND *d = dialog(t);
  ASSERT_NE(d, nullptr);
  // Bordered: column dialog left + x + 1, row dialog top + 1 + y.
  WND *edit = t.items[1].window;
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->left, 2 + 10 + 1);
  EXPECT_EQ(edit->top, 1 + 1 + 1);
  EXPECT_EQ(edit->parent, d);
  EXPECT_EQ(edit->formItem, &t.items[1]);
  EXPECT_EQ(edit->createData, nullptr);
  EXPECT_EQ(edit->wndProc, DialogItemProc);
  EXPECT_TRUE(edit->inSiblingList);
  // Buttons get the shadow; states start from the initial states.
  EXPECT_NE(t.items[3].window->style & WS_SHADOW, 0u);
  EXPECT_EQ(edit->style & WS_SHADOW, 0u);
  EXPECT_EQ(t.items[3].currentState, 0);
  EXPECT_EQ(t.items[4].currentState, 1);
  EXPECT_EQ(t.items[5].window, nullptr);
  // Unbordered (a class style without the border): no extra column.
  WSClassTable()[CLS_DIALOG].style &= ~uint32_t(WS_BORDER);
  DialogTemplate plain;
  fill(plain);
  WND *p = dialog(plain, WS_VISIBLE);
  ASSERT_EQ(p->style & WS_BORDER, 0u);
  EXPECT_EQ(plain.items[1].window->left, 2 + 10);
  EXPECT_EQ(plain.items[1].window->top, 1 + 1);
  // Destroying the dialog clears the windows in its template.
  DestroyWindow(p);
  EXPECT_EQ(plain.items[1].window, nullptr);
  EXPECT_EQ(plain.items[3].window, nullptr);
}

TEST_F(Dialogs, ADialogWhoseItemCannotBeMadeIsDestroyed) {
  DialogTemplate t;
  fill(t);
  t.items[2].itemClass = CLS_COUNT + 3;
  size_t live = WSLiveWindowCount();
  EXPECT_EQ(dialog(t), nullptr);
  EXPECT_EQ(WSLiveWindowCount(), live);
  EXPECT_EQ(t.items[1].window, nullptr);
}

TEST_F(Dialogs, ThePlainDestroyCancelsAndTheFocusComesBack) {
  DialogTemplate t;
  fill(t);
  WND *d = dialog(t);
  clearRecords();
  EXPECT_EQ(SendMessage(d, WM_DESTROY, 0, 0), 1);
  EXPECT_TRUE(WSIsLive(d));
  EXPECT_EQ(commandsOf(d), (std::vector<std::pair<long, long>>{{DC_CANCEL, 0}}));
  // Focus notices, and the remembered item takes the focus back.
  WND *edit = t.items[1].window, *ok = t.items[3].window;
  clearRecords();
  SendMessage(edit, WM_SETFOCUS, 1, 0);
  SendMessage(ok, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(commandsOf(d), (std::vector<std::pair<long, long>>{{5, DN_FOCUSGAINED}, {5, DN_FOCUSLOST}, {1, DN_FOCUSGAINED}}));
  EXPECT_EQ(d->lastFocusItem, ok);
  EXPECT_EQ(CurrentItemId(&t), 1);
  SendMessage(edit, WM_SETFOCUS, 1, 0);
  SendMessage(d, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), edit);
  SendMessage(ok, WM_SETFOCUS, 1, 0);
  SendMessage(d, WM_MOVE, 0, PackPos(3, 2));
  EXPECT_EQ(GetFocus(), ok);
  EXPECT_EQ(ok->left, 3 + 2 + 1);
  // A modal dialog swallows 49.
  d->modal = 1;
  clearRecords();
  EXPECT_EQ(SendMessage(d, WM_KEY2, 65, 0), 1);
  EXPECT_EQ(QueuedPosts(WM_KEY2), 0);
}

TEST_F(Dialogs, FocusFromAWindowOutsideTheDialog) {
  WND *outside = make(CLS_NORMAL, 34, 1, 3, 5, desktop, WS_VISIBLE | WS_BORDER);
  DialogTemplate t;
  fill(t);
  WND *d = dialog(t);
  SendMessage(outside, WM_SETFOCUS, 1, 0);
  clearRecords();
  SendMessage(t.items[1].window, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), t.items[1].window);
  // The old focus window's frame was repainted and the dialog shown.
  EXPECT_GE(countOf(outside, WM_NCPAINT), 1);
  EXPECT_GE(countOf(d, WM_SHOWWINDOW), 1);
  EXPECT_TRUE(IsWindowVisible(outside));
  EXPECT_EQ(d->lastFocusItem, t.items[1].window);
}

TEST_F(Dialogs, ItemKeysThatGoToTheDialog) {
  DialogTemplate t;
  fill(t);
  t.items[2] = item(CLS_EDITBOX, 1, 3, 3, 20, 8);
  WND *d = dialog(t);
  t.items[2].window->style |= WS_MULTILINE;
  WND *edit = t.items[1].window, *multiLine = t.items[2].window, *ok = t.items[3].window;
  for (long key : {long(KEY_CLOSE), 785L, long(KEY_MENU)}) EXPECT_EQ(SendMessage(edit, WM_KEYDOWN, key, 0), 1);
  EXPECT_EQ(SendMessage(edit, WM_KEYDOWN, KEY_SPACE, 8), 1);
  EXPECT_EQ(QueuedPosts(WM_KEYDOWN, d), 4);
  // RETURN sends command 0 from an item that does not take it.
  clearRecords();
  SendMessage(edit, WM_KEYDOWN, KEY_ACCEPT, 0);
  EXPECT_EQ(commandsOf(d), (std::vector<std::pair<long, long>>{{DC_RETURN, 0}}));
  clearRecords();
  SendMessage(multiLine, WM_KEYDOWN, KEY_ACCEPT, 0);
  SendMessage(ok, WM_KEYDOWN, KEY_ACCEPT, 0);
  // The button's press is posted; the multi-line control typed a break.
  EXPECT_TRUE(commandsOf(d).empty());
  EXPECT_EQ(QueuedPosts(WM_COMMAND, d), 1);
  EXPECT_STREQ(multiLine->text, "\r");
  // The text of a message box takes RETURN as command 0.
  DialogTemplate *box = MsgBoxTemplate();
  WND *m = CreateWindow(CLS_MESSAGEBOX, nullptr, -1, -1, 8, 25, box, desktop, recordingProc, WS_VISIBLE);
  clearRecords();
  SendMessage(box->items[0].window, WM_KEYDOWN, KEY_ACCEPT, 0);
  EXPECT_EQ(commandsOf(m), (std::vector<std::pair<long, long>>{{DC_RETURN, 0}}));
  DestroyWindow(m);
  WSInitMsgBoxTemplate(box);
}

TEST_F(Dialogs, ItemsOtherThanTheControlsTakeTheDialogsColours) {
  DialogTemplate t;
  fill(t);
  WND *d = dialog(t);
  d->colours[COLOUR_TEXT_FG] = 3;
  d->colours[COLOUR_FRAME_BG] = 6;
  WND *label = t.items[0].window, *edit = t.items[1].window;
  int8_t editFg = edit->colours[COLOUR_TEXT_FG];
  SendMessage(label, WM_PAINT, 0, 0);
  SendMessage(edit, WM_PAINT, 0, 0);
  EXPECT_EQ(label->colours[COLOUR_TEXT_FG], 3);
  EXPECT_EQ(label->colours[COLOUR_FRAME_BG], 6);
  EXPECT_EQ(edit->colours[COLOUR_TEXT_FG], editFg);
}

TEST_F(Dialogs, LookUps) {
  DialogTemplate t;
  fill(t);
  EXPECT_EQ(FindDialogItem(&t, 5, CLS_EDITBOX), &t.items[1]);
  EXPECT_EQ(FindDialogItem(&t, 5, CLS_BUTTON), nullptr);
  EXPECT_EQ(CurrentItemId(&t), -1);
  WND *d = dialog(t);
  (void)d;
  EXPECT_EQ(GetDialogItemWindow(&t, 5), t.items[1].window);
  EXPECT_EQ(GetDialogItemWindow(&t, 77), nullptr);
  EXPECT_EQ(FindItemOfWindow(&t, t.items[4].window), &t.items[4]);
  EXPECT_EQ(FindItemOfWindow(&t, desktop), nullptr);
}

TEST_F(Dialogs, NextAndPreviousItemSkipTextAndBox) {
  DialogTemplate t;
  fill(t);
  dialog(t);
  WND *edit = t.items[1].window, *ok = t.items[3].window, *cancel = t.items[4].window;
  // Nothing when the focus window is no item.
  NextDialogItem(&t);
  EXPECT_NE(GetFocus(), edit);
  SendMessage(edit, WM_SETFOCUS, 1, 0);
  NextDialogItem(&t);
  EXPECT_EQ(GetFocus(), ok);
  NextDialogItem(&t);
  EXPECT_EQ(GetFocus(), cancel);
  // From the last item to the first that is neither TEXT nor BOX.
  NextDialogItem(&t);
  EXPECT_EQ(GetFocus(), edit);
  // From the first such item back to the last.
  PreviousDialogItem(&t);
  EXPECT_EQ(GetFocus(), cancel);
  PreviousDialogItem(&t);
  EXPECT_EQ(GetFocus(), ok);
}

TEST_F(Dialogs, Mnemonics) {
  DialogTemplate t;
  fill(t);
  t.items[5] = item(CLS_TEXT, 1, 9, 1, 8, 44, "&Lonely");
  WND *d = dialog(t);
  // The label's letter focuses the control with its id.
  EXPECT_EQ(DialogMnemonic(&t, KEY_MNEMONIC_A + ('n' - 'a')), 1);
  EXPECT_EQ(GetFocus(), t.items[1].window);
  // A button's letter focuses and presses it.
  clearRecords();
  EXPECT_EQ(DialogMnemonic(&t, KEY_MNEMONIC_A + ('c' - 'a')), 1);
  EXPECT_EQ(GetFocus(), t.items[4].window);
  DispatchMessages();
  EXPECT_EQ(commandsOf(d).back(), (std::pair<long, long>{2, 0}));
  // A label without a control: found, nothing happens.
  WND *before = GetFocus();
  EXPECT_EQ(DialogMnemonic(&t, KEY_MNEMONIC_A + ('l' - 'a')), 1);
  EXPECT_EQ(GetFocus(), before);
  // No such letter, or not a mnemonic key.
  EXPECT_EQ(DialogMnemonic(&t, KEY_MNEMONIC_A + ('z' - 'a')), 0);
  EXPECT_EQ(DialogMnemonic(&t, 'n'), 0);
}

TEST_F(Dialogs, TheComboBoxItemsText) {
  DialogTemplate t{};
  t.items[0] = item(CLS_COMBOBOX, 1, 1, 1, 8, 3);
  t.items[1] = item(CLS_COMBOBOX, 1, 3, 3, 8, 4);
  WND *d = dialog(t);
  SetDialogItemText(d, 3, "abcdefghij");
  EXPECT_STREQ(t.items[0].window->text, "abcdefg\n");
  t.items[1].window->style |= WS_BORDER;
  SetDialogItemText(d, 4, "abcdefghij");
  EXPECT_STREQ(t.items[1].window->text, "abcde\n");
  char buffer[16];
  GetDialogItemText(d, 3, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "abcdefg");
  // No such item: nothing.
  std::strcpy(buffer, "kept");
  SetDialogItemText(d, 99, "x");
  GetDialogItemText(d, 99, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "kept");
}

}  // namespace
