// Fuzz entry point: a byte stream from a client, served by the agent's
// request loop on descriptor 0 (opcodes, command texts, host-variable
// descriptions, values and file transfers), each command answered with its
// reply. The loop runs in a temporary folder of its own, which file
// transfers may fill and which is removed afterwards.
#include <ftw.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vakdbagent/client_statements.h"
#include "vakdbagent/file_transfer.h"
#include "fuzz_support.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/request_state.h"
#include "runtime/memory/stmt_context.h"

namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// A temporary folder that is the working folder for the life of the object.
class WorkFolder {
 public:
  WorkFolder() {
    if (!getcwd(saved_, sizeof saved_)) saved_[0] = 0;
    const char *base = std::getenv("TMPDIR");
    path_ = std::string(base && *base ? base : "/tmp") + "/fuzz_requests.XXXXXX";
    if (!mkdtemp(path_.data()) || chdir(path_.c_str()) != 0) path_.clear();
  }
  ~WorkFolder() {
    if (saved_[0] && chdir(saved_) != 0) return;
    if (!path_.empty()) nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  bool ok() const { return !path_.empty() && saved_[0]; }

 private:
  char saved_[PATH_MAX];
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzQuietLog();
  WorkFolder folder;
  if (!folder.ok()) return 0;
  // A session with a user: file transfers are served.
  TRCurrentContext()->group = 0;
  int sv[2];
  // The replies must never block the loop: the client reads none of them.
  if (!FuzzFeedSocket(data, size, sv, 1 << 20)) return 0;
  int saved = dup(0);
  dup2(sv[0], 0);
  close(sv[0]);
  for (int i = 0; i < 100000; ++i) {
    char *command = VSVDispatchRequests();
    if (!command) break;
    VSVSendReply();
  }
  VSVEndTransfers();
  VSVFreeAllStatements();
  VSVSetOutputMode(false);
  VSVCaptureTerminal(false);
  dup2(saved, 0);
  close(saved);
  close(sv[1]);
  return 0;
}
