// The simple controls of dialogs and form windows: TEXT (static text with
// '&' mnemonics), BUTTON (push button with a shadow), VAKCHECKBOX and
// VAKRADIOBUTTON (the check and radio boxes of form windows), FRAME (a
// group frame over its children) and GRAPHIC and BOX (boxes); the relay of
// paint and redraw messages to a window's children, the check-box caret and
// the mnemonic expansion of control texts.
#pragma once
#include <cstdint>
#include <string>

#include "windows/tree/window_records.h"

long TextWndProc(WND *window, int message, long wparam, long lparam);
long ButtonWndProc(WND *window, int message, long wparam, long lparam);
long VakCheckBoxWndProc(WND *window, int message, long wparam, long lparam);
long VakRadioButtonWndProc(WND *window, int message, long wparam, long lparam);
long FrameWndProc(WND *window, int message, long wparam, long lparam);
long BoxWndProc(WND *window, int message, long wparam, long lparam);

// Relays 213, 185, 18 and 19 to the window's children (in z-order), each
// with the rectangle in its own coordinates.
void RelayToChildren(WND *window, int message, long wparam, long lparam);

// Shows the caret on client column 1, row 0 of the focus window.
void PlaceCheckCaret(WND *window);

// Button styles.
inline constexpr uint32_t BS_SHADOW = 0x1;
inline constexpr uint32_t BS_DEFAULT = 0x100000;

// Characters of the button face and shadow, and the state marks.
inline constexpr char kShadowBelow = char(223);
inline constexpr char kShadowRight = char(222);
inline constexpr char kCheckMark = 'X';
inline constexpr char kCheckThird = char(9);
inline constexpr char kRadioMark = char(255);
inline constexpr char kRadioThird = char(253);

// The room of a mnemonic text built without temporary memory, the NUL included.
inline constexpr int kMnemonicRoom = 256;

// The first line of a text with each '&' and its character expanded into
// the mnemonic colour escape (grey: the '&' dropped). A text that needs
// kMnemonicRoom bytes or more is built in temporary memory; without it the
// result is cut to kMnemonicRoom - 1 bytes.
std::string WSExpandMnemonics(const char *text, bool grey, int background);
