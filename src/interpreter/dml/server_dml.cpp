// The server statements of the data statements through the gateway's
// hooks (see server_dml.h).
#include "interpreter/dml/server_dml.h"

#include "interpreter/interpreter_hooks.h"

namespace {

// Passes the server statements of the data executors on to the gateway's hooks, each of which may
// be unset. Without its hook, preparing or running a statement raises an error and returns it,
// while the query for information answers false, and releasing, key sharing and address building
// quietly do nothing.
constexpr int kArgSetName = 2;

}  // namespace

bool XSServerDmlInfo(TreePoolHandle statement, ServerDmlInfo *info) {
  *info = ServerDmlInfo{};
  // The result is reset first, so a false answer leaves the defaults, such as a key width of 8.
  if (statement == TR_NULL_HANDLE || !XSHooks().sqlDmlInfo) return false;
  return XSHooks().sqlDmlInfo(statement, info);
}

int16_t XSServerDmlPrepare(TreePoolHandle statement, ServerDml kind, const ServerDmlBinding &binding) {
  if (!XSHooks().sqlDmlPrepare) {
    ERRRaise(EC_SERVER_NOT_CONNECTED);
    return EC_SERVER_NOT_CONNECTED;
  }
  return XSHooks().sqlDmlPrepare(statement, int(kind), &binding);
}

int16_t XSServerDmlRun(TreePoolHandle statement, ServerDml kind, int32_t *rows) {
  if (!XSHooks().sqlDmlRun) {
    ERRRaise(EC_SERVER_NOT_CONNECTED);
    return EC_SERVER_NOT_CONNECTED;
  }
  return XSHooks().sqlDmlRun(statement, int(kind), rows);
}

int16_t XSServerDmlRelease(TreePoolHandle statement) {
  // Without the hook this is 0, so a caller can release without asking whether a gateway exists.
  return XSHooks().sqlDmlRelease ? XSHooks().sqlDmlRelease(statement) : 0;
}

void XSServerShareKeys(bool on) {
  if (XSHooks().sqlShareKeys) XSHooks().sqlShareKeys(on);
}

void XSAddServerAddress(TreePoolHandle statement, uint8_t *item) {
  if (XSHooks().sqlServerAddress) XSHooks().sqlServerAddress(statement, item);
}

void XSRaiseNoKey(const ServerDmlInfo &info) {
  ERRPushText(kArgSetName, info.setName ? info.setName : "");
  ERRRaise(EC_SERVER_NO_VALUE);
}
