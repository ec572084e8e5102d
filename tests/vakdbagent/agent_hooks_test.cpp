// The agent's start-up puts the real window system behind the run-time
// hooks; the agent's screen has no cells.
#include <gtest/gtest.h>

#include "vakdbagent/agent_hooks.h"
#include "runtime/start/runtime_hooks.h"
#include "windows/screen/window_device.h"
#include "windows/messages/window_messages.h"

TEST(AgentHooks, TheWindowSystemIsBehindTheRunTimeHooks) {
  RuntimeHooks saved = RTHooks();
  RTHooks() = RuntimeHooks{};
  VSVInstallHooks();
  RuntimeHooks &h = RTHooks();
  ASSERT_NE(h.sendMessage, nullptr);
  ASSERT_NE(h.mousePointerShown, nullptr);
  ASSERT_NE(h.hideMousePointer, nullptr);
  ASSERT_NE(h.screenCells, nullptr);
  ASSERT_NE(h.initColors, nullptr);
  int count = -1;
  EXPECT_EQ(h.screenCells(&count), nullptr);
  EXPECT_EQ(count, 0);
  // Request 46 shows the caret; a shown pointer is hidden through the hook.
  EXPECT_EQ(h.sendMessage(nullptr, SR_SHOWCARET, 0, 0), 1);
  EXPECT_TRUE(WSCaretShown());
  ShowMousePointer();
  EXPECT_TRUE(h.mousePointerShown());
  h.hideMousePointer();
  EXPECT_FALSE(MousePointerShown());
  RTHooks() = saved;
}
