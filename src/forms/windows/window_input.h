// Input of the language windows: the key codes the forms, menus and the
// console see, the input record one wait fills, the one wait WMscrmap (from
// the terminal layer for character windows and in console mode, from the
// window system's messages for framed windows), the message pump and the key
// translation, the focus-switch protocol and the double-click memory.
//
// Invariants the wait relies on:
//  1. The input-active flag is set exactly while WMscrmap waits.
//  2. A time-out key (457) from the window system is accepted only when the
//     same call armed the time-out; a time-out message that no call armed
//     means that no input is queued and none can come (the agent has no
//     terminal): the wait ends instead of reading for ever.
#pragma once
#include <cstdint>

#include "windows/tree/window_records.h"

// Key codes of the language (those the window system names are its own).
enum WMKey : int {
  WMK_NONE = 0,
  WMK_BREAK = 259,
  WMK_BACKSPACE_CTRL = 264,
  WMK_TABFORWARD = 265,
  WMK_LINEEND = 266,
  WMK_PANIC = 267,
  WMK_CLEARLINE = 268,
  WMK_REPAINT = 274,
  WMK_DELETE_CTRL = 280,
  WMK_CLEAREND = 281,
  WMK_ESCAPE = 283,
  WMK_RETURN = 286,
  WMK_BACKSPACE = 383,
  WMK_TABBACK = 384,
  WMK_F1 = 385,
  WMK_F10 = 394,
  WMK_CLEAREND_F = 386,
  WMK_CLEARLINE_F = 387,
  WMK_HOME = 416,
  WMK_UP = 417,
  WMK_PAGEUP = 418,
  WMK_LEFT = 420,
  WMK_RIGHT = 422,
  WMK_ENTER = 423,
  WMK_END = 424,
  WMK_DOWN = 425,
  WMK_PAGEDOWN = 426,
  WMK_REDISPLAY = 427,
  WMK_DELETE = 428,
  WMK_JUMPUP = 433,
  WMK_JUMPLEFT = 436,
  WMK_JUMPRIGHT = 438,
  WMK_JUMPDOWN = 441,
  WMK_BUTTON1 = 442,
  WMK_BUTTON3 = 443,
  WMK_BUTTON2 = 444,
  WMK_BUTTON4 = 445,
  WMK_BUTTON6 = 446,
  WMK_BUTTON5 = 447,
  WMK_LEFTDOWN = 448,
  WMK_BUTTONUP = 449,
  WMK_RIGHTDOWN = 450,
  WMK_MOUSE_LAST = 452,
  WMK_TIMEOUT = 457,
  WMK_MENUCOMMAND = 458,
  WMK_WINDOWEVENT = 459,
  WMK_SWITCHWINDOW = 466,
  WMK_ACTIVATED = 467,
  WMK_SYSTEMCLOSE = 476,
  WMK_LEAVEWINDOW = 477,
  WMK_ENTERWINDOW = 478,
  WMK_CONSOLEEND = 479,
  WMK_F11 = 512,
  WMK_F21 = 522,
  WMK_F31 = 532,
  WMK_ALT1 = 542,
  WMK_ALT0 = 551,
  WMK_ALTMINUS = 552,
};

// Kinds of an input record.
enum WMInputKind : int { WMI_MOUSE = 0, WMI_KEY = 1, WMI_WINDOW = 3, WMI_IGNORED = 5, WMI_INTERNAL = 9 };

// Shift-state bits of an input record.
inline constexpr int kWMShiftAlt = 1, kWMShiftShift = 2, kWMShiftControl = 4;
// The window system's close command (WM_SYSCOMMAND wparam).
inline constexpr long kWMCloseCommand = 61536;
// Notification bits of a language window: told when input leaves it, and
// when it returns.
inline constexpr int kWMNotifyLeave = 1, kWMNotifyEnter = 2;
// The double-click bit of the window system's mouse state.
inline constexpr int kWMMouseDoubleClick = 4;
// The messages the desktop and a form window post for the forms run time.
inline constexpr int kWMDesktopFocus = 180, kWMFocusRequest = 181;

struct WMInputRecord {
  bool systemFlag = false;
  WND *platform = nullptr;
  MSG message{};
  int shift = 0;
  int kind = WMI_KEY;
  int character = 0;
  int key = 0;
  int mouseRow = 0, mouseColumn = 0;
};

// Waits for input in a window (-1 the current window) and returns its key
// code. Mode 2 translates keys, mode 1 passes them; console 1 ignores mouse
// events and focus switches (the console line editor).
int WMscrmap(int mode, int window, WMInputRecord *record, int console);
// Whether WMscrmap is waiting.
bool WMInputActive();
// Whether the last WMscrmap ended because no input is queued or can come.
bool WMInputExhausted();
int WMReadTerminalKey(WMInputRecord *record);
int WMReadPlatformInput(WMInputRecord *record, int mode, int console);
// The record of one message of the window system; its kind (WMI_IGNORED for
// a message that is read past).
int WMMapPlatformMessage(WMInputRecord *record, const MSG &message, int shift, int mode, int console);
// One message for the language from the window system (GetMessage's result).
int WMPumpMessage(MSG *message, int *shift);
int WMTranslateKey(WMInputRecord *record, int mode);
int WMFocusSwitch(int window, WMInputRecord *record, int key);
// Cancels a pending focus switch; whether one was pending.
bool WMTakeBreak();
// The focus-switch state: 0 none, 1 leave notified, 2 switch pending.
int WMFocusSwitchState();

// The settings the wait reads: the cursor switch (form statement 154) and the
// keyboard time-out in seconds (-1 none).
void WMSetCursorSwitch(bool on);
void WMSetKeyboardTimeout(int seconds);
// Clears the focus switch, the double click and the
// wait's flags (the run time's start and tests).
void WMResetInput();
// The window system's clock in ticks of 55 ms; a test sets its own (null:
// the real clock).
void WMSetTickSource(long (*ticks)());
