// ComboListProc: the list of a combo box: its item record, the show that a
// closed drop-down list refuses, opening and closing with the focus (the
// open list is the exclusive hit-test window), the combo's keys on the
// list, and the chosen item's text going into the edit part.
#include "windows/controls/window_combobox.h"
#include "windows/dialogs/window_dialog.h"
#include "windows/controls/window_listbox.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Runs the list window of a combo box on top of the plain list box class. Whether the list may
// show is kept in its own item record: gaining the focus sets the flag and then shows the list,
// losing it closes the list again. Keys go through the combo's shared key handling, and a
// selection is copied from the list into the edit part. Most messages can destroy windows, so the
// list and combo are checked again between steps.
static long listBoxProc(WND *list, int message, long wparam, long lparam) {
  return WSCallClassProc(CLS_LISTBOX, list, message, wparam, lparam);
}

// Without a combo the answer is false, so the list is then treated as one that stays open.
static bool dropDown(const WND *combo) { return combo && !(combo->style & WS_COMBOSTYLE); }

// The list's shown flag: the current state of its item record.
static bool shown(const WND *list) { return list->formItem && list->formItem->currentState == 1; }
static void setShown(WND *list, bool on) {
  if (list->formItem) list->formItem->currentState = on ? 1 : 0;
}

static long create(WND *list, long wparam, long lparam) {
  WND *combo = list->parent;
  // The list owns this record and frees it on WM_DESTROY. If the allocation fails the shown flag
  // reads as off, and WM_SHOWWINDOW is refused.
  auto *item = static_cast<DialogItem *>(WSCalloc(1, sizeof(DialogItem)));
  if (item) {
    item->id = combo && combo->formItem ? combo->formItem->id : 0;
    item->currentState = dropDown(combo) ? 0 : 1;
    item->window = list;
  }
  list->formItem = item;
  list->colours[COLOUR_FRAME_BG] = list->colours[COLOUR_TEXT_BG];
  return listBoxProc(list, WM_CREATE, wparam, lparam);
}

// Gives back the hit test that WM_SHOWWINDOW took for the list. With the flag off, later show
// messages are ignored until the list gets the focus again.
static void close(WND *list) {
  SendMessage(nullptr, SR_SETHITTEST, 0, 0);
  SendMessage(list, WM_HIDEWINDOW, 0, 0);
  setShown(list, false);
}

static long focus(WND *list, WND *combo, long wparam, long lparam) {
  if (wparam) {
    // Must come before WM_SHOWWINDOW is sent, which returns at once while the flag is off.
    if (dropDown(combo)) setShown(list, true);
    long result = listBoxProc(list, WM_SETFOCUS, wparam, lparam);
    if (WSIsLive(list) && dropDown(combo) && !IsWindowVisible(list)) SendMessage(list, WM_SHOWWINDOW, 0, 0);
    return result;
  }
  if (dropDown(combo)) close(list);
  if (!WSIsLive(list)) return 1;
  long result = listBoxProc(list, WM_SETFOCUS, wparam, lparam);
  // The combo gets the same loss of focus, so the edit part does not go on as if it had it.
  if (WSIsLive(combo)) SendMessage(combo, WM_SETFOCUS, wparam, lparam);
  return result;
}

static long keyDown(WND *list, WND *combo, long key, long shift) {
  // Either of the two lowest shift bits turns KEY_UP into a close key. Both ways of closing need a
  // drop-down list whose combo belongs to a form.
  if (GetFormWindow(combo) && dropDown(combo) && (key == KEY_CLOSELIST || (key == KEY_UP && (shift & 3)))) {
    close(list);
    return 1;
  }
  long result = ComboKey(combo, list, key, shift);
  // ComboKey leaves these two keys alone; here they take the focus back to the edit part.
  if ((key == KEY_LEFT || key == KEY_RIGHT) && WSIsLive(combo)) {
    SendMessage(combo, WM_SETFOCUS, 1, 0);
    return 1;
  }
  return result;
}

static long select(WND *list, WND *combo, long wparam, long lparam) {
  // The list box class goes first, so that currentItem below is the newly selected item.
  long result = listBoxProc(list, LB_SELECT, wparam, lparam);
  if (!WSIsLive(list) || !WSIsLive(combo)) return result;
  char text[kListTextRoom] = "";
  SendMessage(list, LB_GETTEXT, reinterpret_cast<long>(text), list->currentItem);
  SetDialogItemText(combo->parent, combo->formItem ? combo->formItem->id : 0, text);
  if (!WSIsLive(combo)) return result;
  SendMessage(combo, WM_PAINT, 0, 0);
  combo->modified = 1;
  return result;
}

long ComboListProc(WND *list, int message, long wparam, long lparam) {
  if (!WSIsLive(list)) return 0;
  WND *combo = list->parent;
  switch (message) {
    case WM_CREATE:
      return create(list, wparam, lparam);
    case WM_SHOWWINDOW:
      if (!shown(list)) return 1;
      // Only a drop-down list claims the hit test; a list that stays open leaves the mouse to
      // other windows too.
      if (dropDown(combo)) SendMessage(nullptr, SR_SETHITTEST, 1, reinterpret_cast<long>(list));
      break;
    case WM_DESTROY:
      // Drops the shared pointer before the window goes, so that it does not outlast the list.
      if (WS().focus == list) WS().focus = nullptr;
      WSFree(list->formItem);
      list->formItem = nullptr;
      break;
    case WM_SETFOCUS:
      return focus(list, combo, wparam, lparam);
    case WM_NCPAINT: {
      WindowSystemState &s = WS();
      WND *saved = s.focus;
      // The frame is painted with no focus window set. The old one is put back only if it outlived
      // the painting.
      s.focus = nullptr;
      long result = listBoxProc(list, message, wparam, lparam);
      if (WSIsLive(saved)) s.focus = saved;
      return result;
    }
    case WM_KEYDOWN:
      return keyDown(list, combo, wparam, lparam);
    case LB_SELECT:
      return select(list, combo, wparam, lparam);
    case LB_CHOOSE:
      // Choosing hands the focus back to the edit part; the list box class does not see the
      // message.
      if (GetFormWindow(combo) && WSIsLive(combo)) SendMessage(combo, WM_SETFOCUS, 1, 0);
      return 1;
    default:
      break;
  }
  return listBoxProc(list, message, wparam, lparam);
}
