// What the files of the form window classes share: VAKCHILD's showing,
// hiding, focus and destruction, and its moves and size changes.
#pragma once
#include "windows/tree/window_records.h"

// 11: to the back of the siblings, the rectangle (screen) repainted by the others.
void VCSendToBack(WND *window, const Rect *rect);
// 12: shown at the back of the siblings.
void VCShowAtBack(WND *window, long wparam, long lparam);
// 13: hidden for a move or a size change.
void VCHideForMove(WND *window);
// 14 and 15.
void VCShow(WND *window, long wparam, long lparam);
void VCHide(WND *window);
// 16.
void VCDestroy(WND *window);
// 17: 0 when the focus request is refused.
long VCFocus(WND *window, long gained);

// 21 and 22 (the size change told to the language window unless the
// language window manager asked for it).
void VCMove(WND *window, int x, int y);
void VCSize(WND *window, int right, int bottom, bool askedByManager);
// The menu bar of a form window gets Escape (an open pop-down closes).
void VCEscapeMenuBar(WND *window);
