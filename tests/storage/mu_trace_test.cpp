// The user trace and the lock traces written by two agents with "lock trace".
#include <sstream>

#include "mu_fixture.h"

namespace {

class MUTraceTest : public MultiUserTest {};

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<long> numbers(const std::string &line) {
  std::vector<long> out;
  std::istringstream in(line);
  for (long v; in >> v;) out.push_back(v);
  return out;
}

TEST_F(MUTraceTest, UserAndLockTraceLines) {
  configureDb("lock trace yes\nmaximum users 5\ntimeout -1\n");
  XFILE f10 = numberedFile(10);
  auto steps = std::vector<Agent::Step>{
      startAgent,
      [&] {
        beginUpdate(2);
        MUTraceNoteBegin();
        MUTraceOperation(MU_OP_BTADD);
        return int(MULockBlock(&f10, MU_LOCK_EXCLUSIVE, 10, 4, nullptr));
      },
      [&] {
        beginUpdate(3);
        return int(MULockBlock(&f10, int(MU_LOCK_SHARED) | MU_TRY, 10, 4, nullptr));
      },
      [&] { return int(MULockBlock(&f10, int(MU_LOCK_EXCLUSIVE) | MU_TRY, 10, 4, nullptr)); },
      [&] {
        MUTraceNoteEnd(2);
        MUTraceLine(2);
        return 0;
      },
      stopAgent,
  };
  Agent a(steps), b(steps);
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(b.run(0), 0);
  ASSERT_EQ(a.run(1), 0);
  EXPECT_EQ(b.run(2), 2100);
  EXPECT_EQ(b.run(3), 2100);
  ASSERT_EQ(a.run(4), 0);
  ASSERT_EQ(a.run(5), 0);
  ASSERT_EQ(b.run(5), 0);

  // Request lines: slot, transaction, mode (+10 busy in try mode), file,
  // block, held locks, 0, 0, lock reason, operation.
  std::vector<std::string> la = lines(TempDir::read(db.file("vlocktrc.0")));
  ASSERT_EQ(la.size(), 2u);
  EXPECT_EQ(la[0], " 0   2  1  10   4  2 0 0  0 21");
  // End line: slot, transaction, counter 2 at begin and after this line's
  // increment, counter 2 at a failure, held locks, elapsed x 100, hhmmss,
  // reason, -1.
  std::vector<long> end = numbers(la[1]);
  ASSERT_EQ(end.size(), 10u);
  EXPECT_EQ(end[0], 0);
  EXPECT_EQ(end[1], 2);
  EXPECT_EQ(end[2], 0);
  EXPECT_EQ(end[3], 1);
  EXPECT_EQ(end[4], 0);
  EXPECT_EQ(end[5], 2);
  EXPECT_GE(end[6], 0);
  EXPECT_LT(end[6], 1000);
  EXPECT_LT(end[7], 240000);
  EXPECT_EQ(end[8], 0);
  EXPECT_EQ(end[9], -1);
  std::vector<std::string> lb = lines(TempDir::read(db.file("vlocktrc.1")));
  ASSERT_EQ(lb.size(), 2u);
  EXPECT_EQ(lb[0], " 1   3 28  10   4  0 0 0  0  0");
  EXPECT_EQ(lb[1], " 1   3 27  10   4  0 0 0  0  0");

  // A third agent starts and stops without a transaction: equal counters.
  Agent c({startAgent, stopAgent});
  ASSERT_EQ(c.run(0), 0);
  ASSERT_EQ(c.run(1), 0);

  // User trace: slot, 0 start / 1 end, counter 2 at start, at end (-1 on
  // the start line), date, time, work path.
  std::vector<std::string> users = lines(TempDir::read(db.file("vusertrc.vak")));
  ASSERT_EQ(users.size(), 6u);
  struct Expect {
    long slot, end, atStart, atEnd;
  };
  const Expect expected[] = {{0, 0, 0, -1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 1, -1}, {0, 1, 1, 1}};
  for (size_t i = 0; i < users.size(); ++i) {
    SCOPED_TRACE(users[i]);
    std::vector<long> v = numbers(users[i]);
    ASSERT_GE(v.size(), 6u);
    EXPECT_EQ(v[0], expected[i].slot);
    EXPECT_EQ(v[1], expected[i].end);
    EXPECT_EQ(v[2], expected[i].atStart);
    EXPECT_EQ(v[3], expected[i].atEnd);
    EXPECT_GT(v[4], 20000101);
    EXPECT_EQ(users[i].substr(users[i].size() - work.path().size()), work.path());
  }
  EXPECT_EQ(users[0].substr(0, 15), "  0 0    0   -1");
}

}  // namespace
