// Calls of the external-function program over a System V message queue (see
// external_functions.h and, for the bytes, external_message.h).
#include "interpreter/builtins/external_functions.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/builders/expr_typing.h"
#include "interpreter/builtins/builtin_eval.h"
#include "interpreter/builtins/external_message.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/os/os_services.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/statement_exec.h"

namespace {

constexpr int16_t kCallFailed = 5126;
constexpr int kBufferMax = 32763;
constexpr const char *kDefaultProgram = "./zevaruv";
// Polls of the reply: from 100 microseconds, doubling up to 10 ms.
constexpr long kFirstPollNs = 100000;
constexpr long kLastPollNs = 10000000;

pid_t program = -1;
int queue = -1;

bool isText(uint8_t type) { return (type & ~(VAL_COUNTED_BIT | VAL_NOCASE_BIT)) == VAL_CHAR; }

const char *programName() {
  const char *name = std::getenv("ZEVARUV");
  return name && *name ? name : kDefaultProgram;
}

// The system's largest message text; 8192 when it cannot be asked.
int systemMessageMax() {
  static int max = 0;
  if (max == 0) {
    msginfo info{};
    max = msgctl(0, IPC_INFO, reinterpret_cast<msqid_ds *>(&info)) >= 0 && info.msgmax > 0 ? info.msgmax : 8192;
  }
  return max;
}

TreePoolHandle argument(const uint8_t *p, int i) { return TreePoolHandle(BYTGet16LE(p + NaryNode::kArgs + 2 * i)); }

// The message buffer of the node's arguments (the binder's size, with the
// wider type field and the zero tail), and the static type and length of
// its first argument.
int messageSize(const uint8_t *p, int count, ValueDescriptor *first) {
  int32_t size = 0;
  for (int i = 0; i < count; ++i) {
    ValueDescriptor d{};
    CMPTypeOfNode(argument(p, i), &d);
    int32_t length = d.length < 0 ? 0 : d.length;
    size += i == 0 ? 2 * length : length;
    if (i == 0) *first = d;
  }
  size += extmsg::kDescriptorSize * count + 20;
  if (size > kBufferMax) size = kBufferMax;
  return size + (extmsg::kTypeSize - 4) + extmsg::kTail;
}

// The node's buffer, or null.
uint8_t *messageBuffer(TreePoolHandle node, int *count, int *size, ValueDescriptor *first) {
  const uint8_t *p = NDPeek(node, NaryNode::kSize);
  *count = p ? BYTGet16LE(p + NaryNode::kCount) : 0;
  if (!p || *count < 1 || !NDPeek(node, NaryNode::kSize + 2 * *count)) return nullptr;
  *size = messageSize(p, *count, first);
  return EVBuiltinBuffer(node, NaryNode::kResult, *size);
}

// The program's process has ended: reaped, and the queue it served removed.
bool programEnded() {
  if (program <= 0) return true;
  int status = 0;
  pid_t r = waitpid(program, &status, WNOHANG);
  if (r == 0) return false;
  program = -1;
  if (queue >= 0) msgctl(queue, IPC_RMID, nullptr);
  queue = -1;
  return true;
}

// The queue and the program of the session; false with errno set.
bool startProgram() {
  queue = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
  if (queue < 0) return false;
  const std::string id = std::to_string(queue);
  const char *name = programName();
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The client's connection stays with the agent.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != 0) {
      dup2(null, 0);
      close(null);
    }
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execlp(name, name, id.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  program = child;
  return true;
}

// Waits for the reply in short polls; false with errno set when the program
// has ended or the queue failed. A hang-up ends the process.
bool receiveReply(uint8_t *buffer, int size) {
  long pause = kFirstPollNs;
  for (;;) {
    ssize_t got = msgrcv(queue, buffer, size_t(size - extmsg::kTypeSize), extmsg::kReply, IPC_NOWAIT | MSG_NOERROR);
    if (got >= 0) return true;
    if (errno != ENOMSG && errno != EINTR) return false;
    if (XSHangupPending()) XSFatalExit();
    if (programEnded()) {
      errno = ESRCH;
      return false;
    }
    timespec t{0, pause};
    nanosleep(&t, nullptr);
    if (pause < kLastPollNs) pause *= 2;
  }
}

// A failed call. A program that has ended is forgotten with its queue; one
// that still runs is kept, so that the session's end still ends it.
void fail(ValueDescriptor *r, int systemError) {
  ERRPushText(5, programName());
  programEnded();
  if (systemError) {
    errno = systemError;
    ERRRaise(OSErrnoToCode());
  }
  ERRRaise(kCallFailed);
  r->state = VAL_STATE_NULL;
}

}  // namespace

void EVBindExternal(TreePoolHandle node) {
  int count = 0, size = 0;
  ValueDescriptor first{};
  uint8_t *b = messageBuffer(node, &count, &size, &first);
  if (!b) return;
  uint8_t type = isText(first.type) ? uint8_t(first.type & ~VAL_COUNTED_BIT) : first.type;
  BYTPut16LE(b + extmsg::kCapacity, uint16_t(first.length < 0 ? 0 : first.length));
  BYTPut16LE(b + extmsg::kCount, type);
}

void EVCallExternal(TreePoolHandle node, ValueDescriptor *r) {
  int count = 0, size = 0;
  ValueDescriptor first{};
  uint8_t *b = messageBuffer(node, &count, &size, &first);
  if (!b) return fail(r, 0);
  // The first argument's static type and length declare the result (the
  // binder wrote them into the buffer too; a call evaluated unbound has
  // only these).
  const int16_t capacity = first.length < 0 ? 0 : first.length;
  const uint8_t type = isText(first.type) ? uint8_t(first.type & ~VAL_COUNTED_BIT) : first.type;
  BYTPut16LE(b + extmsg::kCapacity, uint16_t(capacity));
  const int16_t kind = int16_t(NDWord(node, NaryNode::kKind));
  const int area = extmsg::dataArea(count);
  if (capacity < 0 || area + capacity + extmsg::kTail > size) return fail(r, E2BIG);
  BYTPut16LE(b + extmsg::kCount, uint16_t(count));
  uint8_t *result = b + extmsg::kResult;
  std::memset(result, 0, extmsg::kDescriptorSize);
  result[extmsg::kDescType] = type;
  result[extmsg::kDescState] = VAL_STATE_VALUE;
  if (!isText(type)) {
    // The result space holds 0 in the result's type.
    alignas(8) uint8_t zero[8] = {};
    ValueDescriptor source{VAL_INT, VAL_STATE_VALUE, 0, 2, zero};
    ValueDescriptor target{type, VAL_STATE_VALUE, first.scale, capacity, b + area};
    VALConvert(&source, &target);
    BYTPut16LE(result + extmsg::kDescLength, uint16_t(capacity));
  }
  BYTPut16LE(result + extmsg::kDescScale, uint16_t(first.scale));

  const uint8_t *p = NDPeek(node, NaryNode::kSize + 2 * count);
  int at = area + capacity;
  for (int i = 0; i < count; ++i) {
    alignas(8) uint8_t scratch[32];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(argument(p, i), &v);
    const uint8_t *bytes = v.data;
    int16_t length = v.state == VAL_STATE_VALUE ? v.length : 0;
    if (v.type == 0) {
      // A null leaves the type open: the argument's static type.
      ValueDescriptor typed{};
      CMPTypeOfNode(argument(p, i), &typed);
      v.type = typed.type;
    }
    uint8_t vtype = v.type;
    if (isText(vtype)) {
      if (v.state == VAL_STATE_VALUE) EVTextOf(&v, &length, &bytes, scratch);
      vtype = uint8_t(vtype & ~VAL_COUNTED_BIT);
    }
    if (length < 0) length = 0;
    if (at + length + extmsg::kTail > size) {
      BYTPut16LE(b + extmsg::kCount, type);
      return fail(r, E2BIG);
    }
    uint8_t *d = b + extmsg::descriptor(i);
    std::memset(d, 0, extmsg::kDescriptorSize);
    d[extmsg::kDescType] = vtype;
    d[extmsg::kDescState] = v.state;
    int16_t scale = v.scale;
    bool offset = true;
    if (i == 0 && kind == EK_PAINTFUNCTION && NDWord(argument(p, 0), 0) == EK_VARIABLE) {
      // A variable's number of elements; the data field has no meaning.
      int16_t error = 0;
      const uint8_t *ref = NDPeek(argument(p, 0), VarRefNode::kSize);
      const SetEntry *e = ref ? XSVarFind(int32_t(BYTGet32LE(ref + VarRefNode::kObjectId)), &error) : nullptr;
      scale = e ? e->elementCount : 0;
      offset = false;
    }
    BYTPut16LE(d + extmsg::kDescScale, uint16_t(scale));
    BYTPut16LE(d + extmsg::kDescLength, uint16_t(length));
    if (offset) BYTPut32LE(d + extmsg::kDescOffset, uint32_t(at - area));
    if (length > 0) std::memcpy(b + at, bytes, size_t(length));
    at += length;
  }
  std::memset(b + at, 0, extmsg::kTail);
  const int text = at + extmsg::kTail - extmsg::kTypeSize;
  if (text > systemMessageMax()) {
    BYTPut16LE(b + extmsg::kCount, type);
    return fail(r, E2BIG);
  }

  if (queue < 0 && !startProgram()) {
    int e = errno;
    BYTPut16LE(b + extmsg::kCount, type);
    return fail(r, e);
  }
  const long request = extmsg::kRequest;
  std::memcpy(b, &request, sizeof request);
  if (msgsnd(queue, b, size_t(text), IPC_NOWAIT) != 0 || !receiveReply(b, size)) {
    int e = errno;
    BYTPut16LE(b + extmsg::kCapacity, uint16_t(capacity));
    BYTPut16LE(b + extmsg::kCount, type);
    return fail(r, e);
  }
  int16_t length = int16_t(BYTGet16LE(result + extmsg::kDescLength));
  if (length < 0) length = 0;
  if (length > capacity) length = capacity;
  r->type = type;
  r->state = VAL_STATE_VALUE;
  r->scale = int16_t(BYTGet16LE(result + extmsg::kDescScale));
  r->length = length;
  r->data = b + area;
  BYTPut16LE(b + extmsg::kCapacity, uint16_t(capacity));
  BYTPut16LE(b + extmsg::kCount, type);
}

void EVKillExternal() {
  if (program > 0) {
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
  }
  program = -1;
  if (queue >= 0) msgctl(queue, IPC_RMID, nullptr);
  queue = -1;
}

void EVResetExternal() {
  program = -1;
  queue = -1;
}

int EVExternalProcess() { return program; }
int EVExternalQueue() { return queue; }
