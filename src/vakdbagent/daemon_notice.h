// The exit notice to the server daemon: int16 2 and the agent's process id,
// sent to this machine's "Port number" when the agent ends.
#pragma once

// Seconds the notice waits for the daemon's reply.
constexpr int kDaemonReplySeconds = 5;

// Sends the notice and waits for one reply (its content is not read). When
// no connection can be made or the notice cannot be built or sent, logs
// "Server Process has terminated." (type -3). Sets the daemon-notified flag.
void VSVNotifyDaemon();

// Whether the notice was attempted in this process.
bool VSVIsDaemonNotified();
