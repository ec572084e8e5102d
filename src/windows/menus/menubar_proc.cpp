// MenuBarWndProc: the bar text of a MENUBAR (blanks and the titles in
// mnemonic form, each title lengthening the text by the 4 bytes of its
// escape), the title table, hit testing and drawing.
#include <cctype>
#include <cstring>

#include "window_geometry.h"
#include "window_menus.h"
#include "window_messages.h"
#include "window_paint.h"
#include "window_queue.h"
#include "window_state.h"
#include "window_tree.h"

namespace {

constexpr int kFirstTitle = 3;    // offset of the first title
constexpr int kEscapeBytes = 4;   // the invisible bytes of a mnemonic escape
constexpr int kTitleGap = 2;      // blanks between titles
constexpr int kBarSlack = 5;

long defaultProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_MENUBAR, w, message, wparam, lparam);
}

int barWidth(const WND *w) { return w->right - w->left + 1; }

bool endOfSlots(const MenuPopup *p) { return !p->title || p->title == MenuEndTitle(); }

// Rebuilds the bar text for the menu and fills its title table.
void layOut(WND *w, Menu *menu) {
  const int width = barWidth(w);
  const long count = menu ? menu->count : 0;
  // Room for the visible width, the slack and the escape bytes of every title.
  const size_t room = size_t(width + kBarSlack + kEscapeBytes * (count > 0 ? count : 0)) + 1;
  WSFree(w->barText);
  w->barText = static_cast<char *>(WSMalloc(room));
  std::memset(w->barText, ' ', size_t(width));
  w->barText[width] = '\0';
  if (!menu || !menu->popups) return;
  for (long i = 0; i < count && menu->titles; ++i) menu->titles[i] = MenuTitle{};
  int offset = kFirstTitle;
  int length = width;  // bytes of the text so far
  long i = 0;
  for (MenuPopup *p = menu->popups; i < count && !endOfSlots(p); ++p, ++i) {
    const int titleLength = int(std::strlen(p->title));
    if (length - offset < titleLength + 3) break;
    std::memmove(w->barText + offset + kEscapeBytes, w->barText + offset, size_t(length - offset) + 1);
    length += kEscapeBytes;
    char rendered[kLineBufferSize];
    int n = RenderMnemonicText(rendered, p->title, false, w->colours[COLOUR_TEXT_BG]);
    std::memcpy(w->barText + offset, rendered, size_t(n));
    const char *amp = std::strchr(p->title, '&');
    if (menu->titles) {
      menu->titles[i].start = offset;
      menu->titles[i].end = offset + titleLength + 3;
      menu->titles[i].mnemonic = amp && amp[1] ? uint8_t(std::tolower(static_cast<unsigned char>(amp[1]))) : 0;
    }
    offset += titleLength + 3 + kTitleGap;
  }
}

}  // namespace

long MenuBarWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_CREATE: {
      long result = defaultProc(w, message, wparam, lparam);
      if (WSIsLive(w)) layOut(w, nullptr);
      return result;
    }
    case WM_PAINT:
      if ((w->style & WS_VISIBLE) && w->barText) DrawWindowText(w, w->barText, 0, 0);
      return 0;
    case WM_NCPAINT:
      SendMessage(w, WM_PAINT, 0, 0);
      return 1;
    case WM_NCHITTEST: {
      int x = PosX(lparam), y = PosY(lparam);
      return (x >= w->left && x <= w->right && y >= w->top && y <= w->bottom) ? 1 : 0;
    }
    case MB_SETMENU:
      w->menu = reinterpret_cast<Menu *>(wparam);
      layOut(w, w->menu);
      return 1;
    default:
      break;
  }
  return defaultProc(w, message, wparam, lparam);
}
