// TEST HOOK (tests only, never set in a real installation): when the
// environment variable VAK_TEST_SCREEN names a file, the agent rewrites it
// as text after each request, before its reply:
//   screen ROWS COLUMNS
//   [virtual]     ROWS lines of the virtual screen's characters
//   [owners]      ROWS lines, the owner window of each cell as 0-9 then a-z,
//                 '.' for none
//   [attributes]  ROWS lines, '.' for a cell whose attribute bits 1, 2, 4 and
//                 8 are clear, else the hexadecimal digit of those bits
//   [platform]    ROWS lines of the window system's screen buffer
//   [windows]     one line per open window in slot order:
//                 window N name=NAME tag=T row=R col=C height=H width=W
//                 shown=0|1 framed=0|1 current=0|1
// Rows are cut after their last non-blank ('.' counts as blank in the owner
// and attribute rows); a character outside 32 to 126 is written as '?'.
#pragma once
#include <string>

// The dump as text.
std::string WMScreenDump();
// Rewrites the file VAK_TEST_SCREEN names (nothing when unset).
void WMWriteTestScreen();
