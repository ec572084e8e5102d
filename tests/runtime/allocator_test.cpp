// The system allocator under injected shortages: release-and-retry, the
// unwind in recovery mode, and the fatal end (in a forked child, whose exit
// status and raised codes are checked).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "runtime/memory/allocator.h"
#include "runtime/start/runtime_hooks.h"

namespace {

// What happened, in order: raised codes as themselves, hook calls as markers.
enum Marker { RELEASE_ALL = -1, CLOSE_CAPTURE = -2, EIO_TERM = -3 };
std::vector<int> events;
int eventPipe = -1;

void record(int event) {
  events.push_back(event);
  if (eventPipe >= 0) {
    ssize_t n = write(eventPipe, &event, sizeof event);
    (void)n;
  }
}
void onRaise(int code) { record(code); }
void releaseAll() { record(RELEASE_ALL); }
void closeCapture() { record(CLOSE_CAPTURE); }
void eioTerm() { record(EIO_TERM); }

class Allocator : public testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    eventPipe = -1;
    saved_ = RTHooks();
    RTHooks().fmCacheReleaseAll = releaseAll;
    RTHooks().fmCloseCaptureFile = closeCapture;
    RTHooks().eioTerm = eioTerm;
    MEMTestSetRaiseObserver(onRaise);
    MEMSetRuntimeReady(0);
    MEMSetRecoveryMode(0);
    MEMTestFailNext(0);
  }
  void TearDown() override {
    MEMTestFailNext(0);
    MEMTestSetRaiseObserver(nullptr);
    MEMSetRuntimeReady(0);
    MEMSetRecoveryMode(0);
    RTHooks() = saved_;
  }

  struct ChildResult {
    int exitStatus = -1;
    std::vector<int> events;
  };
  // Runs body in a forked child that must end the process; collects its events.
  template <class Body>
  ChildResult runChild(Body body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      eventPipe = fds[1];
      body();
      _exit(99);  // the allocator returned: not what is tested
    }
    close(fds[1]);
    ChildResult result;
    int event;
    while (read(fds[0], &event, sizeof event) == ssize_t(sizeof event)) result.events.push_back(event);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
  }

  RuntimeHooks saved_;
};

}  // namespace

TEST_F(Allocator, PlainAllocationRaisesNothing) {
  MEMSetRuntimeReady(1);
  char *p = static_cast<char *>(MEMAlloc(64));
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 64);
  p = static_cast<char *>(MEMRealloc(p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[63], 1);
  MEMFree(p);
  MEMFree(nullptr);
  EXPECT_TRUE(events.empty());
}

TEST_F(Allocator, ShortageCuredByReleasingCachedDefinitions) {
  MEMSetRuntimeReady(1);
  MEMTestFailNext(1);
  void *p = MEMAlloc(100);
  ASSERT_NE(p, nullptr);
  MEMFree(p);
  EXPECT_EQ(events, (std::vector<int>{9010, RELEASE_ALL, 9011}));
}

// A refused MEMTryAlloc gives null with no shortage step (nothing raised,
// nothing released, the process goes on), then allocates again.
TEST_F(Allocator, TryAllocGivesNullOnShortageAndRunsNoStep) {
  MEMSetRuntimeReady(1);
  MEMTestFailNext(1);
  EXPECT_EQ(MEMTryAlloc(100), nullptr);
  EXPECT_TRUE(events.empty());
  void *p = MEMTryAlloc(100);
  ASSERT_NE(p, nullptr);
  MEMFree(p);
}

TEST_F(Allocator, ReallocRetryKeepsContents) {
  MEMSetRuntimeReady(1);
  char *p = static_cast<char *>(MEMAlloc(16));
  std::memcpy(p, "0123456789abcdef", 16);
  MEMTestFailNext(1);
  p = static_cast<char *>(MEMRealloc(p, 1 << 16));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);
  MEMFree(p);
  EXPECT_EQ(events, (std::vector<int>{9010, RELEASE_ALL, 9011}));
}

TEST_F(Allocator, RecoveryModeUnwindsWithMinusOneAndRaisesNothing) {
  MEMSetRuntimeReady(1);
  MEMSetRecoveryMode(1);
  MEMTestFailNext(1);
  int value = 0;
  try {
    MEMAlloc(100);
    ADD_FAILURE() << "no unwind";
  } catch (const MEMRecoveryUnwind &u) {
    value = u.value;
  }
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(events.empty());
}

TEST_F(Allocator, ShortageBeforeFormsStartEndsAtOnce) {
  ChildResult r = runChild([] {
    MEMTestFailNext(1);
    MEMAlloc(100);
  });
  EXPECT_EQ(r.exitStatus, 1);  // a failure, never status 0
  // No release, no capture-file close and no data-manager stop before start.
  EXPECT_EQ(r.events, (std::vector<int>{9012, 9013}));
}

TEST_F(Allocator, ShortageThatReleaseDoesNotCureIsFatal) {
  ChildResult r = runChild([] {
    MEMSetRuntimeReady(1);
    MEMTestFailNext(2);
    MEMAlloc(100);
  });
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.events, (std::vector<int>{9010, RELEASE_ALL, 9011, CLOSE_CAPTURE, 9012, 9013, EIO_TERM}));
}

TEST_F(Allocator, FatalWithCodeZeroRaisesOnly9013) {
  ChildResult r = runChild([] { MEMFatal(0); });
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.events, (std::vector<int>{9013}));
}
