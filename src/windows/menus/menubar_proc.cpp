// MenuBarWndProc: the bar text of a MENUBAR (blanks and the titles in
// mnemonic form, each title lengthening the text by the 4 bytes of its
// escape), the title table, hit testing, focus and drawing (the selected
// title highlighted, its help text as the parent's status text).
#include <cctype>
#include <cstring>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"
#include "windows/menus/menus_internal.h"

namespace {

// The bar's text is built once and drawn many times: layOut runs on creation and on MB_SETMENU,
// writing barText and the menu's title table, and paint only reads them. Table offsets count bytes
// of the text, escapes included, so a screen column is the offset less 4 for each title before it.
// Keys, presses, commands and the opening and closing of boxes are passed on to the MenuBar
// functions, which change menu->selected and ask for a repaint.
constexpr int kFirstTitle = 3;    // offset of the first title
constexpr int kEscapeBytes = 4;   // the invisible bytes of a mnemonic escape
constexpr int kTitleGap = 2;      // blanks between titles
constexpr int kBarSlack = 5;

long defaultProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_MENUBAR, w, message, wparam, lparam);
}

int barWidth(const WND *w) { return w->right - w->left + 1; }

// Rebuilds the bar text for the menu and fills its title table.
void layOut(WND *w, Menu *menu) {
  const int width = barWidth(w);
  const long count = menu ? menu->count : 0;
  // Room for the visible width, the slack and the escape bytes of every title.
  const size_t room = size_t(width + kBarSlack + kEscapeBytes * (count > 0 ? count : 0)) + 1;
  // The old text goes first; if the allocation fails, barText stays null and paint draws nothing.
  WSFree(w->barText);
  w->barText = static_cast<char *>(WSMalloc(room));
  if (!w->barText) return;
  std::memset(w->barText, ' ', size_t(width));
  w->barText[width] = '\0';
  if (!menu || !menu->popups) return;
  // A start of 0 marks the end of the shown titles, so clearing the table keeps titles that no
  // longer fit from being counted. The first real offset is 3, never 0.
  for (long i = 0; i < count && menu->titles; ++i) menu->titles[i] = MenuTitle{};
  int offset = kFirstTitle;
  int length = width;  // bytes of the text so far
  long i = 0;
  for (MenuPopup *p = menu->popups; i < count && !MenuSlotsEnd(p); ++p, ++i) {
    const int titleLength = int(std::strlen(p->title));
    // The first title that does not fit ends the layout, and later shorter ones are not tried. At
    // width 20, "&File" and "&Edit" fit; then length is 28 and offset 23, and the 5 bytes left are
    // too few for "&View", which needs 8.
    if (length - offset < titleLength + 3) break;
    // The tail and its terminator move 4 bytes right, so the escape adds bytes without costing
    // visible columns.
    std::memmove(w->barText + offset + kEscapeBytes, w->barText + offset, size_t(length - offset) + 1);
    length += kEscapeBytes;
    char rendered[kLineBufferSize];
    int n = RenderMnemonicText(rendered, p->title, false, w->colours[COLOUR_TEXT_BG]);
    std::memcpy(w->barText + offset, rendered, size_t(n));
    if (menu->titles) {
      menu->titles[i].start = offset;
      // The ampersand drops out and 4 escape bytes come in, hence +3. "&File" at 3 ends at 11, one
      // byte past its last letter.
      menu->titles[i].end = offset + titleLength + 3;
      menu->titles[i].mnemonic = uint8_t(MenuMnemonicOf(p->title));
    }
    offset += titleLength + 3 + kTitleGap;
  }
}

void notifyStatus(WND *w, const char *help) {
  if (w->parent) SendMessage(w->parent, WM_NOTIFYPARENT, reinterpret_cast<long>(help), 0);
}

// The selected title drawn again in the highlight colours.
void drawSelectedTitle(WND *w, const Menu *menu, int selected) {
  const MenuTitle &t = menu->titles[selected];
  const int length = t.end - t.start + 1;
  // A range that is empty, too long for the buffer or beyond the text is not highlighted.
  if (length <= 0 || length >= kLineBufferSize || t.end >= int(std::strlen(w->barText))) return;
  char part[kLineBufferSize];
  std::memcpy(part, w->barText + t.start, size_t(length));
  part[length] = '\0';
  for (int k = 0; k + 2 < length; ++k) {
    if (uint8_t(part[k]) == kEscColour) {
      // Only the background byte of the first colour escape changes. The set top bit keeps colour
      // 0 from becoming a zero byte that would end the string.
      part[k + 2] = char((w->colours[COLOUR_HIGHLIGHT_BG] & 0x7f) | 0x80);
      break;
    }
  }
  SetHighlightColours(w);
  DrawWindowText(w, part, MenuTitleColumn(menu, selected), 0);
}

void paint(WND *w) {
  MenuModeState &m = WS().menus;
  // MenuBarOpen sets suppressPaint while it swaps boxes, so the bar is not redrawn in between.
  if (m.suppressPaint || !(w->style & WS_VISIBLE) || !w->barText) return;
  const bool focused = WS().focus == w;
  // The old status text is cleared first; the help of the selected title follows after drawing.
  if (focused) notifyStatus(w, nullptr);
  if (!WSIsLive(w)) return;
  Rect foreign;
  const bool hold = w->parent && WSIsLanguageWindow(w->parent) &&
                    WSFindForeignArea(w->left, w->top, w->right, w->bottom, &foreign, w->parent);
  if (hold) WSHoldOutput();
  EraseMousePointer();
  SetTextColours(w);
  DrawWindowText(w, w->barText, 0, 0);
  MenuTakeCurrent(w);
  Menu *menu = w->menu;
  const int selected = menu ? int(menu->selected) : -1;
  const bool open = MenuOpenPopDown() != nullptr;
  if (menu && menu->titles && selected >= 0 && selected < MenuShownTitles(menu) && (focused || open)) {
    drawSelectedTitle(w, menu, selected);
  }
  DrawMousePointer();
  if (hold) WSReleaseOutput();
  // With a pop-down open, the help text comes from its items instead.
  if (menu && !open && focused && selected >= 0 && selected < menu->count && menu->popups[selected].help) {
    notifyStatus(w, menu->popups[selected].help);
  }
}

long focus(WND *w, long gained, long lparam) {
  if (!gained) {
    long result = defaultProc(w, WM_SETFOCUS, gained, lparam);
    if (WSIsLive(w)) notifyStatus(w, nullptr);
    return result;
  }
  if (w->parent && WS().focus != w) {
    // The parent takes the focus first; if it answers 0, or the bar dies meanwhile, the bar does
    // not take it.
    if (SendMessage(w->parent, WM_SETFOCUS, 1, 0) == 0) return 0;
    if (!WSIsLive(w)) return 0;
  }
  MenuTakeCurrent(w);
  return defaultProc(w, WM_SETFOCUS, gained, lparam);
}

}  // namespace

int MenuShownTitles(const Menu *menu) {
  int n = 0;
  while (menu && menu->titles && n < menu->count && menu->titles[n].start != 0) ++n;
  return n;
}

int MenuMnemonicOf(const char *text) {
  const char *amp = text ? std::strchr(text, '&') : nullptr;
  // Only the first ampersand counts: "Save &As" gives 'a', and one at the very end gives 0. The
  // unsigned cast keeps tolower defined for characters above 127.
  return amp && amp[1] ? std::tolower(static_cast<unsigned char>(amp[1])) : 0;
}

void MenuTakeCurrent(WND *bar) {
  if (bar->parent && WSIsLanguageWindow(bar->parent)) WS().menus.current = bar->parent->menu;
}

long MenuBarWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_COMMAND:
      // SC_DEFAULT skips the menu's command handling and goes to the class default.
      if (wparam == SC_DEFAULT) break;
      return MenuBarCommand(w, wparam, lparam);
    case WM_CREATE: {
      long result = defaultProc(w, message, wparam, lparam);
      if (WSIsLive(w)) layOut(w, nullptr);
      return result;
    }
    case WM_SETFOCUS:
      return focus(w, wparam, lparam);
    case WM_PAINT:
      paint(w);
      return 0;
    case WM_NCPAINT:
      if (!MenuOpenPopDown()) SendMessage(w, WM_PAINT, 0, 0);
      return 1;
    case WM_NCHITTEST: {
      int x = PosX(lparam), y = PosY(lparam);
      return (x >= w->left && x <= w->right && y >= w->top && y <= w->bottom) ? 1 : 0;
    }
    case WM_KEYDOWN:
      return MenuBarKey(w, wparam, lparam);
    case WM_LBUTTONDOWN:
      return MenuBarPress(w, lparam);
    case MB_SETMENU:
      // The pointer is kept, not a copy, so the menu must outlive its use here. Null leaves a
      // blank bar.
      w->menu = reinterpret_cast<Menu *>(wparam);
      layOut(w, w->menu);
      return 1;
    case MB_OPENPOPUP:
      return MenuBarOpen(w, wparam, lparam);
    case MB_POPUPCLOSED:
      return MenuBarClosed(w);
    default:
      break;
  }
  return defaultProc(w, message, wparam, lparam);
}
