// Copy of the agent's files to this machine: opcode 21 with the names, then
// opcode 23 for each further reply, until the marker of the last file (see
// cli_copy.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sqlgateway/client/cli_copy.h"
#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_status.h"
#include "runtime/os/path_utils.h"

namespace {

// Item markers of a reply.
constexpr int16_t kAskMore = -1;
constexpr int16_t kFileDone = -2;
constexpr int16_t kFileStart = -3;
constexpr int16_t kAllDone = -4;

struct Download {
  CLIConnection *connection;
  const CLICopyArgs &args;
  bool localIsDirectory = false;
  bool announced = false;  // a file start came
  FILE *file = nullptr;
};

// The local file for a path of the agent's machine: the local name, or,
// when that is a directory, the directory joined with the path's plain file
// name. False for a path without a usable file name.
bool localPath(const Download &d, const char *remote, std::string *out) {
  if (!d.localIsDirectory) {
    *out = d.args.second;
    return true;
  }
  char name[4096];
  CHNSplitPath(remote, nullptr, 0, name, sizeof name);
  if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  std::string joined(std::strlen(d.args.second) + std::strlen(name) + 2, '\0');
  CHNJoinPath(joined.data(), joined.size(), d.args.second, name);
  *out = joined.c_str();
  return true;
}

// Opens the local file for writing (mode 0660 when it is made).
bool openLocal(Download &d, const char *remote) {
  if (d.file) std::fclose(d.file);
  d.file = nullptr;
  std::string path;
  if (!localPath(d, remote, &path)) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0) return false;
  d.file = ::fdopen(fd, d.args.binary ? "wb" : "w");
  if (!d.file) ::close(fd);
  return d.file != nullptr;
}

enum class Step { AskMore, Done, Failed };

// Reads the items of one reply.
Step readItems(Download &d, MessageBuffer &m) {
  CLIConnection *c = d.connection;
  for (;;) {
    int16_t item = 0;
    if (!MsgGetInt16(m, &item)) {
      CLIReplyFailure(c);
      return Step::Failed;
    }
    if (item == kAskMore) return Step::AskMore;
    if (item == kAllDone) return Step::Done;
    if (item == kFileDone) {
      if (d.file) std::fclose(d.file);
      d.file = nullptr;
      return Step::AskMore;
    }
    if (item == kFileStart) {
      int16_t n = 0;
      const uint8_t *bytes = nullptr;
      if (!MsgGetInt16(m, &n) || n < 0 || !MsgGetpChar(m, n, &bytes)) {
        CLIReplyFailure(c);
        return Step::Failed;
      }
      std::string remote(reinterpret_cast<const char *>(bytes), strnlen(reinterpret_cast<const char *>(bytes), size_t(n)));
      d.announced = true;
      if (!openLocal(d, remote.c_str())) {
        CLISetStatus(c, CLI_COPY_FAILED, CLI_CLASS_FAILURE);
        return Step::Failed;
      }
      continue;
    }
    if (item < 0) {
      CLIReplyFailure(c);
      return Step::Failed;
    }
    const uint8_t *bytes = nullptr;
    if (!MsgGetpChar(m, item, &bytes)) {
      CLIReplyFailure(c);
      return Step::Failed;
    }
    if (!d.file) {
      // A chunk without a file start: the local name (or the remote name's
      // file name in the local directory). After a file has ended, a chunk
      // has no place.
      if (d.announced) {
        CLIReplyFailure(c);
        return Step::Failed;
      }
      d.announced = true;
      if (!openLocal(d, d.args.first)) {
        CLISetStatus(c, CLI_COPY_FAILED, CLI_CLASS_FAILURE);
        return Step::Failed;
      }
    }
    bool written = std::fwrite(bytes, 1, size_t(item), d.file) == size_t(item);
    if (written && !d.args.binary) written = std::fputc('\n', d.file) != EOF;
    if (!written) {
      CLISetStatus(c, CLI_COPY_FAILED, CLI_CLASS_FAILURE);
      return Step::Failed;
    }
  }
}

}  // namespace

int16_t CLICopyFromServer(CLIStatement *statement, const CLICopyArgs &args) {
  CLIConnection *c = statement->connection;
  CLIResetStatus(c);
  Download d{c, args};
  if (!args.first[0] || !args.second[0]) {
    CLISetStatus(c, CLI_COPY_FAILED, CLI_CLASS_FAILURE);
    return CLI_COPY_FAILED;
  }
  d.localIsDirectory = CHNIsDirectory(args.second);
  auto finish = [&] {
    if (d.file) std::fclose(d.file);
    return c->statusCode;
  };

  size_t nr = std::strlen(args.first) + 1, nl = std::strlen(args.second) + 1;
  uint8_t mode = args.binary ? 'B' : 'A';
  MessageBuffer m;
  if (nr > INT16_MAX || nl > INT16_MAX || !CLIStartRequest(m, CLI_OP_DOWNLOAD) ||
      !MsgPutString(m, args.first, int16_t(nr)) || !MsgPutString(m, args.second, int16_t(nl)) ||
      !MsgPutInt16(m, args.directory) || !MsgPutChar(m, &mode, 1))
    return CLIBuildFailure(c);
  for (;;) {
    if (!CLISendRequest(c, m) || !CLIReceiveStatus(c, m)) return finish();
    if (c->statusClass != CLI_CLASS_SUCCESS) return finish();
    Step step = readItems(d, m);
    if (step == Step::Failed) return finish();
    if (step == Step::Done) {
      CLISetStatus(c, 0, CLI_CLASS_SUCCESS);
      return finish();
    }
    if (!CLIStartRequest(m, CLI_OP_DOWNLOAD_MORE)) {
      CLIBuildFailure(c);
      return finish();
    }
  }
}
