// The mouse state and pointer, the caret hand-over to the terminal layer and
// the cursor save stack.
#include "runtime/start/options.h"
#include "windows/screen/window_device.h"
#include "windows/window_state.h"

// Keeps the mouse, pointer, caret and cursor positions in the shared state and passes changes on
// to the terminal layer. Its callbacks are optional, so each is tested before it is called. The
// operations table is kept by pointer and must outlive its use; set it before InitMouse, which
// asks it for the screen size.
void WSSetTerminal(const TerminalOps *ops) { WS().terminal = ops; }

// Starts the mouse in mid-screen, column 40 of 80, or at 0 when the terminal gives no size. The
// pointer cell of -1 differs from that position, so the first drawing reaches the terminal.
// Enabling the mouse is left to WSEnableMouse.
void InitMouse() {
  WindowSystemState &s = WS();
  s.mouseHSpeed = CNFNumber(OPT_HORIZONTAL_MOUSE);
  s.mouseVSpeed = CNFNumber(OPT_VERTICAL_MOUSE);
  const TerminalOps &t = WSTerm();
  int columns = t.columns ? t.columns() : 0;
  int rows = t.rows ? t.rows() : 0;
  s.mouseX = columns > 0 ? columns / 2 : 0;
  s.mouseY = rows > 0 ? rows / 2 : 0;
  s.pointerX = s.pointerY = -1;
  s.mousePresent = true;
}

int GetMouseButtons() { return WS().mouseButtons; }
void GetMousePosition(int *x, int *y) {
  *x = WS().mouseX;
  *y = WS().mouseY;
}
bool MouseReleased() { return WS().mouseReleased; }
bool MousePresent() { return WS().mousePresent; }
bool WSMouseEnabled() { return WS().mouseEnabled; }
void WSEnableMouse(bool enabled) { WS().mouseEnabled = enabled; }

void DrawMousePointer() {
  WindowSystemState &s = WS();
  if (s.mouseEnabled && s.mousePresent) s.pointerShown = true;
  if (s.pointerShown && (s.pointerX != s.mouseX || s.pointerY != s.mouseY)) {
    // Called before the new cell is stored, so during the callback WSPointerCell still answers the
    // old one.
    if (WSTerm().syncCursor) WSTerm().syncCursor();
    s.pointerX = s.mouseX;
    s.pointerY = s.mouseY;
  }
}
// The drawn cell is kept, so showing the pointer again on the same cell causes no new sync.
void EraseMousePointer() { WS().pointerShown = false; }
void ShowMousePointer() { WS().pointerShown = true; }
void HideMousePointer() { WS().pointerShown = false; }
bool MousePointerShown() { return WS().pointerShown; }
void WSPointerCell(int *x, int *y) {
  *x = WS().pointerX;
  *y = WS().pointerY;
}

void WSSetMouseStateForTests(int x, int y, int buttons, bool released) {
  WindowSystemState &s = WS();
  s.mouseX = x;
  s.mouseY = y;
  s.mouseButtons = buttons;
  s.mouseReleased = released;
}

// The position is stored first so that the terminal layer can read the new one during the sync.
void PlaceCaret(int column, int row) {
  WindowSystemState &s = WS();
  s.cursorColumn = column;
  s.cursorRow = row;
  if (WSTerm().syncCursor) WSTerm().syncCursor();
}
void HideCaret() {
  WS().caretShown = false;
  if (WSTerm().setCursorMode) WSTerm().setCursorMode(0);
}
void ShowCaret() {
  WS().caretShown = true;
  if (WSTerm().setCursorMode) WSTerm().setCursorMode(1);
}
bool WSCaretShown() { return WS().caretShown; }
WND *WSCaretOwner() { return WS().caretOwner; }

void PushCursor() {
  WindowSystemState &s = WS();
  // When the stack is full the push is dropped and the depth stays the same.
  if (s.cursorCount >= kCursorStackEntries) return;
  s.cursorStack[s.cursorCount++] = {s.cursorColumn, s.cursorRow, s.pointerX, s.pointerY};
}
// Restores the stored positions without telling the terminal; PlaceCaret does that. Whether the
// caret is shown is not part of an entry.
void PopCursor() {
  WindowSystemState &s = WS();
  if (s.cursorCount == 0) return;
  const CursorEntry &e = s.cursorStack[--s.cursorCount];
  s.cursorColumn = e.column;
  s.cursorRow = e.row;
  s.pointerX = e.pointerX;
  s.pointerY = e.pointerY;
}
void GetCursorPosition(int *column, int *row) {
  *column = WS().cursorColumn;
  *row = WS().cursorRow;
}
int WSCursorStackDepth() { return WS().cursorCount; }
