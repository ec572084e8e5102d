// The file transfer requests (see file_transfer.h). An upload is written
// into a temporary file beside its target and renamed over it at the end of
// the file, so that a failed or abandoned upload never leaves a half-written
// target.
#include "vakdbagent/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "runtime/os/path_utils.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/request_state.h"
#include "runtime/memory/stmt_context.h"
#include "vakdbagent/transfer_paths.h"

namespace {

// Items of requests and replies.
constexpr int16_t kAskMore = -1;
constexpr int16_t kFileDone = -2;
constexpr int16_t kFileStart = -3;
constexpr int16_t kAllDone = -4;

// Results.
constexpr int16_t kCannotOpen = 9270;
constexpr int16_t kRefused = 9277;
constexpr uint8_t kNoGroup = 255;
constexpr char kTextMode = 'A';
constexpr char kBinaryMode = 'B';

// The chunk buffer; an upload chunk may hold at most kMaxUploadChunk bytes.
constexpr int kChunkSize = 4000;
constexpr int kMaxUploadChunk = 3998;
// Bytes of a download reply after its length field.
constexpr int kReplyRoom = 3996;
// A text line longer than this ends a download.
constexpr int kMaxLine = 3984;
constexpr int kMaxRead = 3999;

struct Upload {
  bool open = false;
  char mode = kBinaryMode;
  int fd = -1;
  std::string temp, target;
};

struct Download {
  bool active = false;
  char mode = kBinaryMode;
  int16_t pendingError = 0;  // reported at the first continuation
  std::string errorName;
  TransferName name;
  bool pattern = false;      // a pattern or a folder: refused matches are skipped
  std::string globPattern;
  GlobIterator *matches = nullptr;
  bool expanded = false;
  std::FILE *file = nullptr;
  uint8_t chunk[kChunkSize];
  int chunkLength = -1;      // a chunk read but not sent (-1 none)
  int16_t marker = 0;        // end marker to put (0 none)
};

Upload up;
Download down;
MessageBuffer reply;

void sendPair(int16_t result, int16_t ok) { VSVSendPair(result, ok); }

// A failed transfer: the code raised (with the name as argument 5) and kept
// for opcode 15.
void noteFailure(int16_t code, const std::string &name) {
  if (code > 0) {
    if (!name.empty()) ERRPushText(5, name.c_str());
    ERRRaise(code);
  }
  VSVRequestState().lastErrorCode = code;
  VSVRequestState().failureText.clear();
}

bool noUser() { return TRCurrentContext()->group == kNoGroup; }

// Reads an int16-counted field; false when the message does not hold it.
bool readCounted(MessageBuffer &m, int16_t *n, const uint8_t **bytes) {
  if (m.length - m.position < 2 || !MsgGetInt16(m, n) || *n < 0) return false;
  if (m.length - m.position < *n) return false;
  return MsgGetpChar(m, *n, bytes);
}

bool readNamesAndMode(MessageBuffer &m, bool sourceFirst, const uint8_t **name, int16_t *nameLength, int16_t *d,
                      char *mode) {
  const uint8_t *first = nullptr, *second = nullptr;
  int16_t n1 = 0, n2 = 0;
  if (!readCounted(m, &n1, &first) || !readCounted(m, &n2, &second)) return false;
  if (m.length - m.position < 3 || !MsgGetInt16(m, d)) return false;
  uint8_t byte = 0;
  if (!MsgGetChar(m, 1, &byte)) return false;
  *mode = char(byte);
  *name = sourceFirst ? first : second;
  *nameLength = sourceFirst ? n1 : n2;
  return true;
}

// ---- upload ----

void dropUpload() {
  if (up.fd >= 0) ::close(up.fd);
  if (up.open && !up.temp.empty()) ::unlink(up.temp.c_str());
  up = Upload{};
}

// Opens the temporary file beside the target; 0 or the result code.
int16_t openUpload(const TransferName &name, char mode) {
  struct stat st;
  if (::lstat(name.path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return kRefused;
    if (!S_ISREG(st.st_mode)) return kCannotOpen;
  }
  const TransferVerdict inside = VSVCheckParent(name.path, name.folder);
  if (inside != TP_OK) return inside == TP_REFUSED ? kRefused : kCannotOpen;
  size_t cut = name.path.find_last_of('/');
  std::string temp = (cut == std::string::npos ? std::string() : name.path.substr(0, cut + 1)) + ".vakupload.XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return kCannotOpen;
  ::fchmod(fd, 0660);
  up.open = true;
  up.mode = mode;
  up.fd = fd;
  up.temp = temp;
  up.target = name.path;
  return 0;
}

bool writeAll(int fd, const uint8_t *p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Writes the items of the message into the open upload until -1 or -2 (or
// the end of the message). 0, or the result that ends the upload.
int16_t writeItems(MessageBuffer &m) {
  static const uint8_t newline = '\n';
  for (;;) {
    if (m.length - m.position == 0) return 0;
    int16_t item = 0;
    if (m.length - m.position < 2 || !MsgGetInt16(m, &item)) return kVSVBadRequest;
    if (item == kAskMore) return 0;
    if (item == kFileDone) {
      int fd = up.fd;
      up.fd = -1;
      bool done = ::fsync(fd) == 0;
      done = ::close(fd) == 0 && done;
      if (!done || ::rename(up.temp.c_str(), up.target.c_str()) != 0) {
        noteFailure(kCannotOpen, up.target);
        dropUpload();
        return kCannotOpen;
      }
      up = Upload{};
      return 0;
    }
    if (item < 0 || item > kMaxUploadChunk || m.length - m.position < item) return kVSVBadRequest;
    const uint8_t *bytes = nullptr;
    if (!MsgGetpChar(m, item, &bytes)) return kVSVBadRequest;
    bool written = writeAll(up.fd, bytes, size_t(item));
    if (written && up.mode == kTextMode) written = writeAll(up.fd, &newline, 1);
    if (!written) {
      noteFailure(kCannotOpen, up.target);
      return kCannotOpen;
    }
  }
}

// ---- download ----

void endDownload() {
  if (down.file) std::fclose(down.file);
  if (down.matches) CHNGlobFree(down.matches);
  down.file = nullptr;
  down.matches = nullptr;
  down.active = false;
  down.chunkLength = -1;
  down.marker = 0;
}

// Opens a file to send: 0, kRefused for a name that may not be sent, or
// kCannotOpen.
int16_t openSource(const std::string &path) {
  size_t cut = path.find_last_of('/');
  if (VSVIsSystemFile(cut == std::string::npos ? path : path.substr(cut + 1))) return kRefused;
  const TransferVerdict inside = VSVCheckParent(path, down.name.folder);
  if (inside != TP_OK) return inside == TP_REFUSED ? kRefused : kCannotOpen;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ELOOP ? kRefused : kCannotOpen;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kCannotOpen;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  down.file = ::fdopen(fd, down.mode == kTextMode ? "r" : "rb");
  if (!down.file) {
    ::close(fd);
    return kCannotOpen;
  }
  return 0;
}

// The next file of the download opened (its path in *path): 0, -4 when no
// file is left, or the result that ends the download.
int16_t nextFile(std::string *path) {
  if (!down.pattern) {
    if (down.expanded) return kAllDone;
    down.expanded = true;
    *path = down.name.path;
    return openSource(*path);
  }
  for (;;) {
    int found = 0;
    if (!down.expanded) {
      down.expanded = true;
      down.matches = CHNGlobNew();
      if (!down.matches) return kVSVBadRequest;
      found = CHNGlobFirst(down.matches, down.globPattern.c_str(), 2);
      if (!found) return kCannotOpen;
    } else {
      found = CHNGlobNext(down.matches);
      if (!found) return kAllDone;
    }
    *path = down.matches->path;
    // Matches that may not be sent, and what cannot be opened as a regular
    // file, are skipped.
    if (openSource(*path) == 0) return 0;
  }
}

// One text line of at most kMaxRead characters without its newline into the
// chunk; false at the end of the file.
bool readLine() {
  int n = 0, c = 0;
  while (n < kMaxRead && (c = getc_unlocked(down.file)) != EOF && c != '\n') down.chunk[n++] = uint8_t(c);
  if (n == 0 && c == EOF) return false;
  down.chunkLength = n;
  return true;
}

bool putItem(int16_t item) { return MsgPutInt16(reply, item); }

void sendDownloadReply() { MsgSend(kVSVClientSocket, reply); }

// A reply that ends the download with a failure.
void failDownload(int16_t code, const std::string &name) {
  MsgReset(reply);
  MsgPutInt16(reply, code);
  MsgPutInt16(reply, 0);
  putItem(kAllDone);
  noteFailure(code, name);
  sendDownloadReply();
  endDownload();
}

}  // namespace

void VSVUploadStart(MessageBuffer &request) {
  dropUpload();
  const uint8_t *name = nullptr;
  int16_t n = 0, d = 0;
  char mode = 0;
  if (!readNamesAndMode(request, false, &name, &n, &d, &mode)) return sendPair(kVSVBadRequest, 0);
  int16_t rc = 0;
  TransferName target;
  if (noUser()) {
    rc = EC_NOT_LOGGED_ON;
  } else {
    TransferVerdict v = VSVResolveTransferName(name, n, d, &target);
    if (v == TP_OK && VSVIsLoadedFile(target.rest)) v = TP_REFUSED;
    rc = v == TP_REFUSED ? kRefused : v == TP_NOT_FOUND ? kCannotOpen : openUpload(target, mode);
  }
  if (rc) {
    noteFailure(rc, target.path.empty() ? std::string(reinterpret_cast<const char *>(name), strnlen(reinterpret_cast<const char *>(name), size_t(n))) : target.path);
    return sendPair(rc, 0);
  }
  rc = writeItems(request);
  if (rc) {
    dropUpload();
    return sendPair(rc, 0);
  }
  sendPair(0, 1);
}

void VSVUploadContinue(MessageBuffer &request) {
  if (!up.open) return sendPair(kVSVBadRequest, 0);
  int16_t rc = writeItems(request);
  if (rc) {
    dropUpload();
    return sendPair(rc, 0);
  }
  sendPair(0, 1);
}

void VSVDownloadStart(MessageBuffer &request) {
  endDownload();
  const uint8_t *name = nullptr;
  int16_t n = 0, d = 0;
  char mode = 0;
  if (!readNamesAndMode(request, true, &name, &n, &d, &mode)) return sendPair(kVSVBadRequest, 0);
  down.active = true;
  down.mode = mode;
  down.pendingError = 0;
  down.expanded = false;
  down.pattern = false;
  down.name = TransferName{};
  down.errorName.assign(reinterpret_cast<const char *>(name), strnlen(reinterpret_cast<const char *>(name), size_t(n)));
  if (noUser()) {
    down.pendingError = EC_NOT_LOGGED_ON;
  } else {
    TransferVerdict v = VSVResolveTransferName(name, n, d, &down.name);
    if (v != TP_OK) {
      down.pendingError = v == TP_REFUSED ? kRefused : kCannotOpen;
    } else if (CHNIsDirectory(down.name.path.c_str())) {
      // Every file of the folder; the folder itself must lie inside.
      if (VSVCheckParent(down.name.path + "/.", down.name.folder) != TP_OK) down.pendingError = kRefused;
      down.pattern = true;
      down.globPattern = down.name.path;
      if (down.globPattern.back() != '/') down.globPattern += '/';
      down.globPattern += '*';
    } else {
      down.pattern = CHNClassifyPath(down.name.path.c_str()) == 32;
      down.globPattern = down.name.path;
    }
  }
  MsgReset(reply);
  MsgPutInt16(reply, 0);
  MsgPutInt16(reply, 1);
  putItem(kAskMore);
  sendDownloadReply();
}

void VSVDownloadContinue() {
  if (!down.active) return sendPair(kVSVBadRequest, 0);
  if (down.pendingError) return failDownload(down.pendingError, down.errorName);
  MsgReset(reply);
  MsgPutInt16(reply, 0);
  MsgPutInt16(reply, 1);
  for (;;) {
    if (down.marker) {
      putItem(down.marker);
      if (down.marker == kFileDone) {
        std::fclose(down.file);
        down.file = nullptr;
      }
      down.marker = 0;
      return sendDownloadReply();
    }
    if (!down.file) {
      std::string path;
      int16_t rc = nextFile(&path);
      if (rc == kAllDone) {
        putItem(kAllDone);
        sendDownloadReply();
        return endDownload();
      }
      if (rc) return failDownload(rc, path.empty() ? down.errorName : path);
      int16_t length = int16_t(path.size() + 1);
      putItem(kFileStart);
      MsgPutString(reply, path.c_str(), length);
    }
    const int room = kReplyRoom - (reply.position - 4);
    if (down.chunkLength < 0) {
      if (down.mode == kTextMode) {
        if (!readLine()) {
          down.marker = kFileDone;
          continue;
        }
        if (down.chunkLength > kMaxLine) return failDownload(EC_COPY_LINE_TOO_LONG, "");
      } else {
        if (room <= 0) {
          down.marker = kAskMore;
          continue;
        }
        size_t got = std::fread(down.chunk, 1, size_t(room), down.file);
        if (got == 0 && std::ferror(down.file)) return failDownload(kCannotOpen, down.errorName);
        if (got == 0) {
          down.marker = kFileDone;
          continue;
        }
        down.chunkLength = int(got);
      }
    }
    if (down.chunkLength <= room) {
      MsgPutInt16(reply, int16_t(down.chunkLength));
      MsgPutChar(reply, down.chunk, down.chunkLength);
      down.chunkLength = -1;
      if (down.mode == kBinaryMode) down.marker = kAskMore;
      continue;
    }
    down.marker = kAskMore;
  }
}

void VSVEndTransfers() {
  dropUpload();
  endDownload();
}
