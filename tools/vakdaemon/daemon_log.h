// The stand-in daemon's own log: one line per event, with a time stamp and
// the daemon's process id, to standard error or to a file named by --log.
#pragma once

// Opens the log file (appending; created with mode 0660). Null path or
// failure: standard error. Returns false when the file cannot be opened.
bool DMNOpenLog(const char *path);
// The log's descriptor (2 without a file), which the started agents get as
// their standard output and error.
int DMNLogFd();
// Writes one line (a newline is added).
void DMNLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
