// MsgSend and MsgRecv: the framing of ClientMessages on a stream socket,
// with the text lines that may come ahead of a message (see message_socket.h).
#include "runtime/io/message_socket.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/os/break_flag.h"

#include "runtime/values/bytes.h"
#include "runtime/io/server_log.h"

int32_t MsgSend(int socket, MessageBuffer &m) {
  if (!m.base && !MsgGrow(m, 0)) return -1;
  int32_t length = m.position;
  BYTPut32BE(m.base, uint32_t(length));

  struct sigaction ignore {}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  // A stream socket may take the message in pieces; all of it is sent.
  int32_t sent = 0;
  while (sent < length) {
    ssize_t n = ::send(socket, m.base + sent, size_t(length - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EPIPE;
      sent = -1;
      break;
    }
    sent += int32_t(n);
  }
  int err = errno;
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  errno = err;
  if (sent < 0) {
    NETLogErrno("Write failed. Errno=%d");
    return -1;
  }
  return sent;
}

namespace {

enum class ReadResult { Ok, Closed, Failed };

// Waits until the socket can be read while a hang-up is watched: the
// hang-up signal is let in only during the wait, so that one arriving just
// before it is acted on and not slept through. The socket's receive
// time-out bounds the wait as it bounds a plain receive. False after a
// time-out (errno EAGAIN) or a failure.
bool waitReadable(int socket) {
  sigset_t hangup, old;
  sigemptyset(&hangup);
  sigaddset(&hangup, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &hangup, &old);
  timeval limit{};
  socklen_t size = sizeof limit;
  bool timed = getsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, &size) == 0 && (limit.tv_sec || limit.tv_usec);
  timespec wait{limit.tv_sec, long(limit.tv_usec) * 1000};
  for (;;) {
    RTPollHangup();
    pollfd p{socket, POLLIN, 0};
    int r = ppoll(&p, 1, timed ? &wait : nullptr, &old);
    if (r < 0 && errno == EINTR) continue;
    int err = r == 0 ? EAGAIN : errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return r > 0;
  }
}

// Reads exactly n bytes into p.
ReadResult readExact(int socket, uint8_t *p, size_t n) {
  while (n > 0) {
    if (RTHangupWatched() && !waitReadable(socket)) return ReadResult::Failed;
    ssize_t got = ::recv(socket, p, n, 0);
    if (got < 0 && errno == EINTR) {
      // A hang-up that interrupted the wait ends the process here.
      RTPollHangup();
      continue;
    }
    if (got < 0) return ReadResult::Failed;
    if (got == 0) return ReadResult::Closed;
    p += got;
    n -= size_t(got);
  }
  return ReadResult::Ok;
}

// Logs a failure of the read of the length (first) or of the rest.
int32_t readFailure(ReadResult r, bool remainder) {
  if (r == ReadResult::Closed) {
    NETLog(NET_LOG_ERROR, 0,
           remainder ? "Communication connection severed on read.\n"
                     : "Communication connection severed on read (recv->0).\n",
           nullptr);
  } else {
    NETLogErrno(remainder ? "Read of message remainder failed. Errno=%d" : "Read failed. Errno=%d");
  }
  return -1;
}

// Makes the block hold at least `need` bytes; the contents stay.
bool ensureCapacity(MessageBuffer &m, int32_t need) {
  if (!m.base) {
    if (!MsgGrow(m, 0)) return false;
  }
  if (m.capacity >= need) return true;
  int32_t saved = m.position;
  m.position = m.capacity;
  bool ok = MsgGrow(m, need - m.capacity);
  m.position = saved;
  return ok;
}

// Reads the rest of a text line, up to and including its newline. With
// `line` the bytes are kept (at most kMsgMaxLineLength of them); without it
// they are dropped (a "JOB " line: it still counts as reading the length).
int32_t readLine(int socket, std::string *line) {
  for (;;) {
    uint8_t c;
    ReadResult r = readExact(socket, &c, 1);
    if (r != ReadResult::Ok) return readFailure(r, line != nullptr);
    if (c == '\n') return 0;
    if (!line) continue;
    if (int32_t(line->size()) >= kMsgMaxLineLength) {
      NETLog(NET_LOG_ERROR, 0, "Connect line too long.\n", nullptr);
      return -1;
    }
    *line += char(c);
  }
}

// Decimal number: optional sign, digits; no digits count as 0. Stays in the
// int32 range.
int32_t decimalField(const std::string &text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return int32_t(v);
}

// Turns a connect line (without its newline) into an opcode-1 request:
// int32 1, int16 1, the user name (field 1) and the host name (field 4) as
// counted strings with their NUL, and field 7 as an int32. Fields are
// separated by ',', ' ' or '/'; missing ones are empty.
int32_t rewriteConnect(const std::string &line, MessageBuffer &m) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',' || c == ' ' || c == '/')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  fields.resize(fields.size() < 8 ? 8 : fields.size());
  const std::string &user = fields[1], &host = fields[4];
  int32_t total = int32_t(4 + 2 + 2 + user.size() + 1 + 2 + host.size() + 1 + 4);
  if (!ensureCapacity(m, total)) return -1;
  m.position = 0;
  uint8_t *p = m.base;
  BYTPut32BE(p, 1);
  BYTPut16BE(p + 4, 1);
  size_t at = 6;
  for (const std::string *f : {&user, &host}) {
    BYTPut16BE(p + at, uint16_t(f->size() + 1));
    std::memcpy(p + at + 2, f->data(), f->size());
    p[at + 2 + f->size()] = 0;
    at += 2 + f->size() + 1;
  }
  BYTPut32BE(p + at, uint32_t(decimalField(fields[7])));
  // The length field says 1, as the rewritten request always has; the
  // bound of the gets is the bytes actually there.
  m.length = total;
  m.position = 4;
  return 1;
}

}  // namespace

int32_t MsgRecv(int socket, MessageBuffer &m) {
  m.length = 0;
  if (!ensureCapacity(m, 4)) return -1;
  m.position = 4;
  uint8_t head[7];
  for (;;) {
    ReadResult r = readExact(socket, head, 4);
    if (r != ReadResult::Ok) return readFailure(r, false);
    if (std::memcmp(head, "JOB ", 4) == 0) {
      if (readLine(socket, nullptr) < 0) return -1;
      continue;
    }
    if (std::memcmp(head, "CONN", 4) == 0) {
      r = readExact(socket, head + 4, 3);
      if (r != ReadResult::Ok) return readFailure(r, true);
      if (std::memcmp(head + 4, "ECT", 3) == 0) {
        std::string line("CONNECT");
        if (readLine(socket, &line) < 0) return -1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return rewriteConnect(line, m);
      }
      // Any other "CONN..." is a length far beyond the limit: refused below.
    }
    break;
  }

  int32_t total = BYTGet32BE(head);
  if (total < 4 || total > kMsgMaxLength) {
    NETLog(NET_LOG_ERROR, NET_ARG_INT32, "Invalid message length=%d.\n", &total);
    return -1;
  }
  std::memcpy(m.base, head, 4);
  // The block grows as the bytes arrive, so a length that the peer does not
  // send costs no memory.
  int32_t have = 4;
  while (have < total) {
    int32_t chunk = total - have;
    if (chunk > 1024 * 1024) chunk = 1024 * 1024;
    if (!ensureCapacity(m, have + chunk)) return -1;
    ReadResult r = readExact(socket, m.base + have, size_t(chunk));
    if (r != ReadResult::Ok) return readFailure(r, true);
    have += chunk;
  }
  m.length = total;
  m.position = 4;
  return total;
}
