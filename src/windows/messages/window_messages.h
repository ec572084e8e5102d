// The numbering of the window messages (one numbering for every class), the
// system requests that SendMessage performs for no window or after a
// non-zero result, the window manager's key codes and the input codes of
// the terminal layer that the window system reads.
#pragma once

enum WindowMessage : int {
  WM_START = 1,
  WM_QUIT = 2,
  WM_COMMAND = 3,
  WM_CREATE = 10,
  WM_FORMNOTIFY1 = 11,
  WM_SHOWCLIPPED = 12,
  WM_FORMNOTIFY2 = 13,
  WM_SHOWWINDOW = 14,
  WM_HIDEWINDOW = 15,
  WM_DESTROY = 16,
  WM_SETFOCUS = 17,
  WM_PAINT = 18,
  WM_NCPAINT = 19,
  WM_DRAWCAPTION = 20,
  WM_MOVE = 21,
  WM_SIZE = 22,
  WM_MAXIMIZE = 23,
  WM_MINIMIZE = 24,
  WM_RESTORE = 25,
  WM_NCHITTEST = 26,
  WM_TIMEOUT = 30,
  WM_KEYDOWN = 40,
  WM_KEY2 = 49,
  WM_RBUTTONDOWN = 63,
  WM_LBUTTONDOWN = 64,
  WM_MBUTTONDOWN = 65,
  WM_MOUSEMOVE = 66,
  WM_BUTTONUP = 67,
  TM_ADDLINE = 80,
  TM_CLEAR = 83,
  WM_SETTEXT = 84,
  TM_SCROLLLINE = 85,
  TM_SCROLLCOLUMN = 86,
  TM_SCROLLPAGE = 87,
  TM_SCROLLPAGEH = 88,
  TM_SCROLLEND = 89,
  WM_GETTEXT = 90,
  MB_SETMENU = 100,
  MB_OPENPOPUP = 101,
  PM_SETITEMS = 110,
  MB_POPUPCLOSED = 111,
  LB_SELECT = 120,
  LB_CHOOSE = 121,
  WM_INITDIALOG = 130,
  WM_ENDMODAL = 133,
  WM_NOTIFYPARENT = 141,
  FI_COLOURQUERY = 170,
  WM_COPYTEXT = 172,
  FI_FILLCHAR = 173,
  MM_LOOP_FIRST = 179,
  MM_LOOP_LAST = 182,
  MM_ENTERMENU = 182,
  MM_LEAVEMENU = 184,
  WM_UPDATE = 185,
  WM_EDITHOOK = 186,
  WM_SETREDRAW = 213,
  WM_MOVEINPARENT = 214,
  WM_SETSIZE = 219,
};

// System requests (the message number of SendMessage with no window, or
// after a window procedure that returned non-zero).
enum SystemRequest : int {
  SR_ERASEPOINTER = 2,
  SR_FOCUSNONE = 17,
  SR_NOP31 = 31,
  SR_NOP32 = 32,
  SR_PUSHMODAL = 41,
  SR_POPMODAL = 42,
  SR_PLACECARET = 43,
  SR_GETCURSOR = 44,
  SR_HIDECARET = 45,
  SR_SHOWCARET = 46,
  SR_PUSHCURSOR = 47,
  SR_POPCURSOR = 48,
  SR_WAITMOUSE = 50,
  SR_NOP60 = 60,
  SR_NOP61 = 61,
  SR_MOUSEPRESENT = 62,
  SR_GETMOUSEPOS = 68,
  SR_SETMOUSEPOS = 69,
  SR_DRAWPOINTER = 70,
  SR_ERASEPOINTER2 = 71,
  SR_MOUSEBUTTONS = 73,
  SR_PUSHCAPTURE = 74,
  SR_POPCAPTURE = 75,
  SR_TIMEOUTQUERY = 201,
  SR_TIMEOUTOFF = 202,
  SR_TIMEOUTON = 203,
  SR_SETHITTEST = 221,
  SR_SWAPHITTEST = 222,
};

// System commands (WM_COMMAND wparam handled by the default procedure).
enum SystemCommand : long {
  SC_DEFAULT = 2,
  SC_RESTORE = 3,
  SC_MOVE = 4,
  SC_SIZE = 5,
  SC_MINIMIZE = 6,
  SC_MAXIMIZE = 7,
  SC_CLOSE = 8,
};

// Commands of the text controls (WM_COMMAND wparam).
enum TextCommand : long {
  TC_INSERTMODE = 39,
  TC_CUT = 56,
  TC_COPY = 57,
  TC_PASTE = 58,
  TC_CLEAR = 60,
  TC_DELETESEL = 61,
};

// Key codes the window system interprets.
enum WindowKey : int {
  KEY_SPACE = 32,
  KEY_CANCEL = 283,
  KEY_ACCEPT = 286,
  KEY_F10 = 394,
  KEY_COMMAND = 385,
  KEY_HOME = 416,
  KEY_UP = 417,
  KEY_PAGEUP = 418,
  KEY_LEFT = 420,
  KEY_RIGHT = 422,
  KEY_END = 424,
  KEY_DOWN = 425,
  KEY_PAGEDOWN = 426,
  KEY_CLOSE = 775,
  KEY_MENU = 787,
  KEY_HTHUMB = 792,
  KEY_VTHUMB = 793,
  KEY_HTHUMB2 = 797,
  KEY_VTHUMB2 = 798,
  KEY_MNEMONIC_A = 800,
  KEY_MNEMONIC_Z = 825,
  KEY_MNEMONIC_1 = 826,
  KEY_MNEMONIC_9 = 834,
  KEY_MNEMONIC_0 = 835,
};

// Shift-state bit of a key from a form pop-up.
inline constexpr long KEY_SHIFT_POPUP = 0x8;

// The terminal layer's pending input code for an expired key-read time-out.
inline constexpr int INPUT_TIMEOUT = 457;
// The key-read time-outs the window system arms.
inline constexpr int TIMEOUT_NONE = -1;
inline constexpr int TIMEOUT_ARMED = 100000;
