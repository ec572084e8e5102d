// FMInitRuntime.
#include "forms/fields/runtime_start.h"

#include "forms/events/form_events.h"
#include "forms/fields/field_table.h"
#include "forms/fields/twip_settings.h"
#include "runtime/start/options.h"
#include "windows/screen/window_device.h"

namespace {
bool mouseStarted = false;
}

bool FMMouseStarted() { return mouseStarted; }

// Works without a live state too: the key and navigation defaults are then skipped and the rest
// still runs.
void FMInitRuntime(bool interactive) {
  if (FormRuntimeState *s = FMLive()) {
    s->transmit.count = 1;
    s->transmit.keys[0] = FM_KEY_TRANSMIT_START;
    s->positioning = 2;
    s->navigation = 1;
  }
  mouseStarted = false;
  // The flag is cleared before this return, so FMMouseStarted reports false after an interactive
  // start, even if an earlier call started the mouse.
  if (interactive) return;
  if (!CNFYes(OPT_IGNORE_MOUSE)) {
    InitMouse();
    mouseStarted = true;
  }
  // Without its pool no request is queued; nothing else fails.
  FMEventPoolInit();
  FMLoadTwipSettings();
  InitColors();
}
