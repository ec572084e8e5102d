// The real vakdbagent serving requests: the direct opcodes and their bytes,
// commands run by the runner and request tracing (output blocks and the
// client's answers: agent_output_test.cpp).
#include "agent_fixture.h"

namespace {

class AgentRequestTest : public AgentTest {
 protected:
  // Sends an execute-family request with a command text and no host variables.
  static bool sendCommand(ProtoClient &c, int16_t opcode, int32_t id, const std::string &text) {
    ProtoWriter w;
    w.i32(id).i32(int32_t(text.size())).bytes(text).i16(0);
    if (opcode == 24 || opcode == 25) w.i16(0);
    return c.sendRequest(opcode, w.data());
  }
  static std::vector<uint8_t> reply(ProtoClient &c) {
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    return body;
  }
  static bool silent(ProtoClient &c) {
    std::vector<uint8_t> body;
    return !c.readReply(&body, 300);
  }
  static std::vector<uint8_t> textReply(const std::string &text) {
    ProtoWriter w;
    w.i16(0).i16(1).str(text, true);
    return w.data();
  }
};

TEST_F(AgentRequestTest, DirectOpcodesAndCommands) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(c->sendRequest(15));
  EXPECT_EQ(reply(*c), textReply(" "));  // right after the start: a blank text of length 2
  ASSERT_TRUE(c->sendRequest(3, ProtoWriter().i16(2).data()));
  EXPECT_EQ(reply(*c), status(0, 0));
  ASSERT_TRUE(c->sendRequest(3, ProtoWriter().i16(1).data()));
  EXPECT_EQ(reply(*c), status(0, 0));
  ASSERT_TRUE(c->sendRequest(4));
  EXPECT_EQ(reply(*c), status(0, 0));
  ASSERT_TRUE(c->sendRequest(5));
  EXPECT_EQ(reply(*c), status(0, 0));
  ASSERT_TRUE(sendCommand(*c, 9, 1, "ENDTRANSACTION"));
  EXPECT_EQ(reply(*c), status(0, 0));
  ASSERT_TRUE(c->sendRequest(10, ProtoWriter().i32(1).data()));
  EXPECT_EQ(reply(*c), (std::vector<uint8_t>{0, 0, 0, 1}));
  ASSERT_TRUE(c->sendRequest(10, ProtoWriter().i32(777).data()));
  EXPECT_EQ(reply(*c), (std::vector<uint8_t>{0, 0, 0, 1}));  // an unknown id
  ASSERT_TRUE(c->sendRequest(13));
  EXPECT_EQ(reply(*c), (std::vector<uint8_t>{0, 0, 0, 0}));
  ASSERT_TRUE(c->sendRequest(14));
  EXPECT_TRUE(silent(*c));
  ASSERT_TRUE(c->sendRequest(15));
  EXPECT_EQ(reply(*c), textReply(" "));  // the request after 14 is served
  ASSERT_TRUE(c->sendMessage({}));       // no opcode
  EXPECT_EQ(reply(*c), status(9256, 0));
  ASSERT_TRUE(c->sendRequest(3));  // the mode is missing
  EXPECT_EQ(reply(*c), status(-9999, 0));
  ASSERT_TRUE(c->sendRequest(9, ProtoWriter().i32(2).i32(50).bytes("too short").data()));
  EXPECT_EQ(reply(*c), status(-9999, 0));
  ASSERT_TRUE(c->sendRequest(77));
  EXPECT_TRUE(silent(*c));
  ASSERT_TRUE(c->sendRequest(15));
  EXPECT_EQ(reply(*c), textReply("Server error occurred"));
  endSession(*c);
}

TEST_F(AgentRequestTest, TracingLogsCommandsWithSecretsMasked) {
  writeFile(db_ + "/config.vak", "banner no\nserver request tracing YES\n");
  auto c = start();
  expectSessionStarted(*c);
  // LOGIN and PASSWORD are not parsed yet: their status does not matter here.
  ASSERT_TRUE(sendCommand(*c, 9, 1, "login admin s3cr3t"));
  reply(*c);
  ASSERT_TRUE(sendCommand(*c, 9, 2, "PASSWORD 'old1' 'new2'"));
  reply(*c);
  ASSERT_TRUE(c->sendRequest(3, ProtoWriter().i16(2).data()));
  EXPECT_EQ(reply(*c), status(0, 0));
  endSession(*c);
  std::string log = serverLog();
  EXPECT_NE(log.find(" I  [Vak Agent, ] login ****\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" I  [Vak Agent, ] PASSWORD ****\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" I  [Vak Agent, ] transaction read\n"), std::string::npos) << log;
  for (const char *secret : {"s3cr3t", "old1", "new2"}) EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST_F(AgentRequestTest, WithoutTracingNoCommandTextIsLogged) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(sendCommand(*c, 9, 1, "ENDTRANSACTION"));
  EXPECT_EQ(reply(*c), status(0, 0));
  endSession(*c);
  EXPECT_EQ(serverLog().find("ENDTRANSACTION"), std::string::npos) << serverLog();
}

}  // namespace
