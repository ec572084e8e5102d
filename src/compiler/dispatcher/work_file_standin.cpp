// STAND-IN for the code file and the query optimizer, used until they are
// built: the per-process compile work file "vakcomp.<process id>" in the
// work path is created (the session asks for it unless compiling is
// disabled) and deleted; no statement is appended to it. The optimizer's
// start sets nothing.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dispatcher.h"
#include "nodes/node_access.h"
#include "nodes/stmt_codes.h"
#include "options.h"
#include "path_utils.h"

namespace {

std::string workFile;

}  // namespace

int16_t CGOpenWorkFile(int) {
  if (!workFile.empty()) return 0;
  char name[32];
  std::snprintf(name, sizeof name, "vakcomp.%ld", long(getpid()));
  char path[1024];
  CHNJoinPath(path, sizeof path, CNFValue(OPT_WORK_PATH), name);
  std::FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  std::fclose(f);
  workFile = path;
  return 0;
}

int16_t CGCompileStatement(TreePoolHandle statement) {
  if (NDWord(statement, 0) == XS_END_SESSION) return CGDeleteWorkFile();
  return 0;
}

int16_t CGDeleteWorkFile() {
  if (!workFile.empty()) std::remove(workFile.c_str());
  workFile.clear();
  return 0;
}

const char *CGWorkFilePath() { return workFile.c_str(); }

int16_t OPTStartup() { return 0; }
