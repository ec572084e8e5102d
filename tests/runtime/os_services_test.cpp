// Operating-system services: errno mapping, open modes, work-path names,
// file times, byte transfers, mathematics, terminal modes on a real
// pseudo-terminal and the screen-buffer clear.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "runtime/memory/allocator.h"
#include "runtime/start/options.h"
#include "runtime/os/os_services.h"
#include "runtime/start/runtime_hooks.h"
#include "temp_dir.h"
#include "runtime/os/term_mode.h"

namespace {

// Sets the option "work path" the way start-up does: from a configuration file.
void setWorkPath(const TempDir &dir, const std::string &workPath) {
  // The reset removes the work path of an earlier call, so one test can go through several
  // settings and each file is read as the first.
  CNFResetForTests();
  CNFReadConfigFile(dir.write("config.vak", "work path " + workPath + "\n").c_str(), 1);
}

}  // namespace

TEST(OSServices, ErrnoToCode) {
  // Three of the codes are 1500 plus errno, for example EACCES, 13 on Linux, gives 1513. ENOENT
  // has a code of its own, and numbers outside the known ones, such as 0 and 35, give 1007 with a
  // message.
  struct Case {
    int number;
    int16_t code;
  } cases[] = {{ENOENT, 1015}, {EACCES, 1513}, {EPERM, 1501}, {34, 1534}};
  for (const Case &c : cases) {
    errno = c.number;
    EXPECT_EQ(OSErrnoToCode(), c.code) << c.number;
  }
  for (int unknown : {0, 35, 110}) {
    errno = unknown;
    testing::internal::CaptureStderr();
    EXPECT_EQ(OSErrnoToCode(), 1007);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Open failed with unknown error code (" + std::to_string(unknown) + ").\n");
  }
  TempDir dir;
  EXPECT_EQ(std::fopen(dir.file("missing").c_str(), "r"), nullptr);
  // This errno comes from a real failed open, so nothing that may change it belongs between the
  // two checks.
  EXPECT_EQ(OSErrnoToCode(), 1015);
}

TEST(OSServices, FopenMode) {
  struct Case {
    int mode;
    const char *text;
  } cases[] = {{0, "r"}, {1, "w"}, {2, "r+"}, {3, "a"}, {130, "r+"}, {128, "r"}, {131, "a"}, {4, ""}, {-1, ""}};
  for (const Case &c : cases) {
    // The old content shows that even an unknown mode writes the terminator; four bytes hold "r+"
    // with room to spare.
    char out[4] = "xyz";
    OSFopenMode(c.mode, out);
    EXPECT_STREQ(out, c.text) << c.mode;
  }
}

TEST(OSServices, WorkPathName) {
  TempDir dir;
  char buffer[64];
  setWorkPath(dir, "/w");
  EXPECT_STREQ(OSWorkPathName("a\\b", buffer, sizeof buffer), "/w/a/b");
  // Without a buffer the name is allocated, and the caller has to release it with MEMFree.
  char *made = OSWorkPathName("vaksetd", nullptr, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made, "/w/vaksetd");
  MEMFree(made);
  // "/w/" and the 15 characters of the name need 19 bytes with the terminator. A buffer that is
  // too small gives null, not a shortened name.
  EXPECT_EQ(OSWorkPathName("a-name-too-long", buffer, 8), nullptr);

  setWorkPath(dir, "/w/");  // one trailing separator is not doubled
  EXPECT_STREQ(OSWorkPathName("x", buffer, sizeof buffer), "/w/x");

  CNFResetForTests();  // no work path: the name itself
  // With no work path the backslash stays as it is, whereas above "a\b" became "a/b".
  EXPECT_STREQ(OSWorkPathName("a\\b", buffer, sizeof buffer), "a\\b");
  made = OSWorkPathName("n", nullptr, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made, "n");
  MEMFree(made);
}

TEST(OSServices, TimesAndFileTimes) {
  int64_t before = int64_t(std::time(nullptr));
  int64_t now = OSTime();
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 5);

  // CPU times cannot be negative, so a -1 left over would show an element that was not written.
  int64_t cpu[2] = {-1, -1};
  OSTimes(cpu);
  EXPECT_GE(cpu[0], 0);
  EXPECT_GE(cpu[1], 0);

  TempDir dir;
  std::string path = dir.write("f", "x");
  // The access time comes first and the modification time second; they differ, so mixing them up
  // would be noticed.
  struct utimbuf t = {1000000000, 1234567890};
  ASSERT_EQ(utime(path.c_str(), &t), 0);
  EXPECT_EQ(OSFileModTime(path.c_str()), 1234567890);
  EXPECT_EQ(OSFileModTime(dir.file("missing").c_str()), -1);
}

TEST(OSServices, ReadAndWriteBytes) {
  TempDir dir;
  std::string path = dir.file("bytes");
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The zero byte and the newline show that the transfer goes by count and neither stops at a
  // terminator nor translates line ends.
  const char bytes[5] = {'a', '\0', 'b', '\n', 'c'};
  EXPECT_EQ(OSWriteBytes(f, bytes, 5), 5u);
  std::fclose(f);
  EXPECT_EQ(TempDir::read(path), std::string(bytes, 5));
  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char in[10];
  EXPECT_EQ(OSReadBytes(f, in, 10), 5u);  // the count done, not the count asked
  EXPECT_EQ(std::memcmp(in, bytes, 5), 0);
  std::fclose(f);
}

TEST(OSServices, DefaultTerminal) {
  char field[20];
  // Without this fill a missing terminator could go unnoticed.
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(OSDefaultTerminal(field), 1);
  EXPECT_STREQ(field, "/dev/tty");
}

TEST(OSServices, Mathematics) {
  // The argument order is y, x. A plain arctangent of y/x would give -45 degrees here instead of
  // 135, so these points check that the quadrant is respected.
  EXPECT_DOUBLE_EQ(OSAtan2(1, -1), 3 * M_PI / 4);
  EXPECT_DOUBLE_EQ(OSAtan2(-1, -1), -3 * M_PI / 4);
  EXPECT_DOUBLE_EQ(OSAtan2(-1, 1), -M_PI / 4);
  // 0.5 lies in the domain of all thirteen functions: acos and asin need a value from -1 to 1, the
  // logarithms a positive one.
  const double x = 0.5;
  struct Case {
    int code;
    double expected;
  } cases[] = {{154, std::acos(x)}, {155, std::asin(x)},  {156, std::atan(x)}, {157, std::cos(x)},
               {158, std::cosh(x)}, {159, std::exp(x)},   {160, std::log(x)},  {161, std::log10(x)},
               {162, std::sin(x)},  {163, std::sinh(x)},  {164, std::sqrt(x)}, {165, std::tan(x)},
               {166, std::tanh(x)}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(OSMathFunction(c.code, x), c.expected) << c.code;
}

// Standard input replaced by the slave side of a pseudo-terminal.
class PtyStdin {
 public:
  // Each failure returns early with savedStdin_ still -1, which is what ok() reports. O_NOCTTY
  // keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  PtyStdin() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after grantpt and unlockpt have succeeded.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    // The original descriptor is duplicated before dup2 replaces it; otherwise it could not be
    // restored.
    savedStdin_ = dup(STDIN_FILENO);
    dup2(slave_, STDIN_FILENO);
  }
  ~PtyStdin() {
    // Standard input is put back only if it was replaced, and before the slave side is closed.
    if (savedStdin_ >= 0) {
      dup2(savedStdin_, STDIN_FILENO);
      close(savedStdin_);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return savedStdin_ >= 0; }
  struct termios settings() const {
    struct termios t;
    // Read through the slave descriptor, which is the same terminal as standard input, so it shows
    // what OSSetTermMode changed.
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1, slave_ = -1, savedStdin_ = -1;
};

TEST(TermMode, RawAndNormalOnATerminal) {
  PtyStdin pty;
  ASSERT_TRUE(pty.ok());
  // Forgets mode and settings kept from an earlier test, so that the call with 0 below records
  // those of this terminal.
  OSTermModeResetForTests();
  EXPECT_EQ(OSTermMode(), 0);
  struct termios original = pty.settings();
  // If the terminal did not start in line mode, the checks of the cleared flags would prove
  // nothing.
  ASSERT_TRUE(original.c_lflag & ICANON);

  OSSetTermMode(0);
  EXPECT_EQ(OSTermMode(), 1);
  EXPECT_EQ(pty.settings().c_lflag, original.c_lflag);

  OSSetTermMode(2);
  EXPECT_EQ(OSTermMode(), 2);
  struct termios raw = pty.settings();
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & ECHO);
  EXPECT_FALSE(raw.c_lflag & ECHOE);
  EXPECT_FALSE(raw.c_lflag & ECHONL);
  EXPECT_FALSE(raw.c_oflag & OPOST);
  EXPECT_FALSE(raw.c_iflag & ICRNL);
  EXPECT_FALSE(raw.c_iflag & INLCR);
  if ((raw.c_cflag & CSIZE) == CS8) {
    EXPECT_FALSE(raw.c_iflag & ISTRIP);
  }
  // A read waits for one byte, then returns once the line has been quiet for a tenth of a second.
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 1);
  // Signals stay on: only the listed flags change.
  EXPECT_EQ(raw.c_lflag & ISIG, original.c_lflag & ISIG);

  OSSetTermMode(3);  // raw again: the mode stays 2
  EXPECT_EQ(OSTermMode(), 2);

  OSSetTermMode(1);
  EXPECT_EQ(OSTermMode(), 1);
  struct termios back = pty.settings();
  EXPECT_EQ(back.c_lflag, original.c_lflag);
  EXPECT_EQ(back.c_oflag, original.c_oflag);
  EXPECT_EQ(back.c_iflag, original.c_iflag);

  // A later 0 does not take the settings in force for the normal ones.
  OSSetTermMode(2);
  OSSetTermMode(0);
  EXPECT_EQ(OSTermMode(), 1);
  EXPECT_EQ(pty.settings().c_lflag, original.c_lflag);
  OSTermModeResetForTests();
}

TEST(TermMode, WithoutATerminalModesStillChange) {
  // /dev/null accepts no terminal settings, yet the mode number has to advance as it does on a
  // terminal. The checks after the redirection are EXPECT, so a failure still reaches the lines
  // that restore standard input.
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  dup2(null, STDIN_FILENO);
  OSTermModeResetForTests();
  OSSetTermMode(0);
  EXPECT_EQ(OSTermMode(), 1);
  OSSetTermMode(2);
  EXPECT_EQ(OSTermMode(), 2);
  OSSetTermMode(1);
  EXPECT_EQ(OSTermMode(), 1);
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(null);
  OSTermModeResetForTests();
}

namespace {
uint32_t cells[6];
uint32_t *screenCells(int *count) {
  *count = 6;
  return cells;
}
}  // namespace

TEST(TermMode, ClearScreenCells) {
  OSClearScreenCells();  // no screen buffer: nothing happens
  // A value unlike the expected one, so that each cell has to be rewritten to pass.
  for (uint32_t &c : cells) c = 0x12345678u;
  RTHooks().screenCells = screenCells;
  OSClearScreenCells();
  // Removed right after the call, so the hook does not stay set for other tests.
  RTHooks().screenCells = nullptr;
  for (uint32_t c : cells) EXPECT_EQ(c, 0xff000020u);
}
