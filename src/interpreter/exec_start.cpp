// XSStartup, XSSetOutputFile, the bit-field tables and the set work file
// (see exec_start.h).
#include "exec_start.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "allocator.h"
#include "errors.h"
#include "file_slots.h"
#include "mu_state.h"
#include "nodes/node_access.h"
#include "nodes/session_nodes.h"
#include "options.h"
#include "os_services.h"
#include "output_settings.h"
#include "statement_exec.h"
#include "string_utils.h"
#include "transaction.h"
#include "user_login.h"

namespace {

ExecutionStart execution;
FieldMasks masks;
XFILE *setFile = nullptr;
constexpr const char *kSortNames[XS_SORT_FILES] = {"vakst0xx", "vakst1xx", "vakst2xx", "vakst3xx"};
constexpr int kArgName = 5;

// A work file's name of this process in the work path. The suffix keeps the
// name from ending in four digits, which would read as a database file
// number.
void workName(const char *base, char *out) {
  char name[64];
  std::snprintf(name, sizeof name, "%s.%ldp", base, long(getpid()));
  char *placed = OSWorkPathName(name, nullptr, 0);
  UTCopyBounded(placed ? placed : name, out, XS_WORK_NAME_ROOM);
  MEMFree(placed);
}

}  // namespace

ExecutionStart &XSExecution() { return execution; }
const FieldMasks &XSFieldMasks() { return masks; }

int16_t XSSetFileCreate() {
  workName("vaksetd", execution.setFile);
  int16_t rc = XFCreate(execution.setFile, 0);
  if (rc != 0) return rc;
  setFile = XFOpen(execution.setFile, 2, &rc, 1, 0);
  return setFile ? int16_t(0) : rc;
}

void XSSetFileRelease() {
  if (setFile) {
    XFClose(setFile);
    setFile = nullptr;
  }
  if (execution.setFile[0]) {
    XFDelete(execution.setFile);
    execution.setFile[0] = 0;
  }
}

int16_t XSStartup() {
  for (int i = 0; i < XS_SORT_FILES; ++i) workName(kSortNames[i], execution.sortFiles[i]);
  execution.sortMemory = int32_t(CNFNumber(OPT_SORT_BUFFERS)) * 1000;
  int16_t rc = XSSetFileCreate();
  if (rc != 0) return rc;
  XSSettings().documentLineLength = int16_t(CNFNumber(OPT_DOCUMENT_LINE_LENGTH));
  XSSettings().lockWait = int16_t(CNFNumber(OPT_TIMEOUT));
  MUSetLockTimeout(XSSettings().lockWait);
  TransactionState &t = XSTransactions();
  t.retryLimit = int16_t(CNFNumber(OPT_TRANSACTION_RETRIES));
  t.retryDelay = int16_t(CNFNumber(OPT_TRANSACTION_DELAY));
  // The start-up login runs in an empty transaction of its own.
  int32_t n = MUBeginTransaction();
  MUSetTransaction(n, MU_UPDATE_TRANSACTION);
  OBJSetStartupUser();
  MUEndTransaction(n, MU_COMMIT);
  MUSetTransaction(0, MU_NO_TRANSACTION);
  t.statementTransactions = false;
  return 0;
}

void XSSetOutputFile(TreePoolHandle node) {
  StartupNode start;
  if (NDLoad(node, start) != 0) return;
  char name[XS_OUTPUT_NAME_ROOM + 1];
  UTCopyBounded(start.name.c_str(), name, sizeof name);
  UTCopyBounded(name, XSSettings().outputName, XS_OUTPUT_NAME_ROOM);
  UTCopyBounded(name, XSConsoleName(), XS_OUTPUT_NAME_ROOM + 1);
  for (TextChannel *channel : {&RTOutputChannel(), &XSTraceChannel()}) {
    CHNClose(channel);
    int16_t rc = CHNOpen(name, CHN_WRITE, channel);
    if (rc != 0) {
      ERRPushText(kArgName, name);
      ERRRaise(rc);
    }
  }
  XSSettingsDefaults();
}

int16_t XSInitFieldMasks() {
  const uint8_t byteMasks[3] = {60, 51, 15}, byteShifts[3] = {0, 2, 4};
  const uint16_t wordMasks[3] = {4080, 3855, 255};
  const uint8_t wordShifts[3] = {0, 4, 8};
  std::memcpy(masks.byteMasks, byteMasks, sizeof byteMasks);
  std::memcpy(masks.byteShifts, byteShifts, sizeof byteShifts);
  std::memcpy(masks.wordMasks, wordMasks, sizeof wordMasks);
  std::memcpy(masks.wordShifts, wordShifts, sizeof wordShifts);
  return 0;
}
