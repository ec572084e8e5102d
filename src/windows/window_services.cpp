// WINInstallRuntimeHooks (see window_services.h).
#include "window_services.h"

#include "runtime_hooks.h"
#include "window_device.h"
#include "window_geometry.h"
#include "window_queue.h"

static long sendMessageHook(void *window, int message, long wparam, long lparam) {
  return SendMessage(static_cast<WND *>(window), message, wparam, lparam);
}

static void initColoursHook() { InitColors(); }

void WINInstallRuntimeHooks() {
  RuntimeHooks &hooks = RTHooks();
  hooks.sendMessage = sendMessageHook;
  hooks.mousePointerShown = MousePointerShown;
  hooks.hideMousePointer = HideMousePointer;
  hooks.screenCells = WSScreenCells;
  hooks.initColors = initColoursHook;
}
