// The window system's upward calls answered by the window table: every
// window-table hook of windows/window_hooks.h, filled at the forms
// library's start, and the values a window that WSNewWindow opens takes.
#include <algorithm>
#include <cstring>

#include "forms/masks/control_mask.h"
#include "forms/windows/window_input.h"
#include "forms/windows/window_start.h"
#include "forms/windows/window_table.h"
#include "windows/formwin/window_formwin.h"
#include "windows/window_hooks.h"

namespace {

// Connects the window system to the window table: WMInstallWindowHooks puts functions into the
// table that WSHooks() returns, and the window system's calls then arrive through them. Functions
// that already fit are stored as they are, and small adapters serve the others, turning an
// out-parameter into a result or a platform window into its number. The largest adapter,
// setValues, copies a set of window values into the record of a slot that already has a window.
WND *platformOf(int number) {
  WND *w = nullptr;
  WMGetPlatformWindow(number, &w);
  return w;
}

long property(int number, int which) {
  // The caller gets 0 when the property call stores nothing.
  long value = 0;
  WMGetWindowProperty(number, which, &value);
  return value;
}

int foreignArea(int left, int top, int right, int bottom, Rect *out, WND *window) {
  // The window system knows the window by its platform handle, the search by its number. The
  // coordinates pass through unchanged, as both area searches take them 0-based.
  return WMFindForeignArea(left, top, right, bottom, out, WMWindowOfPlatform(window));
}

int ownedArea(int left, int top, int right, int bottom, Rect *out, WND *window) {
  return WMFindOwnedArea(left, top, right, bottom, out, WMWindowOfPlatform(window));
}

const char *nameOf(int number) {
  const WMWindow *w = WMWindowAt(number);
  // A slot without a window gives an empty name, so the caller need not test for null.
  return w ? w->name : "";
}

bool hasCaption(int number) {
  const WMWindow *w = WMWindowAt(number);
  // The window is tested first, so a slot without one simply has no caption.
  return w && (w->outputBits & kWMOutputCaption);
}

void setValues(int slot, const WMWindowValues &v) {
  WMWindow *w = WMWindowAt(slot);
  // Values for a slot without a window are dropped, so the window must be allocated before this
  // call.
  if (!w) return;
  w->number = int16_t(v.number);
  // Clearing the whole field first keeps the end of a longer old name from showing after a shorter
  // new one.
  std::memset(w->name, 0, sizeof w->name);
  // The clamped length bounds the copy below: a negative length copies nothing, and a long name is
  // cut at kWMNameLimit.
  w->nameLength = int16_t(std::clamp(v.nameLength, 0, kWMNameLimit));
  std::memcpy(w->name, v.name, size_t(w->nameLength));
  w->windowTag = int16_t(v.windowTag);
  w->windowId = v.windowId;
  w->platform = v.platformWindow;
  w->textRows = int16_t(v.textRows);
  w->textColumns = int16_t(v.textColumns);
  w->groupOwner = int16_t(v.groupOwner);
  for (int i = 0; i < 3; ++i) w->furtherValues[i] = int16_t(v.furtherValues[i]);
  w->borderStyle = uint8_t(v.borderStyle);
  w->styleBits = uint8_t(v.styleBits);
  w->kindBits = uint8_t(v.kindBits);
  // Status text turns the status line bit on even when the given output bits lack it.
  w->outputBits = uint8_t(v.outputBits | (v.statusText ? kWMOutputStatusLine : 0));
  w->windowState = int16_t(v.windowState);
  w->parent = int16_t(v.parent);
  w->notificationBits = int16_t(v.notificationBits);
  w->optionBits = int16_t(v.optionBits);
  w->formHeight = v.formHeight;
  w->formWidth = v.formWidth;
  w->navigationMode = uint8_t(v.navigationMode);
  w->stateNibbles = uint8_t(v.stateNibbles);
  // Copies the full size of the record's field whatever the title's length, so the source must be
  // at least that large.
  std::memcpy(w->title, v.title, sizeof w->title);
  w->closeCallback = v.closeCallback;
  w->statusCallback = v.statusCallback;
  w->statusBar = v.statusBar;
  w->keepsStatusText = v.statusText;
  w->colourBits = int16_t(v.colourBits);
  w->rgbForeground = v.rgbForeground;
  w->rgbBackground = v.rgbBackground;
  w->height = int16_t(v.height);
  w->width = int16_t(v.width);
  // Only the count is set here; the cells come from WMAllocWindowCells, a hook of its own. The
  // field is 16 bits wide, which limits a window to 32767 cells.
  w->cellCount = int16_t(v.cellCount);
  w->row = int16_t(v.row);
  w->column = int16_t(v.column);
  w->textAttribute = uint8_t(v.textAttribute);
  // These are colour slots, not RGB values, and each is kept in one byte.
  w->foregroundSlot = uint8_t(v.foregroundSlot);
  w->backgroundSlot = uint8_t(v.backgroundSlot);
  w->border = int16_t(v.border);
  std::memcpy(w->borderCharacters, v.borderCharacters, sizeof w->borderCharacters);
  w->borderAttribute = uint8_t(v.borderAttribute);
  w->borderForeground = uint8_t(v.borderForeground);
  w->borderColour = uint8_t(v.borderColour);
  w->fillCharacter = uint8_t(v.fillCharacter);
  w->opaque = int16_t(v.opaque);
  // The cursor counts from the window's edge, border included, so the first text cell of a
  // bordered window is 2, 2.
  w->cursorRow = int16_t(v.cursorRow);
  w->cursorColumn = int16_t(v.cursorColumn);
}

}  // namespace

// Has to run before the window system makes its first call through these hooks. Each assignment
// replaces what the hook held before.
void WMInstallWindowHooks() {
  WindowHooks &h = WSHooks();
  h.WMIsLanguageWindow = WMIsLanguageWindow;
  h.WMIsUserWindow = WMIsUserWindow;
  h.WMWindowOfPlatform = WMWindowOfPlatform;
  h.WMIsSlotShown = WMIsSlotShown;
  h.WMGetPlatformWindow = platformOf;
  h.WMIsFramed = WMIsFramed;
  // The state is read at each call, so the answer follows later changes of the output window.
  h.WMOutputWindow = [] { return WMState().output; };
  h.WMFindForeignArea = foreignArea;
  h.WMLayerStarted = [] { return WMState().started; };
  // Takes the window that is current at the time of the call, not at installation.
  h.WMResendStatusText = [] { WMResendStatusText(WMState().current); };
  h.WMFormInputActive = WMFormInputActive;
  // The same function also answers the WMIsSlotShown hook above, so a change to it reaches both.
  h.WMIsWindowShown = WMIsSlotShown;
  h.WMGetWindowProperty = property;
  h.WMPaintEnabled = WMPaintEnabled;
  h.WMHasStatusLine = WMHasStatusLine;
  h.WMHasMenu = WMHasMenu;
  h.WMIsWindowObscured = WMIsWindowObscured;
  h.WMWindowFillCharacter = WMWindowFillCharacter;
  h.WMWindowHasOutput = WMWindowHasOutput;
  h.WMWindowTooSmall = WMWindowTooSmall;
  h.WMGetCellRun = WMGetCellRun;
  h.WMCurrentWindow = [] { return WMState().current; };
  h.WMWindowName = nameOf;
  h.WMHasCaption = hasCaption;
  h.WMSetStatusText = WMSetStatusText;
  h.WMPushWindowArgs = WMPushWindowArgs;
  // The column comes before the row here, unlike in WMMoveWindow.
  h.WMWindowMoved = [](int n, int column, int row) { WMWindowMoved(n, column, row); };
  h.WMWindowResized = [](int n, int dw, int dh) { WMWindowResized(n, dw, dh); };
  h.WMFindOwnedArea = ownedArea;
  h.WMIsModalWindow = WMIsModalWindow;
  h.WMIsWindowSelectable = WMIsWindowSelectable;
  h.WMTakeFreeSlot = WMTakeFreeSlot;
  h.WMAllocWindow = WMAllocWindow;
  // Goes through the adapter above, which narrows the values to the record's field widths.
  h.WMSetWindowValues = setValues;
  h.WMAllocWindowCells = WMAllocWindowCells;
  h.WMFreeWindow = WMFreeWindow;
  h.WMClampWindow = WMClampWindow;
  h.WMAlignPosition = WMAlignPosition;
  h.WMWindowExtent = WMWindowExtent;
  h.WMPrepareWindow = WMPrepareWindow;
  h.WMLinkWindow = WMLinkWindow;
  h.WMTakeBreak = WMTakeBreak;
  h.WMClearWindow = WMClearWindow;
  h.FMReleaseWindowForms = FMReleaseWindowForms;
  // The caret hooks are filled by the mask code, in the same step as the window hooks.
  MSKInstallCaretHooks();
}
