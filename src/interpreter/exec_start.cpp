// XSStartup, XSSetOutputFile, the bit-field tables and the set work file
// (see exec_start.h).
#include "interpreter/exec_start.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "interpreter/dml/xs_cursor.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/values/values.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "storage/multiuser/mu_state.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "runtime/start/options.h"
#include "runtime/os/os_services.h"
#include "interpreter/output_settings.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/statement_exec.h"
#include "runtime/os/string_utils.h"
#include "storage/multiuser/transaction.h"
#include "dictionary/users/user_login.h"

namespace {

// Sets up the state a session runs with. XSStartup names the sort files, creates the set work
// file, applies the profile's options and runs the start-up login. XSSetOutputFile directs the
// output and trace channels to the name held in a node, then resets the settings and fills the
// editor variable. The execution record and the bit-field tables are shared through XSExecution
// and XSFieldMasks.
ExecutionStart execution;
FieldMasks masks;
constexpr int kArgName = 5;
constexpr int32_t kEditorId = 122;
constexpr int16_t kEditorLength = 256;
constexpr size_t kEditorRoom = 128;

// `$Editor` (a varchar of 256): the editor the profile names, "vi" without one.
void loadEditor() {
  const char *editor = XSEditorName();
  if (!editor || !*editor) editor = "vi";
  uint8_t *place = XSVarPlace(kEditorId, VAL_VARCHAR, kEditorLength, 0);
  if (!place) return;
  size_t n = strnlen(editor, kEditorRoom);
  // The place holds the state byte, a 16-bit length and then the text without a terminator. For
  // "vi" the length 2 goes to offset 1 and the letters to offsets 3 and 4.
  BYTPut16LE(place + 1, uint16_t(n));
  std::memcpy(place + 3, editor, n);
  place[0] = VAL_STATE_VALUE;
}

}  // namespace

std::string XSEditorVariableText() {
  std::string text;
  return XSVariableText(kEditorId, &text) ? text : std::string();
}

void XSWorkFileName(const char *base, char *out) {
  char name[64];
  // The process id keeps the names of concurrent processes apart: base "x" in process 4321 gives
  // "x.4321p".
  std::snprintf(name, sizeof name, "%s.%ldp", base, long(getpid()));
  char *placed = OSWorkPathName(name, nullptr, 0);
  // Without a placed path the bare name is used. The path is copied out before it is freed.
  UTCopyBounded(placed ? placed : name, out, XS_WORK_NAME_ROOM);
  MEMFree(placed);
}

ExecutionStart &XSExecution() { return execution; }
const FieldMasks &XSFieldMasks() { return masks; }

int16_t XSStartup() {
  for (int i = 0; i < XS_SORT_FILES; ++i) XSWorkFileName(kXSSortFileBases[i], execution.sortFiles[i]);
  // The option counts in thousands, so a setting of 20 gives 20000.
  execution.sortMemory = int32_t(CNFNumber(OPT_SORT_BUFFERS)) * 1000;
  // A failure here ends the start-up before the options are applied and before any transaction
  // begins.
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
  // The new transaction must be current while the login runs; afterwards it is ended and the
  // current number goes back to 0.
  MUSetTransaction(n, MU_UPDATE_TRANSACTION);
  OBJSetStartupUser();
  MUEndTransaction(n, MU_COMMIT);
  MUSetTransaction(0, MU_NO_TRANSACTION);
  t.statementTransactions = false;
  XSCursorCloseAll();
  return 0;
}

void XSSetOutputFile(TreePoolHandle node) {
  StartupNode start;
  // A node that does not load leaves the channels, settings and editor variable untouched.
  if (NDLoad(node, start) != 0) return;
  char name[XS_OUTPUT_NAME_ROOM + 1];
  UTCopyBounded(start.name.c_str(), name, sizeof name);
  UTCopyBounded(name, XSSettings().outputName, XS_OUTPUT_NAME_ROOM);
  UTCopyBounded(name, XSConsoleName(), XS_OUTPUT_NAME_ROOM + 1);
  // Each channel is closed before it is opened again. A failed open is raised for that channel
  // alone, and the loop and the steps after it still run.
  for (TextChannel *channel : {&RTOutputChannel(), &XSTraceChannel()}) {
    CHNClose(channel);
    int16_t rc = CHNOpen(name, CHN_WRITE, channel);
    if (rc != 0) {
      // The name is pushed before the error is raised so that it is there as the message's
      // argument.
      ERRPushText(kArgName, name);
      ERRRaise(rc);
    }
  }
  XSSettingsDefaults();
  loadEditor();
}

// Readers of XSFieldMasks find these tables only after this call. Entries with the same index in a
// mask table and its shift table belong together.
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
