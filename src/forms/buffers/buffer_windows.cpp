// The buffer tables' questions to the language window manager: the output
// window, whether a window is framed, and its properties; the size and the
// marks of a window that shows a form or menu.
#include "forms/buffers/buffer_tables.h"
#include "forms/fields/twip_settings.h"
#include "forms/windows/window_table.h"

int FMOutputWindow() {
  const int output = WMState().output;
  return output < 0 ? 0 : output;
}
bool FMWindowFramed(int window) { return WMIsFramed(window); }
bool FMWindowOverlappedFramed(int window) { return WMIsOverlappedFramed(window); }
int16_t FMSetWindowProperty(int window, int property, bool on) {
  return int16_t(WMSetWindowProperty(window, property, on ? 1 : 0));
}

void FMWatchWindowClose(int window) {
  if (WMWindow *w = WMWindowAt(window)) w->closeCallback = FMReleaseWindowForms;
}

void FMDisplayWindowSize(int rows, int columns, int32_t twipHeight, int32_t twipWidth, int *height, int *width) {
  const FMTwips &t = FMTwipSettings();
  const bool twipMissing = twipHeight == FM_TWIP_NONE || twipWidth == FM_TWIP_NONE;
  if ((!t.dimensions && rows > 0 && columns > 0) || twipMissing) {
    *height = rows;
    *width = columns;
    return;
  }
  *height = twipHeight / t.perRow + 1;
  *width = twipWidth / t.perColumn + 1;
}

void FMMarkWindowHolding(int window, int table, bool holding) {
  WMWindow *w = WMWindowAt(window);
  if (!w) return;
  (table == FM_TABLE_MENUS ? w->holdsMenu : w->holdsForm) = holding;
}
