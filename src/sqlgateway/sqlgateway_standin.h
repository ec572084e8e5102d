// STAND-IN for the SQL gateway, used until it is built: the start and stop
// calls of the agent's session with their real names. No foreign server is
// known, so there is nothing to load, connect or disconnect. The gateway's
// own issue replaces this file by the real code.
#pragma once
#include <cstdint>

// Start values of the gateway's session switches.
void SQLInitSessionSwitches();
// The gateway's default work value (run-time initialisation).
void SQLInitDefaults();
// Loads the server aliases and builds the server tables; 0 or 8212.
int16_t SQLInit();
// Disconnects every server connection and frees the tables.
void SQLTerminate();
