// The window system's table of upward calls and its callers with defaults.
#include "windows/window_hooks.h"

// One table serves the whole program, created on the first call. It is returned by reference, so
// hooks assigned through it take effect for every wrapper below. Each wrapper tests its hook
// before the call and has a default for when it is unset.
WindowHooks &WSHooks() {
  static WindowHooks hooks;
  return hooks;
}

bool WSIsLanguageWindow(WND *window) {
  return window && WSHooks().WMIsLanguageWindow && WSHooks().WMIsLanguageWindow(window);
}
bool WSIsUserWindow(WND *window) { return window && WSHooks().WMIsUserWindow && WSHooks().WMIsUserWindow(window); }
// The default is -1, not 0, because 0 may be a real window number; WSOutputPlatformWindow likewise
// takes only negative numbers as none.
int WSWindowOfPlatform(WND *window) {
  return window && WSHooks().WMWindowOfPlatform ? WSHooks().WMWindowOfPlatform(window) : -1;
}
bool WSIsSlotShown(int number) { return WSHooks().WMIsSlotShown && WSHooks().WMIsSlotShown(number); }
WND *WSGetPlatformWindow(int number) {
  return WSHooks().WMGetPlatformWindow ? WSHooks().WMGetPlatformWindow(number) : nullptr;
}
bool WSIsFramed(int number) { return WSHooks().WMIsFramed && WSHooks().WMIsFramed(number); }
WND *WSOutputPlatformWindow() {
  if (!WSHooks().WMOutputWindow) return nullptr;
  // Two hooks work in turn: one gives the number, the other turns it into a window. Null comes
  // back if either is unset or the number is negative.
  int number = WSHooks().WMOutputWindow();
  return number < 0 ? nullptr : WSGetPlatformWindow(number);
}
// A null field counts as active, so IsWindowEnabled does not disable a control that has no field.
bool WSFieldInactive(FieldInstance *field) {
  return field && WSHooks().CTLFieldInactive && WSHooks().CTLFieldInactive(field);
}
int WSFindForeignArea(int left, int top, int right, int bottom, Rect *out, WND *window) {
  // With no hook the result is 0 and *out is left unwritten, so callers must check the result
  // before reading the rectangle.
  if (!WSHooks().WMFindForeignArea) return 0;
  return WSHooks().WMFindForeignArea(left, top, right, bottom, out, window);
}
void WSFieldStyleBits(FieldInstance *field, int *bits, int *listFlag) {
  *bits = *listFlag = 0;
  // Both outputs are zeroed beforehand, so they are defined even without a field or hook; neither
  // pointer may be null.
  if (field && WSHooks().CTLFieldStyleBits) WSHooks().CTLFieldStyleBits(field, bits, listFlag);
}
void WSStyleBitsFromFlags(int flags, int *bits, int *listFlag) {
  *bits = *listFlag = 0;
  if (WSHooks().CTLStyleBitsFromFlags) WSHooks().CTLStyleBitsFromFlags(flags, bits, listFlag);
}
bool WSLanguageLayerStarted() { return WSHooks().WMLayerStarted && WSHooks().WMLayerStarted(); }
bool WSFormInputActive() { return WSHooks().WMFormInputActive && WSHooks().WMFormInputActive(); }
// A result of 0 can mean a missing hook as well as a property whose value is 0.
long WSGetWindowProperty(int number, int property) {
  return WSHooks().WMGetWindowProperty ? WSHooks().WMGetWindowProperty(number, property) : 0;
}
bool WSIsWindowShown(int number) { return WSHooks().WMIsWindowShown && WSHooks().WMIsWindowShown(number); }
bool WSKeepsCaret(FieldInstance *field) { return field && WSHooks().CTLKeepsCaret && WSHooks().CTLKeepsCaret(field); }
int WSRestoreCaret(FieldInstance *field) {
  return field && WSHooks().CTLRestoreCaret ? WSHooks().CTLRestoreCaret(field) : 0;
}
// Returns 0 without a field or hook, the same as a kept position of 0.
int WSGetKeptCaret(FieldInstance *field) {
  return field && WSHooks().CTLGetKeptCaret ? WSHooks().CTLGetKeptCaret(field) : 0;
}
void WSSetKeptCaret(FieldInstance *field, int position) {
  // Without a field or hook the position is dropped silently, and WSGetKeptCaret goes on returning
  // 0.
  if (field && WSHooks().CTLSetKeptCaret) WSHooks().CTLSetKeptCaret(field, position);
}
bool WSIsListField(FieldInstance *field) { return field && WSHooks().CTLIsListField && WSHooks().CTLIsListField(field); }
bool WSFieldEditOption(FieldInstance *field) {
  return field && WSHooks().CTLFieldEditOption && WSHooks().CTLFieldEditOption(field);
}

int WSFieldColour(FieldInstance *field, WND *window, int which) {
  // Only the field is tested for null; the window is handed to the hook as it is.
  return field && WSHooks().CTLFieldColour ? WSHooks().CTLFieldColour(field, window, which) : 0;
}
int WSFindOwnedArea(int left, int top, int right, int bottom, Rect *out, WND *window) {
  // Follows the same contract as WSFindForeignArea: 0 and an untouched *out when the hook is
  // unset.
  if (!WSHooks().WMFindOwnedArea) return 0;
  return WSHooks().WMFindOwnedArea(left, top, right, bottom, out, window);
}
bool WSShowWithParent(FieldInstance *field) {
  // The default is reversed here: no field or no hook gives true, and only a hook that answers
  // false gives false. Copying the && form of the other predicates would turn the answer to false
  // for controls without a field.
  return !field || !WSHooks().CTLShowWithParent || WSHooks().CTLShowWithParent(field);
}
