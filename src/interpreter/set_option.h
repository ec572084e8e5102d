// The executor's SET routine (statement code 40): applies an option code
// with its value to the setting it changes (the output settings block, the
// message switches, the program switches, the lock limits and time-outs,
// the date check, the switches the SQL gateway reads), and the session
// options that live nowhere else.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"


// Session options of SET that only the SQL gateway reads.
struct SessionOptions {
  bool forUpdate = false;  // option 131: generated SELECTs carry FOR UPDATE
  bool nullsLast = true;   // option 135: nulls sort last in generated ORDER BY (on at start)
};
SessionOptions &XSSessionOptions();

// The XML output styles of the settings block.
enum : int16_t { XS_XML_FULL = 0, XS_XML_SIMPLE = 1 };

// Applies the SET node; errors are raised. Always -1 (group 1).
int16_t XSSetOption(TreePoolHandle node, TreePoolHandle *out);
// Applies an option with an on/off, numeric or text value directly (the
// node's decoded value): 0 or the raised code.
int16_t XSApplyOption(int option, bool on, int16_t number, const char *text, int length);
// Fills the compiler's hooks that SET answers (the runner switches, the
// trace channel and its opening).
void XSInstallSetOptionHooks();
