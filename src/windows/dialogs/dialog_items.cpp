// The item operations of dialog templates and form item tables: the
// "MsgBox" template, the look-ups, the combo box item's text, the keyboard
// navigation between items and the mnemonics of item texts.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "windows/screen/window_device.h"
#include "windows/dialogs/window_dialog.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

void WSInitMsgBoxTemplate(DialogTemplate *t) {
  *t = DialogTemplate{};
  t->header.name = "MsgBox";
  t->header.title = nullptr;
  t->header.x = -1;
  t->header.y = -1;
  t->header.height = 25;
  t->header.width = 25;
  DialogItem &text = t->items[0];
  text.itemClass = CLS_TEXT;
  text.x = 1, text.y = 1, text.height = 2, text.width = 20;
  text.id = 0;
  text.idName = "0";
  DialogItem &ok = t->items[1];
  static char okText[] = "OK";
  ok.itemClass = CLS_BUTTON;
  ok.x = 3, ok.y = 0, ok.height = 1, ok.width = 8;
  ok.dataText = okText;
  ok.id = 0;
  ok.idName = "ID_OK";
  ok.initialState = 1;
  t->items[2].itemClass = 0;
}

DialogTemplate *MsgBoxTemplate() {
  static DialogTemplate msgBox;
  static bool made = false;
  if (!made) {
    WSInitMsgBoxTemplate(&msgBox);
    made = true;
  }
  return &msgBox;
}

// The number of items before the first of class 0.
static int itemCount(const DialogTemplate *t) {
  int n = 0;
  while (t && n < kDialogTemplateItems && t->items[n].itemClass != 0) ++n;
  return n;
}

DialogItem *FindDialogItem(DialogTemplate *t, long id, int itemClass) {
  for (int i = 0; i < itemCount(t); ++i) {
    if (t->items[i].id == id && t->items[i].itemClass == itemClass) return &t->items[i];
  }
  return nullptr;
}

WND *GetDialogItemWindow(DialogTemplate *t, long id) {
  for (int i = 0; i < itemCount(t); ++i) {
    if (t->items[i].id == id && t->items[i].itemClass != CLS_TEXT) return t->items[i].window;
  }
  return nullptr;
}

DialogItem *FindItemOfWindow(DialogTemplate *t, const WND *window) {
  for (int i = 0; window && i < itemCount(t); ++i) {
    if (t->items[i].window == window) return &t->items[i];
  }
  return nullptr;
}

long CurrentItemId(DialogTemplate *t) {
  DialogItem *item = FindItemOfWindow(t, WS().focus);
  return item ? item->id : -1;
}

// The template of a dialog, or the item table of a form window.
static DialogTemplate *itemsOf(WND *window) {
  if (!WSIsLive(window)) return nullptr;
  if (IsClassOrDerived(window, CLS_DIALOG)) return static_cast<DialogTemplate *>(window->createData);
  return FormItemTable(window);
}

void SetDialogItemText(WND *window, long id, const char *text) {
  DialogItem *item = FindDialogItem(itemsOf(window), id, CLS_COMBOBOX);
  WND *combo = item ? item->window : nullptr;
  if (!WSIsLive(combo)) return;
  int room = combo->width - 1 - ((combo->style & WS_BORDER) ? 2 : 0);
  std::string cut = text ? std::string(text).substr(0, size_t(std::max(room, 0))) : std::string();
  SendMessage(combo, TM_CLEAR, 0, 0);
  if (!WSIsLive(combo)) return;
  // The selection of the append starts at the text's end: nothing is selected.
  SendMessage(combo, TM_ADDLINE, reinterpret_cast<long>(cut.c_str()), long(cut.size()));
  if (WSIsLive(combo) && !(combo->style & WS_MULTILINE)) SendMessage(combo, WM_PAINT, 0, 0);
}

void GetDialogItemText(WND *window, long id, char *buffer, long length) {
  DialogItem *item = FindDialogItem(itemsOf(window), id, CLS_COMBOBOX);
  if (item && WSIsLive(item->window)) SendMessage(item->window, WM_GETTEXT, reinterpret_cast<long>(buffer), length);
}

// Navigation: from the focus window's item, step by step (wrapping once)
// to the first item that is neither TEXT nor BOX.
static void stepItem(DialogTemplate *t, int step) {
  int n = itemCount(t);
  DialogItem *current = FindItemOfWindow(t, WS().focus);
  if (!current || n == 0) return;
  int at = int(current - t->items);
  for (int tried = 1; tried < n + 1; ++tried) {
    int i = ((at + step * tried) % n + n) % n;
    DialogItem &item = t->items[i];
    if (item.itemClass == CLS_TEXT || item.itemClass == CLS_BOX) continue;
    if (WSIsLive(item.window)) SendMessage(item.window, WM_SETFOCUS, 1, 0);
    return;
  }
}

void NextDialogItem(DialogTemplate *t) { stepItem(t, 1); }

void PreviousDialogItem(DialogTemplate *t) { stepItem(t, -1); }

// Whether a text holds "&" followed by the letter, in either case.
static bool hasMnemonic(const char *text, int letter) {
  for (const char *p = text; p && *p; ++p) {
    if (*p != '&' || !p[1]) continue;
    if (std::tolower(uint8_t(p[1])) == std::tolower(letter)) return true;
    ++p;
  }
  return false;
}

int DialogMnemonic(DialogTemplate *t, int key) {
  int letter = MnemonicLetter(key);
  if (!letter) return 0;
  for (int i = 0; i < itemCount(t); ++i) {
    DialogItem &item = t->items[i];
    if (!hasMnemonic(item.dataText, letter)) continue;
    WND *target = item.itemClass == CLS_TEXT ? GetDialogItemWindow(t, item.id) : item.window;
    if (!WSIsLive(target)) return 1;
    SendMessage(target, WM_SETFOCUS, 1, 0);
    DialogItem *owner = FindItemOfWindow(t, target);
    if (WSIsLive(target) && owner && owner->itemClass == CLS_BUTTON) SendMessage(target, WM_KEYDOWN, KEY_ACCEPT, 0);
    return 1;
  }
  return 0;
}
