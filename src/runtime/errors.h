// The error and message service: failing operations push typed arguments
// into the error argument buffer and raise a four-digit error number; the
// service looks the text up in the messages file, shows or logs it, traces
// it and records the outcome in the current statement context.
#pragma once
#include <cstdint>

enum ErrArgType : uint8_t { ERR_ARG_TEXT = 1, ERR_ARG_INT16 = 2, ERR_ARG_INT32 = 3, ERR_ARG_DOUBLE = 4 };

// Session start: empties the where-slots, runs the service start, resets the arguments.
int16_t ERRInit(const char *terminalName);
void ERRResetArgs();

// Stores one argument for the &nn place with argument code nn.
void ERRPushArg(const void *value, int argCode, int type, int length);
void ERRPushText(int argCode, const char *text);
void ERRPushInt16(int argCode, int16_t v);
void ERRPushInt32(int argCode, int32_t v);
void ERRPushDouble(int argCode, double v);
// A secret (password, key) is never shown: its place shows "****".
void ERRPushSecret(int argCode);

// Raise a numbered error: 0 when no where-slot is filled, the where-message's
// code (9999 or 9998) when one is, 1 when called while another raise runs.
int16_t ERRRaise(int code);
int16_t ERRRaiseCode(int code);

// Text of the last main message (at most 255 characters).
const char *ERRLastMessage();
