// The buffer tables' questions to the language window manager: the output
// window, whether a window is framed, and its properties.
#include "forms/buffers/buffer_tables.h"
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
