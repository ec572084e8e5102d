// The device side of the window system: the terminal layer it drives, the
// mouse state and pointer, the caret, the cursor save stack, and the colour
// configuration (system colours, class colours, RGB mapping, mnemonic keys).
#pragma once
#include <cstdint>

#include "runtime/io/null_terminal.h"
#include "windows/tree/window_records.h"

struct WindowSystemState;

// The terminal layer (the null terminal unless a program or test sets one).
void WSSetTerminal(const TerminalOps *ops);

// Mouse buttons.
enum MouseButton : int { MOUSE_LEFT = 0x1, MOUSE_RIGHT = 0x2, MOUSE_MIDDLE = 0x80 };
void InitMouse();
int GetMouseButtons();
void GetMousePosition(int *x, int *y);
bool MouseReleased();
bool MousePresent();
// Whether the forms layer has enabled the mouse, and enabling it.
bool WSMouseEnabled();
void WSEnableMouse(bool enabled);
void DrawMousePointer();
void EraseMousePointer();
void ShowMousePointer();
void HideMousePointer();
bool MousePointerShown();
// The cell where the pointer was last drawn (-1, -1 none).
void WSPointerCell(int *x, int *y);
// Test hook only: the mouse device's position, buttons and released flag.
void WSSetMouseStateForTests(int x, int y, int buttons, bool released);

// Caret.
void PlaceCaret(int column, int row);
void HideCaret();
void ShowCaret();
bool WSCaretShown();
WND *WSCaretOwner();

// Cursor save stack.
void PushCursor();
void PopCursor();
void GetCursorPosition(int *column, int *row);
int WSCursorStackDepth();

// Colours.
void WSInitColourTables(WindowSystemState &state);
// The built-in class colour table copied into the table the settings change.
void SelectClassColours();
int InitColors();
int GetSysColor(int index);
int RgbToColorIndex(long rgb);
int MnemonicLetter(int key);
// The class colours in force (8 bytes) of a class.
const int8_t *WSClassColours(int windowClass);
// Copies the colours of a class into a new window (0xff: the parent window's class).
void WSCopyClassColours(WND *window);
void SetTextColours(const WND *window);
void SetHighlightColours(const WND *window);
// The current drawing colours.
int WSCurrentForeground();
int WSCurrentBackground();
bool WSCenterCaption();
bool WSReverseCaption();
bool WSUseRgbColours();
