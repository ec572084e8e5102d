// The title and the status text of a language window's platform window:
// the window is named by its number (-1 the current window), its name is
// the second argument of a following message, and the text is cut to 64
// (title) or 256 (status) characters before it reaches the platform window.
#include <string>

#include "runtime/errors/errors.h"
#include "windows/formwin/window_formwin.h"
#include "windows/window_hooks.h"
#include "windows/tree/window_tree.h"

namespace {

constexpr int kNameArgument = 2;

// Turns -1 into the current window's number and pushes the window's name;
// without a current window pushes the window arguments and gives false.
bool resolveWindow(int &number) {
  const WindowHooks &h = WSHooks();
  if (number == -1) number = h.WMCurrentWindow ? h.WMCurrentWindow() : -1;
  if (number < 0) {
    if (h.WMPushWindowArgs) h.WMPushWindowArgs(-1);
    return false;
  }
  const char *name = h.WMWindowName ? h.WMWindowName(number) : nullptr;
  if (name) ERRPushText(kNameArgument, name);
  return true;
}

std::string cut(const char *text, size_t limit) {
  if (!text) return std::string();
  size_t length = 0;
  while (length < limit && text[length]) ++length;
  return std::string(text, length);
}

}  // namespace

int WSSetWindowTitle(int number, const char *text) {
  if (!resolveWindow(number)) return kErrorNoCurrentWindow;
  const WindowHooks &h = WSHooks();
  if (!h.WMHasCaption || !h.WMHasCaption(number)) return 0;
  if (WND *platform = WSGetPlatformWindow(number)) SetWindowText(platform, cut(text, kWindowTitleLimit).c_str());
  return 0;
}

int WSSetWindowStatus(int number, const char *text) {
  if (!resolveWindow(number)) return kErrorNoCurrentWindow;
  const WindowHooks &h = WSHooks();
  if (!h.WMHasStatusLine || !h.WMHasStatusLine(number) || !h.WMSetStatusText) return 0;
  h.WMSetStatusText(number, cut(text, kWindowStatusLimit).c_str());
  return 0;
}
