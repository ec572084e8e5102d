// The colour operations of a language window's platform window: the first
// pair from colour numbers, the frame background, and the colours a
// language window asks for (RGB indexes or system colour slots).
#include <utility>

#include "windows/screen/window_device.h"
#include "windows/formwin/window_formwin.h"
#include "windows/window_state.h"

void SetWindowColors(WND *w, int foreground, int background) {
  if (!WSIsLive(w)) return;
  if (foreground > 0) w->colours[COLOUR_TEXT_FG] = int8_t(foreground % 17 - 1);
  if (background > 0) w->colours[COLOUR_TEXT_BG] = int8_t(background <= 8 ? background - 1 : (background - 1) % 8);
}

void SetFrameBackground(WND *w, int colour) {
  if (!WSIsLive(w) || colour < 1) return;
  w->colours[COLOUR_FRAME_BG] = int8_t(colour % 9 - 1);
}

void WSApplyWindowColors(WND *w, const WindowColourValues &v) {
  const bool rgb = WSUseRgbColours();
  int foreground = rgb && (v.colourBits & kColourBitRgbForeground) ? v.rgbForeground : GetSysColor(v.foregroundSlot);
  int background = rgb && (v.colourBits & kColourBitRgbBackground) ? v.rgbBackground : GetSysColor(v.backgroundSlot);
  if (v.textAttribute & kTextAttributeReverse) std::swap(foreground, background);
  SetWindowColors(w, foreground, background);
  SetFrameBackground(w, background);
}
