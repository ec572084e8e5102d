// The agent's own part of the server log: its process prefix and the
// error service's messages sent there.
#include <gtest/gtest.h>

#include "vakdbagent/agent_log.h"
#include "runtime/start/runtime_hooks.h"
#include "server_log_fixture.h"

TEST_F(ServerLogTest, AgentPrefixNamesTheAgentAndItsWorkPath) {
  VSVSetLogPrefix("Vak Agent", "/data/work");
  NETLog(-3, 0, "b", nullptr);
  EXPECT_EQ(NETLogPrefix(), "[Vak Agent, /data/work] ");
  EXPECT_EQ(entries(), (std::vector<std::string>{"I  [Vak Agent, /data/work] b"}));
}

TEST_F(ServerLogTest, ErrorServiceHookGoesToTheLog) {
  RuntimeHooks saved = RTHooks();
  VSVInstallMessageLog();
  ASSERT_NE(RTHooks().messageOutput, nullptr);
  RTHooks().messageOutput("Warning 7902.\n", 2);
  RTHooks() = saved;
  EXPECT_EQ(entries(), (std::vector<std::string>{"WE [Vak] Warning 7902."}));
}
