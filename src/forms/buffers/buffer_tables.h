// The two buffer tables of the form run time, the form table and the menu
// table, with one FormBuffer per language window, created on first use;
// the selection of the live buffer and the release of cached definitions
// over a table.
#pragma once
#include <cstdint>

#include "forms/cache/form_buffer.h"

enum : int { FM_TABLE_FORMS = 1, FM_TABLE_MENUS = 2, FM_TABLE_OTHER = 3 };

struct FMBufferTables {
  int windows = 0;           // "maximum open windows"
  int maxForms = 0;          // "maximum forms"
  FormBuffer **forms = nullptr, **menus = nullptr;
  int current = FM_TABLE_FORMS;
  int window = -1;           // the live buffer's window, -1 none
  int liveTable = 0;         // the table of the live buffer, 0 none
  FormBuffer *live = nullptr;
  bool ready = false;
};
FMBufferTables &FMTables();

// Sizes and allocates both tables, makes the form table current and
// selects window 0. 3506 when memory is short.
int16_t FMInitBuffers();
// Frees every buffer and both tables (the end of a session and tests).
void FMFreeBuffers();
// Makes a table current (1 forms, 2 menus, 3 the other one) and reselects
// the current window.
int16_t FMSelectTable(int selector);
// Makes window's entry of the current table the live buffer (created when
// absent); -1 only writes back. 0 or 3506.
int16_t FMSelectBuffer(int window);
// The entry of the window in a table (null when absent or out of range).
FormBuffer *FMBufferOf(int table, int window);
// Creates and frees a window's buffer in the current table.
int16_t FMCreateBuffer(int window);
void FMFreeBuffer(int window);
// The close callback of a window: closes the display open in its form and
// menu buffers and frees them.
void FMReleaseWindowForms(int window);
// The window the language statements write to (the output window).
int FMOutputWindow();
// Whether a window is framed (Escape is then its one exit key), and an
// overlapped framed one (a menu's window).
bool FMWindowFramed(int window);
bool FMWindowOverlappedFramed(int window);
// The size a framed window takes for a display of the stored size (rows,
// columns) and twip size: in cells when twip dimensions are off and the
// size is positive, or when a twip value is missing; else the twips
// divided by the twips per row and per column, plus one each.
void FMDisplayWindowSize(int rows, int columns, int32_t twipHeight, int32_t twipWidth, int *height, int *width);
// Marks (or unmarks) the window as holding a form (the form table) or a
// menu (the menu table).
void FMMarkWindowHolding(int window, int table, bool holding);
// Makes FMReleaseWindowForms the window's close callback.
void FMWatchWindowClose(int window);
// Sets window property 1 (messages) or 2 (function keys) of a window.
int16_t FMSetWindowProperty(int window, int property, bool on);

// Releases cached definitions: mode 2 in the live buffer, other modes in
// every buffer of the current table; the first error stops it.
int16_t FMCacheRelease(int size, int mode, uint32_t object, int kind);
// The allocator's release on shortage: mode 4.
void FMCacheReleaseAll();
