// WINInstallRuntimeHooks (see window_services.h).
#include "windows/window_services.h"

#include "interpreter/interpreter_hooks.h"
#include "runtime/start/runtime_hooks.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/screen/window_profile.h"
#include "windows/messages/window_queue.h"

static long sendMessageHook(void *window, int message, long wparam, long lparam) {
  return SendMessage(static_cast<WND *>(window), message, wparam, lparam);
}

static void initColoursHook() { InitColors(); }

// The editor of `$Editor`: the key "Editor" of section "VAK" of the
// profile (at most 128 characters), "vi" when it is absent or empty.
static const char *editorFromProfile() {
  static char editor[129];
  return GetPrivateProfileString("VAK", "Editor", "", editor, sizeof editor, "VAK.INI") > 0 ? editor : "vi";
}

void WINInstallRuntimeHooks() {
  RuntimeHooks &hooks = RTHooks();
  hooks.sendMessage = sendMessageHook;
  hooks.mousePointerShown = MousePointerShown;
  hooks.hideMousePointer = HideMousePointer;
  hooks.screenCells = WSScreenCells;
  hooks.initColors = initColoursHook;
  XSHooks().editor = editorFromProfile;
}
