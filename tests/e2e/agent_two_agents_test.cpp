// Two real agents on one database with "multiuser create" yes: what one
// agent commits the other finds; what it rolls back (QUITTRANSACTION, the
// end of its session, SIGHUP) the other never sees; and a deadlock between
// two changes ends the request that closes the cycle (2010) while the
// other agent's change completes and commits.
#include <csignal>
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

using TwoAgentsTest = DataAgentTest;

TEST_F(TwoAgentsTest, WhatOneAgentCommitsTheOtherFinds) {
  auto a = start();
  expectSessionStarted(*a);
  auto b = start();
  expectSessionStarted(*b);
  EXPECT_EQ(run(*a, "ADD Emp LET name = \"Dan\" dept = \"B\" age = 33").code, 0) << serverLog();
  EXPECT_EQ(statusOf(run(*a, "CHANGE Emp WHERE name = \"Ann\" LET age = 31")), (Status{0, 0, 1}));
  EXPECT_EQ(run(*a, "ENDTRANSACTION").code, 0);
  EXPECT_EQ(statusOf(run(*b, "FIND Emp")), (Status{0, 0, 4}));
  EXPECT_EQ(run(*b, "LIST ALL Emp WHERE name = \"Ann\" FORMAT name age").lines,
            (std::vector<std::string>{"", "name            age", "", "Ann              31"}));
  EXPECT_EQ(run(*b, "ENDTRANSACTION").code, 0);
  endSession(*a);
  endSession(*b);
}

TEST_F(TwoAgentsTest, WhatOneAgentRollsBackTheOtherNeverSees) {
  auto b = start();
  expectSessionStarted(*b);
  auto expectThree = [&](const char *how) {
    EXPECT_EQ(statusOf(run(*b, "FIND Emp")), (Status{0, 0, 3})) << how << serverLog();
    EXPECT_EQ(run(*b, "ENDTRANSACTION").code, 0) << how;
  };
  {
    auto a = start();
    expectSessionStarted(*a);
    EXPECT_EQ(run(*a, "TRANSACTION").code, 0);
    EXPECT_EQ(run(*a, "ADD Emp LET name = \"Dan\" dept = \"B\" age = 33").code, 0);
    EXPECT_EQ(run(*a, "QUITTRANSACTION").code, 0);
    expectThree("QUITTRANSACTION");
    EXPECT_EQ(run(*a, "ADD Emp LET name = \"Eve\" dept = \"B\" age = 33").code, 0);
    endSession(*a);
    expectThree("opcode 2");
  }
  auto a = start();
  expectSessionStarted(*a);
  EXPECT_EQ(run(*a, "ADD Emp LET name = \"Fay\" dept = \"B\" age = 33").code, 0);
  ASSERT_TRUE(a->child().signal(SIGHUP));
  EXPECT_EQ(exitStatus(*a), 98);
  expectThree("SIGHUP");
  endSession(*b);
}

TEST_F(TwoAgentsTest, TheRequestThatClosesADeadlockIsRolledBackAndTheOtherCompletes) {
  auto a = start();
  expectSessionStarted(*a);
  auto b = start();
  expectSessionStarted(*b);
  EXPECT_EQ(statusOf(run(*a, "CHANGE Emp WHERE name = \"Ann\" LET age = 31")), (Status{0, 0, 1})) << serverLog();
  EXPECT_EQ(statusOf(run(*b, "CHANGE Depts WHERE code = \"A\" LET code = \"X\"")), (Status{0, 0, 1}));
  // A waits for B's lock on Depts, B for A's on Emp: whichever request
  // closes the cycle is the victim (which one depends on which lock
  // request comes first).
  ASSERT_TRUE(send(*a, "CHANGE Depts WHERE code = \"B\" LET code = \"Y\""));
  ASSERT_TRUE(send(*b, "CHANGE Emp WHERE name = \"Bob\" LET age = 42"));
  Outcome fromB = outcome(*b);
  Outcome fromA = outcome(*a);
  bool bLost = fromB.code == 2010;
  ProtoClient &victim = bLost ? *b : *a;
  ProtoClient &survivor = bLost ? *a : *b;
  // Error class 3, which the status reply sends as class 0.
  EXPECT_EQ(statusOf(bLost ? fromB : fromA), (Status{2010, 0, 0}));
  EXPECT_EQ(statusOf(bLost ? fromA : fromB), (Status{0, 0, 1}));
  EXPECT_EQ(number(victim, "$DeadlockReason"), "5");
  EXPECT_EQ(run(survivor, "ENDTRANSACTION").code, 0);
  EXPECT_EQ(run(victim, "ENDTRANSACTION").code, 0);
  // The survivor's two changes stand, the victim's are gone.
  std::vector<std::string> emp = {"", "name            age", ""}, depts = {"", "code", ""};
  if (bLost) {
    emp.insert(emp.end(), {"Ann              31", "Bob              41", "Cid              25"});
    depts.insert(depts.end(), {"A", "Y", "C"});
  } else {
    emp.insert(emp.end(), {"Ann              30", "Bob              42", "Cid              25"});
    depts.insert(depts.end(), {"X", "B", "C"});
  }
  EXPECT_EQ(run(*b, "LIST ALL Emp FORMAT name age").lines, emp);
  EXPECT_EQ(run(*b, "LIST ALL Depts").lines, depts);
  EXPECT_EQ(run(*b, "ENDTRANSACTION").code, 0);
  endSession(*a);
  endSession(*b);
}

}  // namespace
