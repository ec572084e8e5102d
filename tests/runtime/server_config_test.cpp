// Reading zivaroro.cfg: keyword matching, number ranges, value cuts,
// comments, overrides and the places the file is looked for.
#include <gtest/gtest.h>

#include <string>

#include "runtime/start/server_config.h"
#include "server_log_fixture.h"

namespace {

// Values are compared as text because NETServerValue returns strings; a port written as +6002
// keeps its sign there.
struct Expected {
  std::string command, port, blocking;
};

}  // namespace

using ServerConfigTest = ServerLogTest;

TEST_F(ServerConfigTest, LinesAndTheirValues) {
  const std::string seventy(70, 'v');
  // The setting begins after more than 300 characters, so a reader that took the line in pieces
  // could mistake the end of the comment for a port line.
  const std::string longComment = "% " + std::string(300, 'x') + " Port number 6000";
  // Keywords match in any case and with blanks or tabs between their words. Ports 1024 and 7000
  // are accepted, while 80 and 32766 fall back to 5001. A later line replaces an earlier one even
  // when its own value is refused: 6000 followed by 99 gives 5001, not 6000. A command keeps its
  // inner blanks and is cut at 63 characters.
  const struct {
    std::string text;
    Expected want;
  } cases[] = {
      {"", {"vakdbagent", "5001", "1"}},
      {"PORT   NUMBER 6000\n", {"vakdbagent", "6000", "1"}},
      {"Port\t number \t6001\n", {"vakdbagent", "6001", "1"}},
      {"Port number 80\n", {"vakdbagent", "5001", "1"}},
      {"Port number 32766\n", {"vakdbagent", "5001", "1"}},
      {"Port number 1024\n", {"vakdbagent", "1024", "1"}},
      {"Port number abc\n", {"vakdbagent", "5001", "1"}},
      {"Port number +6002\n", {"vakdbagent", "+6002", "1"}},
      {"Port number 6000\nPort number 99\n", {"vakdbagent", "5001", "1"}},  // out of range resets
      {"Port number 6000\r\nport number 6003\r\n", {"vakdbagent", "6003", "1"}},
      {"server command /opt/vak/bin/vakdbagent -d\n", {"/opt/vak/bin/vakdbagent", "5001", "1"}},
      {"server command " + seventy + "\n", {std::string(63, 'v'), "5001", "1"}},
      {"Blocking Factor 0\n", {"vakdbagent", "5001", "1"}},
      {"blocking factor 32765\n", {"vakdbagent", "5001", "32765"}},
      {"   % Port number 6000\n\n   Port number 6004\n", {"vakdbagent", "6004", "1"}},
      {"Port numberX 6000\nPortnumber 6000\nPort number\n", {"vakdbagent", "5001", "1"}},
      {longComment + "\n", {"vakdbagent", "5001", "1"}},  // the tail of a long line is not a line
      {"Port number 7000", {"vakdbagent", "7000", "1"}},    // no newline at the end
  };
  TempDir dir;
  // Declared after dir, so it is destroyed first, while the directory object still exists.
  ScopedChdir cd(dir.path());
  for (const auto &c : cases) {
    dir.write("zivaroro.cfg", c.text);
    // Every row relies on a reread starting from the defaults: the server command row expects port
    // 5001 although the row before it left 6003.
    NETReadServerConfig();
    EXPECT_STREQ(NETServerValue(SRV_SERVER_COMMAND), c.want.command.c_str()) << c.text;
    EXPECT_STREQ(NETServerValue(SRV_PORT_NUMBER), c.want.port.c_str()) << c.text;
    EXPECT_STREQ(NETServerValue(SRV_BLOCKING_FACTOR), c.want.blocking.c_str()) << c.text;
  }
}

TEST_F(ServerConfigTest, NumbersOfTheOptions) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  // Before a read, and again after NETFreeServerConfig, the text is null while the number still
  // gives the default. Callers of NETServerValue must allow for that null.
  EXPECT_EQ(NETServerNumber(SRV_PORT_NUMBER), 5001);  // not read yet: the default
  EXPECT_EQ(NETServerValue(SRV_PORT_NUMBER), nullptr);
  dir.write("zivaroro.cfg", "Port number +6002\nBlocking Factor 20\n");
  NETReadServerConfig();
  // The stored text is +6002; the sign is dropped in the conversion to a number.
  EXPECT_EQ(NETServerNumber(SRV_PORT_NUMBER), 6002);
  EXPECT_EQ(NETServerNumber(SRV_BLOCKING_FACTOR), 20);
  NETFreeServerConfig();
  EXPECT_EQ(NETServerValue(SRV_PORT_NUMBER), nullptr);
  EXPECT_EQ(NETServerNumber(SRV_PORT_NUMBER), 5001);
}

TEST(ServerConfigDecimal, Conversions) {
  // Leading blanks and a sign are accepted, and conversion stops at the first character that is no
  // digit, so "  -12x" gives -12. Values too large for an int are held at its limits. The lowest
  // is written as a subtraction because 2147483648 does not fit an int.
  const struct {
    const char *text;
    int value;
  } cases[] = {{"6000", 6000}, {"  -12x", -12}, {"+7", 7}, {"", 0}, {"abc", 0}, {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1}};
  for (const auto &c : cases) EXPECT_EQ(NETDecimal(c.text), c.value) << c.text;
}

TEST_F(ServerConfigTest, CurrentDirectoryFirstThenVak) {
  TempDir cwd;
  ScopedChdir cd(cwd.path());
  home_.write("zivaroro.cfg", "Port number 6100\n");
  // The current directory has no file yet, so the search goes on to the one in home_.
  NETReadServerConfig();
  EXPECT_STREQ(NETServerValue(SRV_PORT_NUMBER), "6100");

  cwd.write("zivaroro.cfg", "Blocking Factor 5\n");
  NETReadServerConfig();  // the file of the current directory wins, and only it is read
  // The other file still says 6100. Getting 5001 shows that the two files are not merged: an
  // option missing from the first takes its default.
  EXPECT_STREQ(NETServerValue(SRV_PORT_NUMBER), "5001");
  EXPECT_STREQ(NETServerValue(SRV_BLOCKING_FACTOR), "5");
}

TEST_F(ServerConfigTest, VakValueIsTakenAsTheEnvironmentGivesIt) {
  TempDir cwd;
  ScopedChdir cd(cwd.path());
  home_.write("zivaroro.cfg", "Port number 6100\n");
  // If the leading blank were removed, the file in home_ would be found and the port would be
  // 6100.
  ScopedEnv padded("VAK", (" " + home_.path()).c_str());  // no trimming: the path does not exist
  NETReadServerConfig();
  EXPECT_STREQ(NETServerValue(SRV_PORT_NUMBER), "5001");
}

TEST_F(ServerConfigTest, MissingFileAndRereadGiveTheDefaults) {
  TempDir cwd;
  ScopedChdir cd(cwd.path());
  cwd.write("zivaroro.cfg", "Port number 6200\n");
  NETReadServerConfig();
  EXPECT_STREQ(NETServerValue(SRV_PORT_NUMBER), "6200");
  std::remove(cwd.file("zivaroro.cfg").c_str());
  // With VAK unset as well, no place is left to find a file, so a port of 6200 here would be a
  // value kept from the first read.
  ScopedEnv noVak("VAK", nullptr);
  NETReadServerConfig();
  EXPECT_STREQ(NETServerValue(SRV_PORT_NUMBER), "5001");
  EXPECT_STREQ(NETServerValue(SRV_SERVER_COMMAND), "vakdbagent");
  EXPECT_EQ(logText(), "");  // a missing file is no error
}
