// The run-time initialisation of a session, which both programs run at the
// same step of their start-up: the session key of the files and the record
// cipher, the signal dispositions, the record layer and block I/O, the
// system variables, the collating table, the parameter buffers, the
// executor and the SQL gateway.
#pragma once
#include <cstdint>

// 0, or the failing step's code after "VAK EXEC Initialization Failure,
// RC=%d." on standard error.
int16_t VSVExecInit(const char *sessionKind, const uint8_t *sessionKey);
