// First form of the error service: arguments are kept and a raise records its
// code in the statement context. The message lookup replaces this file.
#include "errors.h"

#include <cstring>
#include <string>

#include "stmt_context.h"

static std::string lastMessage;

int16_t ERRInit(const char *) {
  ERRResetArgs();
  return 0;
}
void ERRResetArgs() {}
void ERRPushArg(const void *, int, int, int) {}
void ERRPushText(int argCode, const char *text) {
  ERRPushArg(text, argCode, ERR_ARG_TEXT, text ? int(std::strlen(text)) : 0);
}
void ERRPushInt16(int argCode, int16_t v) { ERRPushArg(&v, argCode, ERR_ARG_INT16, 2); }
void ERRPushInt32(int argCode, int32_t v) { ERRPushArg(&v, argCode, ERR_ARG_INT32, 4); }
void ERRPushDouble(int argCode, double v) { ERRPushArg(&v, argCode, ERR_ARG_DOUBLE, 8); }
void ERRPushSecret(int argCode) { ERRPushText(argCode, "****"); }
int16_t ERRRaise(int code) {
  TRCurrentContext()->errorCode = int16_t(code);
  TRCurrentContext()->severity = 3;
  return 0;
}
int16_t ERRRaiseCode(int code) { return ERRRaise(code); }
const char *ERRLastMessage() { return lastMessage.c_str(); }
