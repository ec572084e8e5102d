// The session runner: starts the run-time services in their fixed order,
// sends the session status, runs "servprof", serves the client's commands,
// runs "servbye" and shuts the services down.
#pragma once
#include <cstdint>

// Runs the session; 0 when it ran to its end, else the code of the start
// step that failed.
int16_t VSVRunSession(const char *sessionKind, const char *terminalName, const char *profileName,
                      const uint8_t *sessionKey);
