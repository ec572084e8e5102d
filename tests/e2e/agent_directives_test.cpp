// The data manager's directives through the real vakdbagent: the reports on
// the agent's standard error, the counters of the system record they
// change, and their refusal in sessions of a group other than 0.
#include "users_fixture.h"

namespace {

class AgentDirectivesTest : public UsersAgentTest {
 protected:
  // What the agent wrote since the last call.
  std::string newOutput() {
    std::string all = output();
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }
  size_t seen_ = 0;
};

// Emp and Depts of the fixture took the files 100 and 101.
TEST_F(AgentDirectivesTest, CheckAndSetTheNextFileNumberAndDirection) {
  auto c = session();
  newOutput();
  EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "@chkdm"}), "0 0");
  EXPECT_EQ(newOutput(), "*** DMChkSys ***\n   Next User FileNumber 102, allocated Ascending.\n");
  EXPECT_EQ(codes(*c, {"@setdm 0 down"}), "0");
  EXPECT_EQ(newOutput(),
            "*** DMChkSys ***\n   Next User FileNumber 102, allocated Ascending.\n\n*** DMSetSys ***\n"
            "*** DMChkSys ***\n   Next User FileNumber 102, allocated Descending.\n");
  EXPECT_EQ(codes(*c, {"@setdm 10000 up"}), "0");
  EXPECT_NE(newOutput().find("*** DMSetSys ***\n*** DMChkSys ***\n   Next User FileNumber 102, allocated Ascending.\n"),
            std::string::npos);
  EXPECT_EQ(codes(*c, {"@setdm 120 d", "@chkdm"}), "0 0");
  EXPECT_NE(newOutput().find("Next User FileNumber 120, allocated Descending.\n*** DMChkSys"), std::string::npos);
  endSession(*c);
  // The number is the system record's, the direction the session's.
  auto d = session();
  newOutput();
  EXPECT_EQ(codes(*d, {"LOGIN \"super\"", "@chkdm"}), "0 0");
  EXPECT_EQ(newOutput(), "*** DMChkSys ***\n   Next User FileNumber 120, allocated Ascending.\n");
  endSession(*d);
}

TEST_F(AgentDirectivesTest, TheLogSequenceNumberOnlyRises) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "@setdlog 500"}), "0 0");
  std::string first = newOutput();
  EXPECT_NE(first.find(", New Log Sequence No. 500.\n"), std::string::npos) << first;
  EXPECT_EQ(codes(*c, {"@setdlog 7"}), "0");
  EXPECT_EQ(newOutput(), "\n*** DMSetLogSeqNo ***\n   Old Log Sequence No. 500, New Log Sequence No. 500.\n");
  endSession(*c);
  auto d = session();
  newOutput();
  EXPECT_EQ(codes(*d, {"LOGIN \"super\"", "@setdlog 3"}), "0 0");
  EXPECT_EQ(newOutput(), "\n*** DMSetLogSeqNo ***\n   Old Log Sequence No. 500, New Log Sequence No. 500.\n");
  endSession(*d);
}

TEST_F(AgentDirectivesTest, OnlyGroupZeroChangesTheSystemRecord) {
  auto c = session();
  newOutput();
  EXPECT_EQ(codes(*c, {"LOGIN \"clerk\"", "@setdm 300 d", "@setdlog 900", "@syser", "@chkdm"}), "0 9985 9985 9985 0");
  EXPECT_EQ(newOutput(), "*** DMChkSys ***\n   Next User FileNumber 102, allocated Ascending.\n");
  endSession(*c);
}

}  // namespace
