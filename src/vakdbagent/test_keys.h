// TEST HOOK (tests only, never set in a real installation): when the
// environment variable VAK_TEST_KEYS names a file, the agent reads it at its
// start as a list of input events, one a line:
//   key N          a key code (decimal)
//   text TEXT      one character key per character of TEXT
//   click ROW COL  the left button pressed and released on a screen cell (1-based)
//   double ROW COL the same twice
//   command ID     a menu command to the output window's platform window
//   close          the system close of the output window
// The events feed the window system's input provider and the null
// terminal's key source, strictly in file order, whichever asks first; the
// terminal takes only keys (another event first in line: no key). Unknown
// lines are skipped. Without the variable nothing is installed, and nothing
// is ever read from descriptor 0 for it.
#pragma once
#include <string>

// Reads the file VAK_TEST_KEYS names and installs the two readers.
void VSVLoadTestKeys();
// The same from a file name (tests); an unreadable file gives no events.
void VSVLoadTestKeysFrom(const std::string &path);
// Removes the readers and the events left.
void VSVClearTestKeys();
