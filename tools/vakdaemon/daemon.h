// The stand-in server daemon: listens on the "Port number" of zivaroro.cfg,
// starts the "server command" for each client with the connection on
// descriptor 0 and its standard output and error on the daemon's own log,
// and answers the exit notices of the agents it started.
#pragma once
#include <string>
#include <vector>

struct DaemonOptions {
  bool allInterfaces = false;  // listen on every interface, not only on loopback
};

// Milliseconds a new connection may stay silent before it is handed to the
// server command all the same (a client that waits to be spoken to first).
constexpr int kDaemonHandOverMs = 1000;
// Connections accepted but not yet handed over or answered, at most.
constexpr size_t kDaemonMaxPending = 128;

// The variables a started agent keeps; the rest of the environment is not
// passed on.
extern const char *const kDaemonKeptVariables[];

// The environment for a started agent: the kept variables of env.
std::vector<std::string> DMNChildEnvironment(char **env);

// Runs until SIGTERM or SIGINT; returns the exit status (0 after a clean
// stop, 1 when it cannot listen).
int DMNRun(const DaemonOptions &options);
