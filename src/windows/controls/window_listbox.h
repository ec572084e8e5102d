// The LISTBOX class: a list of text items (the lines of the TEXTBOX text)
// with a current item drawn highlighted, single or multiple selection (a
// mark byte in each item's first column), Add Mode, keyboard steps,
// type-ahead by first letter, clicks, notifications to the parent, and the
// lists of file and directory names that fill a list.
#pragma once
#include <cstddef>

#include "windows/tree/window_records.h"

long ListBoxWndProc(WND *window, int message, long wparam, long lparam);

// The mark bytes of a multiple-selection list and the separator byte.
inline constexpr char kListMarked = 4;
inline constexpr char kListUnmarked = ' ';
inline constexpr char kListSeparator = 3;

// The room of an LB_GETTEXT buffer, the NUL included.
inline constexpr int kListTextRoom = 256;

// The status-line text of Add Mode.
inline constexpr const char *kAddModeText = "Add Mode";

// LB_DIR kinds.
enum ListDirKind : long { LD_FILES = 27, LD_DIRECTORIES = 28 };

// The longest pattern text and name a file list takes.
inline constexpr size_t kListNameLimit = 253;

// The file list: the names of the files matching the patterns (split at
// ';'); and the directory list: "..", then the directories matching "*".
void ListFiles(WND *list, const char *patterns);
void ListDirectories(WND *list);
