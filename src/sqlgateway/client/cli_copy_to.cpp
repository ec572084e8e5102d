// Copy of local files to the agent's machine: opcode 20 with the names and
// the first chunks, opcode 22 with the rest, one reply each (see cli_copy.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sqlgateway/client/cli_copy.h"
#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_status.h"
#include "runtime/errors/errors.h"
#include "runtime/os/path_utils.h"

namespace {

// Chunk markers of a request.
constexpr int16_t kMoreFollows = -1;
constexpr int16_t kEndOfFile = -2;

struct Upload {
  CLIConnection *connection;
  FILE *file = nullptr;
  bool binary = false;
  char *data = nullptr;     // kCLICopyBufferSize bytes
  int32_t pending = -1;     // length of a text line read but not yet sent
  bool tooLong = false;     // a line over kCLICopyMaxLine: error 8019
};

// Reads one text line (at most the buffer's size) without its newline into
// the data buffer; -1 at the end of the file.
int32_t readLine(Upload &u) {
  int32_t n = 0;
  int ch = 0;
  while (n < kCLICopyBufferSize && (ch = std::fgetc(u.file)) != EOF && ch != '\n') u.data[n++] = char(ch);
  if (n == 0 && ch == EOF) return -1;
  return n;
}

// Fills the request with chunks while it is below the buffer size; false
// when it cannot grow or a line is too long (tooLong).
bool putChunks(Upload &u, MessageBuffer &m) {
  while (u.file && m.position < kCLICopyBufferSize) {
    int32_t n;
    if (u.binary) {
      n = int32_t(std::fread(u.data, 1, size_t(kCLICopyBufferSize - m.position), u.file));
      if (n == 0) n = -1;
    } else if (u.pending >= 0) {
      n = u.pending;
      u.pending = -1;
    } else {
      n = readLine(u);
      if (n > kCLICopyMaxLine) {
        u.tooLong = true;
        return false;
      }
    }
    if (n < 0) {
      std::fclose(u.file);
      u.file = nullptr;
      if (!MsgPutInt16(m, kEndOfFile)) return false;
      break;
    }
    if (!u.binary && 2 + n > kCLICopyBufferSize - m.position) {
      u.pending = n;  // waits for the next request
      break;
    }
    if (!MsgPutInt16(m, int16_t(n)) || !MsgPutChar(m, u.data, n)) return false;
  }
  return MsgPutInt16(m, kMoreFollows);
}

// Sends one file; the result is the status code (0 when it went).
int16_t sendFile(Upload &u, const char *source, const char *target, const CLICopyArgs &args) {
  size_t ns = std::strlen(source) + 1, nt = std::strlen(target) + 1;
  MessageBuffer m;
  if (ns > INT16_MAX || nt > INT16_MAX || !CLIStartRequest(m, CLI_OP_UPLOAD) ||
      !MsgPutString(m, source, int16_t(ns)) || !MsgPutString(m, target, int16_t(nt)) ||
      !MsgPutInt16(m, args.directory)) {
    return CLIBuildFailure(u.connection);
  }
  uint8_t mode = args.binary ? 'B' : 'A';
  if (!MsgPutChar(m, &mode, 1)) return CLIBuildFailure(u.connection);
  for (;;) {
    if (!putChunks(u, m)) {
      if (u.tooLong) {
        ERRRaise(EC_COPY_LINE_TOO_LONG);
        return u.connection->statusCode;
      }
      return CLIBuildFailure(u.connection);
    }
    bool answered = CLISendRequest(u.connection, m) && CLIReceiveStatus(u.connection, m);
    if (!answered || u.connection->statusClass != CLI_CLASS_SUCCESS || !u.file) return u.connection->statusCode;
    if (!CLIStartRequest(m, CLI_OP_UPLOAD_MORE)) return CLIBuildFailure(u.connection);
  }
}

}  // namespace

int16_t CLICopyToServer(CLIStatement *statement, const CLICopyArgs &args) {
  Upload u{statement->connection};
  CLIConnection *c = u.connection;
  CLIResetStatus(c);
  u.binary = args.binary;
  GlobIterator *it = CHNGlobNew();
  u.data = static_cast<char *>(std::malloc(kCLICopyBufferSize));
  auto finish = [&](int16_t code) {
    if (u.file) std::fclose(u.file);
    std::free(u.data);
    CHNGlobFree(it);
    return code;
  };
  if (!it || !u.data) {
    CLISetStatus(c, CLI_NO_MEMORY, CLI_CLASS_FAILURE);
    return finish(CLI_NO_MEMORY);
  }
  auto fail = [&](int16_t code) {
    CLISetStatus(c, code, CLI_CLASS_FAILURE);
    return finish(code);
  };

  int kind = CHNClassifyPath(args.first);
  std::string pattern = args.first;
  bool plainFile = kind == 10;
  if (kind == 9)
    pattern += "/*";
  else if (kind != 32 && kind != 10)
    return fail(CLI_COPY_FAILED);
  if (!CHNGlobFirst(it, pattern.c_str(), 2)) return fail(CLI_COPY_FAILED);
  do {
    if (!args.second[0]) return fail(CLI_COPY_FAILED);
    u.file = std::fopen(it->path, args.binary ? "rb" : "r");
    if (!u.file) return fail(CLI_COPY_FAILED);
    u.pending = -1;
    std::string source = plainFile ? args.first : it->path;
    std::string target = args.second;
    if (!plainFile) {
      char name[4096];
      CHNSplitPath(it->path, nullptr, 0, name, sizeof name);
      std::vector<char> joined(target.size() + std::strlen(name) + 2);
      CHNJoinPath(joined.data(), joined.size(), args.second, name);
      target = joined.data();
    }
    int16_t code = sendFile(u, source.c_str(), target.c_str(), args);
    if (u.tooLong || u.file || code != 0 || c->statusClass != CLI_CLASS_SUCCESS) return finish(c->statusCode);
  } while (CHNGlobNext(it));
  return finish(c->statusCode);
}
