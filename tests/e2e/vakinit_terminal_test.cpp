// The key typed at a terminal is not echoed: vakinit turns echo off while it
// reads the key and back on afterwards.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>

#include <atomic>
#include <thread>

#include "vakinit_fixture.h"

namespace {

TEST_F(VakinitTest, TypedKeyIsNotEchoed) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);

  // Types the key once the terminal no longer echoes, and collects what the
  // terminal shows.
  std::atomic<bool> typed{false};
  std::string shown;
  std::thread typist([&] {
    for (int waited = 0; waited < 20000 && !typed; waited += 10) {
      termios t{};
      if (::tcgetattr(slave, &t) == 0 && !(t.c_lflag & ECHO)) {
        (void)!::write(master, "abcdefgh\n", 9);
        typed = true;
        break;
      }
      ::usleep(10000);
    }
    for (int idle = 0; idle < 50; ++idle) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[256];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, size_t(n));
      idle = 0;
    }
  });
  InitRun r = run({db_}, "", "", "", slave);
  typist.join();
  EXPECT_TRUE(typed);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(shown.find("abcdefgh"), std::string::npos) << shown;
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_TRUE(after.c_lflag & ECHO);
  EXPECT_EQ(keyField(TempDir::read(dbFile("vak0099"))), ScrambledAbcdefgh());
  ::close(slave);
  ::close(master);
}

}  // namespace
