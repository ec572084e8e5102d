// The TEXTBOX class, base of every text control: a text of lines in one
// buffer with its line index, shown scrolled by a first line and column,
// with a selection and the thumbs of its own scroll bars; and the
// process-wide clipboard that its cut, copy and paste commands use.
#pragma once
#include <cstdint>
#include <string>

#include "windows/tree/window_records.h"

// The largest text a control holds through appends.
inline constexpr int kTextLimit = 65520;

long TextBoxWndProc(WND *window, int message, long wparam, long lparam);

// Client geometry of the text controls: visible rows and client width.
int WSTextRows(const WND *window);
int WSTextWidth(const WND *window);

// The text and its line index.
void RebuildLineIndex(WND *window);
// A fresh copy (WSMalloc) of one line without its break; null when there is no such line.
char *CopyTextLine(WND *window, int line);
int LineOfTextPointer(WND *window, const char *pointer);
// Appends a text and a '\n'; 1, or 0 when refused.
int WSAppendLine(WND *window, const char *text);
void WSClearText(WND *window);
void WSSetText(WND *window, const char *text);

// Drawing.
void DrawTextLine(WND *window, const Rect *rect, int line, bool highlighted);
void WSPaintText(WND *window, const Rect *rect, long flag);
// DrawTextLine from its alignment step on, for a line text already prepared.
void WSDrawPreparedLine(WND *window, const Rect *rect, int line, std::string text, bool highlighted);
// The rows of a paint (the rectangle's client rows), each line drawn by
// drawLine (DrawTextLine when null), empty rows filled; no thumbs.
void WSPaintTextRows(WND *window, const Rect *rect, long flag, void (*drawLine)(WND *, const Rect *, int));
// Draws the lines from firstLine over the first `rows` client rows.
void RedrawTextRows(WND *window, int rows);

// Scroll-bar thumbs.
int TextLineToThumb(WND *window);
int TextColumnToThumb(WND *window);
void TextThumbToLine(WND *window);
void TextThumbToColumn(WND *window);
void MoveVThumb(WND *window, int cell);
void WSMoveHThumb(WND *window, int cell);

// Scrolling (the messages 85 to 89).
long WSScrollLine(WND *window, bool down);
long WSScrollColumn(WND *window, bool right);
void WSScrollPage(WND *window, bool down);
void WSScrollPageH(WND *window, bool right);
void WSScrollEnd(WND *window, bool start);

// The clipboard.
void CopySelection(WND *window);
int InsertAtCaret(WND *window, const char *bytes, int length);
// The clipboard's bytes (null when empty) and length.
const char *WSClipboard(int *length);
