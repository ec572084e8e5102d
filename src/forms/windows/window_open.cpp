// Opening a character window (its state, its VAKCHILD platform window and
// its cells) and closing any language window with its children.
#include <algorithm>
#include <cstring>

#include "forms/windows/window_table.h"
#include "runtime/errors/errors.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/formwin/window_formwin.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/tree/window_tree.h"

namespace {

constexpr int kOptionBitsAtOpen = 384;
// 34 is 0x22, activation kind 2 in state 2, so the state changes in WMSelectWindow and loseFront,
// which touch only kind 1, pass such a window by.
constexpr uint8_t kNibblesAtOpen = 34;
constexpr int16_t kColourBitsAtOpen = 3;
constexpr int kDefaultForegroundSlot = 20, kDefaultBackgroundSlot = 17;

// Makes the next platform window creation count as failed, once; WMOpenWindow clears it after the
// attempt.
bool failPlatformOnce = false;

int fail(int n, int code) {
  WMPushWindowArgs(n);
  return code;
}

// Frees a half-opened slot and reports the failure with the record's name.
int failOpen(int slot, const WindowRecord &r, int code, int *number) {
  char name[sizeof r.name];
  std::memcpy(name, r.name, sizeof name);
  // The name is ended by its length, held within the buffer, so the text pushed does not depend on
  // a zero in the record.
  name[std::clamp<int>(r.nameLength, 0, int(sizeof name) - 1)] = 0;
  ERRPushText(2, name);
  WMFreeWindow(slot);
  *number = -1;
  return code;
}

}  // namespace

void WMTestFailNextPlatformWindow() { failPlatformOnce = true; }

// A result other than 0 need not mean that nothing opened: if the window had to be fitted to the
// screen, it is open, its number is set, and the fitting code is returned. On the failOpen paths
// the number is -1.
int WMOpenWindow(const WindowRecord &r, int *number) {
  WMManager &m = WMState();
  *number = -1;
  if (r.definitionId == kBackgroundWindowId && m.started) return failOpen(-1, r, kWMErrBackgroundOpen, number);
  int row = r.row, column = r.column, height = r.height, width = r.width;
  const int fitted = WMClampWindow(&row, &column, &height, &width);
  // This column value marks the row as an alignment code. The code is kept aside first, since the
  // row is overwritten, and the alignment works with the height and width left by the clamp.
  if (column == kPositionCodeColumn) {
    const int code = row;
    column = WMAlignPosition(0, 2, code, width);
    row = WMAlignPosition(0, 1, code, height);
  }
  const int slot = WMTakeFreeSlot();
  if (slot < 0) return failOpen(-1, r, kWMErrNoSlot, number);
  if (!WMAllocWindow(slot)) return failOpen(slot, r, kWMErrNoMemory, number);
  WMWindow *w = WMWindowAt(slot);
  w->nameLength = int16_t(std::clamp<int>(r.nameLength, 0, kWMNameLimit));
  std::memcpy(w->name, r.name, size_t(w->nameLength));
  w->windowTag = int16_t(r.windowTag);
  w->windowId = r.definitionId;
  w->row = int16_t(row);
  w->column = int16_t(column);
  w->height = int16_t(height);
  w->width = int16_t(width);
  w->textAttribute = uint8_t(r.textAttribute);
  // A slot of 0 in the record means none was chosen and selects the default.
  w->foregroundSlot = uint8_t(r.foregroundSlot ? r.foregroundSlot : kDefaultForegroundSlot);
  w->backgroundSlot = uint8_t(r.backgroundSlot ? r.backgroundSlot : kDefaultBackgroundSlot);
  w->border = int16_t(r.border ? 1 : 0);
  std::memcpy(w->borderCharacters, r.borderCharacters, sizeof w->borderCharacters);
  w->borderAttribute = uint8_t(r.borderAttribute);
  w->borderForeground = uint8_t(r.borderForeground);
  w->borderColour = uint8_t(r.borderColour);
  w->fillCharacter = uint8_t(r.fillCharacter ? r.fillCharacter : ' ');
  w->opaque = int16_t(r.opaque);
  // The cursor starts on the first cell inside the border, or at 1 without one.
  w->cursorRow = w->cursorColumn = w->border ? 2 : 1;
  w->windowState = 1;
  w->navigationMode = 1;
  w->optionBits = kOptionBitsAtOpen;
  w->stateNibbles = kNibblesAtOpen;
  w->styleBits = kWMStyleKeepsFocus;
  w->borderStyle = w->border ? kBorderStyleCells : 0;
  // The border takes two rows and two columns: height 10 leaves 8 text rows.
  w->textRows = int16_t(w->border ? height - 2 : height);
  w->textColumns = int16_t(w->border ? width - 2 : width);
  w->colourBits = kColourBitsAtOpen;
  const bool background = r.definitionId == kBackgroundWindowId;
  w->kindBits = background ? 0 : kWMKindChild;
  // Windows other than the background start as children of window 0; the background has no parent.
  w->parent = int16_t(background ? -1 : 0);
  std::memcpy(w->title, w->name, size_t(w->nameLength));
  if (WMCurrentProgram() == WMProgram::Agent) {
    // Raised only around the creation call, so code that runs during it can tell that a window is
    // being made.
    m.creating = true;
    WND *platform = nullptr;
    if (!failPlatformOnce) {
      platform = CreateWindow(CLS_VAKCHILD, nullptr, column - 1, row - 1, height, width, nullptr, GetDesktopWindow(),
                              nullptr, 0);
    }
    failPlatformOnce = false;
    m.creating = false;
    if (!platform) {
      MessageBox("Could not open window.", "VAK Error", MB_OK, 1);
      return failOpen(slot, r, fitted ? fitted : kWMErrNoMemory, number);
    }
    w->platform = platform;
  }
  if (!WMAllocWindowCells(slot, height * width)) {
    // failOpen frees only the slot, so the platform window has to be destroyed here, while the
    // record still points to it.
    if (w->platform) DestroyWindow(w->platform);
    return failOpen(slot, r, kWMErrNoMemory, number);
  }
  // Must precede the linking, which copies these variables into the live ones as the window
  // becomes current.
  WMPrepareWindow(slot);
  WMLinkWindow(slot, true);
  if (w->platform) {
    WSApplyWindowColors(w->platform, {w->colourBits, w->rgbForeground, w->rgbBackground, w->foregroundSlot,
                                      w->backgroundSlot, w->textAttribute});
  }
  // Before the manager has started, only the background is cleared, and nothing is shown yet.
  if (m.started || background) {
    WMClearWindow(slot, 1, 0);
    if (m.started) {
      if (int rc = WMShowWindow(slot, kPlaceTop)) return rc;
    }
  }
  *number = slot;
  if (fitted) WMPushWindowArgs(slot);
  return fitted;
}

// Closes depth first by calling itself for each child; the results of those calls are not looked
// at, so a child that fails to close does not stop its parent.
int WMCloseWindow(int number) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  if (n == 0) return fail(n, kWMErrCloseBackground);
  WMManager &m = WMState();
  // Children first: those of the child table, then every window whose
  // parent this is.
  if (WMChildEntry *children = m.slots[n].children) {
    for (int i = 0; i < m.size; ++i) {
      if (children[i].inUse && WMWindowAt(children[i].child)) WMCloseWindow(children[i].child);
    }
  }
  // Catches children that name this window as parent but have no entry in its table. Window 0 is
  // skipped because it cannot be closed here.
  for (int k = 1; k < m.size; ++k) {
    const WMWindow *c = WMWindowAt(k);
    if (c && k != n && c->parent == n) WMCloseWindow(k);
  }
  // Fetched only now, because the nested closes may have changed the table.
  WMWindow *w = WMWindowAt(n);
  if (!w) return 0;
  if (w->closeCallback) w->closeCallback(n);
  if (m.slots[n].shown) WMHideWindow(n);
  WND *platform = w->platform;
  // Queued messages are purged while the handle is still valid, so none is delivered for a
  // destroyed window.
  if (platform && IsWindow(platform)) PurgeWindowMessages(platform);
  WMUnlinkWindow(n);
  // Read before WMFreeWindow gives up the record, as the parent's table is cleaned afterwards.
  const int parent = w->parent;
  w->platform = nullptr;  // the window no longer answers for it
  // The desktop is shared, so it is left standing even if a window uses it as its platform window.
  if (platform && IsWindow(platform) && platform != GetDesktopWindow()) DestroyWindow(platform);
  WMFreeWindow(n);
  if (parent >= 0 && parent < m.size && m.slots[parent].children) {
    for (int i = 0; i < m.size; ++i) {
      WMChildEntry &e = m.slots[parent].children[i];
      // Empties the parent's entry, so a later window that reuses this slot number is not taken
      // for its child.
      if (e.inUse && e.child == n) e = WMChildEntry{};
    }
  }
  return 0;
}
