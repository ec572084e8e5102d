// The scripted peer of the client protocol (see scripted_peer.h).
#include "scripted_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "runtime/values/bytes.h"

// A background thread accepts one connection, cuts the incoming bytes into length-prefixed
// messages, records each of them and plays at most one script step for it. The test's thread adds
// steps and waits for recorded requests; the script, the request list and the two flags are shared
// under one mutex, and one condition variable announces new requests and the end. A step must be
// queued before the request it answers arrives, since a request that finds no step left stays
// unanswered.
Bytes MakeBytes(std::initializer_list<int> list) {
  Bytes b;
  for (int x : list) b.push_back(uint8_t(x));
  return b;
}

Bytes TextBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The length counts its own four bytes: the 4-byte body of greet() goes out with length 8.
Bytes Framed(const Bytes &body) {
  Bytes m(4);
  BYTPut32BE(m.data(), uint32_t(body.size() + 4));
  return Concat(m, body);
}

ScriptedPeer::ScriptedPeer() { thread_ = std::thread([this] { serve(); }); }

ScriptedPeer::~ScriptedPeer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

ScriptedPeer &ScriptedPeer::reply(const Bytes &body, After after) { return replyRaw(Framed(body), after); }

ScriptedPeer &ScriptedPeer::replyRaw(const Bytes &bytes, After after) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back({bytes, after});
  return *this;
}

ScriptedPeer &ScriptedPeer::silent(After after) { return replyRaw({}, after); }

bool ScriptedPeer::takeStep(Step *step) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (nextStep_ >= script_.size()) return false;
  *step = script_[nextStep_++];
  return true;
}

namespace {

// Waits until fd is readable or the stop flag is set; false on stop.
template <typename StopFn>
bool waitReadable(int fd, StopFn stopped) {
  for (;;) {
    if (stopped()) return false;
    pollfd p{fd, POLLIN, 0};
    // The 20 ms timeout bounds how long a set stop flag goes unnoticed, and so how long the
    // destructor waits in its join.
    int r = ::poll(&p, 1, 20);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// Reads exactly n bytes; false on a close, an error or stop.
template <typename StopFn>
bool readAll(int fd, uint8_t *p, size_t n, StopFn stopped) {
  while (n > 0) {
    if (!waitReadable(fd, stopped)) return false;
    ssize_t got = ::recv(fd, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

void sendAll(int fd, const Bytes &bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a send to a closed connection into an error return; otherwise SIGPIPE
    // could end the test process.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += size_t(n);
  }
}

}  // namespace

void ScriptedPeer::serve() {
  auto stopped = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
  };
  if (listener_.fd() < 0 || !waitReadable(listener_.fd(), stopped)) return;
  int fd = ::accept(listener_.fd(), nullptr, nullptr);
  if (fd < 0) return;
  for (;;) {
    uint8_t head[4];
    if (!readAll(fd, head, 4, stopped)) break;
    uint32_t total = BYTGet32BE(head);
    // The total includes the four header bytes, so a value below 4 would make total - 4 wrap
    // around; one above 64 MiB ends the session before any buffer is sized from it.
    if (total < 4 || total > (64u << 20)) break;
    Bytes request(head, head + 4);
    request.resize(total);
    if (!readAll(fd, request.data() + 4, total - 4, stopped)) break;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    changed_.notify_all();
    Step step;
    if (!takeStep(&step)) continue;
    sendAll(fd, step.bytes);
    if (step.after == After::Reset) {
      // Linger switched on with zero seconds makes the close below send a reset instead of an
      // orderly end.
      linger l{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    if (step.after != After::Stay) {
      ::close(fd);
      fd = -1;
      break;
    }
  }
  if (fd >= 0) ::close(fd);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

std::vector<Bytes> ScriptedPeer::requests(size_t atLeast, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The end of the connection also ends the wait, so the result can hold fewer than atLeast
  // requests.
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return requests_.size() >= atLeast || ended_; });
  return requests_;
}

Bytes ScriptedPeer::afterConnect(size_t atLeast, int timeoutMs) {
  // One more is awaited because the connect request, at index 0, is left out of the result.
  std::vector<Bytes> r = requests(atLeast + 1, timeoutMs);
  Bytes all;
  for (size_t i = 1; i < r.size(); ++i) all = Concat(all, r[i]);
  return all;
}

bool ScriptedPeer::ended(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_; });
}
