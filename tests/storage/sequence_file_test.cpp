// The sequence file in a folder of each test: its creation, drawing and
// writing numbers, enable flags and the slot statement, refused slots, the
// 8-byte slot locks seen from other processes, lock time-outs, and two
// processes drawing from one slot at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "storage/records/sequence_file.h"
#include "storage_fixture.h"
#include "value_store.h"
#include "runtime/values/values.h"

namespace {

// A forked child running body (its result the exit status); killed and
// reaped when the object goes. The child ends by itself after 60 seconds.
class Forked {
 public:
  explicit Forked(const std::function<int()> &body) {
    pid_ = fork();
    if (pid_ == 0) {
      alarm(60);
      _exit(body());
    }
  }
  ~Forked() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status, or -1 when it did not exit normally.
  int join() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (fd[0] >= 0) close(fd[0]);
    fd[0] = -1;
  }
  void closeWrite() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
  void put(char c) { EXPECT_EQ(write(fd[1], &c, 1), 1); }
  bool get() {
    char c;
    return read(fd[0], &c, 1) == 1;
  }
};

// Locks (or tries to lock) bytes [at, at + 8) of sequence.vak from a
// process of its own descriptor.
bool lockBytes(int fd, off_t at, int how) { return lseek(fd, at, SEEK_SET) == at && lockf(fd, how, 8) == 0; }

// Whether another process can lock the 8 bytes of the slot at once.
bool slotFreeForOthers(int slot) {
  Forked probe([slot] {
    int fd = open("sequence.vak", O_RDWR);
    return fd >= 0 && lockBytes(fd, off_t(slot) * 8, F_TLOCK) ? 0 : 1;
  });
  return probe.join() == 0;
}

// Values of the slot statement (the interpreter evaluates its operand).
ValueStore operandData;
ValueDescriptor text(const std::string &s, uint8_t type = VAL_CHAR) { return operandData.text(s, type); }
ValueDescriptor number(double v, uint8_t state = VAL_STATE_VALUE) {
  return operandData.number(v, VAL_DOUBLE, state);
}

class SequenceFile : public StorageTest {
 protected:
  std::unique_ptr<ScopedChdir> inDb;

  void SetUp() override {
    StorageTest::SetUp();
    home.write("errors.vak",
               "0000ELBno message &99\n4814ELBbad slot value\n8284ELBno file &05\n8285ELB&05|&07\n");
    ERRInit("/dev/tty");
    clearOutcome();
    inDb = std::make_unique<ScopedChdir>(db.path());
    operandData.clear();
  }
  void TearDown() override {
    SEQClose();
    inDb.reset();
    StorageTest::TearDown();
  }

  // The slot's 8 bytes on disk.
  std::string slotBytes(int slot) { return disk(path("sequence.vak")).substr(size_t(slot) * 8, 8); }
  static std::string le(double v) {
    uint8_t b[8];
    BYTPutDoubleLE(b, v);
    return std::string(reinterpret_cast<char *>(b), 8);
  }
  // Expects a failed access with the given reason.
  void expectFailure(int result, const char *slotText, const char *reason) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lastRaised(), 8285);
    EXPECT_EQ(std::string(ERRLastMessage()), std::string(slotText) + "|" + reason);
    EXPECT_EQ(SEQLastValue(), 0);
    clearOutcome();
  }
};

TEST_F(SequenceFile, NewFileIsEightyThousandZeroBytesGroupShared) {
  ASSERT_EQ(SEQOpen(), 0);
  EXPECT_EQ(disk(path("sequence.vak")), std::string(80000, '\0'));
  struct stat st;
  ASSERT_EQ(stat(path("sequence.vak").c_str(), &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0660u & ~mask);

  // An existing file is opened as it is.
  double v = 12;
  ASSERT_EQ(SEQAccess(SEQ_WRITE, 9998, &v), 1);
  ASSERT_EQ(SEQOpen(), 0);
  ASSERT_EQ(SEQAccess(SEQ_READ, 9998, &v), 1);
  EXPECT_EQ(v, 12);
}

TEST_F(SequenceFile, DrawingNeedsAPositiveStartThenCountsOn) {
  ASSERT_EQ(SEQOpen(), 0);
  double v = 0;
  expectFailure(SEQAccess(SEQ_NEXT, 5, &v), "0005", "not properly initialized");
  EXPECT_EQ(slotBytes(5), std::string(8, '\0'));

  v = 100;
  ASSERT_EQ(SEQAccess(SEQ_WRITE, 5, &v), 1);
  EXPECT_EQ(SEQLastValue(), 100);
  for (double expected : {100.0, 101.0, 102.0}) {
    v = 0;
    ASSERT_EQ(SEQAccess(SEQ_NEXT, 5, &v), 1);
    EXPECT_EQ(v, expected);
    EXPECT_EQ(SEQLastValue(), expected);
  }
  // 103 in little-endian IEEE form: 0x4059C00000000000.
  EXPECT_EQ(slotBytes(5), std::string("\0\0\0\0\0\xc0\x59\x40", 8));
  EXPECT_EQ(slotBytes(5), le(103));
  ASSERT_EQ(SEQAccess(SEQ_READ, 5, &v), 1);
  EXPECT_EQ(v, 103);
  EXPECT_EQ(slotBytes(4), std::string(8, '\0'));
  EXPECT_EQ(slotBytes(6), std::string(8, '\0'));

  // A test resets the last value and leaves the buffer alone.
  v = -7;
  EXPECT_EQ(SEQAccess(SEQ_TEST, 5, &v), 1);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(SEQLastValue(), 0);
}

TEST_F(SequenceFile, SlotsOutsideTheUsableRangeAreRefused) {
  ASSERT_EQ(SEQOpen(), 0);
  std::string before = disk(path("sequence.vak"));
  struct Case {
    int slot;
    const char *text;
  };
  for (Case c : {Case{-1, "-001"}, Case{9999, "9999"}, Case{10000, "10000"}, Case{-32768, "-32768"}}) {
    for (int mode : {SEQ_NEXT, SEQ_WRITE, SEQ_TEST, SEQ_READ}) {
      double v = 5;
      expectFailure(SEQAccess(mode, c.slot, &v), c.text, "an invalid slot number");
    }
  }
  EXPECT_EQ(disk(path("sequence.vak")), before);
}

TEST_F(SequenceFile, WithoutTheFileEveryAccessFails) {
  double v = 1;
  expectFailure(SEQAccess(SEQ_WRITE, 3, &v), "0003", "file \"sequence.vak\" not found");
  expectFailure(SEQAccess(SEQ_READ, 3, &v), "0003", "file \"sequence.vak\" not found");
  EXPECT_EQ(SEQAccess(SEQ_TEST, 3, &v), 1);  // no file access
}

TEST_F(SequenceFile, OpenFailureRaises8284) {
  ASSERT_EQ(mkdir(path("sequence.vak").c_str(), 0770), 0);  // not a file
  EXPECT_EQ(SEQOpen(), 8284);
  EXPECT_EQ(lastRaised(), 8284);
  EXPECT_STREQ(ERRLastMessage(), "no file sequence.vak");
  clearOutcome();
  double v = 1;
  expectFailure(SEQAccess(SEQ_WRITE, 0, &v), "0000", "file \"sequence.vak\" not found");
}

TEST_F(SequenceFile, ShortFileGivesAReadErrorAndLeavesTheSlotUnlocked) {
  ASSERT_EQ(SEQOpen(), 0);
  ASSERT_EQ(truncate(path("sequence.vak").c_str(), 20), 0);
  double v = 0;
  expectFailure(SEQAccess(SEQ_READ, 2, &v), "0002", "a read error");
  EXPECT_TRUE(slotFreeForOthers(2));
  expectFailure(SEQAccess(SEQ_NEXT, 9, &v), "0009", "a read error");
  EXPECT_TRUE(slotFreeForOthers(9));
}

TEST_F(SequenceFile, SlotIsUnlockedAfterEveryAccess) {
  ASSERT_EQ(SEQOpen(), 0);
  double v = 0;
  expectFailure(SEQAccess(SEQ_NEXT, 5, &v), "0005", "not properly initialized");
  EXPECT_TRUE(slotFreeForOthers(5));
  v = 1;
  ASSERT_EQ(SEQAccess(SEQ_WRITE, 5, &v), 1);
  ASSERT_EQ(SEQAccess(SEQ_NEXT, 5, &v), 1);
  ASSERT_EQ(SEQAccess(SEQ_READ, 5, &v), 1);
  EXPECT_TRUE(slotFreeForOthers(5));
}

TEST_F(SequenceFile, AnAccessLocksExactlyItsEightBytes) {
  configure("timeout 0\n");
  ASSERT_EQ(SEQOpen(), 0);
  Pipe ready, release;
  Forked holder([&] {
    int fd = open("sequence.vak", O_RDWR);
    if (fd < 0 || !lockBytes(fd, 4 * 8, F_LOCK)) return 1;
    ready.put('r');
    release.get();
    return 0;
  });
  ready.closeWrite();
  ASSERT_TRUE(ready.get());

  double v = 10;
  EXPECT_EQ(SEQAccess(SEQ_WRITE, 3, &v), 1);  // neighbours do not wait
  EXPECT_EQ(SEQAccess(SEQ_WRITE, 5, &v), 1);
  v = 11;
  expectFailure(SEQAccess(SEQ_WRITE, 4, &v), "0004", "a lock error");
  EXPECT_EQ(slotBytes(4), std::string(8, '\0'));
  release.put('x');
  EXPECT_EQ(holder.join(), 0);
  EXPECT_EQ(SEQAccess(SEQ_WRITE, 4, &v), 1);
  EXPECT_EQ(slotBytes(4), le(11));
}

TEST_F(SequenceFile, WaitForAHeldSlotEndsAfterTheTimeout) {
  configure("timeout 1\n");
  ASSERT_EQ(SEQOpen(), 0);
  Pipe ready, release;
  Forked holder([&] {
    int fd = open("sequence.vak", O_RDWR);
    if (fd < 0 || !lockBytes(fd, 7 * 8, F_LOCK)) return 1;
    ready.put('r');
    release.get();
    return 0;
  });
  ready.closeWrite();
  ASSERT_TRUE(ready.get());
  auto start = std::chrono::steady_clock::now();
  double v = 3;
  expectFailure(SEQAccess(SEQ_WRITE, 7, &v), "0007", "a lock error");
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(5));
  release.put('x');
  EXPECT_EQ(holder.join(), 0);
}

TEST_F(SequenceFile, WithoutATimeoutTheAccessWaitsForTheHolder) {
  ASSERT_EQ(SEQOpen(), 0);  // "timeout" -1: the kernel waits
  double v = 40;
  ASSERT_EQ(SEQAccess(SEQ_WRITE, 8, &v), 1);
  Pipe ready;
  Forked holder([&] {
    int fd = open("sequence.vak", O_RDWR);
    if (fd < 0 || !lockBytes(fd, 8 * 8, F_LOCK)) return 1;
    ready.put('r');
    usleep(300 * 1000);
    return 0;  // the lock goes with the process
  });
  ready.closeWrite();
  ASSERT_TRUE(ready.get());
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SEQAccess(SEQ_NEXT, 8, &v), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(v, 40);
  EXPECT_EQ(holder.join(), 0);
}

TEST_F(SequenceFile, DeadlockReportedByTheKernelIsTriedAgain) {
  // This process holds a byte of another file; the holder of slot 3 waits
  // for that byte, so waiting for slot 3 would close a cycle: the kernel
  // refuses with EDEADLK until the holder gives up its wait after a second
  // and ends, and the access then goes through.
  ASSERT_EQ(SEQOpen(), 0);
  int other = open(path("other").c_str(), O_RDWR | O_CREAT, 0660);
  ASSERT_GE(other, 0);
  ASSERT_TRUE(lockBytes(other, 0, F_LOCK));
  Pipe ready;
  Forked holder([&] {
    int fd = open("sequence.vak", O_RDWR);
    int mine = open("other", O_RDWR);
    if (fd < 0 || mine < 0 || !lockBytes(fd, 3 * 8, F_LOCK)) return 1;
    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    sigaction(SIGALRM, &quiet, nullptr);  // no restart: the wait below ends
    ready.put('r');
    alarm(1);
    lockBytes(mine, 0, F_LOCK);
    return 0;
  });
  ready.closeWrite();
  ASSERT_TRUE(ready.get());
  usleep(200 * 1000);  // the holder is waiting for the byte now

  testing::internal::CaptureStderr();
  double v = 77;
  int result = SEQAccess(SEQ_WRITE, 3, &v);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 1);
  EXPECT_NE(said.find("errno=" + std::to_string(EDEADLK)), std::string::npos) << said;
  EXPECT_EQ(slotBytes(3), le(77));
  EXPECT_EQ(holder.join(), 0);
  close(other);
}

TEST_F(SequenceFile, TwoProcessesDrawingFromOneSlotNeverGetTheSameNumber) {
  ASSERT_EQ(SEQOpen(), 0);
  double v = 1;
  ASSERT_EQ(SEQAccess(SEQ_WRITE, 1, &v), 1);
  constexpr int kDraws = 3000;
  Pipe go, out[2];
  std::vector<std::unique_ptr<Forked>> drawers;
  for (int c = 0; c < 2; ++c) {
    Pipe &o = out[c];
    drawers.push_back(std::make_unique<Forked>([&] {
      go.closeWrite();
      o.closeRead();
      if (SEQOpen() != 0) return 1;  // a descriptor of its own, like an agent
      go.get();                      // start together
      std::vector<double> got;
      for (int i = 0; i < kDraws; ++i) {
        double n = 0;
        if (SEQAccess(SEQ_NEXT, 1, &n) != 1) return 2;
        got.push_back(n);
      }
      size_t bytes = got.size() * sizeof(double);
      return write(o.fd[1], got.data(), bytes) == ssize_t(bytes) ? 0 : 3;
    }));
  }
  go.closeRead();
  go.closeWrite();  // both see the end of the pipe at once
  std::set<double> all;
  for (int c = 0; c < 2; ++c) {
    out[c].closeWrite();
    std::vector<double> got(kDraws);
    size_t want = sizeof(double) * kDraws, have = 0;
    while (have < want) {
      ssize_t n = read(out[c].fd[0], reinterpret_cast<char *>(got.data()) + have, want - have);
      if (n <= 0) break;
      have += size_t(n);
    }
    EXPECT_EQ(have, want) << "drawer " << c;
    EXPECT_EQ(drawers[size_t(c)]->join(), 0) << "drawer " << c;
    for (size_t i = 0; i * sizeof(double) < have; ++i) {
      if (i > 0) {
        EXPECT_LT(got[i - 1], got[i]);
      }
      EXPECT_TRUE(all.insert(got[i]).second) << "number " << got[i] << " handed out twice";
    }
  }
  EXPECT_EQ(all.size(), size_t(2 * kDraws));
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), 2 * kDraws);
  ASSERT_EQ(SEQAccess(SEQ_READ, 1, &v), 1);
  EXPECT_EQ(v, 2 * kDraws + 1);
}

TEST_F(SequenceFile, SwitchingSlotsOffAndOn) {
  ASSERT_EQ(SEQOpen(), 0);
  ASSERT_EQ(SEQSetSlots(7, number(30)), 0);
  ASSERT_EQ(SEQSetSlots(7, text("OFF")), 0);
  double v = 99;
  EXPECT_EQ(SEQAccess(SEQ_NEXT, 7, &v), -1);
  EXPECT_EQ(v, 99);
  EXPECT_EQ(SEQAccess(SEQ_TEST, 7, &v), -1);
  EXPECT_EQ(SEQAccess(SEQ_READ, 7, &v), 1);  // reading still works
  EXPECT_EQ(v, 30);
  EXPECT_EQ(SEQAccess(SEQ_TEST, 8, &v), 1);  // only slot 7 is off
  EXPECT_EQ(slotBytes(7), le(30));           // a disabled draw changes nothing

  ASSERT_EQ(SEQSetSlots(-1, text("On  ")), 0);  // all on again, no value read
  EXPECT_EQ(SEQLastValue(), 0);
  EXPECT_EQ(SEQAccess(SEQ_NEXT, 7, &v), 1);
  EXPECT_EQ(v, 30);

  ASSERT_EQ(SEQSetSlots(-1, text("off", VAL_VARALPHA)), 0);
  EXPECT_EQ(SEQAccess(SEQ_TEST, 0, &v), -1);
  EXPECT_EQ(SEQAccess(SEQ_TEST, 9998, &v), -1);
  ASSERT_EQ(SEQSetSlots(7, text("on", VAL_VARCHAR)), 0);  // one slot on: its value is read
  EXPECT_EQ(SEQLastValue(), 31);
  EXPECT_EQ(SEQAccess(SEQ_TEST, 7, &v), 1);
  EXPECT_EQ(SEQAccess(SEQ_TEST, 6, &v), -1);

  ASSERT_EQ(SEQOpen(), 0);  // a new session starts with every slot on
  EXPECT_EQ(SEQAccess(SEQ_TEST, 6, &v), 1);
}

TEST_F(SequenceFile, SettingValuesOfOneSlotOrAll) {
  ASSERT_EQ(SEQOpen(), 0);
  ASSERT_EQ(SEQSetSlots(12, number(500)), 0);
  EXPECT_EQ(slotBytes(12), le(500));
  EXPECT_EQ(SEQLastValue(), 500);
  ASSERT_EQ(SEQSetSlots(13, text("42", VAL_NUMTEXT)), 0);
  EXPECT_EQ(slotBytes(13), le(42));

  ASSERT_EQ(SEQSetSlots(-1, number(7)), 0);
  std::string file = disk(path("sequence.vak"));
  ASSERT_EQ(file.size(), 80000u);
  for (int s : {0, 12, 5000, 9998}) EXPECT_EQ(file.substr(size_t(s) * 8, 8), le(7)) << "slot " << s;
  EXPECT_EQ(file.substr(9999 * 8, 8), std::string(8, '\0'));  // never used
}

TEST_F(SequenceFile, ValuesThatCannotStartASlotAreRefused) {
  ASSERT_EQ(SEQOpen(), 0);
  ASSERT_EQ(SEQSetSlots(3, number(9)), 0);
  const ValueDescriptor bad[] = {number(0), number(-4), number(5, VAL_STATE_NULL), text("maybe"), text("")};
  for (size_t i = 0; i < std::size(bad); ++i) {
    clearOutcome();
    EXPECT_EQ(SEQSetSlots(3, bad[i]), 4814) << "value " << i;
    EXPECT_EQ(lastRaised(), 4814);
    EXPECT_EQ(SEQSetSlots(-1, bad[i]), 4814) << "value " << i;
  }
  EXPECT_EQ(slotBytes(3), le(9));
  clearOutcome();
  EXPECT_EQ(SEQSetSlots(9999, number(1)), 8285);
  EXPECT_EQ(SEQSetSlots(-2, number(1)), 8285);
  EXPECT_EQ(SEQCheckSlot(-2), 8285);
  EXPECT_EQ(SEQCheckSlot(-1), 0);
  EXPECT_EQ(SEQCheckSlot(9998), 0);
}

}  // namespace
