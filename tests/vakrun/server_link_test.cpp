// vakrun's link to server access programs, in-process against the scripted
// access program (scripted_access_program.cpp) started from a folder of the
// test's own as SQLCPI names it: the shared arena, the start of a program
// with its queue, the connect and disconnect, one operation on the queue
// with the deadlock rollback, and the end of the link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/start/options.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "sqlgateway/calllevel/cpi_shared.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_gateway.h"
#include "temp_dir.h"
#include "vak_home.h"

namespace {

constexpr const char *kProgram = "scripted";

bool queueExists(int id) {
  msqid_ds info{};
  return id >= 0 && ::msgctl(id, IPC_STAT, &info) == 0;
}

bool segmentExists(int id) {
  shmid_ds info{};
  return id >= 0 && ::shmctl(id, IPC_STAT, &info) == 0;
}

// A segment request above this size fails as the system's limit would.
size_t segmentLimit = 0;
int limitedSegment(key_t key, size_t size, int flags) {
  if (size > segmentLimit) {
    errno = EINVAL;
    return -1;
  }
  return ::shmget(key, size, flags);
}
int noQueue(key_t, int) {
  errno = ENOSPC;
  return -1;
}

volatile sig_atomic_t interrupts = 0;
void countInterrupt(int) { interrupts = interrupts + 1; }

class ServerLink : public VakHomeTest {
 protected:
  void SetUp() override {
    writeMessages("8252ELBserver error &32\n8253WLBserver warning\n8266ELBno interface (&01)\n"
                  "8279ELBnot started: &05.\n");
    configure();
    startErrors();
    clearOutcome();
    std::string program = std::string(VAK_TEST_BIN_DIR) + "/scripted/scripted_access";
    ASSERT_EQ(::symlink(program.c_str(), dir_.file(kProgram).c_str()), 0);
    log_ = dir_.file("requests.log");
  }

  void TearDown() override {
    CNFResetForTests();
    SQLUseAccessPrograms(false);
    SQLTerminate();
    CPITestSeams() = CPISharedSeams();
    if (!CPISharedStarted()) return;
    CPIDisconnectAllShared();
    if (!CPISharedStarted()) return;
    // A test that broke a program leaves the link up: nothing of it stays.
    for (int i = 0; i < CPI_CONNECTIONS; ++i) {
      const CPIConnection &k = CPIConnectionAt(i);
      if (k.queue >= 0) ::msgctl(k.queue, IPC_RMID, nullptr);
      if (k.pid > 0) {
        ::kill(k.pid, SIGKILL);
        ::waitpid(k.pid, nullptr, 0);
      }
    }
    int segment = CPISharedSegment();
    ::shmdt(CPIArena());
    ::shmctl(segment, IPC_RMID, nullptr);
    CPIForgetArena();
  }

  void start() {
    uint8_t *status = nullptr;
    ASSERT_EQ(CPIInitShared(CPI_SHARED_CURSORS, CPI_SHARED_ARENA_SIZE, &status), 0);
    ASSERT_EQ(status, CPIArena() + CPI_STATUS_AT);
  }

  // The connect descriptor of the six connect texts.
  static int32_t descriptor() {
    int32_t d = CPIBeginDescriptor(1, nullptr, nullptr);
    for (const char *t : {"shop ", "postgres", "user", "secret", "5432", "host"})
      CPIAddVariable(CPI_INPUT, 0, int32_t(std::strlen(t)), t, 0);
    CPIEndDescriptor();
    return d;
  }

  // Connects a program under the script: its start answer, its replies and
  // its name in the log.
  int32_t connect(const std::string &name, const std::string &replies = "", const std::string &startAnswer = "1000",
                  const char *program = kProgram) {
    ScopedEnv folder("SQLCPI", dir_.path().c_str());
    ScopedEnv logged("VAKTEST_LOG", log_.c_str());
    ScopedEnv named("VAKTEST_NAME", name.c_str());
    ScopedEnv answer("VAKTEST_START", startAnswer.c_str());
    ScopedEnv script("VAKTEST_REPLIES", replies.c_str());
    return CPIConnectProgram(name.c_str(), program, descriptor());
  }

  std::vector<std::string> logged() const { return TextLines(TempDir::read(log_)); }
  // The logged lines of one program.
  std::vector<std::string> loggedBy(const std::string &name) const {
    std::vector<std::string> out;
    for (const std::string &l : logged())
      if (l.rfind(name + " ", 0) == 0) out.push_back(l.substr(name.size() + 1));
    return out;
  }
  // The queue id a program was started with (-1 when it did not log).
  int startedQueue(const std::string &name) const {
    for (const std::string &l : loggedBy(name))
      if (l.rfind("args ", 0) == 0) return std::stoi(l.substr(5));
    return -1;
  }

  TempDir dir_;
  std::string log_;
};

}  // namespace

// The arena: one segment of 64000 bytes with mode 0600, the mark 2000 at
// byte 8, the status block at 12 (cleared, success set) and the first
// descriptor at 284.
TEST_F(ServerLink, InitSharedLaysTheArenaOutInTheSegment) {
  start();
  shmid_ds info{};
  ASSERT_EQ(::shmctl(CPISharedSegment(), IPC_STAT, &info), 0);
  EXPECT_EQ(info.shm_segsz, size_t(64000));
  EXPECT_EQ(info.shm_perm.mode & 0777, 0600);
  const uint8_t *a = CPIArena();
  EXPECT_EQ(a[8], 0xd0);
  EXPECT_EQ(a[9], 0x07);
  const uint8_t *status = a + 12;
  EXPECT_EQ(std::memcmp(status, "\0\0\0\0\0\0\0\0", 8), 0);
  EXPECT_EQ(status[268], 1);
  CPISetFailure(-100101);
  CPISetStatusMessage("m");
  EXPECT_EQ(std::memcmp(status, "\xfb\x78\xfe\xff", 4), 0);
  EXPECT_EQ(status[8], 'm');
  EXPECT_EQ(status[268], 0);
  EXPECT_STREQ(CPIStatusState(), "");
  EXPECT_EQ(CPIBeginDescriptor(1, nullptr, nullptr), 284);
}

TEST_F(ServerLink, InitSharedRefusals) {
  uint8_t *status = reinterpret_cast<uint8_t *>(1);
  EXPECT_EQ(CPIInitShared(0, CPI_SHARED_ARENA_SIZE, &status), -100002);
  EXPECT_EQ(status, nullptr);
  CPITestSeams().makeSegment = limitedSegment;
  segmentLimit = 32000;
  EXPECT_EQ(CPIInitShared(CPI_SHARED_CURSORS, CPI_SHARED_ARENA_SIZE, &status), -100004);
  EXPECT_FALSE(CPIStarted());
  CPITestSeams() = CPISharedSeams();
  start();
  uint8_t *first = CPIArena();
  EXPECT_EQ(CPIInitShared(CPI_SHARED_CURSORS, CPI_SHARED_ARENA_SIZE, &status), -100001);
  EXPECT_EQ(status, nullptr);
  EXPECT_EQ(CPIArena(), first);
}

// A connect starts the program with the queue id twice, the cursor count
// and the segment id; its queue has mode 0600; the connect operation
// carries the descriptor's offset.
TEST_F(ServerLink, ConnectStartsTheProgramOnItsOwnQueue) {
  start();
  int32_t index = connect("a");
  ASSERT_EQ(index, 0) << CPIStatusCode();
  const CPIConnection &k = CPIConnectionAt(0);
  EXPECT_TRUE(k.inUse);
  EXPECT_TRUE(k.started);
  msqid_ds info{};
  ASSERT_EQ(::msgctl(k.queue, IPC_STAT, &info), 0);
  EXPECT_EQ(info.msg_perm.mode & 0777, 0600);
  std::string q = std::to_string(k.queue);
  EXPECT_EQ(loggedBy("a"), (std::vector<std::string>{"args " + q + " " + q + " 64 " + std::to_string(CPISharedSegment()),
                                                     "3 284 0"}));
  EXPECT_EQ(CPIHighestConnection(), 0);
}

// The refusals before a program is started, and the open name.
TEST_F(ServerLink, ConnectRefusals) {
  start();
  ASSERT_EQ(connect("open"), 0);
  struct Case {
    std::string name;
    const char *program;
    int32_t result, code;
  } cases[] = {
      {std::string(19, 'n'), kProgram, -1, -100019},
      {"fine", "scripted9", -1, -100020},
      {"OPEN", kProgram, 0, -100005},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(connect(c.name, "", "1000", c.program), c.result) << c.name;
    EXPECT_EQ(CPIStatusCode(), c.code) << c.name;
    EXPECT_FALSE(CPIStatusSuccess()) << c.name;
  }
  EXPECT_EQ(CPIHighestConnection(), 0);
  ASSERT_EQ(CPIBegin(true), 0);
  EXPECT_EQ(connect("later"), -1);
  EXPECT_EQ(CPIStatusCode(), -100016);
  int starts = 0;
  for (const std::string &l : logged()) starts += l.find(" args ") != std::string::npos;
  EXPECT_EQ(starts, 1) << "only the first program was started";
}

// A program that does not come up: the connect fails with its code, its
// queue is gone and its entry given back.
TEST_F(ServerLink, AFailedStartLeavesNothing) {
  start();
  struct Case {
    const char *program, *startAnswer;
    int32_t code;
  } cases[] = {
      {"missing", "1000", -100023},  // the exec fails, the child exits with 1
      {kProgram, "999", -100023},    // the first answer is not 1000
      {kProgram, "rmid", -100018},   // the wait fails
      {kProgram, "exit", -100018},   // the program ends without a word
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "p" + std::to_string(n++);
    EXPECT_EQ(connect(name, "", c.startAnswer, c.program), -1) << name;
    EXPECT_EQ(CPIStatusCode(), c.code) << name;
    EXPECT_EQ(CPIHighestConnection(), -1) << name;
    EXPECT_FALSE(CPIConnectionAt(0).started) << name;
    if (c.program == std::string(kProgram)) {
      EXPECT_NE(startedQueue(name), -1) << name;
      EXPECT_FALSE(queueExists(startedQueue(name))) << name;
    }
  }
  connect("q", "", "1000", "missing");
  EXPECT_EQ(std::string(CPIStatusMessage()), dir_.path() + "/missing");
  // A connect refused by the server gives the entry back too.
  EXPECT_EQ(connect("refused", "-100039/0"), -1);
  EXPECT_EQ(CPIStatusCode(), -100039);
  EXPECT_EQ(CPIHighestConnection(), -1);
  EXPECT_FALSE(queueExists(startedQueue("refused")));
}

TEST_F(ServerLink, NoQueueAndTheSeventeenthConnection) {
  start();
  CPITestSeams().makeQueue = noQueue;
  EXPECT_EQ(connect("none"), -1);
  EXPECT_EQ(CPIStatusCode(), -100022);
  EXPECT_EQ(CPIHighestConnection(), -1);
  CPITestSeams() = CPISharedSeams();
  for (int i = 0; i < 16; ++i) ASSERT_EQ(connect("c" + std::to_string(i)), i);
  EXPECT_EQ(connect("c16"), -1);
  EXPECT_EQ(CPIStatusCode(), -100021);
  EXPECT_EQ(CPIHighestConnection(), 15);
}

// A request is a type-1 message of 12 bytes: operation, argument 1 and
// argument 2, little-endian.
TEST_F(ServerLink, ARequestIsTwelveBytes) {
  int q = ::msgget(IPC_PRIVATE, IPC_CREAT | 0600);
  ASSERT_GE(q, 0);
  ASSERT_TRUE(CPISendMessage(q, ServerProgramMessage{1, 6, 284, -2}, true));
  struct {
    long type;
    uint8_t text[64];
  } raw{};
  EXPECT_EQ(::msgrcv(q, &raw, sizeof raw.text, 0, 0), 12);
  EXPECT_EQ(raw.type, 1);
  EXPECT_EQ(std::memcmp(raw.text, "\x06\0\0\0\x1c\x01\0\0\xfe\xff\xff\xff", 12), 0);
  ::msgctl(q, IPC_RMID, nullptr);
}

// An operation travels with its two arguments and its answer's status is
// the program's.
TEST_F(ServerLink, QueueDispatchCarriesTheOperation) {
  start();
  ASSERT_EQ(connect("a", "0/1,-100102/0"), 0);
  EXPECT_EQ(CPIQueueDispatch(0, CPI_OP_OPEN, 700, 900), 0);
  EXPECT_EQ(CPIStatusCode(), -100102);
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_STREQ(CPIStatusMessage(), "scripted");
  EXPECT_EQ(loggedBy("a").back(), "6 700 900");
}

// SIGINT is ignored while the answer is awaited: the request is answered,
// the test's handler sees nothing and is in force again afterwards.
TEST_F(ServerLink, SigintDuringTheWaitLeavesNoRequestUnanswered) {
  start();
  ASSERT_EQ(connect("a", "0/1,sigint"), 0);
  struct sigaction mine {}, before{}, after{};
  mine.sa_handler = countInterrupt;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &mine, &before), 0);
  interrupts = 0;
  EXPECT_EQ(CPIQueueDispatch(0, CPI_OP_FETCH, 300, 0), 0);
  EXPECT_EQ(CPIStatusCode(), 0);
  EXPECT_TRUE(CPIStatusSuccess());
  ::sigaction(SIGINT, &before, &after);
  EXPECT_EQ(interrupts, 0);
  EXPECT_EQ(after.sa_handler, countInterrupt);
}

TEST_F(ServerLink, SendAndReceiveFailures) {
  start();
  ASSERT_EQ(connect("a"), 0);
  ASSERT_EQ(connect("b", "0/1,rmid"), 1);
  ::msgctl(CPIConnectionAt(0).queue, IPC_RMID, nullptr);
  EXPECT_EQ(CPIQueueDispatch(0, CPI_OP_EXECUTE, 300, 0), -100017);
  EXPECT_EQ(CPIStatusCode(), -100017);
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_EQ(CPIQueueDispatch(1, CPI_OP_EXECUTE, 300, 0), -100018);
  EXPECT_EQ(CPIStatusCode(), -100018);
  EXPECT_FALSE(CPIStatusSuccess());
}

// A deadlock reported by one server rolls back every other open one, ends
// the server transaction and keeps the deadlock in the status.
TEST_F(ServerLink, DeadlockRollsBackTheOtherConnections) {
  start();
  ASSERT_EQ(connect("a"), 0);
  ASSERT_EQ(connect("b", "0/1,0/1,-100101/0"), 1);
  ASSERT_EQ(connect("c"), 2);
  ASSERT_EQ(CPIBegin(true), 0);
  ASSERT_TRUE(CPITransactionActive());
  EXPECT_EQ(CPIQueueDispatch(1, CPI_OP_EXECUTE, 300, 0), 0);
  EXPECT_EQ(CPIStatusCode(), -100101);
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_STREQ(CPIStatusMessage(), "scripted");
  EXPECT_FALSE(CPITransactionActive());
  EXPECT_TRUE(CPIDeadlockOccurred());
  EXPECT_EQ(loggedBy("a").back(), "15 0 0");
  EXPECT_EQ(loggedBy("c").back(), "15 0 0");
  EXPECT_EQ(loggedBy("b").back(), "11 300 0");
  EXPECT_EQ(logged().back(), "c 15 0 0") << "the others in index order";
}

TEST_F(ServerLink, DisconnectProgram) {
  start();
  ASSERT_EQ(connect("a"), 0);
  ASSERT_EQ(connect("b"), 1);
  int queueOfA = CPIConnectionAt(0).queue;
  pid_t programOfA = CPIConnectionAt(0).pid;
  EXPECT_EQ(CPIDisconnectProgram(2), -100025);
  EXPECT_EQ(CPIDisconnectProgram(-1), -100025);
  ASSERT_EQ(CPIBegin(true), 0);
  EXPECT_EQ(CPIDisconnectProgram(0), -100016);
  ASSERT_EQ(CPIRollback(), 0);
  int32_t area = descriptor();
  ASSERT_EQ(CPIOpenProcedureArea(0, area), 0);
  EXPECT_EQ(CPIDisconnectProgram(0), -100044);
  ASSERT_EQ(CPICloseProcedureArea(0), 0);

  EXPECT_EQ(CPIDisconnectProgram(0), 0);
  EXPECT_EQ(loggedBy("a").back(), "4 0 0");
  EXPECT_FALSE(queueExists(queueOfA));
  EXPECT_EQ(::kill(programOfA, 0), -1) << "the program has ended and is reaped";
  EXPECT_FALSE(CPIConnectionAt(0).inUse);
  EXPECT_EQ(CPIHighestConnection(), 1);
  EXPECT_EQ(CPIDisconnectProgram(0), -100006);
  // The free entry is taken again.
  EXPECT_EQ(connect("c"), 0);
}

// The end of the link: every open connection from the highest index down,
// then the segment detached and removed; nothing of it stays.
TEST_F(ServerLink, DisconnectAllSharedEndsEverything) {
  start();
  std::vector<int> queues;
  for (const char *name : {"a", "b", "c"}) {
    ASSERT_GE(connect(name), 0);
    queues.push_back(CPIConnectionAt(CPIHighestConnection()).queue);
  }
  int segment = CPISharedSegment();
  EXPECT_EQ(CPIDisconnectAllShared(), 0);
  std::vector<std::string> ends;
  for (const std::string &l : logged())
    if (l.find(" 4 0 0") != std::string::npos) ends.push_back(l);
  EXPECT_EQ(ends, (std::vector<std::string>{"c 4 0 0", "b 4 0 0", "a 4 0 0"}));
  EXPECT_FALSE(CPIStarted());
  EXPECT_FALSE(CPISharedStarted());
  EXPECT_EQ(CPIHighestConnection(), -1);
  EXPECT_FALSE(segmentExists(segment));
  for (int q : queues) EXPECT_FALSE(queueExists(q));
  // A second end has nothing to do.
  EXPECT_EQ(CPIDisconnectAllShared(), 0);
}

// A program that refuses the disconnect stops the end: the segment stays.
TEST_F(ServerLink, DisconnectAllSharedStopsAtAFailure) {
  start();
  ASSERT_EQ(connect("a"), 0);
  ASSERT_EQ(connect("b", "0/1,-100006/0"), 1);
  EXPECT_EQ(CPIDisconnectAllShared(), -100006);
  EXPECT_TRUE(CPISharedStarted());
  EXPECT_TRUE(segmentExists(CPISharedSegment()));
  EXPECT_EQ(loggedBy("a").size(), size_t(2)) << "a is not asked once b refused";
}

// The status block in vakrun's layout as a program writes it: the code at
// +0, the row count at +4, the message at +8 and the success flag at +268
// are what the gateway's mapping reads.
TEST_F(ServerLink, TheGatewayReadsTheStatusInVakrunsLayout) {
  start();
  uint8_t *b = CPIArena() + 12;
  struct Case {
    const char code[4];
    uint8_t success;
    const char *message;
    int16_t error;
  } cases[] = {
      {{5, 0, 0, 0}, 1, "warned", 0},                                // success set: a warning only
      {{5, 0, 0, 0}, 0, "failed", 8252},                             // cleared: the server's error
      {{'\x49', '\x79', '\xfe', '\xff'}, 0, "/home/tarvosk", 8279},  // -100023
  };
  for (const Case &c : cases) {
    std::memset(b, 0, 272);
    std::memcpy(b, c.code, 4);
    b[4] = 3;
    std::strcpy(reinterpret_cast<char *>(b + 8), c.message);
    b[268] = c.success;
    clearOutcome();
    int16_t error = 0;
    SQLMapStatus(SQL_MAP_GENERAL, &error, SRV_KIND_JDBC);
    EXPECT_EQ(error, c.error) << c.message;
    EXPECT_EQ(CPIStatusRows(), 3);
    EXPECT_STREQ(SQLState().lastStatus.message, c.message);
  }
}

// vakrun's CONNECT: the first one starts the shared arena (8266 when it
// cannot), the server list gives the server its kind until the connection
// reports a product the gateway knows, and DISCONNECT ends the program.
TEST_F(ServerLink, ConnectOfTheGatewayGoesThroughTheLink) {
  home.write(SRV_ALIAS_FILE, "20 tarvosk pg\n");
  std::string record(12, '\0');
  record[0] = 4;  // the kind of "tarvosk" in the list
  record.replace(2, 7, "TARVOSK");
  home.write(SRV_SERVER_LIST_FILE, std::string("\x01\0", 2) + std::string(10, '\0') + record);
  ASSERT_EQ(::symlink((std::string(VAK_TEST_BIN_DIR) + "/scripted/scripted_access").c_str(), dir_.file("tarvosk").c_str()), 0);
  ScopedEnv folder("SQLCPI", dir_.path().c_str());
  SQLUseAccessPrograms(true);
  ASSERT_EQ(SQLInit(), 0);
  const char *unlisted[SQL_CONNECT_TEXTS] = {"shop", "someproduct", "u", "p", "1", "h"};
  CPITestSeams().makeSegment = limitedSegment;
  segmentLimit = 1000;
  EXPECT_EQ(SQLConnectAlias("pg", unlisted), 0);
  EXPECT_EQ(lastRaised(), 8266);
  EXPECT_FALSE(CPIStarted());
  CPITestSeams() = CPISharedSeams();

  clearOutcome();
  EXPECT_EQ(SQLConnectAlias("pg", unlisted), 0);
  ASSERT_TRUE(CPISharedStarted());
  EXPECT_EQ(SQLIsConnected("pg", 2), 1);
  EXPECT_EQ(SRVServerKind(20), 4) << "the list's kind";
  EXPECT_EQ(CPIConnectionAt(0).kind, 4);
  pid_t program = CPIConnectionAt(0).pid;
  EXPECT_EQ(SQLDisconnectAlias("pg"), 0);
  EXPECT_EQ(::kill(program, 0), -1) << "the program has ended";

  const char *postgres[SQL_CONNECT_TEXTS] = {"shop", "postgres", "u", "p", "1", "h"};
  EXPECT_EQ(SQLConnectAlias("pg", postgres), 0);
  EXPECT_EQ(SRVServerKind(20), 2) << "the product's kind wins";
  EXPECT_EQ(CPIConnectionAt(0).kind, 2);
  EXPECT_EQ(lastRaised(), 0);
}
