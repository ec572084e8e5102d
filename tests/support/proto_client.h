// The test side of the client protocol: builds requests (int32 length,
// int16 opcode, payload) and reads replies with its own big-endian code, so
// that tests check the bytes of the agent and the daemon independently of
// their message buffers. Every read has a time-out: a test never hangs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

// Builds a message body field by field, big-endian.
class ProtoWriter {
 public:
  ProtoWriter &i16(int16_t v);
  ProtoWriter &i32(int32_t v);
  ProtoWriter &f64(double v);
  ProtoWriter &bytes(const void *p, size_t n);
  ProtoWriter &bytes(const std::string &s) { return bytes(s.data(), s.size()); }
  // A counted string: int16 n, then the n bytes (withNul: the NUL is counted and sent).
  ProtoWriter &str(const std::string &s, bool withNul = false);
  const std::vector<uint8_t> &data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Reads a reply body field by field; a read past the end yields 0 (or "")
// and clears ok().
class ProtoReader {
 public:
  explicit ProtoReader(const std::vector<uint8_t> &body) : body_(body) {}
  int16_t i16();
  int32_t i32();
  double f64();
  std::string bytes(size_t n);
  // A counted string: int16 n, then n bytes.
  std::string str();
  size_t remaining() const { return body_.size() - pos_; }
  bool ok() const { return ok_; }

 private:
  const std::vector<uint8_t> &body_;
  size_t pos_ = 0;
  bool ok_ = true;
};

class ProtoClient {
 public:
  static constexpr int kTimeoutMs = 10000;

  // Starts spec.program with one end of a socketpair on its descriptor 0
  // (spec.stdinFd is not used); this object holds the other end.
  explicit ProtoClient(const ChildSpec &spec);
  // Connects to 127.0.0.1:port, retrying until timeoutMs has passed (a
  // daemon that is still starting); null when no connection was made.
  static std::unique_ptr<ProtoClient> connectTcp(int port, int timeoutMs = kTimeoutMs);
  ~ProtoClient();
  ProtoClient(const ProtoClient &) = delete;
  ProtoClient &operator=(const ProtoClient &) = delete;

  int fd() const { return fd_; }
  ChildProcess &child() { return child_; }

  bool sendRaw(const void *p, size_t n);
  bool sendRaw(const std::string &s) { return sendRaw(s.data(), s.size()); }
  // int32 total length, then the body.
  bool sendMessage(const std::vector<uint8_t> &body);
  // int32 total length, int16 opcode, then the payload.
  bool sendRequest(int16_t opcode, const std::vector<uint8_t> &payload = {});
  // Reads one message; *body receives the bytes behind its length. False on
  // time-out (what was read is kept for the next call), on a close and on a
  // length below 4 or above 64 MiB.
  bool readReply(std::vector<uint8_t> *body, int timeoutMs = kTimeoutMs);
  // Reads exactly n bytes; false on time-out or close.
  bool readExact(void *p, size_t n, int timeoutMs = kTimeoutMs);
  // True when the peer closes its end within timeoutMs (bytes that arrive
  // before the close are dropped).
  bool waitClosed(int timeoutMs = kTimeoutMs);
  // Ends this side of the connection (the peer reads end of file).
  void close();

 private:
  explicit ProtoClient(int fd) : fd_(fd) {}
  int fd_ = -1;
  ChildProcess child_;
  // The bytes of a message that a timed-out readReply had read already: the
  // next read goes on from them, so a short wait never splits a message.
  std::vector<uint8_t> partial_;
};

// A TCP port in 1024..32765 (the range of the server configuration's "Port
// number") that is free on 127.0.0.1 at the time of the call.
int PickLoopbackPort();
