// STAND-IN for the code file, used until it is built: the per-process
// compile work file "vakcomp.<process id>" in the work path is created
// (the session asks for it unless compiling is disabled) and deleted.
// CGCompileStatement keeps only whether a procedure is open (between the procedure start 142 and end 143) and refuses what
// the code file refuses there; no statement is appended to the work file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dispatcher.h"
#include "errors.h"
#include "nodes/node_access.h"
#include "nodes/stmt_codes.h"
#include "options.h"
#include "os_services.h"
#include "path_utils.h"
#include "stmt_context.h"

namespace {

enum : int16_t {
  CG_ERR_END_IN_PROCEDURE = 9104,
  CG_ERR_OUTSIDE_PROCEDURE = 9124,
  CG_ERR_PROCEDURE_AGAIN = 9125,
};

std::string workFile;
bool procedureOpen = false;
int16_t (*compileObserver)(TreePoolHandle) = nullptr;

int16_t failed(int16_t code) {
  ERRRaise(code);
  TRCurrentContext()->errorCode = code;
  return code;
}

}  // namespace

int16_t CGOpenWorkFile(int) {
  procedureOpen = false;
  if (!workFile.empty()) return 0;
  char name[32];
  std::snprintf(name, sizeof name, "vakcomp.%ld", long(getpid()));
  char path[1024];
  CHNJoinPath(path, sizeof path, CNFValue(OPT_WORK_PATH), name);
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0) return OSErrnoToCode();
  ::close(fd);
  workFile = path;
  return 0;
}

void CGSetCompileObserver(int16_t (*observer)(TreePoolHandle)) { compileObserver = observer; }

int16_t CGCompileStatement(TreePoolHandle statement) {
  if (compileObserver) return compileObserver(statement);
  TRCurrentContext()->errorCode = 0;
  int16_t code = NDWord(statement, 0);
  if (!procedureOpen) {
    if (code == XS_END_SESSION) return CGDeleteWorkFile();
    if (code != XS_PROCEDURE_START) return failed(CG_ERR_OUTSIDE_PROCEDURE);
  }
  switch (code) {
    case XS_END_SESSION: return failed(CG_ERR_END_IN_PROCEDURE);
    case XS_PROCEDURE_START:
      if (procedureOpen) return failed(CG_ERR_PROCEDURE_AGAIN);
      procedureOpen = true;
      return 0;
    case XS_PROCEDURE_END:
      procedureOpen = false;
      return 0;
    default: return 0;
  }
}

int16_t CGDeleteWorkFile() {
  if (!workFile.empty()) std::remove(workFile.c_str());
  workFile.clear();
  return 0;
}

const char *CGWorkFilePath() { return workFile.c_str(); }

