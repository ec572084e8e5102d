// The run-time initialisation of a session, which both programs run at the
// same step of their start-up: the session key of the files and the record
// cipher, the signal dispositions, the record layer and block I/O, the
// system variables, the collating table, the parameter buffers, the
// executor and the SQL gateway; and the end of a session that both run
// after their last program.
#pragma once
#include <cstdint>

// 0, or the failing step's code after "VAK EXEC Initialization Failure,
// RC=%d." on standard error.
int16_t VSVExecInit(const char *sessionKind, const uint8_t *sessionKey);

// The compiler's and the dictionary's start after the run-time start: the
// parameter buffers' limits, the compiler for the terminal, the session's
// user in the statement context, the multi-user create switch, the
// directory table of the configured size, the dependency file, the
// session's dictionary, the field masks. 0, or the failing step's code,
// raised.
int16_t VSVStartDictionary(const char *terminalName, bool multiUserCreate);

// The end of the session: the end-of-session call (code 90) when
// endOfSessionCall, marked as the end, and its message; then the
// end-of-run clean-up, which runs at every end of the session (the
// external-function program among it), the compiler's end, the
// dictionary's and the record layer's.
void VSVEndSession(bool endOfSessionCall);
