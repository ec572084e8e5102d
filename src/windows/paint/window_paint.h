// Painting: the screen buffer's cell primitives and the one routine that
// hands a run of cells to the terminal, window-relative text output with
// colour escapes and clipping, the occlusion test, frame and client paint,
// repainting beneath a hidden window, the saved background and the outline,
// the mnemonic text form, and the temporary text buffers.
//
// Screen cell (32 bits): character bits 0-7, foreground bits 8-11,
// background bits 12-15, flag byte bits 16-23; bits 24-31 not read.
#pragma once
#include <cstdint>

#include "windows/tree/window_records.h"

// Characters of in-band colour escapes in texts.
inline constexpr uint8_t kEscColour = 174;  // then foreground | 0x80, background | 0x80
inline constexpr uint8_t kEscReset = 175;   // back to the colours at entry
inline constexpr uint8_t kEscHighlight = 236;

// Cell flag bits.
inline constexpr int kFlagEscape = 0x2;
inline constexpr int kFlagHighlight = 0x4;
inline constexpr int kFlagReverseCaption = 0x10;

// Line-drawing characters of frames and scroll bars.
enum LineChar : uint8_t {
  LC_HLINE_ACTIVE = 247,
  LC_HLINE = 3,
  LC_VLINE_ACTIVE = 248,
  LC_VLINE = 19,
  LC_TOPLEFT_ACTIVE = 5,
  LC_TOPLEFT = 6,
  LC_TOPRIGHT_ACTIVE = 187,
  LC_TOPRIGHT = 191,
  LC_BOTTOMLEFT_ACTIVE = 20,
  LC_BOTTOMLEFT = 1,
  LC_BOTTOMRIGHT_ACTIVE = 188,
  LC_BOTTOMRIGHT = 217,
  LC_UP_ARROW = 30,
  LC_DOWN_ARROW = 31,
  LC_TRACK = 11,
  LC_THUMB = 17,
  LC_LEFT_ARROW = 239,
  LC_RIGHT_ARROW = 238,
  LC_SYSMENU = 240,
  LC_MINIMISE = 25,
  LC_MAXIMISE = 24,
  LC_RESTORE = 18,
};

// The size of one text output's line and cell buffers.
inline constexpr int kLineBufferSize = 200;

inline uint32_t MakeCell(int ch, int fg, int bg, int flags) {
  return uint32_t(uint8_t(ch)) | uint32_t(fg & 0xf) << 8 | uint32_t(bg & 0xf) << 12 | uint32_t(flags & 0xff) << 16;
}

// Cell primitives (screen coordinates).
uint32_t GetScreenCell(int x, int y);
void PutScreenCell(int x, int y, uint32_t cell);
void SaveScreenRect(int left, int top, int right, int bottom, uint32_t *cells);
void RestoreScreenRect(int left, int top, int right, int bottom, const uint32_t *cells);
// Hands one run of cells of equal attribute (bits 8-23 of the first) to the
// terminal at the 0-based screen position, unless output is held.
void WSWriteRun(int x, int y, const uint32_t *cells, int count);

// The colour-mode flag (the forms' screen option).
void WSSetColourMode(bool on);
bool WSColourMode();
// The output-hold counter: while above 0 drawing changes the screen buffer only.
void WSHoldOutput();
void WSReleaseOutput();

// Window-relative output.
void PutWindowChar(WND *window, int ch, int x, int y);
void DrawWindowText(WND *window, const char *text, int x, int y);
void DrawWindowTextAttr(WND *window, const char *text, int x, int y, int attribute);
void DrawPaddedLine(WND *window, const char *text, int x, int y, bool pad);
void PutClientChar(WND *window, int ch, int x, int y);
void DrawClientText(WND *window, const char *text, int x, int y);
int VisibleTextLength(const char *text);
char *StripMnemonics(char *text);

// The occlusion test: whether the window shows the cell at window-relative x, y.
bool WSCellShown(const WND *window, int x, int y);

// Frame paint (19) and client fill (18) of the default procedure.
void WSPaintFrame(WND *window, const Rect *rect);
void WSPaintClient(WND *window, const Rect *rect, long flag);
// Whether the frame of the window is drawn with the active line set.
bool WSFrameActive(const WND *window);

// Repainting beneath a hidden window, and the saved background.
void RepaintBeneath(WND *window);
// Repaints a visible window over a screen area that meets its rectangle
// (with shadow): paint for the part in its client area, frame paint for a
// part on its frame or caption; false when it is not visible or missed.
bool WSRepaintWindowOver(WND *window, const Rect &area);
void SaveWindowBackground(WND *window);
void RestoreWindowBackground(WND *window);
// The tracking outline: drawn over saved cells, erased by writing them back.
void WSDrawOutline();
void WSEraseOutline();

// The mnemonic text form: "&x" becomes 174, pen | 0x80, background | 0x80,
// x, 175 (in grey mode just x); stops at the end or the first newline. out
// holds room bytes (the NUL included); the result is the number written.
int RenderMnemonicText(char *out, const char *text, bool grey, int background, int room = kLineBufferSize);

// Temporary text buffers on the tree pool's statement region.
int WSTempMark(uint16_t *mark);
void *WSTempAlloc(int length);
void WSTempFree(void *block);
int WSTempRelease(uint16_t mark);
