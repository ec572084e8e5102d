// vakrun's console pager (RUNConsolePause): the prompt in line mode, one
// line read from the console; its callers are the statement loop after a
// statement that counted an error, PAUSE, paged console output and the
// report writer's pause count (through the interpreter's pager hook).
#pragma once

// The prompts of the two modes (XS_PAUSE_OR_QUIT, XS_PAUSE_RETURN_ONLY).
constexpr const char kRUNPauseOrQuit[] = "\nPress <Return> to continue, \"q\" to quit: ";
constexpr const char kRUNPauseReturnOnly[] = "\nPress <Return> to continue: ";

// Shows the prompt of the mode and waits for a line; 1 when its first
// character is q or Q, else 0 (also when the console cannot be opened: the
// open's code is raised).
int RUNConsolePause(int mode);

// While keys are replayed from the forms capture file the pager reads
// nothing (the field input loop sets this).
void RUNSetKeysReplayed(bool replayed);
bool RUNKeysReplayed();
