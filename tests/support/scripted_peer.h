// A scripted peer of the client protocol for tests of the caller's side:
// it listens on a loopback port, accepts one connection, reads whole
// requests (int32 length first) and records each of them, and after each
// request takes the next step of its script: answer with a message, stay
// silent, or close the connection (with a reset, when asked, so that the
// caller's next send fails). Requests beyond the script are recorded and
// get no answer.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_listener.h"

using Bytes = std::vector<uint8_t>;

// Bytes from a list of integers 0 to 255.
Bytes MakeBytes(std::initializer_list<int> list);
// The text's bytes.
Bytes TextBytes(const std::string &text);
// a followed by b.
Bytes Concat(Bytes a, const Bytes &b);
// A message: int32 total length, then the body.
Bytes Framed(const Bytes &body);

class ScriptedPeer {
 public:
  enum class After { Stay, Close, Reset };

  ScriptedPeer();
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer &) = delete;
  ScriptedPeer &operator=(const ScriptedPeer &) = delete;

  int port() const { return listener_.port(); }
  std::string service() const { return std::to_string(port()); }

  // Steps, taken one per request in the order given. reply: the body is
  // framed with its length; replyRaw: the bytes go as they are.
  ScriptedPeer &reply(const Bytes &body, After after = After::Stay);
  ScriptedPeer &replyRaw(const Bytes &bytes, After after = After::Stay);
  ScriptedPeer &silent(After after = After::Stay);
  // The session status of a new agent: code 0, class 1.
  ScriptedPeer &greet() { return reply(MakeBytes({0, 0, 0, 1})); }

  // The requests recorded so far (whole messages, length included), after
  // waiting up to timeoutMs for at least `atLeast` of them.
  std::vector<Bytes> requests(size_t atLeast = 0, int timeoutMs = 5000);
  // All requests but the first (the connect request) joined.
  Bytes afterConnect(size_t atLeast = 1, int timeoutMs = 5000);
  // True once the connection is over: the caller closed it or a step did
  // (within timeoutMs).
  bool ended(int timeoutMs = 5000);

 private:
  struct Step {
    Bytes bytes;
    After after;
  };
  void serve();
  bool takeStep(Step *step);

  LoopbackListener listener_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Step> script_;
  size_t nextStep_ = 0;
  std::vector<Bytes> requests_;
  bool ended_ = false;
  bool stop_ = false;
  std::thread thread_;
};
