// vakrun's quit key: while breaks are enabled and standard error is a
// terminal, Ctrl-\ does not break the program but asks, where breaks are
// polled, whether to go on: y or Y goes on in the terminal mode of before;
// any other answer ends the program through the fatal end (open
// transaction ended, database files closed, line mode, cursor visible,
// error 9014, exit status 98).
#pragma once

constexpr const char kRUNQuitQuestion[] = "Continue in VAK (y or n)? ";

// The break poll of vakrun: puts the question when a quit waits for it.
void RUNPollQuit();
