// Request tracing: with the option "server request tracing" on, the request
// loop writes the text of each request to the server log. Secrets never
// reach the log: what follows the keyword LOGIN or PASSWORD, or the USING
// of a CONNECT, on its line is shown as "****".
#pragma once
#include <string>

// Takes the option "server request tracing" (on when it begins with "yes").
void VSVSetRequestTracing();
void VSVSetRequestTracingFlag(bool on);
bool VSVIsRequestTracing();

// The text with the rest of every line (and of its continuation lines, which
// a line ending in '\' starts) after a word LOGIN or PASSWORD, or after the
// word USING that follows a word CONNECT on its line, in any case, replaced
// by " ****".
std::string VSVMaskSecrets(const char *text);

// When tracing is on, logs the masked text with the format (type -3).
void VSVTraceText(const char *format, const char *text);
