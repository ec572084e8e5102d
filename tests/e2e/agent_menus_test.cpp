// The menus of the language through the real vakdbagent on a database made
// by vakinit: a menu definition (format 45) opened in an overlapped framed
// window shows its bar on the window's top row, MENU SET hides an item and
// redraws the bar, MENU CLOSE removes it; the windows a menu refuses.
#include <memory>
#include <string>
#include <vector>

#include "create_fixture.h"
#include "platform_rows.h"

namespace {

class AgentMenusTest : public CreateTest {
 protected:
  std::string screenPath() const { return db_ + "/screen.txt"; }
  // The window row the bar stands on (the window FW opened at row 3 with a
  // border: its top row is the frame, the bar the row below).
  std::string barRow() const {
    const std::vector<std::string> rows = PlatformRows(screenPath());
    return rows.size() > 3 ? rows[3] : std::string();
  }
  static std::string item(int sn, const char *name, const char *label) {
    return "ADD formfields LET SN = " + std::to_string(sn) + " FFSDirName = \"" + key("M2") + "\" fieldname = \"" +
           name + "\" length = 8 row = 1 col = " + std::to_string(sn * 8) +
           " DataType = \"A\" CtlLetter = \"M\" WdgId = 1 FFText4 = \"Y\" FFText5 = \"N\" LabelText = \"" + label +
           "\"";
  }
  // M2: the items File, Edit and Quit; FW an overlapped framed window, CW
  // a character window.
  void define(ProtoClient &c) {
    const std::vector<std::string> commands = {
        "ADD menus LET UniqueMenuDirName = \"" + key("M2") + "\" MnuVal60 = 3 MnuText = \"Main\"",
        item(1, "mfile", "&File"),
        item(2, "medit", "&Edit"),
        item(3, "mquit", "&Quit"),
        "CREATE MENU M2 IN VAK",
        "ADD windows LET UniqueWinDirName = \"" + key("FW") +
            "\" WinHght = 8 WinWdth = 40 WinBorder = \"yes\" WdgClass = 1 WinModeB = 1",
        "CREATE WINDOW FW IN VAK",
        "ADD windows LET UniqueWinDirName = \"" + key("CW") + "\" WinHght = 6 WinWdth = 30",
        "CREATE WINDOW CW IN VAK",
        "ENDTRANSACTION"};
    EXPECT_EQ(codes(c, commands), std::vector<int>(commands.size(), 0)) << serverLog();
  }
};

TEST_F(AgentMenusTest, TheBarStandsOnTheWindowsTopRowAndFollowsMenuSetAndClose) {
  auto c = session({"VAK_TEST_SCREEN=" + screenPath()});
  define(*c);
  EXPECT_EQ(run(*c, "MENU OPEN M2").code, 3551) << "not in the background window";
  ASSERT_EQ(run(*c, "WINDOW OPEN FW AT 3 5").code, 0) << serverLog();
  const std::string before = barRow();
  ASSERT_EQ(run(*c, "MENU OPEN M2").code, 0) << serverLog();
  const std::string bar = barRow();
  EXPECT_NE(bar.find("File"), std::string::npos) << bar;
  EXPECT_NE(bar.find("Edit"), std::string::npos) << bar;
  EXPECT_NE(bar.find("Quit"), std::string::npos) << bar;
  // A hidden item leaves the bar, which is drawn again without it.
  ASSERT_EQ(run(*c, "MENU SET (6) medit").code, 0) << serverLog();
  const std::string hidden = barRow();
  EXPECT_EQ(hidden.find("Edit"), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("Quit"), std::string::npos) << hidden;
  ASSERT_EQ(run(*c, "MENU SET (NOT 6) medit").code, 0) << serverLog();
  EXPECT_EQ(barRow(), bar) << "shown again at its place";
  ASSERT_EQ(run(*c, "MENU CLOSE").code, 0) << serverLog();
  EXPECT_EQ(barRow(), before) << "the close removes the bar";
  ASSERT_EQ(run(*c, "WINDOW OPEN CW AT 12 5").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "MENU OPEN M2").code, 3552) << "not in a window that is not overlapped framed";
  endSession(*c);
}

// MENU SET with the checked attribute (95) checks or unchecks an item, and
// the item's variable takes its on- or off-value.
TEST_F(AgentMenusTest, CheckingAnItemStoresItsValueIntoItsVariable) {
  auto c = session();
  define(*c);
  ASSERT_EQ(run(*c, "WINDOW OPEN FW AT 3 5").code, 0) << serverLog();
  ASSERT_EQ(run(*c, "MENU OPEN M2").code, 0) << serverLog();
  // The open gives each item its off-value.
  EXPECT_EQ(run(*c, "OUTPUT mfile").lines, std::vector<std::string>{"N"});
  ASSERT_EQ(run(*c, "MENU SET (95) mfile").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT mfile").lines, std::vector<std::string>{"Y"});
  EXPECT_EQ(run(*c, "OUTPUT medit").lines, std::vector<std::string>{"N"}) << "an item not listed keeps its value";
  ASSERT_EQ(run(*c, "MENU SET (NOT 95) mfile").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT mfile").lines, std::vector<std::string>{"N"});
  ASSERT_EQ(run(*c, "MENU CLOSE").code, 0) << serverLog();
  endSession(*c);
}

}  // namespace
