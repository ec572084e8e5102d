// The watch over the client's connection while a command runs: a client
// that is gone (its connection closed or reset, a send or receive on
// descriptor 0 failed) breaks the running statement off at its next record
// step or output block, and the session then ends as at opcode 2; a break
// request that the client sends while no output block waits for its answer
// breaks the statement off as an answer 57 would.
//
// Break request (sent by the client at any time during a command):
//   int32 length 6 | int16 57
// A request of another kind is left in the connection for the request loop.
#pragma once

// Arms (on) or disarms the watch; armed only while a client command runs.
// Arming installs the poll of the break flag.
void VSVWatchClient(bool on);
// Records that the client is gone and sets the statement break flag.
void VSVMarkClientLost();
// Whether the client was found gone during this session.
bool VSVClientLost();
// Starts a session's watch: no client found gone yet.
void VSVStartClientWatch();
// One look at the connection without waiting (the break flag's poll).
void VSVPollClient();
