// The in-memory records of the window system: the window record WND, the
// class table entry WNDCLASS, the queued message MSG, the input event, the
// rectangle, the dialog item and template, and the menu records; with the
// named style bits, class numbers, window-long indexes, show states and
// SetWindowPos flags. None of these records is stored or sent: pointers are
// held as pointers, and wparam, lparam, results and window longs are
// pointer-sized (long) so that messages can carry pointers.
#pragma once
#include <cstdint>

struct WND;
struct FieldInstance;
struct DialogItem;
struct Menu;
struct MenuPopup;

// A window procedure: (window, message, wparam, lparam) -> result.
using WNDPROC = long (*)(WND *window, int message, long wparam, long lparam);

// A rectangle {left, top, right, bottom}, inclusive; empty when a
// coordinate is below 0.
struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
inline constexpr Rect kEmptyRect = {-1, -1, -1, -1};

// Style bits (window long -16).
enum WindowStyle : uint32_t {
  WS_SHADOW = 0x1,
  WS_MOVABLE = 0x2,
  WS_SIZABLE = 0x4,
  WS_MENUBAR = 0x8,
  WS_VSCROLL = 0x10,
  WS_HSCROLL = 0x20,
  WS_VISIBLE = 0x40,
  WS_SAVEBITS = 0x80,
  WS_CAPTION = 0x100,
  WS_SYSMENU = 0x200,
  WS_MINMAXBOX = 0x400,
  WS_UNCLIPPED = 0x800,
  WS_READONLY = 0x1000,
  WS_MULTILINE = 0x2000,
  WS_BORDER = 0x4000,
  WS_STATUSROW = 0x8000,
  WS_UPPERCASE = 0x10000,
  WS_LOWERCASE = 0x20000,
  WS_RIGHTALIGN = 0x40000,
  WS_CENTRED = 0x80000,
  WS_PASSWORD = 0x200000,
  WS_DISABLED = 0x400000,
  WS_COMBOSTYLE = 0x800000,
  WS_OWNVSCROLL = 0x1000000,
  WS_OWNHSCROLL = 0x2000000,
};
// Either own-scroll-bar bit forces the border (when the window is big enough).
inline constexpr uint32_t WS_OWNSCROLLBARS = WS_OWNVSCROLL | WS_OWNHSCROLL;

// Extended style bits (window long -20).
enum WindowExStyle : uint32_t {
  WS_EX_BORDERED = 0x2,
  WS_EX_CONTAINER = 0x20,
};

// Class numbers (index into the class table).
enum WindowClass : int32_t {
  CLS_NORMAL = 0,
  CLS_APPLICATION = 1,
  CLS_TEXTBOX = 2,
  CLS_LISTBOX = 3,
  CLS_EDITBOX = 4,
  CLS_MENUBAR = 5,
  CLS_POPDOWNMENU = 6,
  CLS_DIALOG = 7,
  CLS_BOX = 8,
  CLS_BUTTON = 9,
  CLS_COMBOBOX = 10,
  CLS_TEXT = 11,
  CLS_RADIOBUTTON = 12,
  CLS_CHECKBOX = 13,
  CLS_STATUSBAR = 14,
  CLS_HELPBOX = 15,
  CLS_MESSAGEBOX = 16,
  CLS_VAKCHILD = 17,
  CLS_VAKPOPUP = 18,
  CLS_SCROLLBAR = 19,
  CLS_VAKRADIOBUTTON = 20,
  CLS_VAKCHECKBOX = 21,
  CLS_GRAPHIC = 22,
  CLS_IMAGE = 23,
  CLS_FRAME = 24,
  CLS_LE_FRAME_CLASS = 25,
  CLS_LE_FRAME = 26,
  CLS_LE_WORKAREA = 27,
  CLS_LE_MENUBAR = 28,
  CLS_LE_POPDOWNMENU = 29,
  CLS_LE_CMWDGWIN = 30,
  CLS_LE_CMWDGFLD = 31,
  CLS_LE_CMWDGTTL = 32,
  CLS_LE_CMWDGBTN = 33,
  CLS_LE_CMWDGTOG_CHK = 34,
  CLS_LE_CMWDGTOG_RAD = 35,
  CLS_LE_CMWDGLBX = 36,
  CLS_LE_CMWDGCMB = 37,
  CLS_LE_CMWDGGRP = 38,
  CLS_LE_CMWDGSBR = 39,
  CLS_LE_CMWDGGRF = 40,
  CLS_LE_CMWDGIMG = 41,
  CLS_LE_SELECT_FRAME = 42,
  CLS_LE_MOVE_FRAME = 43,
  CLS_LE_OVERVIEW = 44,
  CLS_LE_FRAME_SCROLLBAR = 45,
  CLS_TITLEBAR = 46,
  CLS_DUMMY = 47,
  CLS_COUNT = 48,
  CLS_NONE = -1,
};

// Window-long indexes of GetWindowLong and SetWindowLong.
enum WindowLongIndex : int {
  GWL_LONG0 = 0,
  GWL_LONG2 = 2,
  GWL_LONG6 = 6,
  GWL_OWNED = 8,
  GWL_LONG10 = 10,
  GWL_LONG14 = 14,
  GWL_WNDPROC = -4,
  GWL_STYLE = -16,
  GWL_EXSTYLE = -20,
};

// Show states.
enum ShowState : int32_t {
  SHOW_NORMAL = 0,
  SHOW_MINIMISED = 1,
  SHOW_MAXIMISED = 2,
  SHOW_DESTROYING = 3,
};

// SetWindowPos flags.
enum SetWindowPosFlag : int {
  SWP_NOSIZE = 0x1,
  SWP_NOMOVE = 0x2,
  SWP_NOZORDER = 0x4,
  SWP_NOSHOW = 0x10,
  SWP_FRAMECHANGED = 0x20,
  SWP_SHOWWINDOW = 0x40,
  SWP_HIDEWINDOW = 0x80,
};

// The insertAfter argument of SetWindowZOrder and SetWindowPos: one of these
// or a window (as long, ZOrderAfter).
enum ZOrderPlace : long {
  ZORDER_TOP = 0,
  ZORDER_BOTTOM = 1,
  ZORDER_TOPMOST = -1,
  ZORDER_NOTOPMOST = -2,
};
inline long ZOrderAfter(WND *sibling) { return reinterpret_cast<long>(sibling); }

// Colour bytes of a window (indexes 0..15, -1 none / the parent class's).
enum ColourByte : int {
  COLOUR_TEXT_FG = 0,
  COLOUR_TEXT_BG = 1,
  COLOUR_HIGHLIGHT_FG = 2,
  COLOUR_HIGHLIGHT_BG = 3,
  COLOUR_FRAME_FG = 4,
  COLOUR_FRAME_BG = 5,
  COLOUR_EXTRA_FG = 6,
  COLOUR_EXTRA_BG = 7,
  COLOUR_BYTES = 8,
};

// The window record: one zeroed heap block per window.
struct WND {
  int32_t windowClass;  // index into the class table (0..47)
  char *title;          // owned caption text, null when none
  WNDPROC wndProc;
  int8_t colours[COLOUR_BYTES];
  int32_t left, top, right, bottom;
  int32_t height, width;
  Rect restoreRect;
  Rect updateRect;  // window-relative; empty when right is -1
  WND *parent;
  WND *firstChild, *lastChild;
  WND *nextSibling, *prevSibling;  // the sibling above, the sibling below
  WND *activeChild;
  uint32_t style;
  uint32_t *savedCells;  // owned
  int32_t showState;
  int32_t prevShowState;
  uint32_t savedStyle;
  long long0;
  void *createData;
  long long6;
  long long2;
  long long14;
  WND *ownedWindow;  // window long 8
  long long10;
  uint32_t exStyle;
  WND *captureLink, *modalLink;
  WND *menuBarWindow, *statusBarWindow;
  int16_t inSiblingList;
  int16_t redraw;

  // Text state of the text controls.
  char *text;  // owned
  uint32_t textSize;
  int32_t lineCount;
  int32_t *lineOffsets;  // owned
  int32_t longestLine;
  int32_t firstLine, firstColumn;
  int32_t selStartLine, selStartColumn, selEndLine, selEndColumn;
  int32_t hThumb, vThumb;
  // Edit state.
  int32_t caretLine, caretColumn, caretRow;
  int16_t modified;
  char *undoText;  // owned
  int32_t undoLength;
  int16_t insertMode;
  int16_t wordWrap;
  int32_t textLimit;
  // List state.
  int32_t currentItem;
  int16_t addMode;
  int32_t anchorItem;
  int32_t markedCount;
  // Scroll-bar state.
  int32_t sbMin, sbMax, sbLineStep, sbPageStep, sbPos, sbThumb, sbTrack;
  int16_t sbVertical;
  // Dialog state.
  long dialogResult;
  int16_t modal;
  WND *lastFocusItem;
  // The form or dialog item of a control window.
  DialogItem *formItem;
  // Menu state: the window's menu, a MENUBAR's bar text, a POPDOWNMENU's
  // pop-up, current item and the window that had the focus before it opened.
  Menu *menu;
  char *barText;  // owned
  MenuPopup *popup;
  int32_t popupItem;
  WND *focusBeforeMenu;
  // Help links of a help box.
  WND *helpLink;

  uint8_t fillChar;
  uint8_t textFlags;
};

// A class table entry.
struct WNDCLASS {
  int32_t parentClass;  // CLS_NONE for none
  WNDPROC wndProc;      // null: the class has no procedure of its own
  uint32_t style;       // default style
};

// A queued message.
struct MSG {
  WND *window;
  int16_t message;
  long wparam;
  long lparam;
  int16_t removed;
};

// An input event.
struct InputEvent {
  int32_t event;
  int32_t x;  // or the key code
  int32_t y;  // or the shift state
};

// One item of a dialog template or of a form window's item table.
struct DialogItem {
  char *text;
  int32_t x, y, height, width;
  int32_t itemClass;  // 0 ends the item list
  char *dataText;     // owned by the item
  int32_t id;
  const char *idName;
  int32_t initialState;
  int32_t currentState;
  WND *window;
  FieldInstance *field;
};

// The header of a dialog template (and of a form window's item table).
struct DialogTemplateHeader {
  const char *name;
  char *title;
  int32_t x, y, height, width;
  uint32_t style;
};
inline constexpr int kDialogTemplateItems = 21;
struct DialogTemplate {
  DialogTemplateHeader header;
  DialogItem items[kDialogTemplateItems];
};

// Menu item flags.
enum MenuItemFlag : uint32_t {
  MF_GRAYED = 0x1,
  MF_CHECKED = 0x2,
  MF_TOGGLE = 0x4,
  MF_POPUP = 0x8,
  MF_SEPARATOR = 0x800,
};

// A menu item; an item array ends with an item without text.
struct MenuItem {
  char *text;
  char *shortcut;
  long id;
  long word;
  uint32_t flags;
  char *help;
  MenuPopup *subMenu;
};

// A pop-up menu (a top-level entry of a menu, or a sub-menu).
struct MenuPopup {
  char *title;  // with its '&'; MenuEndTitle() ends the slots of a menu
  long word;
  char *help;
  long id;
  long word2;
  long itemCount;
  MenuItem *items;
};

// One entry of a menu's title table.
struct MenuTitle {
  int32_t start;
  int32_t end;
  uint8_t mnemonic;
};

// A menu: the pop-up slots end with a slot whose title is MenuEndTitle().
struct Menu {
  long selected;
  long count;
  WND *window;
  MenuTitle *titles;
  MenuPopup *popups;
};
inline char *MenuEndTitle() { return reinterpret_cast<char *>(intptr_t(-1)); }

// A screen position packed as y << 16 | x (each a signed 16-bit number).
inline long PackPos(int x, int y) { return long((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
inline int PosX(long pos) { return int16_t(uint16_t(pos & 0xffff)); }
inline int PosY(long pos) { return int16_t(uint16_t((pos >> 16) & 0xffff)); }
