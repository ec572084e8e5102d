// The stand-in server daemon's loop: accepting, telling exit notices from
// clients, starting agents and reaping them (see daemon.h).
#include "daemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#include "runtime/values/bytes.h"
#include "daemon_log.h"
#include "runtime/start/server_config.h"

extern char **environ;

const char *const kDaemonKeptVariables[] = {
    "VAK",    "PATH",   "HOME",      "LANG",      "TZ",       "TMPDIR",          "VAKLANG",
    "VAKTERM", "ZEVARUV", "SQLCPI", "IMAGEPATH", "CLIPPATH", "LD_LIBRARY_PATH", nullptr};

static volatile sig_atomic_t stopRequested = 0;

static void onStopSignal(int) { stopRequested = 1; }

std::vector<std::string> DMNChildEnvironment(char **env) {
  std::vector<std::string> kept;
  for (char **e = env; e && *e; ++e) {
    const char *eq = std::strchr(*e, '=');
    if (!eq) continue;
    std::string name(*e, size_t(eq - *e));
    for (const char *const *k = kDaemonKeptVariables; *k; ++k) {
      if (name == *k) {
        kept.emplace_back(*e);
        break;
      }
    }
  }
  return kept;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
  int fd;
  Clock::time_point since;
  std::string peer;
};

// The first bytes of an exit notice: int32 length 10, int16 2.
const uint8_t kNoticeHead[6] = {0, 0, 0, 10, 0, 2};

std::set<pid_t> children;

std::string peerName(const sockaddr_in &a) {
  char buf[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
}

void reapChildren() {
  for (;;) {
    int st = 0;
    pid_t pid = ::waitpid(-1, &st, WNOHANG);
    if (pid <= 0) return;
    children.erase(pid);
    if (WIFEXITED(st))
      DMNLog("process %d ended with exit status %d", int(pid), WEXITSTATUS(st));
    else if (WIFSIGNALED(st))
      DMNLog("process %d ended by signal %d", int(pid), WTERMSIG(st));
  }
}

// Starts the server command with the connection on descriptor 0 and the
// kept part of the environment. No shell is involved.
void handOver(const Pending &p, const std::string &command, const std::vector<std::string> &env) {
  std::vector<char *> argv{const_cast<char *>(command.c_str()), nullptr};
  std::vector<char *> envp;
  for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) {
    DMNLog("cannot start %s for %s: %s", command.c_str(), p.peer.c_str(), std::strerror(errno));
    return;
  }
  if (pid == 0) {
    if (::dup2(p.fd, 0) < 0) ::_exit(127);
    // Every agent writes its console texts and diagnostics into the daemon's
    // one log (appending, so that the lines of several agents stay whole).
    ::dup2(DMNLogFd(), 1);
    ::dup2(DMNLogFd(), 2);
    ::close_range(3, ~0U, 0);
    ::execvpe(argv[0], argv.data(), envp.data());
    const char *msg = "vakdaemon: cannot execute the server command\n";
    ssize_t ignored = ::write(2, msg, std::strlen(msg));
    (void)ignored;
    ::_exit(127);
  }
  children.insert(pid);
  DMNLog("started %s as process %d for %s", command.c_str(), int(pid), p.peer.c_str());
}

// Reads the whole notice (its 10 bytes are there), logs it and answers it.
void answerNotice(const Pending &p) {
  uint8_t notice[10];
  size_t have = 0;
  while (have < sizeof notice) {
    ssize_t n = ::recv(p.fd, notice + have, sizeof notice - have, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += size_t(n);
  }
  if (have < sizeof notice) {
    DMNLog("incomplete exit notice from %s", p.peer.c_str());
    return;
  }
  int32_t pid = BYTGet32BE(notice + 6);
  DMNLog("exit notice from process %d%s", int(pid), children.count(pid) ? "" : " (not started here)");
  // The reply: int32 length 8, int16 code 0, int16 class 0.
  uint8_t reply[8] = {0, 0, 0, 8, 0, 0, 0, 0};
  if (::send(p.fd, reply, sizeof reply, MSG_NOSIGNAL) != ssize_t(sizeof reply))
    DMNLog("cannot answer the exit notice of process %d: %s", int(pid), std::strerror(errno));
}

enum class Verdict { Wait, Notice, Client, Closed };

// Tells from the bytes waiting on a new connection (looked at, not read)
// whether it carries an exit notice or a client.
Verdict classify(const Pending &p, Clock::time_point now) {
  uint8_t head[10];
  ssize_t n = ::recv(p.fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
  bool late = now - p.since >= std::chrono::milliseconds(kDaemonHandOverMs);
  if (n == 0) return Verdict::Closed;
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return late ? Verdict::Client : Verdict::Wait;
    return Verdict::Closed;
  }
  size_t cmp = size_t(n) < sizeof kNoticeHead ? size_t(n) : sizeof kNoticeHead;
  if (std::memcmp(head, kNoticeHead, cmp) != 0) return Verdict::Client;
  if (n >= 10) return Verdict::Notice;
  return late ? Verdict::Client : Verdict::Wait;
}

int openListener(int port, bool allInterfaces) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(allInterfaces ? INADDR_ANY : INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(s, 64) != 0) {
    int err = errno;
    ::close(s);
    errno = err;
    return -1;
  }
  return s;
}

}  // namespace

int DMNRun(const DaemonOptions &options) {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: poll returns at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  std::string configPath = NETReadServerConfig();
  const char *cmd = NETServerValue(SRV_SERVER_COMMAND);
  std::string command = cmd ? cmd : "vakdbagent";
  int port = NETServerNumber(SRV_PORT_NUMBER);
  // Without a file the defaults serve; whoever started the daemon is told
  // which, also when the log goes to a file.
  if (configPath.empty())
    std::fprintf(stderr, "vakdaemon: no %s in the current directory or in $VAK; port %d, server command %s\n",
                 kServerConfigName, port, command.c_str());
  std::vector<std::string> env = DMNChildEnvironment(environ);

  int listener = openListener(port, options.allInterfaces);
  if (listener < 0) {
    DMNLog("cannot listen on port %d: %s", port, std::strerror(errno));
    return 1;
  }
  DMNLog("listening on %s:%d; server command %s (%s)", options.allInterfaces ? "0.0.0.0" : "127.0.0.1", port,
         command.c_str(), configPath.empty() ? "defaults" : configPath.c_str());

  std::vector<Pending> pending;
  while (!stopRequested) {
    reapChildren();
    std::vector<pollfd> fds;
    fds.push_back({listener, POLLIN, 0});
    for (const Pending &p : pending) fds.push_back({p.fd, POLLIN, 0});
    int r = ::poll(fds.data(), fds.size(), 200);
    if (stopRequested) break;
    if (r < 0 && errno != EINTR) {
      DMNLog("poll failed: %s", std::strerror(errno));
      break;
    }

    Clock::time_point now = Clock::now();
    std::vector<Pending> still;
    for (const Pending &p : pending) {
      switch (classify(p, now)) {
        case Verdict::Wait:
          still.push_back(p);
          continue;
        case Verdict::Notice:
          answerNotice(p);
          break;
        case Verdict::Client:
          DMNLog("connection from %s", p.peer.c_str());
          handOver(p, command, env);
          break;
        case Verdict::Closed:
          DMNLog("connection from %s closed before it was served", p.peer.c_str());
          break;
      }
      ::close(p.fd);
    }
    pending.swap(still);

    if (r > 0 && (fds[0].revents & POLLIN)) {
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      int fd = ::accept4(listener, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno != EINTR && errno != EAGAIN) DMNLog("accept failed: %s", std::strerror(errno));
      } else if (pending.size() >= kDaemonMaxPending) {
        DMNLog("too many connections waiting; closing the one from %s", peerName(peer).c_str());
        ::close(fd);
      } else {
        // Logged once its first bytes tell a client from an agent's exit
        // notice, which is logged as such.
        pending.push_back({fd, Clock::now(), peerName(peer)});
      }
    }
  }

  ::close(listener);
  for (const Pending &p : pending) ::close(p.fd);
  reapChildren();
  DMNLog("stopping; %zu started processes still running", children.size());
  NETFreeServerConfig();
  return 0;
}
