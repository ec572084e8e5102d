// The retry pause: its range for each retry, and numbers of their own in
// every process, so that two processes that met do not retry in step.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "storage/multiuser/mu_retry.h"

namespace {

TEST(RetryPause, GrowsFromAboutOneToAboutHundredMilliseconds) {
  struct Case {
    int retry;
    int64_t low, high;  // microseconds
  };
  const Case cases[] = {{0, 500, 1000},      {1, 1000, 2000},     {3, 4000, 8000},    {6, 32000, 64000},
                        {7, 50000, 100000},  {20, 50000, 100000}, {40, 50000, 100000}, {-1, 500, 1000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.retry);
    std::set<int64_t> seen;
    for (int i = 0; i < 200; ++i) {
      const int64_t us = MURetryPauseMicros(c.retry);
      ASSERT_GE(us, c.low);
      ASSERT_LE(us, c.high);
      seen.insert(us);
    }
    // Random, not one fixed pause.
    EXPECT_GT(seen.size(), 20u);
  }
}

// The first pauses of a forked child, read through a pipe.
std::vector<int64_t> pausesOfChild() {
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    for (int i = 0; i < 16; ++i) {
      int64_t us = MURetryPauseMicros(7);
      if (write(p[1], &us, sizeof us) != ssize_t(sizeof us)) _exit(1);
    }
    _exit(0);
  }
  close(p[1]);
  std::vector<int64_t> out(16);
  for (int64_t &us : out)
    if (read(p[0], &us, sizeof us) != ssize_t(sizeof us)) us = -1;
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);
  return out;
}

TEST(RetryPause, EveryProcessDrawsItsOwnPauses) {
  MURetryPauseMicros(0);  // the parent's generator is seeded before the forks
  const std::vector<int64_t> a = pausesOfChild();
  const std::vector<int64_t> b = pausesOfChild();
  std::vector<int64_t> parent(16);
  for (int64_t &us : parent) us = MURetryPauseMicros(7);
  EXPECT_NE(a, b);
  EXPECT_NE(a, parent);
  EXPECT_NE(b, parent);
}

}  // namespace
