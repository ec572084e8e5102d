// The runner's session state that the session and the evaluator share: the
// end-of-session mark set around the session's last compiled call, the
// names of the current input channel and of the terminal, and the product
// code that $vakproduct reports (the agent's or vakrun's).
#pragma once
#include <cstdint>

void RTSetEndOfSessionMark(int16_t mark);
int16_t RTEndOfSessionMark();
// The names of the current input channel (at most 256 characters) and of
// the terminal (at most 18).
char *RTCurrentInputName();   // 257 bytes
char *RTTerminalName();       // 19 bytes

// The product code that a built-in function of the evaluator reports.
void EVSetProductCode(int16_t code);
int16_t EVProductCode();
