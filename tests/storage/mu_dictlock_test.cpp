// The dictionary lock shared and exclusive between two processes.
#include "mu_fixture.h"

namespace {

class MUDictLockTest : public MultiUserTest {};

TEST_F(MUDictLockTest, SharedHoldersExcludeTheExclusiveOneAndTheOtherWay) {
  configureDb("timeout -1\n");
  auto steps = std::vector<Agent::Step>{
      startAgent,
      [] { return int(MUDictLock(2)); },
      [] { return int(MUDictLock(4)); },
      [] { return int(MUDictLock(1)); },
      [] { return int(MUDictLock(3)); },
      [] {
        MUSetLockTimeout(0);
        return 0;
      },
      [] {
        MUSetLockTimeout(-1);
        return 0;
      },
      [] { return int(MUDictLock(7)); },
  };
  Agent a(steps), b(steps);
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(b.run(0), 0);
  // The dictionary lock is the range of block 0 of file 1.
  const int64_t range = MULockOffset(1, 0);
  EXPECT_EQ(range, 5369004);
  // Two shared holders.
  EXPECT_EQ(a.run(1, 2000), 0);
  EXPECT_EQ(b.run(1, 2000), 0);
  // b cannot have it exclusive while a shares it (one try with time-out 0).
  ASSERT_EQ(b.run(5), 0);
  EXPECT_EQ(b.run(3), 2010);
  EXPECT_EQ(a.run(2), 0);
  EXPECT_EQ(b.run(3), 0);
  EXPECT_EQ(holder(range, 100), b.pid());
  // a waits for its shared lock until b gives the exclusive one back.
  a.start(1);
  EXPECT_FALSE(a.answered(400));
  EXPECT_EQ(b.run(4), 0);
  EXPECT_EQ(a.result(5000), 0);
  EXPECT_EQ(holder(range, 100), a.pid());
  // And an exclusive request of b waits for a's shared lock.
  ASSERT_EQ(b.run(6), 0);
  b.start(3);
  EXPECT_FALSE(b.answered(400));
  EXPECT_EQ(a.run(2), 0);
  EXPECT_EQ(b.result(5000), 0);
  EXPECT_EQ(b.run(7), 8823);
}

}  // namespace
