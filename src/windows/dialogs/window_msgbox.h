// The modal message box: a DIALOG of class MESSAGEBOX laid out on the shared
// "MsgBox" template for each call, with one to three buttons.
#pragma once
#include "windows/tree/window_records.h"

// Message box types (bits 0 to 2 of the type argument).
enum MessageBoxType : int {
  MB_NONE = 0,
  MB_OK = 1,
  MB_OKCANCEL = 2,
  MB_RETRYCANCEL = 3,
  MB_YESNO = 4,
  MB_YESNOCANCEL = 5,
  MB_ABORTRETRYIGNORE = 6,
  MB_OKEXIT = 7,
};
// Result codes of the buttons.
enum MessageBoxResult : int {
  MB_RESULT_OK = 0,
  MB_RESULT_CANCEL = 1,
  MB_RESULT_ABORT = 2,
  MB_RESULT_RETRY = 3,
  MB_RESULT_IGNORE = 4,
  MB_RESULT_YES = 5,
  MB_RESULT_NO = 6,
};

// Shows the box and returns the chosen button's result (-1 for type 0). The
// text is converted and wrapped in a copy; a null caption shows as empty.
// One line "caption: text" goes to the run-time message output first (the
// agent reaches no user). Without screen cells, or while another box runs,
// nothing is shown and the default button's result is returned; a box whose
// input runs out ends with its default button.
int MessageBox(const char *text, const char *caption, int type, int defaultButton);
// Lays the template out for the text (wrapped in place) and the buttons and
// runs the box; returns the chosen result.
int BuildMessageBox(const char *caption, char *text, int buttonCount, const char *const buttons[3],
                    const int results[3], int defaultButton);
long MessageBoxProc(WND *window, int message, long wparam, long lparam);
// Wraps a text in place for a screen width (lines broken at blanks before
// index width - 11).
void WrapMessageText(char *text, int screenWidth);
// Test observer of every message box (null: none).
void WSSetMessageBoxObserver(void (*observer)(const char *text, const char *caption));
// Forgets the exit-on-error setting (it is read again on the next box).
void WSResetMessageBoxSetting();
