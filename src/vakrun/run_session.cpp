// RUNSession (see run_session.h).
#include "vakrun/run_session.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/dispatcher/dispatcher.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/call_message.h"
#include "compiler/program_context.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "dictionary/directory/directory.h"
#include "dictionary/objects/object_cache.h"
#include "dictionary/users/session_init.h"
#include "dictionary/users/user_login.h"
#include "forms/capture/capture_file.h"
#include "forms/form_statements.h"
#include "interpreter/call_node.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/exec_start.h"
#include "interpreter/output_settings.h"
#include "interpreter/program_runner.h"
#include "interpreter/session_state.h"
#include "interpreter/statement_exec.h"
#include "runtime/errors/errors.h"
#include "runtime/io/null_terminal.h"
#include "runtime/io/text_channel.h"
#include "runtime/memory/record_buffers.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/string_utils.h"
#include "runtime/start/options.h"
#include "runtime/start/runtime_start.h"
#include "sqlgateway/sql_gateway.h"
#include "startup/session_init.h"
#include "storage/records/sequence_file.h"
#include "storage/storage_engine.h"
#include "vakrun/mob_state.h"
#include "vakrun/run_main.h"

namespace {

constexpr int kInputNameRoom = 65, kCallerRoom = 19;

int16_t raised(int16_t rc) {
  ERRRaise(rc);
  return rc;
}

// Whether the dictionary holds a Document of the name.
bool documentHeld(const char *name) {
  int16_t code = 0;
  return DDLookupName(name, 0, nullptr, DD_LOOKUP_FIND, DD_KIND_DOCUMENT, &code) != nullptr;
}

// One run of the program runner on the console: the pending program (none
// when the dictionary holds no Document of its name) first.
void runConsole(const char *terminalName, const char *program, int16_t depth) {
  RTResetCommandState();
  // Nothing of the run before (a failed statement's count) reaches the
  // pending program, which the loop reads without a fresh start.
  ERRResetArgs();
  RunnerGlobals &runner = RTGlobals();
  UTCopyBounded(terminalName, RTCurrentInputName(), kInputNameRoom);
  UTCopyBounded(kRUNConsoleCaller, RTTerminalName(), kCallerRoom);
  UTCopyBounded(kRUNConsoleInput, runner.consolePath, sizeof runner.consolePath);
  UTCopyBounded(kRUNConsoleCaller, runner.name, sizeof runner.name);
  UTCopyBounded(kRUNConsoleInput, runner.path, sizeof runner.path);
  runner.objectId = 0;
  if (program && documentHeld(program)) RTRunner().pending = program;
  RTSetRunDepth(depth);
  char *arguments[PRG_ARGUMENTS] = {};
  int16_t result = 0;
  int16_t rc = RTRunProgram(0, 0, 1, 0, arguments, &result, nullptr);
  if (rc != 0) ERRRaise(rc);
}

}  // namespace

int16_t RUNSession(const char *startupRecord, const char *terminalName, const char *startProgram,
                   const uint8_t *key) {
  const char sessionMode[2] = {startupRecord[0], 0};
  SQLInitSessionSwitches();
  if (ERRInit(terminalName) != 0) std::fputs("*** Error: Unable to initialize the Error Handler.\n", stderr);
  SEQOpen();
  int16_t rc = VSVExecInit(sessionMode, key);
  if (rc != 0) return raised(rc);
  FMStartup();
  // A capture file that cannot be opened is told on the console.
  FMSetCaptureReporter([](const char *line) {
    CHNPrintConsole(line);
    CHNPrintConsole("\n");
  });
  // The painter's in-memory sets are sized from these two texts.
  RUNStartupValues &values = RUNStartup();
  values.maximumFormFields = CNFValue(OPT_MAXIMUM_FORM_FIELDS) ? CNFValue(OPT_MAXIMUM_FORM_FIELDS) : "";
  values.maximumForms = CNFValue(OPT_MAXIMUM_FORMS) ? CNFValue(OPT_MAXIMUM_FORMS) : "";
  MOBConfigure(values.maximumFormFields.c_str(), values.maximumForms.c_str());
  // The painter's canvas is the terminal's screen, whose size the forms
  // start-up found.
  MOBSetScreenSize(TRMTerminal().rows(), TRMTerminal().columns());
  const char *create = CNFValue(OPT_MULTIUSER_CREATE);
  bool multiUserCreate = create && (create[0] == 'y' || create[0] == 'Y');
  if ((rc = RTSInitCompiler()) != 0) return rc;
  RTSStart("1", sessionMode, terminalName);

  if ((rc = VSVStartDictionary(terminalName, multiUserCreate)) != 0) return rc;

  CHNOpen(kRUNConsoleOutput, CHN_WRITE, &RTOutputChannel());
  PRSInitPrompts();
  // The console run ends at the end of its input (Ctrl-D at the prompt).
  RTRunner().consoleEndsAtEnd = true;
  runConsole(terminalName, startProgram, 0);
  // The second run ends as soon as its pending program has run: without
  // "vadere" there is nothing to run.
  if (documentHeld(kRUNEndProgram)) runConsole(terminalName, kRUNEndProgram, -2);

  VSVEndSession(true);
  // The painter's sets live as long as the session.
  MOBFreeAll();
  return 0;
}
