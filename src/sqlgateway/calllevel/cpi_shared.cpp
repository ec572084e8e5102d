// vakrun's link: the messages on the queues, the start of the shared arena
// and the end of the link (see cpi_shared.h).
#include "sqlgateway/calllevel/cpi_shared.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>

#include <cerrno>

#include "runtime/values/bytes.h"
#include "sqlgateway/calllevel/cpi_internal.h"

namespace {

// System V message calls need the long type first. The size they are given counts only the text
// behind it, so both calls pass sizeof b.text and not sizeof b.
struct QueueBuffer {
  long type;
  uint8_t text[CPI_MESSAGE_TEXT];
};

}  // namespace

CPISharedSeams::CPISharedSeams() : makeSegment(::shmget), makeQueue(::msgget) {}

CPISharedSeams &CPITestSeams() {
  static CPISharedSeams seams;
  return seams;
}

bool CPISendMessage(int queue, const ServerProgramMessage &m, bool nowait) {
  QueueBuffer b{m.type, {}};
  BYTPut32LE(b.text, uint32_t(m.operation));
  BYTPut32LE(b.text + 4, uint32_t(m.argument1));
  BYTPut32LE(b.text + 8, uint32_t(m.argument2));
  return ::msgsnd(queue, &b, sizeof b.text, nowait ? IPC_NOWAIT : 0) == 0;
}

// Requests and replies share one queue. A positive type makes msgrcv take the oldest message of
// that type, so neither side picks up what it sent itself.
bool CPIReceiveMessage(int queue, long type, ServerProgramMessage *m, bool nowait) {
  QueueBuffer b{};
  // With MSG_NOERROR a longer text is cut to 12 bytes; without it the call would fail with E2BIG
  // and leave the message queued. A shorter text leaves zeros in the remaining fields, because b
  // starts zeroed.
  ssize_t n = ::msgrcv(queue, &b, sizeof b.text, type, MSG_NOERROR | (nowait ? IPC_NOWAIT : 0));
  if (n < 0) return false;
  m->type = b.type;
  m->operation = BYTGet32LE(b.text);
  m->argument1 = BYTGet32LE(b.text + 4);
  m->argument2 = BYTGet32LE(b.text + 8);
  return true;
}

int32_t CPIInitShared(int cursors, int32_t capacity, uint8_t **status) {
  if (status) *status = nullptr;
  if (CPIStarted()) return CPI_ERR_STARTED;
  if (cursors <= 0 || cursors > CPI_CURSOR_SLOTS) return CPI_ERR_NO_CURSORS;
  if (capacity <= CPI_SHARED_STATEMENT_BASE) return CPI_ERR_NO_MEMORY;
  int id = CPITestSeams().makeSegment(IPC_PRIVATE, size_t(capacity), IPC_CREAT | CPI_IPC_MODE);
  if (id < 0) return CPI_ERR_NO_MEMORY;
  void *base = ::shmat(id, nullptr, 0);
  // shmat reports failure as -1, not null. A segment outlives its creator until IPC_RMID, so each
  // failure from here on has to remove it.
  if (base == reinterpret_cast<void *>(-1)) {
    ::shmctl(id, IPC_RMID, nullptr);
    return CPI_ERR_NO_MEMORY;
  }
  if (CPIAttachArena(static_cast<uint8_t *>(base), capacity, CPI_SHARED_LAYOUT, cursors, true) != 0) {
    ::shmdt(base);
    ::shmctl(id, IPC_RMID, nullptr);
    return CPI_ERR_NO_MEMORY;
  }
  CPIState &s = CPI();
  s.shared = true;
  s.segment = id;
  BYTPut16LE(s.arena + CPI_SHARED_MARK_AT, CPI_SHARED_MARK);
  for (CPIConnection &k : s.connection) k = CPIConnection();
  s.highest = -1;
  if (status) *status = s.arena + CPI_STATUS_AT;
  return 0;
}

// The shared flag is tested too, since an interface started on a private arena also counts as
// started.
bool CPISharedStarted() { return CPIStarted() && CPI().shared; }
int CPISharedSegment() { return CPISharedStarted() ? CPI().segment : -1; }

int32_t CPIDisconnectAllShared() {
  if (!CPISharedStarted()) return 0;
  CPIState &s = CPI();
  CPIResetStatus();
  for (int i = s.highest; i >= 0; --i) {
    if (!s.connection[size_t(i)].inUse) continue;
    if (CPIQueueDispatch(i, CPI_OP_DISCONNECT, 0, 0) != 0 || !CPIStatusSuccess()) return CPIStatusCode();
    CPIEndProgram(i, true);
  }
  // Both values are copied first, because the detach and the removal still need them after the
  // state is forgotten.
  uint8_t *base = s.arena;
  int id = s.segment;
  CPIForgetArena();  // the cursor tables go, the cursor count is 0, no connection
  ::shmdt(base);
  ::shmctl(id, IPC_RMID, nullptr);
  return 0;
}
