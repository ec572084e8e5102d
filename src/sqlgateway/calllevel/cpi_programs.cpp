// vakrun's link: the start of a server access program with its queue, the
// connect and disconnect through it, and the dispatch of one operation on
// its queue with the deadlock rollback (see cpi_shared.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/os/string_utils.h"
#include "sqlgateway/calllevel/cpi_internal.h"
#include "sqlgateway/calllevel/cpi_shared.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

void ignoreSignal(int) {}

// Whether the program has ended (it is reaped then).
bool programEnded(CPIConnection &k) {
  int status;
  if (k.pid > 0 && ::waitpid(k.pid, &status, WNOHANG) == k.pid) {
    k.pid = -1;
    return true;
  }
  return k.pid <= 0;
}

// Waits for the reply on a connection's queue with SIGINT ignored, so that
// a break at the terminal cannot leave the request without its answer.
// SIGCHLD interrupts the wait, so that a program that ended without
// answering does not hold vakrun forever.
bool awaitReply(CPIConnection &k, ServerProgramMessage *reply) {
  struct sigaction ignore {}, child{}, oldInt{}, oldChild{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  child.sa_handler = ignoreSignal;
  sigemptyset(&child.sa_mask);
  child.sa_flags = SA_NOCLDSTOP;  // no SA_RESTART: the wait returns EINTR
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGCHLD, &child, &oldChild);
  // A program that ended may have answered first: its reply is taken
  // without waiting. (A program that ends between the look and the wait
  // is seen only when its SIGCHLD comes after the wait has begun.)
  bool got = false;
  for (;;) {
    bool ended = programEnded(k);
    if (CPIReceiveMessage(k.queue, CPI_MESSAGE_REPLY, reply, ended)) {
      got = true;
      break;
    }
    if (ended || errno != EINTR) break;
  }
  ::sigaction(SIGCHLD, &oldChild, nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
  return got;
}

// The child: its own process group (a break at vakrun's terminal is
// vakrun's), an end when vakrun ends, nothing open above 2, the program
// started by its path. A failed exec is told on the pipe; the child then
// removes the queue and exits with status 1.
[[noreturn]] void runProgram(const std::string &path, int queue, int cursors, int segment, int failPipe) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (failPipe > 3) ::close_range(3, unsigned(failPipe) - 1, 0);
  ::close_range(unsigned(failPipe) + 1, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGHUP, SIGTERM, SIGPIPE, SIGCHLD, SIGALRM}) ::signal(sig, SIG_DFL);
  char q[16], c[16], m[16];
  std::snprintf(q, sizeof q, "%d", queue);
  std::snprintf(c, sizeof c, "%d", cursors);
  std::snprintf(m, sizeof m, "%d", segment);
  const char *argv[] = {path.c_str(), q, q, c, m, nullptr};
  ::execv(path.c_str(), const_cast<char *const *>(argv));
  int e = errno;
  (void)!::write(failPipe, &e, sizeof e);
  ::msgctl(queue, IPC_RMID, nullptr);
  ::_exit(1);
}

// Forks the program of an entry and waits for its start-up answer: 0, or
// -100023 (not started, or an answer other than 1000) or -100018 (the
// wait failed).
int32_t startProgram(CPIConnection &k) {
  const char *folder = std::getenv("SQLCPI");
  std::string path = std::string(folder ? folder : ".") + "/" + k.server;
  CPISetStatusMessage(path.c_str());  // what 8279 names when the start fails
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return CPI_ERR_JAVA_START;
  pid_t pid = ::fork();
  if (pid == 0) runProgram(path, k.queue, CPI().cursors, CPI().segment, pipeFds[1]);
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return CPI_ERR_JAVA_START;
  }
  k.pid = pid;
  int execError = 0;
  ssize_t n;
  while ((n = ::read(pipeFds[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(pipeFds[0]);
  if (n > 0) return CPI_ERR_JAVA_START;
  ServerProgramMessage first;
  if (!awaitReply(k, &first)) return CPI_ERR_RECEIVE;
  if (first.operation != CPI_PROGRAM_READY) return CPI_ERR_JAVA_START;
  k.started = 1;
  CPISetStatusMessage("");
  return 0;
}

// The entry of a new connection: the first free one, -1 when 16 are in use.
int freeEntry() {
  CPIState &s = CPI();
  for (int i = 0; i <= s.highest; ++i) {
    const CPIConnection &k = s.connection[size_t(i)];
    if (!k.inUse && k.queue < 0 && k.name[0] == '\0') return i;
  }
  return s.highest < CPI_CONNECTIONS - 1 ? s.highest + 1 : -1;
}

int16_t listedKind(const char *program) {
  int16_t kind = SRV_KIND_VAK;
  SRVServerListKind(program, &kind);
  return kind;
}

}  // namespace

void CPIEndProgram(int index, bool answeredEnd) {
  CPIConnection &k = CPI().connection[size_t(index)];
  if (k.queue >= 0) ::msgctl(k.queue, IPC_RMID, nullptr);
  if (k.pid > 0) {
    // A program ends after its answer to operation 4, and one that still
    // waits sees its queue gone; one whose connect failed is stopped.
    int status;
    if (!answeredEnd && ::waitpid(k.pid, &status, WNOHANG) == 0) ::kill(k.pid, SIGTERM);
    while (::waitpid(k.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  k = CPIConnection();
  CPIDropFreeTop();
}

int32_t CPIConnectProgram(const char *name, const char *program, int32_t descriptor) {
  if (!CPISharedStarted()) return -1;
  CPIState &s = CPI();
  CPIResetStatus();
  if (s.transactionActive) return CPIFail(CPI_ERR_IN_TRANSACTION), -1;
  if (!name || std::strlen(name) > CPI_CONNECTION_NAME_MAX) return CPIFail(CPI_ERR_NAME_LONG), -1;
  if (!program || std::strlen(program) > CPI_PROGRAM_NAME_MAX) return CPIFail(CPI_ERR_SERVER_LONG), -1;
  int index = -1;
  for (int i = 0; i <= s.highest && index < 0; ++i) {
    const CPIConnection &k = s.connection[size_t(i)];
    if (k.name[0] == '\0' || UTCompareNoCaseZ(k.name, name) != 1) continue;
    if (k.inUse) {
      CPIFail(CPI_ERR_NAME_IN_USE);
      return i;
    }
    if (k.started) index = i;  // started but not open: connected again
  }
  int32_t code = 0;
  if (index < 0) {
    index = freeEntry();
    if (index < 0) return CPIFail(CPI_ERR_CONNECTIONS_FULL), -1;
    CPIConnection &k = s.connection[size_t(index)];
    CPINameEntry(k, name, program);
    if (index > s.highest) s.highest = index;
    k.queue = CPITestSeams().makeQueue(IPC_PRIVATE, IPC_CREAT | CPI_IPC_MODE);
    code = k.queue < 0 ? int32_t(CPI_ERR_NO_QUEUE) : startProgram(k);
  }
  if (code == 0) {
    CPIPrepareConnect(descriptor);
    code = CPIQueueDispatch(index, CPI_OP_CONNECT, descriptor, 0);
    if (code == 0 && CPIStatusSuccess()) {
      CPIMarkConnected(index, descriptor, listedKind(program));
      return index;
    }
  }
  if (code != 0) CPISetFailure(code);
  if (CPIStatusCode() == 0) CPISetFailure(CPI_ERR_JAVA_START);
  CPIEndProgram(index, false);
  return -1;
}

int32_t CPIDisconnectProgram(int connection) {
  if (!CPISharedStarted()) return CPI_ERR_NOT_OPEN;
  CPIState &s = CPI();
  CPIResetStatus();
  if (connection < 0 || connection > s.highest) return CPIFail(CPI_ERR_BAD_CONNECTION), CPIStatusCode();
  if (!s.connection[size_t(connection)].inUse) return CPIFail(CPI_ERR_NOT_OPEN), CPIStatusCode();
  if (s.transactionActive) return CPIFail(CPI_ERR_IN_TRANSACTION), CPIStatusCode();
  if (s.areaOpen) return CPIFail(CPI_ERR_AREA_OPEN), CPIStatusCode();
  if (CPIQueueDispatch(connection, CPI_OP_DISCONNECT, 0, 0) == 0 && CPIStatusSuccess()) CPIEndProgram(connection, true);
  return CPIStatusCode();
}

int32_t CPIQueueDispatch(int connection, int operation, int32_t argument1, int32_t argument2) {
  if (!CPISharedStarted()) return CPI_ERR_NOT_OPEN;
  CPIState &s = CPI();
  if (connection < 0 || connection >= CPI_CONNECTIONS) return CPIFail(CPI_ERR_BAD_CONNECTION), CPI_ERR_BAD_CONNECTION;
  CPIConnection &k = s.connection[size_t(connection)];
  if (k.queue < 0) return CPIFail(CPI_ERR_NOT_OPEN), CPI_ERR_NOT_OPEN;
  ServerProgramMessage request{CPI_MESSAGE_REQUEST, operation, argument1, argument2};
  if (!CPISendMessage(k.queue, request, true)) return CPIFail(CPI_ERR_SEND), CPI_ERR_SEND;
  ServerProgramMessage reply;
  if (!awaitReply(k, &reply)) return CPIFail(CPI_ERR_RECEIVE), CPI_ERR_RECEIVE;
  if (CPIStatusCode() != CPI_DEADLOCK || operation == CPI_OP_ROLLBACK) return 0;

  // The server that reported the deadlock has rolled back; the others
  // follow, and the deadlock's own texts are kept.
  const int32_t statusSize = CPIArenaLayout().statusSize;
  std::string saved(reinterpret_cast<const char *>(s.arena + CPI_STATUS_AT), size_t(statusSize));
  for (int i = 0; i <= s.highest; ++i) {
    if (i == connection || !s.connection[size_t(i)].inUse) continue;
    CPIResetStatus();
    int32_t rc = CPIQueueDispatch(i, CPI_OP_ROLLBACK, 0, 0);
    if (rc != 0) return rc;
    if (!CPIStatusSuccess()) return CPIStatusCode();
  }
  std::memcpy(s.arena + CPI_STATUS_AT, saved.data(), saved.size());
  s.transactionActive = false;
  s.deadlock = true;
  CPISetFailure(CPI_DEADLOCK);
  return 0;
}
