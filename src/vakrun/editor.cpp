// XSRunEditor (see editor.h).
#include "vakrun/editor.h"

#include "interpreter/exec_start.h"
#include "interpreter/os_command.h"
#include "runtime/errors/errors.h"
#include "runtime/os/paths.h"
#include "runtime/os/shell_process.h"
#include "vakrun/run_main.h"
#include "vakrun/terminal/terminal_driver.h"

namespace {
// Builds a shell command from the editor, the expanded file path and the terminal's name, runs it
// with the terminal set up for a foreign program, and turns the shell's status into the
// statement's status.
constexpr size_t kPathRoom = 4096;
}

std::string RUNEditorCommand(const std::string &editor, const std::string &path, const std::string &device) {
  return editor + " " + OSShellQuoted(path) + " <" + OSShellQuoted(device);
}

int16_t XSRunEditor(const char *fileName, int directory) {
  char path[kPathRoom];
  ARExpandPath(fileName, directory, path, sizeof path);
  std::string editor = XSEditorVariableText();
  if (editor.empty()) editor = kRUNDefaultEditor;
  std::string command = RUNEditorCommand(editor, path, RUNStartup().terminalName);
  // Read before the change, so that the cursor mode can be put back whether or not the editor ran.
  int formerCursor = TRMCursorMode();
  TRMSetCursorMode(TRM_CURSOR_VISIBLE);
  TRMSetTermMode(TRM_LINE_MODE);
  int status = XSRunShell(command.c_str());
  TRMSetCursorMode(formerCursor);
  // The raw status is tested first, because -1 is no status that OSExitCode could decode.
  if (status == -1) {
    ERRRaise(XS_ERR_NO_CHILD);
    return XS_ERR_NO_CHILD;
  }
  return int16_t(OSExitCode(status));
}
