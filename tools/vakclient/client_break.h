// Ctrl-C in vakclient: SIGINT breaks the running statement off instead of
// ending the client. While vakclient waits for the agent, a break answers
// the next output block with 57 instead of 51; when no block is waiting
// for an answer it sends the break request at once, so that a statement
// without output stops too.
//
// Break request: int32 length 6 | int16 57 (the agent takes it while the
// statement runs; one that arrives after the statement has ended is a
// request without an answer, which the agent passes over).
#pragma once
#include <cstdint>

struct CLIConnection;

constexpr int16_t kClientBlockAnswer = 51;  // "go on" after an output block
constexpr int16_t kClientBlockBreak = 57;   // "break off" after an output block; also the break request

// Installs the SIGINT handler (without restarting interrupted calls, so that
// a wait for input ends at Ctrl-C).
void CBInstall();
// Forgets a break asked for before the statement began.
void CBClear();
// Whether Ctrl-C was pressed since CBClear.
bool CBRequested();
// Waits until a message of the agent can be read, sending the break
// request once when Ctrl-C comes while waiting (*requestSent records it).
// False when the wait or the send fails.
bool CBAwaitMessage(CLIConnection *connection, bool *requestSent);
// Answers an output block: 57 once Ctrl-C came (then *requestSent is set),
// else 51. These short messages are sent here, not by the message layer,
// which ignores SIGINT while it sends: a Ctrl-C during one of the many
// answers of a long listing would be lost.
bool CBAnswerBlock(CLIConnection *connection, bool *requestSent);
