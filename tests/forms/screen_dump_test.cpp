// The screen dump of the test hook VAK_TEST_SCREEN: the sections, rows cut
// after their last non-blank, owners as 0-9 then a-z, the attribute bits
// as a hex digit, characters outside 32 to 126 as '?', and one line per
// open window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "forms/windows/screen_dump.h"
#include "forms_window_fixture.h"

namespace {

class ScreenDumpTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    startRuntime(12);
  }
  // The rows of a section of the dump.
  static std::vector<std::string> section(const std::string &dump, const std::string &title, int rows) {
    std::istringstream in(dump);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line) && line != title) {
    }
    for (int i = 0; i < rows && std::getline(in, line); ++i) out.push_back(line);
    return out;
  }
};

TEST_F(ScreenDumpTest, TheDumpShowsCharactersOwnersAttributesAndWindows) {
  int n = -1;
  for (int i = 1; i <= 11; ++i) ASSERT_EQ(WMOpenWindow(record("W", 100 + i, 20, 70, 1, 1), &n), 0);
  ASSERT_EQ(n, 11);
  WMMoveWindow(n, 2, 3, kPlaceTop);
  ASSERT_EQ(WMWriteText(4, 1, 1, "A", 0, 0, n), 0);
  WMPutScreenString(0x12, 3, 1, "\x01~", 2, 1, 1, 2, false);
  const std::string dump = WMScreenDump();
  EXPECT_EQ(dump.substr(0, 13), "screen 24 80\n");
  const auto chars = section(dump, "[virtual]", 3);
  EXPECT_EQ(chars[0], "");
  EXPECT_EQ(chars[1], "  A");
  EXPECT_EQ(chars[2], "?~");
  const auto owners = section(dump, "[owners]", 3);
  EXPECT_EQ(owners[1], "..b");
  EXPECT_EQ(owners[2], "22");
  const auto attributes = section(dump, "[attributes]", 3);
  EXPECT_EQ(attributes[1], "..4");
  EXPECT_EQ(attributes[2], "22");
  const auto windows = section(dump, "[windows]", 12);
  EXPECT_EQ(windows[0], "window 0 name=BACKSCREEN tag=0 row=1 col=1 height=24 width=80 shown=1 framed=0 current=0");
  EXPECT_EQ(windows[11], "window 11 name=W tag=11 row=2 col=3 height=1 width=1 shown=1 framed=0 current=1");
}

}  // namespace
