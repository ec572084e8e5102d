// The random, growing pause before a retry.
#include "storage/multiuser/mu_retry.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>

namespace {

constexpr int64_t kFirstCeiling = 1000;   // microseconds before the first retry
constexpr int64_t kLastCeiling = 100000;  // the longest pause

// The generator of this process, seeded again after a fork so that parent
// and child, or two children, do not pause in step.
std::minstd_rand &generator() {
  static std::minstd_rand engine;
  static pid_t seededFor = -1;
  const pid_t pid = getpid();
  if (pid != seededFor) {
    std::random_device device;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seed{uint32_t(device()), uint32_t(pid), uint32_t(now), uint32_t(uint64_t(now) >> 32)};
    engine.seed(seed);
    seededFor = pid;
  }
  return engine;
}

}  // namespace

int64_t MURetryPauseMicros(int retry) {
  int64_t ceiling = kFirstCeiling;
  for (int i = 0; i < retry && ceiling < kLastCeiling; ++i) ceiling *= 2;
  if (ceiling > kLastCeiling) ceiling = kLastCeiling;
  std::uniform_int_distribution<int64_t> draw(ceiling / 2, ceiling);
  return draw(generator());
}

void MURetryPause(int retry) {
  const int64_t us = MURetryPauseMicros(retry);
  struct timespec wait = {time_t(us / 1000000), long(us % 1000000) * 1000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}
