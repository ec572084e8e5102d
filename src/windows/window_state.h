// The window system's process-wide state, one record for all its modules:
// desktop and focus, the message, paint and input rings, the capture and
// modal stacks, caret, cursor save stack, mouse, tracking, drawing state,
// the screen buffer, colours, the class table and the set of live window
// records. Only the window system's own files include this header.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/io/null_terminal.h"
#include "windows/tree/window_records.h"

inline constexpr int kPostRingSlots = 10000;
inline constexpr int kPaintRingSlots = 80;
inline constexpr int kInputRingSlots = 10000;
inline constexpr int kCursorStackEntries = 50;
inline constexpr int kSysColourSlots = 40;
// Destroyed window records held back from the allocator (see WSRetireRecord).
inline constexpr int kRetiredRecordsHeld = 64;

struct CursorEntry {
  int32_t column, row;
  int32_t pointerX, pointerY;
};

// The menu mode: the current menu (the menu of the window whose bar is in
// use), the open pop-down, the cascade stack of the open pop-downs below it,
// the stacked index being closed (-1 none: every stacked one closes), the
// paint suppression of the bar and the pop-down row last hovered.
inline constexpr int kCascadeEntries = 9;
struct MenuModeState {
  Menu *current = nullptr;
  WND *openPopDown = nullptr;
  WND *cascade[kCascadeEntries] = {};
  int depth = 0;
  int closing = -1;
  bool suppressPaint = false;
  int hoverRow = -1;
};

struct WindowSystemState {
  WindowSystemState();
  ~WindowSystemState();  // frees the retired records
  WindowSystemState(const WindowSystemState &) = delete;
  WindowSystemState &operator=(const WindowSystemState &) = delete;

  WND *desktop = nullptr;
  WND *focus = nullptr;

  MSG post[kPostRingSlots];
  int postRead = 0, postWrite = 0, postCount = 0;
  MSG paint[kPaintRingSlots];
  int paintRead = 0, paintWrite = 0, paintCount = 0;
  InputEvent input[kInputRingSlots];
  int inputRead = 0, inputWrite = 0, inputCount = 0;
  bool postWarningShown = false;  // the ring-full warning is running

  WND *captureTop = nullptr;
  bool captureExclusive = false;
  WND *modalTop = nullptr;
  bool modalExclusive = false;
  WND *hitTestWindow = nullptr;

  bool caretShown = false;
  WND *caretOwner = nullptr;
  int cursorColumn = 0, cursorRow = 0;
  CursorEntry cursorStack[kCursorStackEntries];
  int cursorCount = 0;
  int lastMouseX = -1, lastMouseY = -1;

  // Mouse state.
  int mouseX = 0, mouseY = 0;
  int mouseButtons = 0;
  bool mouseReleased = false;
  bool mousePresent = false;
  bool mouseEnabled = false;
  bool pointerShown = false;
  int pointerX = -1, pointerY = -1;  // cell where the pointer was last drawn
  int mouseHSpeed = 0, mouseVSpeed = 0;

  // Tracking (interactive move and size) and its outline record.
  int16_t moving = 0;
  bool sizing = false;
  int grabColumn = 0;
  int lastTrackX = -1, lastTrackY = -1;
  WND *trackWindow = nullptr;
  WND outline{};

  // Drawing state.
  int16_t occlusionCheck = 0;
  bool colourMode = false;
  int currentForeground = 0, currentBackground = 0;
  int16_t outputHold = 0;  // above 0: drawing changes the screen buffer only
  // The screen cells under the outline's four edges while it is shown.
  std::vector<uint32_t> outlineCells;
  Rect outlineRect = {-1, -1, -1, -1};
  // The thumb drag of a text control (one at a time).
  bool vThumbDrag = false, hThumbDrag = false;
  WND *thumbDragWindow = nullptr;
  // The edit controls' keyboard selection, mouse press and drag (one at a
  // time), the press point, and the count that turns their hook calls off.
  WND *editKeySelection = nullptr;
  WND *editPress = nullptr;
  bool editDragging = false;
  int editPressLine = 0, editPressColumn = 0;
  int editHookCallsOff = 0;
  // The frame that paints itself during its own show (no relay then).
  WND *frameShowing = nullptr;
  // The scroll bar whose thumb is being dragged (one at a time).
  WND *scrollBarDrag = nullptr;
  // The combo boxes' type-ahead text (one for the process).
  std::string comboTypeAhead;
  // The process-wide clipboard: a copy of the selected bytes, no NUL.
  std::vector<char> clipboard;
  MenuModeState menus;

  bool outOfMemory = false;
  bool desktopDestroyed = false;  // the desktop window was destroyed
  const TerminalOps *terminal = nullptr;

  // Screen buffer (sized by the program's terminal layer).
  int screenWidth = 0, screenHeight = 0;
  std::vector<uint32_t> cells;

  // Colours.
  int16_t sysColours[kSysColourSlots] = {};
  int8_t defaultClassColours[CLS_COUNT][COLOUR_BYTES] = {};
  int8_t classColours[CLS_COUNT][COLOUR_BYTES] = {};
  bool useRgbColours = false, reverseCaption = false, centerCaption = true;

  WNDCLASS classes[CLS_COUNT];

  // Live window records, in creation order, and the same as a set.
  std::vector<WND *> windows;
  std::unordered_set<WND *> live;
  // Destroyed records not yet freed: a ring, retiredNext the oldest slot.
  WND *retired[kRetiredRecordsHeld] = {};
  int retiredNext = 0;
};

// Takes the oldest entry of a ring (its slot is left as it was); false when empty.
template <typename T, int N>
bool WSTakeFromRing(T (&slots)[N], int &read, int &count, T &out) {
  if (count == 0) return false;
  out = slots[read];
  read = (read + 1) % N;
  --count;
  return true;
}

// Takes the oldest message of a message ring and marks its slot removed.
template <int N>
bool WSTakeMessage(MSG (&slots)[N], int &read, int &count, MSG &out) {
  int slot = read;
  if (!WSTakeFromRing(slots, read, count, out)) return false;
  slots[slot].removed = 1;
  return true;
}

WindowSystemState &WS();
// Asks the input provider (window_queue.h) for an event; false without one.
bool WSAskInputProvider();
const TerminalOps &WSTerm();

// Whether a window record is live (the outline record counts as live).
bool WSIsLive(const WND *window);
void WSAddLive(WND *window);
void WSRemoveLive(WND *window);
// Takes a destroyed record whose own blocks are freed. Invariant: its block
// goes back to the allocator only after kRetiredRecordsHeld later records
// were retired, so no window made in between gets its address; a pointer
// kept past a destruction (a remembered focus, a pop-down a caller holds)
// is then answered not live by WSIsLive instead of being taken for the new
// window that the allocator would have put in the same block. Under
// AddressSanitizer the held record is poisoned, so a use of it is reported.
void WSRetireRecord(WND *window);
