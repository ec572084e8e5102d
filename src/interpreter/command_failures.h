// The failures of the command being run: the code and message of each of
// its statements that ended with an error (RT_FAILED_SEVERITY) that no ON
// handler took, in the order they ran, so that the agent can tell its
// client of failures the command's reply does not carry (the reply is the
// outcome of the last statement). Emptied when a command starts.
#pragma once
#include <cstdint>
#include <string>

// Bytes of messages kept for one command, line ends included; a failure
// whose message no longer fits is counted but its text is not kept.
constexpr size_t RT_FAILURE_TEXT_ROOM = 4000;
// The lowest severity that fails a statement: errors (3) and system errors (4).
constexpr int16_t RT_FAILED_SEVERITY = 3;

void RTClearCommandFailures();
// Notes a failed statement with its code and the message it left.
void RTNoteStatementFailure(int16_t code, const char *message);
// How many statements of the command failed, and the code of the last.
int RTCommandFailureCount();
int16_t RTLastFailureCode();
// The kept messages, one a line (a line feed between two).
const std::string &RTCommandFailureText();
