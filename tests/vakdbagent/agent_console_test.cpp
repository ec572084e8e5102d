// Terminal input of the agent in window 0: the agent's hooks installed as
// the program installs them, the window run time started as at a session's
// start with "store backscreen" yes, and the keys of the test hook
// VAK_TEST_KEYS read by CHNReadLine on the terminal channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_console.h"
#include "forms/windows/window_start.h"
#include "forms/windows/window_statements.h"
#include "forms/windows/window_table.h"
#include "runtime/io/text_channel.h"
#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"
#include "temp_dir.h"
#include "vakdbagent/agent_hooks.h"
#include "vakdbagent/test_keys.h"
#include "runtime/io/null_terminal.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/tree/window_tree.h"
#include "windows/window_state.h"

namespace {

class AgentConsoleTest : public testing::Test {
 protected:
  TempDir dir;
  RuntimeHooks saved = RTHooks();

  void TearDown() override {
    VSVClearTestKeys();
    WMResetForTests();
    WMFreeScreen();
    WSResetForTests();
    CNFResetForTests();
    RTHooks() = saved;
  }
  // Installs the hooks with keys from a file of that text (none: unset) and
  // starts the window run time.
  void start(const char *keys) {
    std::string path = dir.file("keys.txt");
    if (keys) dir.write("keys.txt", keys);
    ScopedEnv env("VAK_TEST_KEYS", keys ? path.c_str() : nullptr);
    CNFSetValue(OPT_STORE_BACKSCREEN, "yes");
    VSVInstallHooks();
    int16_t rows = 0, columns = 0;
    ASSERT_EQ(FMStartWindowRuntime(10, &rows, &columns), 0);
  }
  static char *readTerminal(char *buffer, int room) {
    TextChannel channel;
    EXPECT_EQ(CHNOpen("/dev/tty", CHN_READ, &channel), 0);
    return CHNReadLine(&channel, buffer, room);
  }
  static std::string windowRow(int row) {
    const WMWindow *w = WMWindowAt(0);
    std::string s;
    for (int c = 0; c < w->width; ++c) s += char(w->cells[(row - 1) * w->width + c].character);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST_F(AgentConsoleTest, TheTerminalLineIsReadInWindowZeroEchoedAndKeptInTheHistory) {
  start("text hello\nkey 286\nkey 417\nkey 286\n");
  char buffer[100];
  ASSERT_NE(readTerminal(buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(windowRow(1), "hello");
  EXPECT_STREQ(WMHistorySlot(0), "hello");
  // UP brings it back.
  ASSERT_NE(readTerminal(buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(windowRow(2), "hello");
  // After the last key: end of input at once, and window 0 stays.
  EXPECT_EQ(readTerminal(buffer, sizeof buffer), nullptr);
  EXPECT_NE(WMWindowAt(0), nullptr);
}

TEST_F(AgentConsoleTest, WithoutKeysTheTerminalGivesEndOfInputAtOnce) {
  start(nullptr);
  char buffer[100];
  EXPECT_EQ(readTerminal(buffer, sizeof buffer), nullptr);
  EXPECT_NE(WMWindowAt(0), nullptr);
  EXPECT_EQ(windowRow(1), "");
}

TEST_F(AgentConsoleTest, TheTerminalOutputGoesIntoWindowZero) {
  start(nullptr);
  CHNPrintConsole("3 selected.\n");
  TextChannel channel;
  ASSERT_EQ(CHNOpen("/dev/tty", CHN_WRITE, &channel), 0);
  ASSERT_EQ(CHNWriteLine(&channel, "a line\n"), 0);
  EXPECT_EQ(windowRow(1), "3 selected.");
  EXPECT_EQ(windowRow(2), "a line");
  std::string screen;
  for (int c = 1; c <= 11; ++c) screen += char(WMScreenCell(1, c)->character);
  EXPECT_EQ(screen, "3 selected.");
}

// The events of the file in order, to whichever reader asks first: the
// window system gets every kind, the null terminal only keys.
TEST_F(AgentConsoleTest, TheKeysFileFeedsBothReadersInFileOrder) {
  start("key 417\nclick 3 4\ndouble 5 6\ncommand 77\nclose\nbogus line\ntext ab\n");
  WindowSystemState &s = WS();
  s.inputRead = s.inputWrite = s.inputCount = 0;
  s.postRead = s.postWrite = s.postCount = 0;
  EXPECT_EQ(TRMNullReadKey(), 417);
  EXPECT_EQ(TRMNullReadKey(), 1);  // a click is next: no key, and it stays
  ASSERT_TRUE(WSAskInputProvider());
  ASSERT_EQ(s.inputCount, 2);
  EXPECT_EQ(s.input[0].event, WM_LBUTTONDOWN);
  EXPECT_EQ(s.input[0].x, 3);
  EXPECT_EQ(s.input[0].y, 2);
  EXPECT_EQ(s.input[1].event, WM_BUTTONUP);
  ASSERT_TRUE(WSAskInputProvider());
  ASSERT_TRUE(WSAskInputProvider());
  EXPECT_EQ(s.inputCount, 6);
  EXPECT_EQ(s.input[4].x, 5);
  EXPECT_EQ(s.input[4].y, 4);
  WND *output = WMWindowAt(0)->platform;
  ASSERT_TRUE(WSAskInputProvider());
  ASSERT_TRUE(WSAskInputProvider());
  ASSERT_EQ(s.postCount, 2);
  EXPECT_EQ(s.post[0].window, output);
  EXPECT_EQ(s.post[0].message, WM_COMMAND);
  EXPECT_EQ(s.post[0].wparam, 77);
  EXPECT_EQ(s.post[1].message, WM_SYSCOMMAND);
  EXPECT_EQ(s.post[1].wparam, 61536);
  ASSERT_TRUE(WSAskInputProvider());
  EXPECT_EQ(s.input[6].event, WM_KEYDOWN);
  EXPECT_EQ(s.input[6].x, 'a');
  EXPECT_EQ(TRMNullReadKey(), 'b');
  EXPECT_FALSE(WSAskInputProvider());
  EXPECT_EQ(TRMNullReadKey(), 1);
}

// GetMessage asks the provider before it gives up.
TEST_F(AgentConsoleTest, GetMessageTakesTheProvidersEventBeforeItGivesUp) {
  start("key 65\n");
  WND *w = nullptr;
  int message = 0;
  long wparam = 0, lparam = 0;
  GetMessage(&w, &message, &wparam, &lparam);
  while (message != WM_KEYDOWN && message != WM_TIMEOUT) GetMessage(&w, &message, &wparam, &lparam);
  EXPECT_EQ(message, WM_KEYDOWN);
  EXPECT_EQ(wparam, 65);
  GetMessage(&w, &message, &wparam, &lparam);
  while (message != WM_KEYDOWN && message != WM_TIMEOUT) GetMessage(&w, &message, &wparam, &lparam);
  EXPECT_EQ(message, WM_TIMEOUT);
}

// Options 240 and 241 read and write the console in the current window.
TEST_F(AgentConsoleTest, TheConsoleOptionsUseTheCurrentWindow) {
  start("text hi\nkey 286\n");
  WindowRecord r{};
  r.definitionId = 200;
  std::strcpy(r.name, "W1");
  r.nameLength = 2;
  r.row = 5;
  r.column = 10;
  r.height = 4;
  r.width = 20;
  r.fillCharacter = ' ';
  r.twipRow = r.twipColumn = r.twipHeight = r.twipWidth = kTwipNotGiven;
  int n = -1;
  ASSERT_EQ(WMOpenWindow(r, &n), 0);
  ASSERT_EQ(WMState().current, n);
  ASSERT_EQ(WMSetOption(WM_OPTION_CONSOLE_INPUT, "1"), 0);
  ASSERT_EQ(WMSetOption(WM_OPTION_CONSOLE_OUTPUT, "1"), 0);
  CHNPrintConsole("out ");
  char buffer[100];
  ASSERT_NE(readTerminal(buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "hi");
  const WMWindow *w = WMWindowAt(n);
  std::string row;
  for (int c = 0; c < 6; ++c) row += char(w->cells[c].character);
  EXPECT_EQ(row, "out hi");
  EXPECT_EQ(windowRow(1), "");
}

}  // namespace
