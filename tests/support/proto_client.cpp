// Test client of the client protocol (see proto_client.h).
#include "proto_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>

#include "runtime/values/bytes.h"

// Speaks a length-prefixed, big-endian protocol from the client's end, over a socketpair to a
// child process or a TCP connection. ProtoWriter appends fields to a byte vector; sendRequest()
// puts the opcode before the payload, sendMessage() adds the length and sendRaw() pushes the bytes
// out. readReply() gathers a whole message in partial_ before it hands over the body, which a
// ProtoReader then takes apart. readExact() draws on partial_ before the socket, so bytes kept
// from a timed-out reply come first there too.
ProtoWriter &ProtoWriter::i16(int16_t v) {
  uint8_t b[2];
  BYTPut16BE(b, uint16_t(v));
  return bytes(b, 2);
}
ProtoWriter &ProtoWriter::i32(int32_t v) {
  uint8_t b[4];
  BYTPut32BE(b, uint32_t(v));
  return bytes(b, 4);
}
ProtoWriter &ProtoWriter::f64(double v) {
  uint8_t b[8];
  BYTPutDoubleBE(b, v);
  return bytes(b, 8);
}
ProtoWriter &ProtoWriter::bytes(const void *p, size_t n) {
  const uint8_t *q = static_cast<const uint8_t *>(p);
  data_.insert(data_.end(), q, q + n);
  return *this;
}
// The count is an int16, so the text with its optional NUL must not exceed 32767 bytes. "abc" with
// withNul gives 00 04 61 62 63 00.
ProtoWriter &ProtoWriter::str(const std::string &s, bool withNul) {
  i16(int16_t(s.size() + (withNul ? 1 : 0)));
  bytes(s);
  if (withNul) data_.push_back(0);
  return *this;
}

// A read that does not fit leaves pos_ where it was and clears ok_, which no later read sets
// again. A test can therefore read all fields and check ok() once at the end.
int16_t ProtoReader::i16() {
  if (remaining() < 2) return ok_ = false, 0;
  int16_t v = BYTGet16BE(body_.data() + pos_);
  pos_ += 2;
  return v;
}
int32_t ProtoReader::i32() {
  if (remaining() < 4) return ok_ = false, 0;
  int32_t v = BYTGet32BE(body_.data() + pos_);
  pos_ += 4;
  return v;
}
double ProtoReader::f64() {
  if (remaining() < 8) return ok_ = false, 0.0;
  double v = BYTGetDoubleBE(body_.data() + pos_);
  pos_ += 8;
  return v;
}
std::string ProtoReader::bytes(size_t n) {
  if (remaining() < n) return ok_ = false, std::string();
  std::string s(reinterpret_cast<const char *>(body_.data() + pos_), n);
  pos_ += n;
  return s;
}
std::string ProtoReader::str() {
  int16_t n = i16();
  // ok_ tells a missing count, for which i16() also returns 0, from an empty string. As ok_ stays
  // false, str() yields "" after any earlier failed read as well.
  if (!ok_ || n < 0) return ok_ = false, std::string();
  return bytes(size_t(n));
}

ProtoClient::ProtoClient(const ChildSpec &spec) {
  int sv[2];
  // Close-on-exec keeps the test's end out of programs started later; a stray copy there would
  // hold the connection open after close().
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("socketpair failed");
  ChildSpec s = spec;
  s.stdinFd = sv[1];
  // The destructor does not run when a constructor throws, so both ends are closed here before the
  // exception goes on.
  try {
    child_ = ChildProcess(s);
  } catch (...) {
    ::close(sv[0]);
    ::close(sv[1]);
    throw;
  }
  ::close(sv[1]);
  // The test's copy of the child's end is already closed; were it kept, the child's exit would
  // never show up as end of file on fd_.
  fd_ = sv[0];
}

std::unique_ptr<ProtoClient> ProtoClient::connectTcp(int port, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Each attempt takes a new socket, since the state of one whose connect failed is unspecified.
    // The deadline is checked after the attempt, so even a timeoutMs of 0 tries once.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return nullptr;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
      return std::unique_ptr<ProtoClient>(new ProtoClient(s));
    ::close(s);
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ProtoClient::~ProtoClient() { close(); }

void ProtoClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ProtoClient::sendRaw(const void *p, size_t n) {
  const uint8_t *q = static_cast<const uint8_t *>(p);
  while (n > 0) {
    // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // a false return instead of a SIGPIPE that would end the test.
    ssize_t w = ::send(fd_, q, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    q += w;
    n -= size_t(w);
  }
  return true;
}

bool ProtoClient::sendMessage(const std::vector<uint8_t> &body) {
  std::vector<uint8_t> msg(4);
  // The length counts its own four bytes: a request with a 3-byte payload has a body of 5 and a
  // length of 9.
  BYTPut32BE(msg.data(), uint32_t(4 + body.size()));
  msg.insert(msg.end(), body.begin(), body.end());
  return sendRaw(msg.data(), msg.size());
}

bool ProtoClient::sendRequest(int16_t opcode, const std::vector<uint8_t> &payload) {
  ProtoWriter w;
  w.i16(opcode).bytes(payload.data(), payload.size());
  return sendMessage(w.data());
}

bool ProtoClient::readExact(void *p, size_t n, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  uint8_t *q = static_cast<uint8_t *>(p);
  if (size_t kept = std::min(n, partial_.size())) {
    std::memcpy(q, partial_.data(), kept);
    partial_.erase(partial_.begin(), partial_.begin() + std::ptrdiff_t(kept));
    q += kept;
    n -= kept;
  }
  while (n > 0) {
    // The time left is worked out anew each round from one deadline, so interruptions and bytes
    // that trickle in do not lengthen the wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    int r = ::poll(&pfd, 1, int(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t got = ::recv(fd_, q, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    q += got;
    n -= size_t(got);
  }
  return true;
}

bool ProtoClient::readReply(std::vector<uint8_t> *body, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Reads on into partial_ until it holds want bytes.
  auto fill = [&](size_t want) {
    uint8_t chunk[4096];
    while (partial_.size() < want) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pfd{fd_, POLLIN, 0};
      int r = ::poll(&pfd, 1, int(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      // Asks for no more than is still missing, so the start of a following message stays in the
      // socket.
      ssize_t got = ::recv(fd_, chunk, std::min(sizeof chunk, want - partial_.size()), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      partial_.insert(partial_.end(), chunk, chunk + got);
    }
    return true;
  };
  if (!fill(4)) return false;
  int32_t total = BYTGet32BE(partial_.data());
  // A length of 4 is a valid empty body. A refused length stays in partial_, so further calls fail
  // on it again.
  if (total < 4 || total > 64 * 1024 * 1024) return false;
  // For a length of 9 this reads 5 more bytes, and the body is what follows the first 4.
  if (!fill(size_t(total))) return false;
  body->assign(partial_.begin() + 4, partial_.end());
  partial_.clear();
  return true;
}

bool ProtoClient::waitClosed(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    int r = ::poll(&pfd, 1, int(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[512];
    ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
    // An error such as a connection reset counts as closed too; an interrupted call or received
    // data goes round again.
    if (got == 0 || (got < 0 && errno != EINTR)) return true;
  }
}

int PickLoopbackPort() {
  std::random_device rd;
  std::mt19937 gen(rd());
  std::uniform_int_distribution<int> dist(20000, 32765);
  for (int attempt = 0; attempt < 200; ++attempt) {
    int port = dist(gen);
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) break;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding is only a probe: the socket is closed at once, so the port is not reserved for the
    // caller.
    bool free = ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(s);
    if (free) return port;
  }
  throw std::runtime_error("no free loopback port");
}
