// Start of the JDBC server-access module: the port draw, the token pipe,
// fork and exec of "java", the accept with the token check, and the end of
// the child (see jdb_backend.h).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <cstring>
#include <string>

#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "runtime/io/message_socket.h"
#include "runtime/start/options.h"
#include "runtime/io/server_log.h"

namespace {

constexpr int kPortBase = 23000;
constexpr int kPortSpan = 1000;
// Two hex digits are written for each random byte, so the token takes half its length in bytes.
constexpr int kTokenBytes = JDB_TOKEN_LENGTH / 2;

// Set by JDBJarPath in the parent and read by runChild after the fork, so JDBJarPath has to run
// first.
std::string jarPath;

// A socket bound to 127.0.0.1 and listening (backlog 1), -1 after the tries.
int listenOnRandomPort(int *port) {
  std::srand(unsigned(std::time(nullptr)));
  // A failed socket call, a port already in use or a failed listen each costs one try, and the
  // next round draws another port.
  for (int tries = 0; tries < JDB_PORT_TRIES; ++tries) {
    *port = kPortBase + int(double(std::rand()) / -2147483648.0 * kPortSpan);
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) continue;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(*port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(s, 1) == 0) return s;
    ::close(s);
  }
  return -1;
}

bool makeToken(char out[JDB_TOKEN_LENGTH + 1]) {
  unsigned char bytes[kTokenBytes];
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted, so the loop goes on until the
  // array is full.
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  // Byte 0x0a becomes "0a". Each NUL is overwritten by the next pair, and the last one ends the
  // token.
  for (int i = 0; i < kTokenBytes; ++i) std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
  return true;
}

// Goes through the full length without an early exit, so the time taken does not tell where the
// first difference is. Both arguments must hold JDB_TOKEN_LENGTH characters.
bool sameToken(const char *a, const char *b) {
  unsigned char diff = 0;
  for (int i = 0; i < JDB_TOKEN_LENGTH; ++i) diff |= uint8_t(a[i] ^ b[i]);
  return diff == 0;
}

// 1500 ms becomes 1 s and 500000 us; 0 means no timeout at all.
void setReceiveTimeout(int socket, long ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Negative once the deadline has passed. With a deadline of 10.2 s and a clock at 9.9 s this is
// 1000 - 700 = 300.
long msLeft(const timespec &deadline) {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

// The child: the token pipe on 0, nothing above 2, default signals, exec.
[[noreturn]] void runChild(int tokenPipe, const char *options, const char *port) {
  if (tokenPipe != 0) {
    ::dup2(tokenPipe, 0);
    ::close(tokenPipe);
  }
  // Descriptors opened elsewhere without close-on-exec would otherwise stay open in java. The loop
  // does the same where close_range fails.
  if (::close_range(3, ~0U, 0) != 0) {
    long top = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (top > 0 ? top : 1024); ++fd) ::close(fd);
  }
  // The signal mask and ignored signals survive exec, so both are reset here.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD}) ::signal(sig, SIG_DFL);
  // No shell is involved: the options reach java as one argument, not split at blanks. The token
  // is left out because arguments show in process listings.
  const char *argv[] = {"java", options, "-cp", jarPath.c_str(), JDB_MAIN_CLASS, port, nullptr};
  ::execvp("java", const_cast<char *const *>(argv));
  ::_exit(127);
}

// Whether the child has ended (it is reaped then and forgotten).
bool childEnded(int connection) {
  pid_t &pid = JDB().javaPid[size_t(connection)];
  int status;
  // The pid > 0 test matters, as waitpid with -1 would reap any child of this process.
  if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
    pid = -1;
    JDB().lastPid = -1;
    return true;
  }
  return false;
}

// Accepts until a connection greets with the token, the time is up or the
// child has ended; the socket of that connection, or -1.
int acceptModule(int listener, const char *token, int connection) {
  constexpr long kSliceMs = 200;  // how often the child is looked at
  timespec deadline;
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += JDBTestWaits().acceptSeconds;
  for (long left; (left = msLeft(deadline)) > 0;) {
    // Waiting in slices lets a java that died early end the wait before the deadline.
    pollfd p{listener, POLLIN, 0};
    int r = ::poll(&p, 1, int(std::min(left, kSliceMs)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) {
      if (childEnded(connection)) break;
      continue;
    }
    int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) continue;
    // At least 1 ms, since 0 would switch the timeout off and a silent peer could block the read
    // forever.
    setReceiveTimeout(s, std::max(msLeft(deadline), 1L));
    MessageBuffer &g = JDB().greeting;
    int16_t code = 0;
    int32_t rows = 0;
    char got[JDB_TOKEN_LENGTH + 1] = {};
    if (MsgRecv(s, g) > 1 && JDBParseGreeting(g, &code, &rows, got) && sameToken(got, token)) {
      // The timeout was only for the greeting; later replies may take as long as they need.
      setReceiveTimeout(s, 0);
      return s;
    }
    ::close(s);
    NETLog(NET_LOG_WARNING, 0, "A connection to the JDBC port without the module's token was closed.\n", nullptr);
  }
  return -1;
}

}  // namespace

// Returns a reference to the one shared object, so a changed acceptSeconds applies from the next
// start on.
JDBWaits &JDBTestWaits() {
  static JDBWaits waits;
  return waits;
}

const char *JDBJarPath() {
  const char *folder = std::getenv("SQLCPI");
  if (!folder) folder = std::getenv("VAK");
  char buf[4096];
  std::snprintf(buf, sizeof buf, "%s%s%s", folder ? folder : "", "/", JDB_JAR_NAME);
  jarPath = buf;
  return jarPath.c_str();
}

bool JDBParseGreeting(MessageBuffer &m, int16_t *code, int32_t *rows, char token[JDB_TOKEN_LENGTH + 1]) {
  // Reading starts after the first four bytes, as in JDBReceiveStatus for a reply already
  // received.
  m.position = 4;
  int16_t n = 0;
  const uint8_t *bytes = nullptr;
  if (!MsgGetInt16(m, code) || !MsgGetInt32(m, rows) || !MsgGetInt16(m, &n) || n != JDB_TOKEN_LENGTH ||
      !MsgGetpChar(m, n, &bytes))
    return false;
  // The token arrives counted, without a NUL. The length test above keeps this copy within the
  // caller's array.
  std::memcpy(token, bytes, JDB_TOKEN_LENGTH);
  token[JDB_TOKEN_LENGTH] = '\0';
  return true;
}

// The listener exists before the fork, so java can connect before the parent reaches accept. The
// token goes through the pipe and must come back in the greeting, which ties the accepted socket
// to this child.
bool JDBStartProcess(int connection) {
  JDBState &st = JDB();
  const char *jar = JDBJarPath();
  int port = 0;
  int listener = listenOnRandomPort(&port);
  char token[JDB_TOKEN_LENGTH + 1] = {};
  int pipeFds[2] = {-1, -1};
  if (listener < 0 || !makeToken(token) || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (listener >= 0) ::close(listener);
    CPISetFailure(CPI_ERR_JAVA_START);
    CPISetStatusMessage(jar);
    return false;
  }
  const char *options = CNFValue(OPT_JAVA_OPTIONS);
  if (!options) options = CNFDefault(OPT_JAVA_OPTIONS);
  std::string opts = options ? options : "";
  char portText[16];
  std::snprintf(portText, sizeof portText, "%d", port);

  pid_t pid = ::fork();
  if (pid == 0) runChild(pipeFds[0], opts.c_str(), portText);
  ::close(pipeFds[0]);
  if (pid < 0) {
    ::close(pipeFds[1]);
    ::close(listener);
    CPISetFailure(CPI_ERR_JAVA_START);
    CPISetStatusMessage(jar);
    return false;
  }
  // Stored before the accept, because childEnded and JDBKillProcess find the child through this
  // slot.
  st.javaPid[size_t(connection)] = st.lastPid = pid;
  std::string line = std::string(token) + "\n";
  // Writing to a pipe whose reader has exited raises SIGPIPE, which by default would end the whole
  // process.
  void (*old)(int) = ::signal(SIGPIPE, SIG_IGN);
  (void)!::write(pipeFds[1], line.data(), line.size());  // a child that is gone shows at the accept
  ::signal(SIGPIPE, old);
  ::close(pipeFds[1]);

  int s = acceptModule(listener, token, connection);
  ::close(listener);
  if (s < 0) {
    // After a timeout the child may still run and is killed here; if childEnded already reaped it,
    // the slot is -1 and nothing is signalled.
    JDBKillProcess(connection);
    CPISetFailure(JDB_ERR_NO_JAVA);
    CPISetStatusMessage(JDB_CONNECT_MESSAGE);
    return false;
  }
  CLISetAcceptedSocket(s);
  return true;
}

void JDBKillProcess(int connection) {
  pid_t &pid = JDB().javaPid[size_t(connection)];
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait does not depend on java's cooperation. Reaping also
    // keeps a zombie from staying behind.
    JDBWaitProcess(connection);
  }
  pid = -1;
}

void JDBWaitProcess(int connection) {
  pid_t &pid = JDB().javaPid[size_t(connection)];
  if (pid > 0) {
    int status;
    // Blocks without a time limit. Only an interrupted wait is repeated; another error, such as no
    // such child, ends the loop and the pid is forgotten all the same.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid = -1;
}
