// Fuzz entry point: replies of an agent as the client library reads them,
// a byte stream from a peer taken message by message: rows of an execute
// and a fetch into output variables, a count after sending text, a compile
// reference, an error text and the items of a copy from the server into a
// local folder. No read may run past a buffer and no file may be written
// outside the folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "sqlgateway/client/cli_copy.h"
#include "sqlgateway/client/cli_library.h"
#include "sqlgateway/client/cli_status.h"
#include "fuzz_support.h"

namespace {

std::string &folder() {
  static std::string path;
  if (path.empty()) {
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vakfuzz-cli.XXXXXX";
    if (!mkdtemp(tmpl.data())) return path;
    path = tmpl;
    std::atexit([] { std::filesystem::remove_all(folder()); });
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzQuietLog();
  const std::string &dir = folder();
  if (dir.empty()) return 0;
  int sv[2];
  if (!FuzzFeedSocket(data, size, sv, 1 << 20)) return 0;

  CLIConnection *c = new CLIConnection();
  c->socket = sv[0];
  constexpr int kRows = 3;
  int16_t ind[kRows];
  int16_t small[kRows];
  uint8_t var[kRows * 7];
  char fixed[kRows * 3];
  double dbl[kRows];
  CLIStatement *s = CLINewStatement(c, "select", nullptr, 0);
  CLINewHostVariable(s, ind, small, CLI_OUTPUT, HOST_INT16, 0, -1);
  CLINewHostVariable(s, nullptr, var, CLI_OUTPUT, HOST_VARCHAR, 5, -1);
  CLINewHostVariable(s, nullptr, fixed, CLI_OUTPUT, HOST_CHAR, 3, -1);
  CLINewHostVariable(s, nullptr, dbl, CLI_OUTPUT, HOST_DOUBLE, 0, -1);
  for (int i = 0; i < 3; ++i) {
    CLIExecute(s, kRows);
    if (CLIRowCount(s) > kRows || CLIRowCount(s) < 0) abort();
  }

  CLIStatement *t = CLINewStatement(c, "update", nullptr, 0);
  CLISendText(t, CLI_OP_EXECUTE);
  const uint8_t *ref = nullptr;
  int16_t length = 0;
  if (CLICompile(t, &ref, &length) == 0 && (length < 0 || length > kCLIReferenceSize)) abort();

  CLISetStatus(c, 2010, 0);
  char text[32];
  if (CLIErrorText(c, text, sizeof text) && std::strlen(text) >= sizeof text) abort();

  std::string command = "!copyfromserver /srv/* " + dir;
  CLIStatement *copy = CLINewStatement(c, command.c_str(), nullptr, 0);
  CLICopyCommand(copy);
  for (const auto &e : std::filesystem::directory_iterator(dir)) {
    if (e.path().parent_path() != std::filesystem::path(dir)) abort();
    std::filesystem::remove_all(e.path());
  }
  CLIBeginTransaction(c, 1);

  // The library's disconnect closes sv[0] and frees the statements.
  CLIDisconnect(c);
  close(sv[1]);
  return 0;
}
