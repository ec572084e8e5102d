// Rectangle geometry of the window system, the frame geometry of a window,
// the screen buffer's size, the occlusion-check switch, and the pending
// update region of each window (invalidate, validate, update).
#pragma once
#include <cstdint>

#include "windows/tree/window_records.h"

// Rectangles.
bool IsRectEmpty(const Rect &r);
bool PointInRect(const Rect &r, int x, int y);
Rect IntersectRect(const Rect &a, const Rect &b);
Rect UnionRect(const Rect &a, const Rect &b);
Rect NormaliseRect(const Rect &r);
// The window's own rectangle in screen cells.
Rect WSWindowRect(const WND *window);
Rect GetClientScreenRect(const WND *window);
Rect ScreenToWindowRect(const WND *window, const Rect &r);
Rect WindowToScreenRect(const WND *window, const Rect &r);
Rect ScreenToClientRect(const WND *window, const Rect &r);
Rect ClipToWindow(const WND *window, const Rect &r);
Rect GetVisibleRect(const WND *window);
// The window's rectangle clipped by the client rectangles of its ancestors
// (not clipped with 0x800 or under a COMBOBOX parent), as the hit tests use it.
Rect WSHitRect(const WND *window);

// Frame geometry of a style: border column, top and bottom non-client rows.
int WSBorderColumns(uint32_t style);
int WSTopRows(uint32_t style);
int WSBottomRows(uint32_t style);
int WSClientLeft(const WND *window);
int WSClientTop(const WND *window);

// The screen buffer: width, height and cells (row-major), sized only by the
// program's terminal layer (0 x 0 in the agent).
void WSSetScreenSize(int width, int height);
int WSScreenWidth();
int WSScreenHeight();
uint32_t *WSScreenCells(int *count);
inline constexpr uint32_t kBlankCell = 0xff000020u;

// The occlusion check of text output.
void WSSetOcclusionCheck();
void WSClearOcclusionCheck();
int16_t WSOcclusionCheck();

// Update region (window-relative rectangles).
void InvalidateRect(WND *window, const Rect *rect);
void ValidateRect(WND *window, const Rect *rect);
void UpdateWindow(WND *window);
