// A scripted server access program for the link tests: started by vakrun's
// transport like a real one, it notes its arguments and every request in
// the file $VAKTEST_LOG ("args q q cursors segment", then "op a1 a2" a
// line, each after "$VAKTEST_NAME " when that is set), answers its start
// with $VAKTEST_START (default 1000; "rmid": removes its queue instead,
// "exit": ends without a word) and each request
// by the next entry of $VAKTEST_REPLIES (comma-separated, default "0/1"):
//   code/success  writes the code, the success flag and the message
//                 "scripted" into the status block (vakrun's layout), replies
//   rmid          removes the queue instead of replying
//   exit          ends without replying
//   sigint        sends SIGINT to vakrun once it waits, then replies 0/1
// It ends after its reply to operation 4 or when its queue is gone.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/calllevel/cpi_shared.h"

namespace {

std::string env(const char *name, const char *otherwise) {
  const char *v = std::getenv(name);
  return v ? v : otherwise;
}

void note(const std::string &line) {
  std::string path = env("VAKTEST_LOG", "");
  if (path.empty()) return;
  std::string name = env("VAKTEST_NAME", "");
  std::ofstream out(path, std::ios::app);
  out << (name.empty() ? "" : name + " ") << line << "\n";
}

// Waits until the parent sleeps (in its wait for the reply).
void awaitParentSleeping() {
  std::string stat = "/proc/" + std::to_string(::getppid()) + "/stat";
  for (;;) {
    std::ifstream in(stat);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos || close + 2 >= all.size()) return;
    if (all[close + 2] == 'S') return;
    ::usleep(1000);
  }
}

void writeStatus(uint8_t *arena, int32_t code, bool success) {
  uint8_t *b = arena + CPI_STATUS_AT;
  BYTPut32LE(b + CPI_ST_CODE, uint32_t(code));
  BYTPut32LE(b + CPI_ST_ROWS, 0);
  std::strcpy(reinterpret_cast<char *>(b + CPI_SHARED_ST_MESSAGE), "scripted");
  b[CPI_SHARED_ST_SUCCESS] = success ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) return 2;
  note(std::string("args ") + argv[1] + " " + argv[2] + " " + argv[3] + " " + argv[4]);
  int queue = std::atoi(argv[1]);
  void *base = ::shmat(std::atoi(argv[4]), nullptr, 0);
  if (base == reinterpret_cast<void *>(-1)) return 3;
  auto *arena = static_cast<uint8_t *>(base);

  std::string start = env("VAKTEST_START", "1000");
  if (start == "rmid") {
    ::msgctl(queue, IPC_RMID, nullptr);
    return 0;
  }
  if (start == "exit") return 0;
  if (!CPISendMessage(queue, ServerProgramMessage{CPI_MESSAGE_REPLY, std::atoi(start.c_str()), 0, 0}, false))
    return 4;

  std::vector<std::string> replies;
  std::stringstream list(env("VAKTEST_REPLIES", ""));
  for (std::string item; std::getline(list, item, ',');) replies.push_back(item);
  size_t next = 0;
  ServerProgramMessage m;
  while (CPIReceiveMessage(queue, CPI_MESSAGE_REQUEST, &m)) {
    note(std::to_string(m.operation) + " " + std::to_string(m.argument1) + " " + std::to_string(m.argument2));
    std::string r = next < replies.size() ? replies[next++] : "0/1";
    if (r == "rmid") {
      ::msgctl(queue, IPC_RMID, nullptr);
      return 0;
    }
    if (r == "exit") return 0;
    if (r == "sigint") {
      awaitParentSleeping();
      ::kill(::getppid(), SIGINT);
      r = "0/1";
    }
    size_t slash = r.find('/');
    writeStatus(arena, std::atoi(r.substr(0, slash).c_str()), slash != std::string::npos && r[slash + 1] == '1');
    if (!CPISendMessage(queue, ServerProgramMessage{CPI_MESSAGE_REPLY, m.operation, 0, 0}, false)) return 5;
    if (m.operation == CPI_OP_DISCONNECT) break;
  }
  ::shmdt(base);
  return 0;
}
