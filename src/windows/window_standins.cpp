// STAND-IN for the later parts of the window system (see window_standins.h).
#include "window_standins.h"

#include <cstdio>
#include <string>

#include "runtime_hooks.h"
#include "window_messages.h"
#include "window_tree.h"

#define PASS_TO_PARENT(proc, cls) \
  long proc(WND *window, int message, long wparam, long lparam) { \
    return WSCallParentClassProc(cls, window, message, wparam, lparam); \
  }

PASS_TO_PARENT(ApplicationWndProc, CLS_APPLICATION)
PASS_TO_PARENT(MenuBarWndProc, CLS_MENUBAR)
PASS_TO_PARENT(PopDownMenuWndProc, CLS_POPDOWNMENU)
PASS_TO_PARENT(VakChildWndProc, CLS_VAKCHILD)
PASS_TO_PARENT(VakPopupWndProc, CLS_VAKPOPUP)

long SystemMenuProc(WND *window, int message, long wparam, long lparam) {
  return WSCallClassProc(CLS_POPDOWNMENU, window, message, wparam, lparam);
}
void OpenSystemMenu(WND *) {}

static void (*messageBoxObserver)(const char *, const char *) = nullptr;
void WSSetMessageBoxObserver(void (*observer)(const char *, const char *)) { messageBoxObserver = observer; }

int MessageBox(const char *text, const char *caption, int type, int defaultButton) {
  if ((type & 7) == MB_NONE) return -1;
  if (!caption) caption = "";
  if (!text) text = "";
  if (messageBoxObserver) messageBoxObserver(text, caption);
  // The results of each type's buttons, first button first.
  static const int results[8][3] = {{-1, -1, -1}, {0, 0, 0}, {0, 1, 1}, {3, 1, 1},
                                    {5, 6, 6},    {5, 6, 1}, {2, 3, 4}, {0, 0, 0}};
  static const int buttons[8] = {0, 1, 2, 2, 2, 3, 3, 1};
  int kind = type & 7;
  int button = (kind == MB_OK || defaultButton < 1 || defaultButton > buttons[kind]) ? 1 : defaultButton;
  std::string line = std::string(caption) + ": " + text;
  if (RTHooks().messageOutput) {
    RTHooks().messageOutput(line.c_str(), 0);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return results[kind][button - 1];
}


DialogTemplate *FormItemTable(WND *) { return nullptr; }
int FormWindowMouseFilter(WND *, int, int, int) { return 0; }
int IsListBoxScrollHit(WND *, int) { return 0; }
