// Upward calls of the window system into the forms run time (the language
// window table and the controls bound to fields). Each hook is named as the
// forms run time names the call; the defaults mean that no language window
// exists. The forms library fills the table in at its start.
#pragma once

struct WND;
struct FieldInstance;
struct Rect;
struct MenuItem;
struct WMWindowValues;

struct WindowHooks {
  // Whether the window is the platform window of a language window.
  bool (*WMIsLanguageWindow)(WND *window) = nullptr;
  // The same, not counting the background window 0.
  bool (*WMIsUserWindow)(WND *window) = nullptr;
  // The number of the language window of a platform window; -1 none.
  int (*WMWindowOfPlatform)(WND *window) = nullptr;
  // Whether the window-table slot of a window number is shown.
  bool (*WMIsSlotShown)(int number) = nullptr;
  // The platform window of a window number (-1 the current window); null none.
  WND *(*WMGetPlatformWindow)(int number) = nullptr;
  // Whether the language window of a number is framed.
  bool (*WMIsFramed)(int number) = nullptr;
  // The number of the current output window; -1 none.
  int (*WMOutputWindow)() = nullptr;
  // Whether the forms layer reports a field inactive.
  bool (*CTLFieldInactive)(FieldInstance *field) = nullptr;
  // The bounding rectangle (screen, 0-based) of the cells of an area where the
  // language window of a platform window is not the topmost; 1 when there is any.
  int (*WMFindForeignArea)(int left, int top, int right, int bottom, Rect *out, WND *window) = nullptr;
  // The display style bits of a field and its list flag, for cell painting.
  void (*CTLFieldStyleBits)(FieldInstance *field, int *bits, int *listFlag) = nullptr;
  // The same from a control's definition flags.
  void (*CTLStyleBitsFromFlags)(int flags, int *bits, int *listFlag) = nullptr;
  // Whether the language window layer is started.
  bool (*WMLayerStarted)() = nullptr;
  // The caret an edit control's bound field keeps: whether it keeps one, its
  // restore into the control (1 when done), and the kept position.
  bool (*CTLKeepsCaret)(FieldInstance *field) = nullptr;
  int (*CTLRestoreCaret)(FieldInstance *field) = nullptr;
  int (*CTLGetKeptCaret)(FieldInstance *field) = nullptr;
  void (*CTLSetKeptCaret)(FieldInstance *field, int position) = nullptr;
  // Whether a combo box's bound field is a list field, and its edit option
  // (combo typing makes the found item current).
  bool (*CTLIsListField)(FieldInstance *field) = nullptr;
  bool (*CTLFieldEditOption)(FieldInstance *field) = nullptr;
  // The colour number of a control's field (which 1: foreground, 0:
  // background; 0 for no colour).
  int (*CTLFieldColour)(FieldInstance *field, WND *window, int which) = nullptr;
  // The built-in exit command of the menus (asks whether to end the
  // application and ends it on yes).
  void (*MNUCmdExit)() = nullptr;
  // Gives a menu item its text (and its shortcut and help texts) anew.
  void (*MNUSetItemText)(MenuItem *item, const char *text) = nullptr;
  // Sends the current language window's status text again.
  void (*WMResendStatusText)() = nullptr;
  // Whether form input runs, and whether the language window of a number is shown.
  bool (*WMFormInputActive)() = nullptr;
  bool (*WMIsWindowShown)(int number) = nullptr;
  // A property of the language window of a number (3: background colour,
  // 4: foreground colour).
  long (*WMGetWindowProperty)(int number, int property) = nullptr;
  // The painting of a form window from its language window's cells: whether
  // the window of a number may be painted, has a status line, a menu, or is
  // obscured; the platform window's fill character, whether it has output
  // and whether its cells are smaller than width x height; and the run of
  // cells from a client row and column (0-based, at most length cells) that
  // share attribute and colours: a new text (MEMAlloc, null when empty) and
  // the attribute word (foreground, background << 4, flags << 8).
  bool (*WMPaintEnabled)(int number) = nullptr;
  bool (*WMHasStatusLine)(int number) = nullptr;
  bool (*WMHasMenu)(int number) = nullptr;
  bool (*WMIsWindowObscured)(int number) = nullptr;
  int (*WMWindowFillCharacter)(WND *window) = nullptr;
  bool (*WMWindowHasOutput)(WND *window) = nullptr;
  bool (*WMWindowTooSmall)(WND *window, int width, int height) = nullptr;
  char *(*WMGetCellRun)(WND *window, int row, int column, int length, int *attribute) = nullptr;
  // The title and status text of a language window: the current window's
  // number (-1 none), a window's name, whether it has a caption, its status
  // text given to its status bar, and the error arguments of a window (-1:
  // there is no current window) pushed for the next message.
  int (*WMCurrentWindow)() = nullptr;
  const char *(*WMWindowName)(int number) = nullptr;
  bool (*WMHasCaption)(int number) = nullptr;
  void (*WMSetStatusText)(int number, const char *text) = nullptr;
  void (*WMPushWindowArgs)(int number) = nullptr;
  // A form window's move (its new 0-based screen column and row) and size
  // change (the change in width and height) told to the language window.
  void (*WMWindowMoved)(int number, int column, int row) = nullptr;
  void (*WMWindowResized)(int number, int deltaWidth, int deltaHeight) = nullptr;
  // The bounding rectangle (screen, 0-based) of the cells of an area where the
  // language window of a platform window is the topmost; 1 when there is any.
  int (*WMFindOwnedArea)(int left, int top, int right, int bottom, Rect *out, WND *window) = nullptr;
  // Whether a control's field is shown with its form window.
  bool (*CTLShowWithParent)(FieldInstance *field) = nullptr;
  // Whether the language window of a number keeps the focus (modal), and
  // whether it can be selected.
  bool (*WMIsModalWindow)(int number) = nullptr;
  bool (*WMIsWindowSelectable)(int number) = nullptr;
  // The window table as WSNewWindow opens a window in it: the first free
  // slot (-1 none); the slot's state allocated (in use, hidden, unlinked;
  // false when memory fails); the state's values; its cell buffer of count
  // cells (false when memory fails); state, cells and slot freed again.
  int (*WMTakeFreeSlot)() = nullptr;
  bool (*WMAllocWindow)(int slot) = nullptr;
  void (*WMSetWindowValues)(int slot, const WMWindowValues &values) = nullptr;
  bool (*WMAllocWindowCells)(int slot, int count) = nullptr;
  void (*WMFreeWindow)(int slot) = nullptr;
  // Fits a 1-based position and a size to the screen (0 or 3803); the row
  // (axis 1) or column (axis 2) of a position code for a window of that size
  // inside its parent window (-1: the screen); the rows and columns of the
  // area a child of a window reaches.
  int (*WMClampWindow)(int *row, int *column, int *height, int *width) = nullptr;
  int (*WMAlignPosition)(int parent, int axis, int code, int size) = nullptr;
  void (*WMWindowExtent)(int number, int *rows, int *columns) = nullptr;
  // The last steps of an open (0 or an error code each), the cancel of a
  // pending focus switch (whether one was pending), and the forms' release
  // of a window's form and menu buffers, its close callback.
  int (*WMPrepareWindow)(int slot) = nullptr;
  int (*WMLinkWindow)(int slot, bool onTop) = nullptr;
  bool (*WMTakeBreak)() = nullptr;
  int (*WMClearWindow)(int slot, int mode, int repaint) = nullptr;
  void (*FMReleaseWindowForms)(int number) = nullptr;
};

WindowHooks &WSHooks();

// Callers with the defaults applied.
bool WSIsLanguageWindow(WND *window);
bool WSIsUserWindow(WND *window);
int WSWindowOfPlatform(WND *window);
bool WSIsSlotShown(int number);
WND *WSGetPlatformWindow(int number);
bool WSIsFramed(int number);
// The platform window of the current output window; null none.
WND *WSOutputPlatformWindow();
bool WSFieldInactive(FieldInstance *field);
// 0 (no foreign cells) without a language window layer.
int WSFindForeignArea(int left, int top, int right, int bottom, Rect *out, WND *window);
// No bits and no list flag without a field layer.
void WSFieldStyleBits(FieldInstance *field, int *bits, int *listFlag);
void WSStyleBitsFromFlags(int flags, int *bits, int *listFlag);
bool WSLanguageLayerStarted();
// No language window layer: no form input, no window shown.
bool WSFormInputActive();
bool WSIsWindowShown(int number);
// No language window layer: every property 0.
long WSGetWindowProperty(int number, int property);
// No bound field: no kept caret, nothing restored, position 0.
bool WSKeepsCaret(FieldInstance *field);
int WSRestoreCaret(FieldInstance *field);
int WSGetKeptCaret(FieldInstance *field);
void WSSetKeptCaret(FieldInstance *field, int position);
// No bound field: no list field, no edit option.
bool WSIsListField(FieldInstance *field);
bool WSFieldEditOption(FieldInstance *field);
// No field layer: no colour (0).
int WSFieldColour(FieldInstance *field, WND *window, int which);
// 0 (no owned cells) without a language window layer.
int WSFindOwnedArea(int left, int top, int right, int bottom, Rect *out, WND *window);
// A control without a field layer is shown with its form window.
bool WSShowWithParent(FieldInstance *field);
