// Recording stand-in for SendMessage and HideMousePointer.
#include "window_services_standin.h"

#include "runtime_hooks.h"

// Calls stay here in arrival order until WINClearRecordedCalls empties the list. The pointer flag
// is kept apart from it, so clearing the list leaves a shown pointer shown.
static std::vector<WINRecordedCall> recorded;
static bool pointerShown = false;

long SendMessage(void *window, int message, long p1, long p2) {
  recorded.push_back({WINRecordedCall::SEND_MESSAGE, window, message, p1, p2});
  return 0;
}

void HideMousePointer() {
  // Recorded even when the pointer is already hidden; the null and zeros only fill fields this
  // kind does not use.
  recorded.push_back({WINRecordedCall::HIDE_MOUSE_POINTER, nullptr, 0, 0, 0});
  pointerShown = false;
}

bool MousePointerShown() { return pointerShown; }
void WINShowMousePointer() { pointerShown = true; }

const std::vector<WINRecordedCall> &WINRecordedCalls() { return recorded; }
void WINClearRecordedCalls() { recorded.clear(); }

void WINInstallRuntimeHooks() {
  RuntimeHooks &hooks = RTHooks();
  hooks.sendMessage = SendMessage;
  hooks.mousePointerShown = MousePointerShown;
  hooks.hideMousePointer = HideMousePointer;
}
