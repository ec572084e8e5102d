// Fixture for tests of the agent's replies, output blocks and request loop
// in this process: descriptor 0 becomes one end of a socketpair (the agent
// side), the test holds the other end (the client side); the VAK home is a
// temporary folder, so the server log lands there. Reads have time-outs.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "proto_client.h"
#include "temp_dir.h"

class ClientSocketTest : public ::testing::Test {
 protected:
  ClientSocketTest() : vak_("VAK", home_.path().c_str()) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    savedFd0_ = ::dup(0);
    EXPECT_EQ(::dup2(sv[1], 0), 0);
    ::close(sv[1]);
    client_ = sv[0];
  }
  ~ClientSocketTest() override {
    if (client_ >= 0) ::close(client_);
    ::dup2(savedFd0_, 0);
    ::close(savedFd0_);
  }

  // Sends int32 length, then the body.
  void send(const std::vector<uint8_t> &body) {
    std::vector<uint8_t> m(4);
    BYTPut32BE(m.data(), uint32_t(body.size() + 4));
    m.insert(m.end(), body.begin(), body.end());
    ASSERT_EQ(::write(client_, m.data(), m.size()), ssize_t(m.size()));
  }
  void sendRequest(int16_t opcode, const std::vector<uint8_t> &payload = {}) {
    ProtoWriter w;
    w.i16(opcode).bytes(payload.data(), payload.size());
    send(w.data());
  }
  // An answer to an output block: the int16 after the length.
  void sendAnswer(int16_t word) { send(ProtoWriter().i16(word).data()); }

  bool readExact(uint8_t *p, size_t n, int timeoutMs = 5000) {
    while (n > 0) {
      pollfd pfd{client_, POLLIN, 0};
      if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
      ssize_t got = ::read(client_, p, n);
      if (got <= 0) return false;
      p += got;
      n -= size_t(got);
    }
    return true;
  }
  // One whole message, its length field included; empty on time-out.
  std::vector<uint8_t> readMessage(int timeoutMs = 5000) {
    uint8_t head[4];
    if (!readExact(head, 4, timeoutMs)) return {};
    int32_t n = BYTGet32BE(head);
    if (n < 4 || n > 1 << 24) return {};
    std::vector<uint8_t> m(head, head + 4);
    m.resize(size_t(n));
    if (!readExact(m.data() + 4, size_t(n) - 4, timeoutMs)) return {};
    return m;
  }
  // True when nothing arrives within timeoutMs.
  bool nothingPending(int timeoutMs = 200) {
    pollfd pfd{client_, POLLIN, 0};
    return ::poll(&pfd, 1, timeoutMs) == 0;
  }
  std::string logText() const { return TempDir::read(home_.file("vaksvlog.vak")); }

  static std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(uint8_t(b));
    return v;
  }

  TempDir home_;
  ScopedEnv vak_;
  int client_ = -1;
  int savedFd0_ = -1;
};
