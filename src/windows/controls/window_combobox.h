// The COMBOBOX class: a one-row edit control (the combo window itself) with
// a LISTBOX child under it, shown all the time (simple combo, style
// 0x800000) or dropped down on demand; typing searches the list by prefix
// and the chosen item's text goes into the edit part through the item
// table of the combo's owner.
#pragma once
#include "windows/tree/window_records.h"

long ComboBoxWndProc(WND *window, int message, long wparam, long lparam);
// The procedure of a combo's list.
long ComboListProc(WND *window, int message, long wparam, long lparam);

// The list of a combo (null when it has none).
WND *ComboList(const WND *combo);
// The combo's key handling (on its list): list steps, deletion, typing;
// 0 for LEFT and RIGHT, which it leaves.
long ComboKey(WND *combo, WND *list, long key, long shift);
// Empties the type-ahead text (the edit part gaining the focus, 731, a list step).
void ComboResetTypeAhead(WND *combo);

// The longest type-ahead text.
inline constexpr int kComboTypeAheadRoom = 130;
// Keys of a combo: 2 opens the list, 8 closes it in a form window.
inline constexpr long KEY_OPENLIST = 2;
inline constexpr long KEY_CLOSELIST = 8;
// Lists of this many rows or more get a border and a scroll bar with 0x1000000.
inline constexpr int kComboBorderedRows = 4;
