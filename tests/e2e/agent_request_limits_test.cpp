// The real vakdbagent against requests that declare more than they carry:
// the memory a stream of small requests leaves behind, output space far
// beyond what a reply may hold, and the log of a client that closes its
// connection without ending the session.
#include "agent_fixture.h"

namespace {

long residentKb(pid_t pid) { return ProcStatusKb(pid, "VmRSS:"); }
long peakKb(pid_t pid) { return ProcStatusKb(pid, "VmHWM:"); }

// What a request that declares much and carries little may add to the
// agent's peak memory.
constexpr long kFewMbKb = 8 * 1024;

class AgentRequestLimitTest : public AgentTest {
 protected:
  static std::vector<uint8_t> reply(ProtoClient &c) {
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    return body;
  }
  // The command runs and its status comes back: the session serves requests.
  static void expectServed(ProtoClient &c, int32_t id) {
    ProtoWriter w;
    w.i32(id).i32(14).bytes("ENDTRANSACTION").i16(0);
    ASSERT_TRUE(c.sendRequest(9, w.data()));
    EXPECT_EQ(reply(c), status(0, 0));
  }
};

// An execute request of 16 bytes (opcode 9, no text, 32767 input variables
// declared, none sent) is refused each time, and 2,000 of them grow the
// agent's resident memory by less than 64 MB and leave it below 128 MB (the
// agent of the sanitizer build holds some 64 MB before the first request). The growth is watched as they go,
// so that a leaking agent is stopped long before it takes gigabytes.
TEST_F(AgentRequestLimitTest, RequestsDeclaringHostVariablesTheyDoNotCarryKeepNoMemory) {
  auto c = start();
  expectSessionStarted(*c);
  const std::vector<uint8_t> request = ProtoWriter().i32(1).i32(0).i16(32767).data();
  auto sendOne = [&] {
    ASSERT_TRUE(c->sendRequest(9, request));
    ASSERT_EQ(reply(*c), status(-9999, 0));
  };
  for (int i = 0; i < 20; ++i) sendOne();
  long before = residentKb(c->child().pid());
  ASSERT_GT(before, 0);
  const long limitKb = 64 * 1024;
  long growth = 0;
  for (int sent = 20; sent < 2000 && growth < limitKb; ++sent) {
    sendOne();
    if (HasFatalFailure()) return;
    if (sent % 50 == 0) growth = residentKb(c->child().pid()) - before;
  }
  long after = residentKb(c->child().pid());
  growth = after - before;
  EXPECT_LT(growth, limitKb) << "resident memory grew by " << growth << " kB";
  EXPECT_LT(after, 2 * limitKb) << "resident memory " << after << " kB";
  expectServed(*c, 2);
  endSession(*c);
}

// Output variables whose slots take more than a reply may hold are refused
// before anything is allocated for them; the session goes on.
TEST_F(AgentRequestLimitTest, OutputSpaceBeyondAReplyIsRefused) {
  auto c = start();
  expectSessionStarted(*c);
  long before = residentKb(c->child().pid());
  ProtoWriter w;
  w.i32(1).i32(3).bytes("get").i16(0).i16(8000);
  for (int i = 0; i < 8000; ++i) w.i16(2).i16(1).i16(3).i16(32767).i16(0);  // 262 MB of slots
  ASSERT_TRUE(c->sendRequest(24, w.data()));
  EXPECT_EQ(reply(*c), status(-9999, 0));
  long growth = residentKb(c->child().pid()) - before;
  EXPECT_LT(growth, 64 * 1024) << "resident memory grew by " << growth << " kB";
  // The same id with a declaration that fits is served.
  ProtoWriter fits;
  fits.i32(1).i32(14).bytes("ENDTRANSACTION").i16(0).i16(1).i16(2).i16(0).i16(1).i16(8).i16(0);
  ASSERT_TRUE(c->sendRequest(24, fits.data()));
  std::vector<uint8_t> rows = status(0, 0);
  rows.resize(rows.size() + 8, 0);  // one row of the char(8) output, untouched
  EXPECT_EQ(reply(*c), rows);
  expectServed(*c, 3);
  endSession(*c);
}

// A prepare of 46 bytes (opcode 6: rows per fetch 2047, one output char of
// 32767 characters) declares 64 MB of output rows. Its rows are made only as
// a fetch fills them, so forty such prepares leave the agent's peak memory
// within a few MB of where it was; the session's statements may declare
// 256 MiB together, so the fifth is refused, and a close makes room again.
// The peak is watched after each request, so that an agent that makes what
// is declared is stopped at the first.
TEST_F(AgentRequestLimitTest, PreparesDeclaringRowsTheyHaveNotFetchedClaimNoMemory) {
  auto c = start();
  expectSessionStarted(*c);
  expectServed(*c, 100);
  auto prepare = [&](int32_t id) {
    ProtoWriter w;
    w.i32(id).i32(14).bytes("ENDTRANSACTION").i32(2047).i16(0).i16(1).i16(2).i16(0).i16(1).i16(32767).i16(0);
    EXPECT_EQ(w.data().size() + 6, 46u);
    EXPECT_TRUE(c->sendRequest(6, w.data()));
    return reply(*c);
  };
  long before = peakKb(c->child().pid());
  ASSERT_GT(before, 0);
  for (int32_t id = 1; id <= 40; ++id) {
    EXPECT_EQ(prepare(id), status(id <= 4 ? 0 : -9999, 0)) << "prepare " << id;
    long growth = peakKb(c->child().pid()) - before;
    ASSERT_LT(growth, kFewMbKb) << "peak memory grew by " << growth << " kB after prepare " << id;
  }
  EXPECT_NE(serverLog().find("Host variables of the session too large. Length=335370245.\n"), std::string::npos)
      << serverLog();
  // Closing one of the four makes room for one more.
  ASSERT_TRUE(c->sendRequest(10, ProtoWriter().i32(2).data()));
  EXPECT_EQ(reply(*c), (std::vector<uint8_t>{0, 0, 0, 1}));
  EXPECT_EQ(prepare(41), status(0, 0));
  EXPECT_EQ(prepare(42), status(-9999, 0));
  expectServed(*c, 100);
  endSession(*c);
}

// A parameter block of 42 bytes (opcode 54: a numbered value list of 32767
// rows of 2048 bytes, the rows flag 0) carries no rows and is given none:
// ten of them leave the agent's peak memory within a few MB.
TEST_F(AgentRequestLimitTest, ParameterListsDeclaringRowsTheyDoNotCarryClaimNoMemory) {
  auto c = start();
  expectSessionStarted(*c);
  expectServed(*c, 1);
  long before = peakKb(c->child().pid());
  ASSERT_GT(before, 0);
  for (int i = 0; i < 10; ++i) {
    uint8_t head[2] = {2, 4}, tail[2] = {1, 0};
    ProtoWriter w;
    w.i16(3).i32(0).i16(1);                                  // call kind, no settings, one entry
    w.i16(1).i16(4).i32(32101 + i).i16(4).i16(0);            // a numbered list without a name
    w.bytes(head, 2).i32(32101 + i).i32(0).i16(2048).i16(32767).bytes(tail, 2);
    EXPECT_EQ(w.data().size() + 6, 42u);
    ASSERT_TRUE(c->sendRequest(54, w.data()));
    EXPECT_EQ(reply(*c), status(0, 1)) << "block " << i;
    long growth = peakKb(c->child().pid()) - before;
    ASSERT_LT(growth, kFewMbKb) << "peak memory grew by " << growth << " kB after block " << i;
  }
  expectServed(*c, 2);
  endSession(*c);
}

// A client that closes its end without opcode 2: the session ends with a
// status of 0 and the log tells of the close without a system error text.
TEST_F(AgentRequestLimitTest, OrderlyCloseIsLoggedWithoutAnErrno) {
  auto c = start();
  expectSessionStarted(*c);
  expectServed(*c, 1);
  c->close();
  EXPECT_EQ(exitStatus(*c), 0);
  std::string log = serverLog();
  EXPECT_NE(log.find("Communication connection severed on read (recv->0).\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Failure to read syntax.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Errno="), std::string::npos) << log;
}

}  // namespace
