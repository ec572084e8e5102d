// The default window procedure (the procedure of class NORMAL, which sees
// what every class chain leaves): showing and hiding, focus with the raise
// of the window chain, painting, moving and sizing (also interactively with
// an outline), minimising, maximising and restoring, the system commands,
// hit testing and the bubbling of unhandled keys to the parent.
#pragma once
#include "windows/tree/window_records.h"

long DefWindowProc(WND *window, int message, long wparam, long lparam);

// The minimised-window size.
inline constexpr int kMinimisedWidth = 10;
inline constexpr int kMinimisedHeight = 3;

// The interactive tracking: whether a move or a size runs, and the outline
// record whose rectangle follows it.
bool WSTrackingMove();
bool WSTrackingSize();
WND *WSOutlineWindow();

// Parts of the default procedure that other modules use.
void WSShowWindow(WND *window, int message, long wparam, long lparam);
void WSHideWindow(WND *window);
void WSFocusWindow(WND *window, long gained);
void WSMoveWindowTo(WND *window, int x, int y);
void WSSizeWindowTo(WND *window, int right, int bottom);
void WSMaximiseWindow(WND *window);
void WSMinimiseWindow(WND *window);
void WSRestoreWindow(WND *window);
