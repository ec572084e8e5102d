// VSVRunCommand and VSVWriteCommandLines (see run_command.h).
#include "vakdbagent/run_command.h"

#include <cstring>
#include <string>

#include "vakdbagent/agent_hooks.h"
#include "runtime/os/break_flag.h"
#include "runtime/errors/errors.h"
#include "interpreter/session_state.h"
#include "vakdbagent/procedure_store.h"
#include "interpreter/program_runner.h"
#include "vakdbagent/request_state.h"
#include "runtime/os/string_utils.h"

// Runs a command by writing its text to the memory file and starting the program runner on that
// file; a stored procedure is run by its handle instead. Both paths reset the command state and
// the break flag and set the run depth to 0 first, then flush the captured line and set the depth
// to -2.
void VSVWriteCommandLines(TextChannel *channel, const char *text) {
  int32_t total = VSVParamTextLength();
  int32_t used = 0;
  while (used < total) {
    const char *line = text + used;
    size_t n = strnlen(line, size_t(total - used));
    if (n > 0) {
      // With a total of 5, "ab", NUL, "cd" writes "ab" in place, but "cd" reaches the end without
      // a terminator and needs a copy that has one.
      if (used + int32_t(n) >= total) {
        // An unterminated last line ends with the run.
        std::string last(line, n);
        CHNWriteLine(channel, last.c_str());
      } else {
        CHNWriteLine(channel, line);
      }
    }
    // The extra 1 steps over the terminator; two in a row give a length of 0 and no line.
    used += int32_t(n) + 1;
  }
}

void VSVRunCommand(const char *text) {
  CHNDelete(kVSVMemoryFile);
  TextChannel channel;
  if (CHNOpen(kVSVMemoryFile, CHN_WRITE, &channel) == 0) {
    if (VSVIsParameterMode())
      VSVWriteCommandLines(&channel, text);
    else
      CHNWriteLine(&channel, text ? text : "");
    CHNClose(&channel);
  }
  RTResetCommandState();
  // A break asked for by the client (answer 57) ends the command it came in;
  // the next command starts without it.
  RTSetBreakFlag(0);
  RunnerGlobals &runner = RTGlobals();
  UTCopyBounded(kVSVMemoryFile, runner.consolePath, sizeof runner.consolePath);
  UTCopyBounded(kVSVMemoryFile, RTCurrentInputName(), 257);
  UTCopyBounded(kVSVMemoryFile, RTTerminalName(), 19);
  UTCopyBounded(kVSVMemoryFile, runner.name, sizeof runner.name);
  UTCopyBounded(kVSVMemoryFile, runner.path, sizeof runner.path);
  runner.objectId = 0;
  // No command's result depends on the commands before it.
  RTSetRunDepth(0);
  char *arguments[PRG_ARGUMENTS] = {};
  int16_t result = 0;
  int16_t rc = RTRunProgram(0, 0, 0, 0, arguments, &result, nullptr);
  if (rc != 0) ERRRaise(rc);
  VSVFlushCapturedLine();
  RTSetRunDepth(-2);
  CHNDelete(kVSVMemoryFile);
}

int16_t VSVRunStoredProcedure(const uint8_t *handle, int32_t size) {
  RTResetCommandState();
  RTSetBreakFlag(0);
  RTSetRunDepth(0);
  // The code is returned to the caller, not raised as in VSVRunCommand.
  int16_t rc = VSVLoadCompiledProcedure(handle, size);
  VSVFlushCapturedLine();
  RTSetRunDepth(-2);
  return rc;
}
