// PopDownMenuWndProc, the POPDOWNMENU class (a list box): creation takes the
// capture, modal and cursor stacks and the focus, destruction gives them
// back and tells the bar; the item lines (grey escape, check mark, the
// shortcut column, the sub-menu arrow, separators joined to the frame), the
// keys (mnemonics, wrapping Up and Down, Left and Right between the bar and
// the cascades), presses and releases, and selecting and choosing items.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/controls/window_listbox.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"
#include "windows/menus/menus_internal.h"

namespace {

// A pop-down is a list box whose lines are generated from a MenuPopup. PM_SETITEMS stores the
// pop-up after creation, and each WM_PAINT rebuilds the lines before the list draws them, so
// changed item flags show at the next paint. Keys and presses become LB_SELECT and LB_CHOOSE;
// choose posts WM_COMMAND to the parent, which is the bar or, for a system menu, the window
// itself. WM_CREATE and WM_DESTROY must stay paired, because they push and pop the same stacks and
// hand over the focus.
constexpr uint8_t kCheckMark = 251;
constexpr uint8_t kSubMenuArrow = 16;
constexpr uint8_t kJunctionLeft = 2;
constexpr uint8_t kJunctionRight = 180;
constexpr long KEY_SYSMENU = 836;

long listProc(WND *w, int message, long wparam, long lparam) {
  return WSCallClassProc(CLS_LISTBOX, w, message, wparam, lparam);
}

// Moves the window up or left so that it ends on the screen.
void keepOnScreen(WND *w) {
  const int width = WS().screenWidth, height = WS().screenHeight;
  // On an 80-column screen, a box at 60 to 84 moves 5 left and ends at 79.
  int dx = w->right >= width ? w->right - (width - 1) : 0;
  int dy = w->bottom >= height ? w->bottom - (height - 1) : 0;
  // The move stops at column 0: a box starting at 3 that needs 5 moves only 3, and its right end
  // stays off the screen.
  if (dx > 0 && dx > w->left) dx = w->left > 0 ? w->left : 0;
  if (dy > 0 && dy > w->top) dy = w->top > 0 ? w->top : 0;
  w->left -= dx, w->right -= dx;
  w->top -= dy, w->bottom -= dy;
}

int itemCount(const WND *w) { return MenuItemCount(w->popup); }

bool validItem(const WND *w, long i) { return w->popup && i >= 0 && i < itemCount(w); }

bool isSeparator(const WND *w, long i) { return validItem(w, i) && (w->popup->items[i].flags & MF_SEPARATOR); }

// False for a system menu, whose parent is the window it belongs to.
bool parentIsBar(const WND *w) { return w->parent && w->parent->windowClass == CLS_MENUBAR; }

void statusText(WND *w, const char *help) {
  if (w->parent) SendMessage(w->parent, WM_NOTIFYPARENT, reinterpret_cast<long>(help), 0);
}

// The line of one item (see the file comment); every line fills the box.
std::string itemLine(const WND *w, const MenuItem &item, int textWidth, int boxWidth, bool anySub) {
  const int inner = boxWidth - 2;
  // The clamp matters: a negative width turned into size_t would ask for a huge string.
  if (item.flags & MF_SEPARATOR) return std::string(size_t(std::max(inner, 0)), char(kListSeparator));
  const bool grey = (item.flags & MF_GRAYED) != 0;
  std::string line;
  if (grey) {
    line += char(kEscColour);
    // The top bit keeps colour 0 from becoming a zero byte, which would cut the line short when it
    // is passed on as a C string.
    line += char((w->colours[COLOUR_EXTRA_FG] & 0x7f) | 0x80);
    line += char((w->colours[COLOUR_TEXT_BG] & 0x7f) | 0x80);
  }
  line += (item.flags & MF_CHECKED) ? char(kCheckMark) : ' ';
  char rendered[kLineBufferSize];
  RenderMnemonicText(rendered, item.text, grey, w->colours[COLOUR_TEXT_BG]);
  line += rendered;
  int shown = VisibleTextLength(line.c_str());
  if (item.shortcut) {
    // Every shortcut starts one column after the longest item text.
    for (; shown < textWidth + 1; ++shown) line += ' ';
    line += item.shortcut;
    shown = VisibleTextLength(line.c_str());
  }
  // With 20 inner columns the blanks run to 18, the arrow takes column 18 counted from 0, and the
  // closing blank fills 19.
  if (anySub && (item.flags & MF_POPUP)) {
    for (; shown < inner - 2; ++shown) line += ' ';
    line += char(kSubMenuArrow);
    ++shown;
  }
  line += ' ';
  for (++shown; shown < inner; ++shown) line += ' ';
  return line;
}

// Rebuilds the list's lines from the pop-up, keeping the scroll position.
void rebuildLines(WND *w) {
  const MenuPopup *popup = w->popup;
  const int first = w->firstLine;
  listProc(w, TM_CLEAR, 0, 0);
  if (!WSIsLive(w)) return;
  // popupItem is the menu's own record of the selection, so the list takes its current item from
  // it after the clearing.
  w->currentItem = w->popupItem;
  int textWidth = 0;
  bool anySub = false;
  for (const MenuItem *i = popup->items; i->text; ++i) {
    // The length includes the ampersand. With "&Save As" (8) as the longest text, shortcuts start
    // at column 9: the check column, 7 letters and one blank come before.
    textWidth = std::max(textWidth, int(std::strlen(i->text)));
    if (i->flags & MF_POPUP) anySub = true;
  }
  const int boxWidth = MenuBoxWidth(popup);
  for (const MenuItem *i = popup->items; i->text && WSIsLive(w); ++i) {
    std::string line = itemLine(w, *i, textWidth, boxWidth, anySub);
    listProc(w, TM_ADDLINE, reinterpret_cast<long>(line.c_str()), 0);
  }
  // With 10 lines and 4 rows the first line can be 6 at most, so a saved 8 becomes 6; a list
  // shorter than its rows gives 0.
  if (WSIsLive(w)) w->firstLine = std::min(first, std::max(w->lineCount - WSTextRows(w), 0));
}

void paintFrame(WND *w, long wparam, long lparam) {
  WindowSystemState &s = WS();
  WND *focus = s.focus;
  s.focus = nullptr;  // drawn as if no window had the focus
  listProc(w, WM_NCPAINT, wparam, lparam);
  // The focus window may have died during the drawing; then the focus stays null.
  if (WSIsLive(focus)) s.focus = focus;
  if (!WSIsLive(w) || !(w->style & WS_VISIBLE)) return;
  // The current colours are global to the window system, so they are saved here and put back after
  // the junctions are drawn.
  const int fg = s.currentForeground, bg = s.currentBackground;
  s.currentForeground = w->colours[COLOUR_FRAME_FG];
  s.currentBackground = w->colours[COLOUR_FRAME_BG];
  const int top = WSTopRows(w->style), rows = WSTextRows(w);
  for (int row = 0; row < rows; ++row) {
    if (!isSeparator(w, w->firstLine + row)) continue;
    PutWindowChar(w, kJunctionLeft, 0, top + row);
    PutWindowChar(w, kJunctionRight, w->width - 1, top + row);
  }
  s.currentForeground = fg;
  s.currentBackground = bg;
}

// The first and last items that can be selected (-1 when none can).
int firstSelectable(const WND *w) {
  for (int i = 0, n = itemCount(w); i < n; ++i) {
    if (!isSeparator(w, i)) return i;
  }
  return -1;
}
int lastSelectable(const WND *w) {
  for (int i = itemCount(w) - 1; i >= 0; --i) {
    if (!isSeparator(w, i)) return i;
  }
  return -1;
}

bool showsAll(const WND *w) { return itemCount(w) <= WSTextRows(w); }

// The keys that go to the bar are posted to it.
long toBar(WND *w, long key, long shift) {
  // Without a bar the key is swallowed, so Left and Right do not leave a system menu.
  if (parentIsBar(w)) PostMessage(w->parent, WM_KEYDOWN, key, shift);
  return 1;
}

// Left on a cascade: it closes, the one below is the open pop-down again.
void closeCascade(WND *w) {
  MenuModeState &m = WS().menus;
  // closing names the stack level to keep. At depth 1 it is 0; MenuBarClosed lowers depth to 0,
  // sees that closing is not below it and makes the stacked box the open one again. The usual -1
  // would close that box too.
  m.closing = m.depth - 1;
  DestroyWindow(w);
  m.closing = -1;
}

long keyDown(WND *w, long key, long shift) {
  MenuModeState &m = WS().menus;
  const int n = itemCount(w);
  const int letter = key < 256 ? std::tolower(int(key)) : MnemonicLetter(int(key));
  // A letter of 0 skips the loop, or it would match every item without a mnemonic. On duplicates
  // the first item wins.
  for (int i = 0; letter && i < n; ++i) {
    if (MenuMnemonicOf(w->popup->items[i].text) != letter) continue;
    // Selection is posted before the choice so that the item is highlighted and its help shown
    // first. A grey item also gets here and is turned down by choose.
    PostMessage(w, LB_SELECT, i, 0);
    PostMessage(w, LB_CHOOSE, i, 0);
    return 1;
  }
  switch (key) {
    case KEY_CANCEL: {
      // Read before DestroyWindow, after which w must not be touched.
      WND *parent = w->parent;
      DestroyWindow(w);
      PostMessage(WSIsLive(parent) ? parent : nullptr, MM_LEAVEMENU, 0, 0);
      return 1;
    }
    case KEY_UP:
      // Up wraps to the last item only when the whole menu is visible; a scrolling menu leaves the
      // key to the list.
      if (showsAll(w) && w->popupItem <= firstSelectable(w)) {
        SendMessage(w, LB_SELECT, lastSelectable(w), 0);
        return 1;
      }
      return listProc(w, WM_KEYDOWN, key, shift);
    case KEY_DOWN:
      if (showsAll(w) && w->popupItem >= lastSelectable(w)) {
        SendMessage(w, LB_SELECT, firstSelectable(w), 0);
        return 1;
      }
      return listProc(w, WM_KEYDOWN, key, shift);
    case KEY_LEFT:
      // On a cascade Left closes just that box; at depth 0 it goes to the bar and moves to the
      // previous title.
      if (m.depth > 0 && w == MenuOpenPopDown()) {
        closeCascade(w);
        return 1;
      }
      return toBar(w, key, shift);
    case KEY_RIGHT:
      // On an item with a sub-menu, Right is given to the list as Return; on others it moves the
      // bar to the next title.
      if (validItem(w, w->popupItem) && (w->popup->items[w->popupItem].flags & MF_POPUP)) {
        return listProc(w, WM_KEYDOWN, KEY_ACCEPT, shift);
      }
      return toBar(w, key, shift);
    case KEY_ACCEPT:
    case KEY_HOME:
    case KEY_END:
      return listProc(w, WM_KEYDOWN, key, shift);
    case KEY_SYSMENU: {
      // The system menu of the window the menu belongs to.
      WND *owner = parentIsBar(w) ? w->parent->parent : w->parent;
      if (owner && (owner->style & WS_SYSMENU)) OpenSystemMenu(owner);
      return 1;
    }
    default:
      return 1;
  }
}

// The item on the screen row of a point inside the window (-1 none).
int itemAtRow(const WND *w, int y) {
  // With the window at row 5, one top row and firstLine 2, a press on row 7 gives item 3.
  const int item = w->firstLine + y - (w->top + WSTopRows(w->style));
  // The checks turn away the frame rows and blank rows below the last item.
  return item >= w->firstLine && item < w->firstLine + WSTextRows(w) && validItem(w, item) ? item : -1;
}

bool inside(const WND *w, int x, int y) { return PointInRect(WSWindowRect(w), x, y); }

long press(WND *w, long wparam, long lparam) {
  MenuModeState &m = WS().menus;
  const int x = PosX(lparam), y = PosY(lparam);
  if (inside(w, x, y)) {
    int item = itemAtRow(w, y);
    // Repeated presses on the same row are dropped, so the item is not selected and redrawn each
    // time.
    if (item >= 0 && item != m.hoverRow) {
      m.hoverRow = item;
      SendMessage(w, LB_SELECT, item, 1);
    }
  } else if (parentIsBar(w) && y == w->parent->top) {
    // A press on the bar's row is passed on, so another title can be opened while this box is up.
    PostMessage(w->parent, WM_LBUTTONDOWN, wparam, lparam);
  }
  return 0;
}

long release(WND *w, long lparam) {
  const int x = PosX(lparam), y = PosY(lparam);
  if (inside(w, x, y)) {
    int item = itemAtRow(w, y);
    if (item >= 0 && !isSeparator(w, item)) SendMessage(w, LB_CHOOSE, w->popupItem, 0);
    return 1;
  }
  WND *parent = w->parent;
  // Letting go on the bar's row keeps the menu open, as after the click on a title that opened it.
  if (parent && ((parentIsBar(w) && y == parent->top) || x == parent->left + 2)) return 1;
  DestroyWindow(w);
  return 1;
}

long select(WND *w, long item, long lparam) {
  // Also absorbs the -1 that firstSelectable and lastSelectable give when nothing can be selected.
  if (!validItem(w, item) || isSeparator(w, item)) return 1;
  // Zero means the selection did not come from press, which passes 1. Forgetting the hover row
  // lets a later press on that same row select it again.
  if (lparam == 0) WS().menus.hoverRow = -1;
  w->popupItem = int32_t(item);
  statusText(w, w->popup->items[item].help);
  if (!WSIsLive(w)) return 1;
  return listProc(w, LB_SELECT, item, lparam);
}

long choose(WND *w, long index) {
  if (!validItem(w, index)) return 1;
  w->popupItem = int32_t(index);
  MenuItem &item = w->popup->items[index];
  // A grey item rings the bell and posts nothing, so the menu stays open.
  if (item.flags & MF_GRAYED) {
    if (WSTerm().bell) WSTerm().bell();
    return 1;
  }
  // The flag changes in the pop-up's own item before the command is posted, so the receiver finds
  // the new state and the mark lasts after the menu closes.
  if (item.flags & MF_TOGGLE) item.flags ^= MF_CHECKED;
  // Posted, not sent: the bar destroys this box while handling the command. The index lets it find
  // the very item, even if ids repeat.
  if (w->parent) PostMessage(w->parent, WM_COMMAND, item.id, index);
  return 1;
}

}  // namespace

long PopDownMenuWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_CREATE: {
      w->style &= ~uint32_t(WS_CAPTION | WS_HSCROLL | WS_VSCROLL);
      // The position is settled before the list handles the creation.
      keepOnScreen(w);
      long result = listProc(w, message, wparam, lparam);
      if (!WSIsLive(w)) return result;
      SendMessage(w, SR_PUSHCAPTURE, 0, 0);
      SendMessage(w, SR_PUSHMODAL, 0, 0);
      SendMessage(w, SR_PUSHCURSOR, 0, 0);
      SendMessage(w, SR_HIDECARET, 0, 0);
      // SystemMenuProc stores the earlier focus itself before passing the message on, and that
      // value is kept.
      if (!w->focusBeforeMenu) w->focusBeforeMenu = WS().focus;
      WS().focus = w;
      return result;
    }
    case WM_DESTROY: {
      SendMessage(w, SR_POPCAPTURE, 0, 0);
      SendMessage(w, SR_POPMODAL, 0, 0);
      SendMessage(w, SR_POPCURSOR, 0, 0);
      WND *back = w->focusBeforeMenu;
      w->focusBeforeMenu = nullptr;
      // The focus returns before the bar hears of the closing, so the bar can still move it on to
      // its parent.
      if (WSIsLive(back)) WS().focus = back;
      // Taken before the list's own destruction, after which w is not read again.
      WND *bar = w->parent;
      long result = listProc(w, message, wparam, lparam);
      if (WSIsLive(bar) && bar->windowClass == CLS_MENUBAR) SendMessage(bar, MB_POPUPCLOSED, 0, 0);
      return result;
    }
    case WM_SETFOCUS:
      if (wparam && validItem(w, w->popupItem)) {
        const MenuItem &item = w->popup->items[w->popupItem];
        statusText(w, (item.flags & MF_GRAYED) ? nullptr : item.help);
        if (!WSIsLive(w)) return 0;
      }
      return listProc(w, message, wparam, lparam);
    case WM_PAINT:
      // Until PM_SETITEMS has run there is nothing to draw, and rebuildLines relies on a pop-up
      // being there.
      if (!itemCount(w)) return 1;
      rebuildLines(w);
      if (!WSIsLive(w)) return 1;
      return listProc(w, message, wparam, lparam);
    case WM_NCPAINT:
      if (itemCount(w)) paintFrame(w, wparam, lparam);
      return 1;
    case WM_KEYDOWN:
      return w->popup ? keyDown(w, wparam, lparam) : listProc(w, message, wparam, lparam);
    case WM_LBUTTONDOWN:
      return press(w, wparam, lparam);
    case WM_MBUTTONDOWN:
      return 1;
    case WM_BUTTONUP:
      return release(w, lparam);
    case PM_SETITEMS: {
      w->popup = reinterpret_cast<MenuPopup *>(wparam);
      int first = firstSelectable(w);
      // With nothing selectable the record falls back to 0, so popupItem is never negative.
      w->popupItem = first < 0 ? 0 : first;
      return 1;
    }
    case LB_SELECT:
      return select(w, wparam, lparam);
    case LB_CHOOSE:
      return choose(w, wparam);
    default:
      break;
  }
  return listProc(w, message, wparam, lparam);
}
