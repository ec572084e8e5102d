// The program side of vakrun's link: a server access program attaches the
// segment, answers 1000 and runs each request on the back end of its one
// connection (index 0 of its own table) on the shared arena, until it has
// answered operation 4 or its queue is gone (see cpi_shared.h).
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdlib>

#include "sqlgateway/calllevel/cpi_internal.h"
#include "sqlgateway/calllevel/cpi_shared.h"

namespace {

bool number(const char *text, int *out) {
  if (!text || !*text) return false;
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < 0 || v > INT32_MAX) return false;
  *out = int(v);
  return true;
}

}  // namespace

int CPIServeProgram(int argc, char **argv, const char *server) {
  int queue = -1, again = -1, cursors = 0, segment = -1;
  if (argc != 5 || !number(argv[1], &queue) || !number(argv[2], &again) || queue != again ||
      !number(argv[3], &cursors) || !number(argv[4], &segment))
    return 1;
  shmid_ds info{};
  if (::shmctl(segment, IPC_STAT, &info) != 0) return 1;
  void *base = ::shmat(segment, nullptr, 0);
  if (base == reinterpret_cast<void *>(-1)) return 1;
  if (CPIAttachArena(static_cast<uint8_t *>(base), int32_t(info.shm_segsz), CPI_SHARED_LAYOUT, cursors, false) != 0) {
    ::shmdt(base);
    return 1;
  }
  CPIState &s = CPI();
  CPIConnection &k = s.connection[0];
  CPINameEntry(k, server, server);
  s.highest = 0;

  ServerProgramMessage m{CPI_MESSAGE_REPLY, CPI_PROGRAM_READY, 0, 0};
  bool going = CPISendMessage(queue, m, false);
  while (going && CPIReceiveMessage(queue, CPI_MESSAGE_REQUEST, &m)) {
    // vakrun has cleared the status and may have built descriptors since
    // the last request: the used offset is the one it published.
    s.state[0] = '\0';
    int32_t used = CPIGet32(CPI_ARENA_USED_AT);
    if (used >= s.statementBase && used <= s.size) s.used = used;
    k.inUse = 1;  // the back end serves its one connection
    CPIServeOperation(0, m.operation, m.argument1, m.argument2);
    ServerProgramMessage reply{CPI_MESSAGE_REPLY, m.operation, 0, 0};
    going = CPISendMessage(queue, reply, false) && m.operation != CPI_OP_DISCONNECT;
  }
  CPIForgetArena();
  ::shmdt(base);
  return 0;
}
