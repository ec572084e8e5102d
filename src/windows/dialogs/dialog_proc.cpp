// DialogWndProc and DialogItemProc: a dialog creates its items from its
// template, cancels on a plain destroy, hands the focus back to the item
// that had it; an item binds itself to its template slot, tells the dialog
// when it gains and loses the focus, takes the dialog's colours and hands
// the dialog's keys on.
#include "windows/messages/window_defproc.h"
#include "windows/dialogs/window_dialog.h"
#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

static long defaultProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_DIALOG, w, message, wparam, lparam);
}

static DialogTemplate *templateOf(const WND *dialog) { return static_cast<DialogTemplate *>(dialog->createData); }

// Creates the item windows; false when one cannot be made.
static bool createItems(WND *dialog) {
  DialogTemplate *t = templateOf(dialog);
  if (!t) return true;
  for (int i = 0; i < kDialogTemplateItems && t->items[i].itemClass != 0; ++i) {
    DialogItem &item = t->items[i];
    item.currentState = item.initialState;
    uint32_t style = dialog->style & WS_UNCLIPPED;
    if (item.itemClass == CLS_BUTTON) style |= WS_SHADOW;
    int x = item.x + dialog->left + ((dialog->style & WS_BORDER) ? 1 : 0);
    int y = dialog->top + WSTopRows(dialog->style) + item.y;
    WND *w = CreateWindow(item.itemClass, item.text, x, y, item.height, item.width, &item, dialog, DialogItemProc, style);
    if (!w || !WSIsLive(dialog)) return false;
    if (!w->inSiblingList) WSLinkOnTop(w);
  }
  return true;
}

static void focusRemembered(WND *w) {
  if (IsWindowVisible(w) && WSIsLive(w->lastFocusItem)) SendMessage(w->lastFocusItem, WM_SETFOCUS, 1, 0);
}

long DialogWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_CREATE: {
      long result = defaultProc(w, message, wparam, lparam);
      if (WSIsLive(w) && !createItems(w) && WSIsLive(w)) {
        // A dialog without all its items cannot run.
        SendMessage(w, WM_DESTROY, 1, 0);
        return 0;
      }
      return result;
    }
    case WM_DESTROY:
      if (!wparam) {
        SendMessage(w, WM_COMMAND, DC_CANCEL, 0);
        return 1;
      }
      break;
    case WM_SETFOCUS:
      if (wparam && IsWindowVisible(w) && WSIsLive(w->lastFocusItem)) {
        return SendMessage(w->lastFocusItem, WM_SETFOCUS, 1, 0);
      }
      break;
    case WM_PAINT:
      return defaultProc(w, message, wparam, 1);
    case WM_MOVE:
    case WM_SIZE: {
      long result = defaultProc(w, message, wparam, lparam);
      if (WSIsLive(w)) focusRemembered(w);
      return result;
    }
    case WM_KEY2:
      if (w->modal) return 1;
      break;
    default:
      break;
  }
  return defaultProc(w, message, wparam, lparam);
}

// Dialog items.

static long classProc(WND *w, int message, long wparam, long lparam) {
  return WSCallClassProc(w->windowClass, w, message, wparam, lparam);
}

static long itemId(const WND *w) { return w->formItem ? w->formItem->id : 0; }

static bool takesDialogColours(const WND *w) {
  int c = w->windowClass;
  return c != CLS_BUTTON && c != CLS_COMBOBOX && c != CLS_EDITBOX && c != CLS_LISTBOX;
}

// RETURN stays with buttons, lists and multi-line edit controls.
static bool takesReturn(const WND *w) {
  if (IsClassOrDerived(w, CLS_BUTTON) || IsClassOrDerived(w, CLS_LISTBOX)) return true;
  return IsClassOrDerived(w, CLS_EDITBOX) && (w->style & WS_MULTILINE);
}

static long gainFocus(WND *w, long wparam, long lparam) {
  WindowSystemState &s = WS();
  WND *dialog = w->parent;
  WND *old = s.focus;
  bool hideOld = false;
  if (old && dialog && !IsWithinWindow(old, dialog) && old != s.desktop) {
    s.focus = nullptr;
    SendMessage(old, WM_NCPAINT, 0, 0);
    s.focus = WSIsLive(old) ? old : nullptr;
    if (WSIsLive(dialog)) SendMessage(dialog, WM_SHOWWINDOW, 0, 0);
    hideOld = WSIsLive(old) && (old->style & WS_VISIBLE);
  }
  if (hideOld) old->style &= ~uint32_t(WS_VISIBLE);
  classProc(w, WM_SETFOCUS, wparam, lparam);
  if (hideOld && WSIsLive(old)) old->style |= WS_VISIBLE;
  if (WSIsLive(w) && WSIsLive(dialog)) {
    dialog->lastFocusItem = w;
    SendMessage(dialog, WM_COMMAND, itemId(w), DN_FOCUSGAINED);
  }
  return 1;
}

void AttachDialogItem(WND *w) {
  auto *item = static_cast<DialogItem *>(w->createData);
  w->createData = nullptr;
  w->formItem = item;
  if (item) {
    item->window = w;
    item->field = nullptr;
  }
}

long DialogItemProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  WND *dialog = w->parent;
  switch (message) {
    case WM_CREATE:
      AttachDialogItem(w);
      break;
    case WM_DESTROY:
      if (w->formItem) w->formItem->window = nullptr;
      break;
    case WM_SETFOCUS:
      if (wparam) return gainFocus(w, wparam, lparam);
      if (dialog) SendMessage(dialog, WM_COMMAND, itemId(w), DN_FOCUSLOST);
      if (!WSIsLive(w)) return 1;
      break;
    case WM_PAINT:
    case WM_NCPAINT:
      if (dialog && takesDialogColours(w)) {
        for (int b : {COLOUR_TEXT_FG, COLOUR_TEXT_BG, COLOUR_FRAME_FG, COLOUR_FRAME_BG}) w->colours[b] = dialog->colours[b];
      }
      break;
    case WM_KEYDOWN:
      if ((wparam == KEY_SPACE && (lparam & KEY_SHIFT_POPUP)) || wparam == KEY_CLOSE || wparam == KEY_DIALOG_785 ||
          wparam == KEY_MENU) {
        if (dialog) PostMessage(dialog, WM_KEYDOWN, wparam, lparam);
        return 1;
      }
      // A message box moves between its buttons with Left and Right too,
      // which a button's text procedure would otherwise keep.
      if ((wparam == KEY_LEFT || wparam == KEY_RIGHT) && dialog && dialog->windowClass == CLS_MESSAGEBOX) {
        PostMessage(dialog, WM_KEYDOWN, wparam, lparam);
        return 1;
      }
      if (wparam == KEY_ACCEPT && !takesReturn(w)) {
        if (dialog) SendMessage(dialog, WM_COMMAND, DC_RETURN, 0);
        return 1;
      }
      break;
    default:
      break;
  }
  return classProc(w, message, wparam, lparam);
}
