// What the files of the EDITBOX class share: positions in the text, the
// caret, the selection, the hook calls, and the editing operations that the
// keys, the mouse and the commands run.
//
// Positions: a line and a column in it, or an offset into `text`. The line
// after a text that ends with a hard break has no index entry; its column 0
// is the text's end. Selection columns are text columns for every alignment.
#pragma once
#include <cstddef>
#include <cstdint>

#include "windows/editbox/window_editbox.h"
#include "windows/tree/window_records.h"

struct FieldInstance;

// The procedure of the parent class (TEXTBOX's, unless the table says otherwise).
long EBParentProc(WND *w, int message, long wparam, long lparam);

// Kinds of control.
inline bool EBMulti(const WND *w) { return (w->style & WS_MULTILINE) != 0; }
inline bool EBRightAligned(const WND *w) { return (w->style & WS_RIGHTALIGN) != 0; }
inline bool EBIsBreak(char c) { return c == '\n' || c == '\r'; }
inline bool EBIsBlankOrBreak(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// The text's length (0 without a text).
size_t EBLength(const WND *w);
// The characters of a line before its break (0 for a line without an entry).
int EBLineLength(const WND *w, int line);
// The highest line the caret may stand on.
int EBLastCaretLine(const WND *w);
// The offset of a line and column, cut to the text.
int EBOffset(const WND *w, int line, int column);
// The line and column of an offset.
void EBPosition(const WND *w, int offset, int *line, int *column);
int EBCaretOffset(const WND *w);
// Puts the caret on an offset (line, column and row follow; the view does not).
void EBSetCaretOffset(WND *w, int offset);

// The caret: its row from its line, scrolling the view so that it shows, and
// its placement (message 43 to the window itself).
void EBSyncRow(WND *w);
// Scrolls vertically (and, for columns, horizontally) so that the caret shows;
// true when the view moved (the window is then repainted).
bool EBShowCaret(WND *w);
void EBPlaceCaret(WND *w);

// The selection.
bool EBHasSelection(const WND *w);
void EBClearSelection(WND *w);
// The selection's offsets, in order; false without a selection.
bool EBSelectionOffsets(const WND *w, int *start, int *end);
void EBOrderSelection(WND *w);
void EBRepaint(WND *w);
// Draws the lines from one line to another (either order) that lie in view.
void EBDrawLines(WND *w, int from, int to);

// The bound field and the hook record.
FieldInstance *EBField(const WND *w);
EditHooks *EBHooks(const WND *w);
// While above 0 the control's own selections ask no hook.
int &EBHookCallsOff();
struct EBHooksOff {
  EBHooksOff() { ++EBHookCallsOff(); }
  ~EBHooksOff() { --EBHookCallsOff(); }
};
// Selects the one character at an offset (93 with hook calls off).
void EBSelectOne(WND *w, int offset);
void EBBell();

// Editing.
// Types a character at the caret (the case already forced); false when refused.
bool EBTypeChar(WND *w, int c);
// The DELETE key's deletion at the caret.
void EBDeleteAtCaret(WND *w);
// Removes the ordered selection into undoText (keepBreaks: only what lies
// between breaks goes, command 60); the caret goes to its start.
void EBDeleteSelection(WND *w, bool keepBreaks);
// Reformats the paragraph that starts at a line (soft breaks back to blanks,
// then wrapped at the width); the line index is rebuilt. Nothing else moves.
void EBWrapParagraph(WND *w, int line);
// Command 59: the wrap, with the caret keeping its line, row and (below the
// width) column; repaint, caret placed, modified.
void EBReformat(WND *w);
// The text of 90 into a buffer of a size.
long EBGetText(WND *w, char *buffer, long size);
// A converted copy (WSMalloc) of a text handed to a multi-line control: each
// carriage return and line feed pair one '\r', cut to textLimit characters.
char *EBConvertedCopy(const WND *w, const char *text);
// Makes room for one more character; false (after the bell) when the
// capacity cannot grow.
bool EBMakeRoom(WND *w);

// Keys and the mouse.
long EBKeyDown(WND *w, long key, long shift);
void EBKey2(WND *w, long shift);
long EBMouse(WND *w, int message, long wparam, long lparam);
// Whether a mouse selection is being dragged in the window.
bool EBDragging(const WND *w);
// Ends the keyboard selection and the mouse press of a window that goes.
void EBForget(const WND *w);
// The movement keys (one step; the view follows); true when the key is one.
bool EBMove(WND *w, long key);
