// zevaruv: the stand-in external-function program. Started by the agent with
// the id of a System V message queue as its only argument, it reads type-1
// request messages from the queue and answers each with a type-2 reply of
// the same layout (src/interpreter/builtins/external_message.h). The function
// is named by the second argument's text:
//   upper     the third argument in capital letters
//   concat    the third and later arguments one after the other
//   describe  "type/state/length/scale" of every argument, separated by blanks
//   oversize  a result 10 bytes longer than the capacity (the agent cuts it)
//   queue     the queue id as decimal text
//   pid       this program's process id as decimal text
//   exit      ends at once, without a reply
// any other name gives an empty result. The program ends, removing the
// queue, when its agent is gone or the queue is removed.
#include <sys/ipc.h>
#include <sys/msg.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "interpreter/builtins/external_message.h"

namespace {

constexpr size_t kMaxMessage = 65536;
constexpr long kPollNs = 5000000;

struct Argument {
  int type = 0, state = 0, scale = 0, length = 0;
  std::string bytes;
};

// The request's arguments; false when the message does not hold them.
bool readArguments(const uint8_t *m, size_t size, std::vector<Argument> *out) {
  if (size < size_t(extmsg::kArgs)) return false;
  const int n = int16_t(BYTGet16LE(m + extmsg::kCount));
  const int capacity = int16_t(BYTGet16LE(m + extmsg::kCapacity));
  if (n < 0 || capacity < 0 || size_t(extmsg::dataArea(n) + capacity) > size) return false;
  const size_t area = size_t(extmsg::dataArea(n));
  for (int i = 0; i < n; ++i) {
    const uint8_t *d = m + extmsg::descriptor(i);
    Argument a;
    a.type = d[extmsg::kDescType];
    a.state = d[extmsg::kDescState];
    a.scale = int16_t(BYTGet16LE(d + extmsg::kDescScale));
    a.length = int16_t(BYTGet16LE(d + extmsg::kDescLength));
    const uint32_t offset = BYTGet32LE(d + extmsg::kDescOffset);
    if (a.length > 0 && area + offset + size_t(a.length) <= size)
      a.bytes.assign(reinterpret_cast<const char *>(m + area + offset), size_t(a.length));
    out->push_back(a);
  }
  return true;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Computes the reply into m (the request); its size.
size_t answer(uint8_t *m, size_t size, int queue) {
  std::vector<Argument> args;
  readArguments(m, size, &args);
  const std::string function = args.size() > 1 ? trimmed(args[1].bytes) : "";
  const int n = int16_t(BYTGet16LE(m + extmsg::kCount));
  const int capacity = int16_t(BYTGet16LE(m + extmsg::kCapacity));
  std::string result;
  if (function == "upper" && args.size() > 2) {
    result = args[2].bytes;
    for (char &c : result) c = char(std::toupper(static_cast<unsigned char>(c)));
  } else if (function == "concat") {
    for (size_t i = 2; i < args.size(); ++i) result += args[i].bytes;
  } else if (function == "describe") {
    for (const Argument &a : args) {
      if (!result.empty()) result += ' ';
      result += std::to_string(a.type) + "/" + std::to_string(a.state) + "/" + std::to_string(a.length) + "/" +
                std::to_string(a.scale);
    }
  } else if (function == "oversize") {
    result.assign(size_t(capacity + 10), 'x');
  } else if (function == "queue") {
    result = std::to_string(queue);
  } else if (function == "pid") {
    result = std::to_string(long(getpid()));
  }
  const size_t area = size_t(extmsg::dataArea(n));
  size_t end = area + result.size() + extmsg::kTail;
  if (end > kMaxMessage) {
    result.resize(kMaxMessage - area - extmsg::kTail);
    end = kMaxMessage;
  }
  std::memcpy(m + area, result.data(), result.size());
  uint8_t *r = m + extmsg::kResult;
  BYTPut16LE(r + extmsg::kDescLength, uint16_t(result.size()));
  const long reply = extmsg::kReply;
  std::memcpy(m, &reply, sizeof reply);
  return std::max(size, end);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: zevaruv <queue id>\n", stderr);
    return 2;
  }
  const int queue = std::atoi(argv[1]);
  const pid_t agent = getppid();
  std::vector<uint8_t> m(kMaxMessage + extmsg::kTypeSize);
  for (;;) {
    ssize_t got = msgrcv(queue, m.data(), kMaxMessage, extmsg::kRequest, IPC_NOWAIT | MSG_NOERROR);
    if (got < 0) {
      if (errno != ENOMSG && errno != EINTR) return 0;  // the queue is gone
      if (getppid() != agent) {
        msgctl(queue, IPC_RMID, nullptr);
        return 0;
      }
      timespec t{0, kPollNs};
      nanosleep(&t, nullptr);
      continue;
    }
    const size_t size = size_t(got) + extmsg::kTypeSize;
    std::vector<Argument> args;
    readArguments(m.data(), size, &args);
    if (args.size() > 1 && trimmed(args[1].bytes) == "exit") return 0;
    const size_t reply = answer(m.data(), size, queue);
    if (msgsnd(queue, m.data(), reply - extmsg::kTypeSize, 0) != 0) return 0;
  }
}
