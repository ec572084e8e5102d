// Fixture of the agent's end-to-end tests: a VAK home (errors.vak of the
// build's home, zivaroro.cfg with a port of the test) and a database folder
// holding the header of database file 99, built byte by byte, and the root
// directory vak0001 that the build's template generator wrote, in a temporary
// folder; the real vakdbagent started with a socketpair on descriptor 0; a
// stand-in daemon listener that takes the agent's exit notice.
#pragma once
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/values/bytes.h"
#include "proto_client.h"
#include "temp_dir.h"

// A 1024-byte header block of a database file.
inline std::string AgentHeader(int owner = -1, int kind = 2, int version = 4, int blockSize = 1024) {
  std::string h(1024, '\0');
  uint8_t *b = reinterpret_cast<uint8_t *>(h.data());
  BYTPut16LE(b + 0, uint16_t(owner));
  BYTPut32LE(b + 4, uint32_t(-1));  // no free block
  b[8] = uint8_t(kind);
  b[9] = uint8_t(version);
  BYTPut16LE(b + 10, uint16_t(blockSize));
  BYTPut32LE(b + 12, 1);  // one block: the header
  for (int s = 0; s < 220; ++s) BYTPut32LE(b + 16 + 4 * s, uint32_t(-1));
  std::memcpy(b + 978, "SESSIONKEY-13", 13);
  return h;
}

// Listens where the agent sends its exit notice (this machine's host name at
// the test's port) and records the process id of the one notice it takes.
class NoticeListener {
 public:
  NoticeListener() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return;
    if (char *dot = std::strchr(name, '.')) *dot = 0;
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return;
    sockaddr_in a = *reinterpret_cast<sockaddr_in *>(res->ai_addr);
    ::freeaddrinfo(res);
    for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
      a.sin_port = htons(uint16_t(PickLoopbackPort()));
      int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int one = 1;
      ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(s, 4) == 0) {
        fd_ = s;
        port_ = ntohs(a.sin_port);
      } else {
        ::close(s);
      }
    }
    if (fd_ < 0) return;
    thread_ = std::thread([this] { serve(); });
  }
  ~NoticeListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool active() const { return fd_ >= 0; }
  // The port to write into zivaroro.cfg (a free one even when inactive).
  int port() const { return port_ ? port_ : fallbackPort_; }
  // The process id of the notice received, waiting up to timeoutMs; -1 none.
  int32_t noticePid(int timeoutMs = 5000) {
    for (int waited = 0; pid_ < 0 && waited < timeoutMs; waited += 20) ::usleep(20000);
    return pid_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      uint8_t m[10];
      size_t got = 0;
      while (got < sizeof m) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        ssize_t n = ::read(c, m + got, sizeof m - got);
        if (n <= 0) break;
        got += size_t(n);
      }
      if (got == sizeof m && BYTGet32BE(m) == 10 && BYTGet16BE(m + 4) == 2) {
        uint8_t reply[8];
        BYTPut32BE(reply, 8);
        BYTPut16BE(reply + 4, 0);
        BYTPut16BE(reply + 6, 0);
        (void)!::write(c, reply, sizeof reply);
        pid_ = BYTGet32BE(m + 6);
      }
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  int fallbackPort_ = PickLoopbackPort();
  std::atomic<bool> stop_{false};
  std::atomic<int32_t> pid_{-1};
  std::thread thread_;
};

// A field in kB of /proc/<pid>/status ("VmRSS:", "VmHWM:" the peak); -1 when
// it cannot be read.
inline long ProcStatusKb(pid_t pid, const std::string &field) {
  std::FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return -1;
  long kb = -1;
  char line[256];
  while (kb < 0 && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field.c_str(), field.size()) == 0) kb = std::atol(line + field.size());
  std::fclose(f);
  return kb;
}

class AgentTest : public ::testing::Test {
 protected:
  AgentTest() {
    home_ = root_.path() + "/home";
    db_ = root_.path() + "/db";
    ::mkdir(home_.c_str(), 0770);
    ::mkdir(db_.c_str(), 0770);
    std::string errors = TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/errors.vak");
    EXPECT_FALSE(errors.empty());
    writeFile(home_ + "/errors.vak", errors);
    writeFile(home_ + "/zivaroro.cfg", "Port number " + std::to_string(listener_.port()) + "\n");
    writeFile(db_ + "/vak0099", AgentHeader());
    std::string root = TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/init/vak0001");
    EXPECT_FALSE(root.empty());
    writeFile(db_ + "/vak0001", root);
    writeFile(db_ + "/config.vak", "banner no\n");
  }

  static void writeFile(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // The environment of the agent: VAK (unless vak is null), PATH and extra
  // variables.
  std::vector<std::string> environment(const char *vak, const std::vector<std::string> &extra = {}) const {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
    if (vak) env.push_back(std::string("VAK=") + vak);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  std::unique_ptr<ProtoClient> start(const std::vector<std::string> &env, const std::string &cwd = "") {
    ChildSpec spec;
    spec.program = std::string(VAK_TEST_BIN_DIR) + "/vakdbagent";
    spec.env = env;
    spec.cwd = cwd.empty() ? db_ : cwd;
    spec.outputPath = outputPath();
    return std::make_unique<ProtoClient>(spec);
  }
  std::unique_ptr<ProtoClient> start() { return start(environment(home_.c_str())); }

  // Reads the first message and checks it is the session status 0, 1.
  static void expectSessionStarted(ProtoClient &c) {
    std::vector<uint8_t> body;
    ASSERT_TRUE(c.readReply(&body));
    EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 1}));
  }
  // Ends the session with opcode 2: no reply, the agent exits with status 0.
  static void endSession(ProtoClient &c) {
    ASSERT_TRUE(c.sendRequest(2));
    std::vector<uint8_t> body;
    EXPECT_FALSE(c.readReply(&body, 5000)) << "a reply after opcode 2";
    int status = c.child().wait(10000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  static int exitStatus(ProtoClient &c) {
    int status = c.child().wait(10000);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A status reply's body: int16 code, int16 class, int32 rows.
  static std::vector<uint8_t> status(int code, int cls, int rows = 0) {
    ProtoWriter w;
    w.i16(int16_t(code)).i16(int16_t(cls)).i32(rows);
    return w.data();
  }

  std::string outputPath() const { return root_.path() + "/agent.out"; }
  std::string output() const { return TempDir::read(outputPath()); }
  std::string serverLog() const { return TempDir::read(home_ + "/vaksvlog.vak"); }

  TempDir root_;
  NoticeListener listener_;
  std::string home_, db_;
};
