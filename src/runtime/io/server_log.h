// The server log vaksvlog.vak: one line per event of the client protocol,
// start-up and end, each with a time stamp, a severity tag and the process
// prefix.
#pragma once
#include <cstdint>
#include <string>

// Severity types of a log line.
enum NetLogType : int {
  NET_LOG_ERROR = -1,
  NET_LOG_WARNING = -2,
  NET_LOG_INFO = -3,
  NET_LOG_MSG_ERROR = -4,    // a message of the error service, class 3 or 4
  NET_LOG_MSG_WARNING = -5,  // class 2
  NET_LOG_MSG_INFO = -6      // class 1
};

// Argument kinds of NETLog.
enum NetLogArg : int { NET_ARG_TEXT = 1, NET_ARG_INT32 = 2, NET_ARG_INT32_ALT = 3 };

// Appends one line to the server log. argKind 1: arg is a NUL-terminated text;
// 2 and 3: arg points to an int32_t; any other kind: the format is written as
// it stands. Only the first conversion of the format takes the argument.
// A line that cannot be written is lost silently.
void NETLog(int type, int argKind, const char *format, const void *arg);

// Logs format + " Msg=" + the system's text for errno, with type -1 and the
// errno value as the argument of the format's "%d".
void NETLogErrno(const char *format);

// Logs a message of the error service with "%s\n" after cutting white space
// at both ends: class 1 as type -6, 2 as -5, 3 and 4 as -4, any other value
// as the type itself. An empty text writes nothing.
void NETLogMessage(const char *text, int messageClass);

// The process prefix of later lines ("[Vak] " at first).
void NETSetLogPrefix(const char *text);
const std::string &NETLogPrefix();

// Path of the log file: $VAK/vaksvlog.vak, or vaksvlog.vak in the current
// directory when VAK is unset.
std::string NETLogPath();

// The three-character severity tag of a type ("E  ", "I  ", "?? " ...).
const char *NETSeverityTag(int type);

// Formats the format with one argument as NETLog does (without time stamp,
// tag or prefix).
std::string NETFormat(int argKind, const char *format, const void *arg);
