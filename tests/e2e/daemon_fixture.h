// The stand-in server daemon for end-to-end tests: vakdaemon started in a
// folder whose zivaroro.cfg names the real vakdbagent as server command and
// a free loopback port, its log read back, and a stop with SIGTERM at the end.
#pragma once
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "child_process.h"
#include "proto_client.h"
#include "temp_dir.h"

// Whether this machine's host name resolves to 127.0.0.1, where the daemon
// listens: the agent sends its exit notice to the host name.
inline bool HostNameIsLoopback() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  if (char *dot = std::strchr(name, '.')) *dot = 0;
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return false;
  bool loopback = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  ::freeaddrinfo(res);
  return loopback;
}

class StandInDaemon {
 public:
  ~StandInDaemon() {
    if (daemon_.pid() > 0) {
      daemon_.signal(SIGTERM);
      daemon_.wait(5000);
    }
  }

  // Starts the daemon in cwd with the environment VAK=home; its log goes to
  // logPath, its standard streams to outputPath. A port that another program
  // holds is retried with another one.
  bool start(const std::string &cwd, const std::string &home, const std::string &logPath,
             const std::string &outputPath) {
    logPath_ = logPath;
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = PickLoopbackPort();
      std::string cfg = "server command " + std::string(VAK_TEST_BIN_DIR) + "/vakdbagent\nPort number " +
                        std::to_string(port_) + "\n";
      std::FILE *f = std::fopen((cwd + "/zivaroro.cfg").c_str(), "wb");
      if (!f) return false;
      std::fwrite(cfg.data(), 1, cfg.size(), f);
      std::fclose(f);
      std::remove(logPath.c_str());
      ChildSpec spec;
      spec.program = std::string(VAK_TEST_BIN_DIR) + "/vakdaemon";
      spec.args = {"--log", logPath};
      spec.env = {"VAK=" + home, "PATH=/usr/bin:/bin"};
      spec.cwd = cwd;
      spec.outputPath = outputPath;
      daemon_ = ChildProcess(spec);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (log().find("listening on") != std::string::npos) return true;
        if (daemon_.wait(0) != -1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return false;
  }

  int port() const { return port_; }
  std::string log() const { return TempDir::read(logPath_); }
  bool waitForLog(const std::string &text, int timeoutMs = 10000) const {
    return TempDir::waitForText(logPath_, text, timeoutMs);
  }
  // The process id of the last agent the daemon started, -1 when none.
  long agentPid() const {
    std::string text = log();
    size_t at = text.rfind(" as process ");
    return at == std::string::npos ? -1 : std::stol(text.substr(at + 12));
  }

 private:
  ChildProcess daemon_;
  int port_ = 0;
  std::string logPath_;
};
