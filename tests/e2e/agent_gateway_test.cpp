// The real vakdbagent with server aliases in its home: a bad line of
// vakalias.vak is logged and the session is still served.
#include "agent_fixture.h"

TEST_F(AgentTest, BadAliasFileIsLoggedAndTheSessionServed) {
  writeFile(home_ + "/vakalias.vak", "20 tarvosk ORA1\n23 oracle X\n");
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(c->sendRequest(4));
  std::vector<uint8_t> body;
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, status(0, 0));
  endSession(*c);
  std::string log = serverLog();
  EXPECT_NE(log.find(" EE [Vak Agent, ] The server alias file vakalias.vak has a bad entry at oracle;"),
            std::string::npos)
      << log;
  EXPECT_LT(log.find("has started."), log.find("bad entry at oracle"));
}
