// The runner's session state (see session_state.h).
#include "interpreter/session_state.h"

#include "compiler/nodes/compiler_flags.h"

// Keeps the session's shared values in file statics behind accessors; setting the end-of-session
// mark also updates the compiler's flag, and callers write the two names straight into the buffers
// they are handed.
static int16_t endOfSessionMark = 0;
static char inputName[257];
static char terminalName[19];
static int16_t productCode = 0;

void RTSetEndOfSessionMark(int16_t mark) {
  endOfSessionMark = mark;
  CMPFlags().endOfSession = mark != 0;
}
int16_t RTEndOfSessionMark() { return endOfSessionMark; }
char *RTCurrentInputName() { return inputName; }
char *RTTerminalName() { return terminalName; }
void EVSetProductCode(int16_t code) { productCode = code; }
int16_t EVProductCode() { return productCode; }
