// Pieces shared by the fuzz entry points: the input written to a temporary
// file, database file images and the buffer cache for block-level fuzzing,
// and a byte stream fed to a socket as a peer would send it. Header only:
// every .cpp of this folder is a fuzz target of its own.
#pragma once
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/io/text_channel.h"

// A temporary file "<TMPDIR or /tmp>/<stem>.XXXXXX" holding the given bytes,
// removed when the object goes.
class FuzzTempFile {
 public:
  FuzzTempFile(const char *stem, const void *data, size_t size) {
    const char *base = std::getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/" + stem + ".XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fd, bytes + done, size - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    close(fd);
    path_ = path;
  }
  FuzzTempFile(const char *stem, const std::string &bytes) : FuzzTempFile(stem, bytes.data(), bytes.size()) {}
  ~FuzzTempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  FuzzTempFile(const FuzzTempFile &) = delete;
  FuzzTempFile &operator=(const FuzzTempFile &) = delete;

  // False when the file could not be made.
  bool ok() const { return !path_.empty(); }
  const char *path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Number of 1024-byte blocks that hold `size` bytes.
inline size_t FuzzBlockCount(size_t size) { return (size + 1023) / 1024; }

// The sound header block of a new, empty file whose file top counts it and
// the `blocks` blocks that follow it.
inline void FuzzSoundHeader(uint8_t *header, size_t blocks) {
  XFBuildHeader(header, nullptr);
  BYTPut32LE(header + DBH_FILE_TOP, uint32_t(1 + blocks));
}

// The bytes of a database file: the 1024-byte header block, then `rest` as
// blocks 1, 2, ...; padded with zeros to whole blocks when `pad`.
inline std::string FuzzFileImage(const uint8_t *header, const uint8_t *rest, size_t restSize, bool pad) {
  std::string bytes(reinterpret_cast<const char *>(header), 1024);
  bytes.append(reinterpret_cast<const char *>(rest), restSize);
  if (pad) bytes.resize((1 + FuzzBlockCount(restSize)) * 1024, '\0');
  return bytes;
}

// Starts the buffer cache for one small file: 4 file slots, the buffers
// given, no run-time buffers. True when it started (BIOTerm ends it).
inline bool FuzzStartCache(int buffers, int fileExtend = BIOSettings{}.fileExtend) {
  BIOSettings settings;
  settings.files = 4;
  settings.buffers = buffers;
  settings.runtimeBuffers = 0;
  settings.fileExtend = fileExtend;
  return BIOInitWith(settings) == 0;
}

// Sets VAK, once per process, to a folder that does not exist, so that log
// lines go nowhere.
inline void FuzzQuietLog() {
  static bool once = (setenv("VAK", "/nonexistent/vak-fuzz", 1), true);
  (void)once;
}

// A connected socket pair whose sv[0] then reads the input (at most 64 KiB)
// as a peer sent it, the peer's side shut for writing. With bufferBytes the
// send and receive buffers are enlarged so that no reply ever blocks.
// False when no pair could be made.
inline bool FuzzFeedSocket(const uint8_t *data, size_t size, int sv[2], int bufferBytes = 0) {
  if (size > 65536) size = 65536;
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
  if (bufferBytes > 0) {
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  }
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(sv[1], data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  shutdown(sv[1], SHUT_WR);
  return true;
}

// The input from its second byte on, split at its line feeds, as the lines
// of the memory file "$$memfile$$" (the first byte is the target's switch
// byte). False when the memory file cannot be written.
inline bool FuzzWriteMemoryFile(const uint8_t *data, size_t size) {
  CHNDelete("$$memfile$$");
  TextChannel writer;
  if (CHNOpen("$$memfile$$", CHN_WRITE, &writer) != 0) return false;
  std::string line;
  for (size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      CHNWriteLine(&writer, line.c_str());
      line.clear();
    } else {
      line += char(data[i]);
    }
  }
  CHNClose(&writer);
  return true;
}
