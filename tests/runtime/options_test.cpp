// The option table and the configuration reader: the table itself, pattern
// matching, one line at a time against the resulting values and messages,
// and the precedence of the four files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"
#include "temp_dir.h"

namespace {

// The option values, their origins and the "first file read" state belong to the process, not to
// the fixture. Resetting before and after each test keeps a test from depending on what ran
// earlier and leaves the defaults behind for tests of other fixtures.
class Options : public testing::Test {
 protected:
  void SetUp() override { CNFResetForTests(); }
  void TearDown() override { CNFResetForTests(); }

  // Reads text as one file; gives what was written on standard error.
  std::string readFile(const std::string &name, const std::string &text, int overrideFlag) {
    std::string path = dir_.write(name, text);
    // The capture starts after the file is written and ends right after the read, so the returned
    // text holds just what CNFReadConfigFile reported. An empty result means that the reader
    // accepted or silently ignored the lines.
    testing::internal::CaptureStderr();
    // With overrideFlag 1 a value replaces an earlier one and gets origin 2; with 0 the file only
    // supplies defaults, which leave options of origin 2 alone.
    CNFReadConfigFile(path.c_str(), overrideFlag);
    return testing::internal::GetCapturedStderr();
  }
  std::string path(const std::string &name) { return dir_.file(name); }

  TempDir dir_;
};

// The line is quoted as the reader understood it, not as it stood in the file: "buffers 1 2 3" is
// reported as "buffers 1". The file is quoted with its full path, so callers pass path(name) and
// not the bare name.
std::string rangeMessage(const std::string &line, const std::string &file, const std::string &def) {
  return "\nOption value \"" + line + "\" in Config file " + file + " is out of range.\nIt has been set to the default value " +
         def + ".\n";
}
std::string invalidMessage(const std::string &line) {
  return "*** Error *** Invalid entry in configuration file: " + line + ".\n";
}
std::string refusedMessage(const std::string &line) {
  return "Option \"" + line + "\" can only be set in the config.db file.\n";
}

// The keyword of a pattern (the text before " %" or " %s").
std::string keywordOf(int n) {
  std::string p = CNFPattern(n);
  // Cutting at the last blank keeps keywords of several words whole: "work path %s" gives "work
  // path", and "buffers %" gives "buffers".
  return p.substr(0, p.rfind(' '));
}

}  // namespace

TEST_F(Options, TableHoldsTheFixedOptions) {
  struct Row {
    int n;
    const char *pattern;
    const char *def;
    // Kind 2 is a number held to minimum and maximum. Kind 1 is text without a range check, which
    // is why its rows carry 0, 0 and why "compiler buffers 99999" is accepted further down.
    int kind, minimum, maximum;
  } rows[] = {
      {0, "database path %s", "", 1, 0, 0},
      {1, "work path %s", "", 1, 0, 0},
      {3, "buffers %", "40", 2, 2, 512},
      {12, "compiler stack %", "40", 2, 0, 1000},
      {14, "compiler buffers %", "10", 1, 0, 0},
      {26, "timeout %", "-1", 2, -1, 32000},
      {37, "database server %", "        ", 1, 0, 0},
      {38, "maximum users %", "100", 2, 1, 10000},
      {60, "backscreen heading %s", "", 1, 0, 0},
      {71, "lock path %s", "", 1, 0, 0},
      {72, "typeahead buffer size %", "256", 2, -1, 256},
      {108, "3D object color %", "8", 2, 1, 16},
      {113, "Number of twips per 10 pixels across %", "130", 2, 1, 10000},
      {121, "maximum concurrent users %", "10000", 2, 1, 10000},
      {122, "index page usage %", "100", 2, 30, 100},
      {123, "java options %", "-Xmx16M", 1, 0, 0},
      {124, "shell commands %", "0", 2, 0, 2},
  };
  for (const Row &r : rows) {
    EXPECT_STREQ(CNFPattern(r.n), r.pattern) << r.n;
    EXPECT_STREQ(CNFDefault(r.n), r.def) << r.n;
    EXPECT_EQ(CNFKind(r.n), r.kind) << r.n;
    EXPECT_EQ(CNFMinimum(r.n), r.minimum) << r.n;
    EXPECT_EQ(CNFMaximum(r.n), r.maximum) << r.n;
  }
  EXPECT_EQ(int(OPT_COUNT), 125);
  int numbers = 0;
  for (int n = 0; n < OPT_COUNT; ++n) {
    std::string p = CNFPattern(n);
    // The size is tested first because p.size() - 2 and p.size() - 3 are unsigned: on a shorter
    // string they would wrap, and substr would throw. keywordOf relies on the blank before the
    // percent sign that is checked here.
    ASSERT_TRUE(p.size() > 2 && (p.substr(p.size() - 2) == " %" || p.substr(p.size() - 3) == " %s")) << n << p;
    // Origin 0 means that no file has been read. Once a first file has been read, an option it did
    // not set has origin 1, and one set with the override flag has origin 2.
    EXPECT_EQ(CNFOrigin(n), 0) << n;
    EXPECT_STREQ(CNFValue(n), CNFDefault(n)) << n;
    if (CNFKind(n) == 2) {
      ++numbers;
      EXPECT_LE(CNFMinimum(n), CNFMaximum(n)) << n;
    }
  }
  // The total catches an option whose kind was changed by mistake outside the sample rows above.
  EXPECT_EQ(numbers, 76);
  EXPECT_FALSE(CNFFirstFileRead());
}

TEST_F(Options, EveryKeywordReachesItsOwnOptionAndTheRefusalSetHolds) {
  // Indexes of the options that the first file may not set. An option added to or taken from the
  // refused ones in the table must be changed here too.
  const std::vector<int> refused = {21, 27, 38, 39, 40, 42, 47, 54, 65, 71, 106, 107, 120, 121, 124};
  for (int n = 1; n < OPT_COUNT; ++n) {
    CNFResetForTests();
    // The value has to be acceptable for the option under test. The minimum is in range by
    // definition, so option 3 gets "buffers 2"; a text option takes the arbitrary word "Zq".
    std::string value = CNFKind(n) == 2 ? std::to_string(CNFMinimum(n)) : "Zq";
    std::string line = keywordOf(n) + " " + value;
    std::string err = readFile("config.vak", line + "\n", 1);
    bool isRefused = std::find(refused.begin(), refused.end(), n) != refused.end();
    if (isRefused) {
      EXPECT_EQ(err, refusedMessage(line)) << n;
      // A refusal must leave the default in place. The state is not reset before the second read,
      // because the same line is accepted only once a first file has been read.
      EXPECT_STREQ(CNFValue(n), CNFDefault(n)) << n;
      // Any later file may set it.
      err = readFile("config.db", line + "\n", 1);
    }
    EXPECT_EQ(err, "") << n;
    EXPECT_EQ(CNFValue(n), value) << n << " " << line;
    EXPECT_EQ(CNFOrigin(n), 2) << n;
    // Many keywords begin alike, such as "compiler stack" and "compiler buffers". Looking at all
    // the other options shows that the line was not taken by a neighbour as well.
    for (int other = 0; other < OPT_COUNT; ++other)
      if (other != n) {
        EXPECT_STREQ(CNFValue(other), CNFDefault(other)) << n << " set " << other;
      }
  }
}

// Case is ignored, leading blanks are skipped and a run of blanks equals one, but a keyword blank
// may not be left out ("workpath"). At least one blank must stand before the value, and a tab is
// no blank. A final "%" takes one word, while "%s" takes the rest of the line without its trailing
// blanks.
TEST_F(Options, MatchPattern) {
  struct Case {
    const char *line;
    const char *pattern;
    const char *value;  // null: no match
  } cases[] = {
      {"BUFFERS    100", "buffers %", "100"},
      {"  buffers 100", "buffers %", "100"},
      {"buffers 100 200", "buffers %", "100"},
      {"buf 100", "buffers %", nullptr},
      {"buffers", "buffers %", nullptr},
      {"buffers   ", "buffers %", nullptr},
      {"buffers100", "buffers %", nullptr},
      {"buffers\t100", "buffers %", nullptr},
      {"workpath /x", "work path %s", nullptr},
      {"WORK   PATH   /a b c  ", "work path %s", "/a b c"},
      {"maximum  users 5", "maximum users %", "5"},
      {"Ignore mouse yes", "Ignore Mouse %", "yes"},
  };
  for (const Case &c : cases) {
    // Room for the longest value, 256 characters, and its terminator. CNFMatchPattern gets no
    // size, so a smaller buffer could be overrun.
    char value[257] = "unchanged";
    const char *at = CNFMatchPattern(c.line, c.pattern, value);
    if (!c.value) {
      EXPECT_EQ(at, nullptr) << c.line;
      continue;
    }
    ASSERT_NE(at, nullptr) << c.line;
    EXPECT_STREQ(value, c.value) << c.line;
    // The result points at the value inside the line itself; value receives the trimmed copy.
    EXPECT_EQ(at[0], c.value[0]) << c.line;
  }
  char value[257];
  // Of the 300 characters, 256 are kept and the match still succeeds.
  std::string longLine = "work path " + std::string(300, 'x');
  ASSERT_NE(CNFMatchPattern(longLine.c_str(), "work path %s", value), nullptr);
  EXPECT_EQ(std::string(value), std::string(256, 'x'));
  EXPECT_STREQ(CNFSkipBlanks("  \tx"), "\tx");
}

TEST_F(Options, LinesOfTheFirstFile) {
  struct Case {
    const char *text;  // the file's content
    int n;
    const char *value;
    const char *message;  // "%L" the range message for line "%1", "%I" invalid, "%R" refused
    // What the message quotes. For a "%" pattern it is the keyword and first word, so "maximum
    // users 5 more" shows as "maximum users 5"; for "%s" the rest of the line belongs to it, as in
    // "lock path 3 /l". An invalid line is quoted whole.
    const char *shown;
  } cases[] = {
      {"BUFFERS    100\n", OPT_BUFFERS, "100", "", ""},
      {"buf 100\n", OPT_BUFFERS, "40", "I", "buf 100"},
      {"buffers\n", OPT_BUFFERS, "40", "I", "buffers"},
      {"database path /data/my db\n", OPT_DATABASE_PATH, "/data/my db", "", ""},
      {"buffers 100 200\n", OPT_BUFFERS, "100", "", ""},
      {"maximum users 5\n", OPT_MAXIMUM_USERS, "100", "R", "maximum users 5"},
      {"maximum users 5 more\n", OPT_MAXIMUM_USERS, "100", "R", "maximum users 5"},
      {"buffers 1\n", OPT_BUFFERS, "40", "L", "buffers 1"},
      {"buffers 1 2 3\n", OPT_BUFFERS, "40", "L", "buffers 1"},
      {"buffers 513\n", OPT_BUFFERS, "40", "L", "buffers 513"},
      {"buffers 99999999999999999999\n", OPT_BUFFERS, "40", "L", "buffers 99999999999999999999"},
      {"buffers 512\r\n", OPT_BUFFERS, "512", "", ""},
      {"timeout -1\n", OPT_TIMEOUT, "-1", "", ""},
      {"timeout -2\n", OPT_TIMEOUT, "-1", "L", "timeout -2"},
      {"memory abc\n", OPT_MEMORY, "abc", "", ""},
      {"compiler buffers 99999\n", OPT_COMPILER_BUFFERS, "99999", "", ""},
      {"   % a comment\n\n", OPT_BUFFERS, "40", "", ""},
      {"   \n", OPT_BUFFERS, "40", "", ""},
      {"   ", OPT_BUFFERS, "40", "I", "   "},
      {"work path  /tmp/a b  \n", OPT_WORK_PATH, "/tmp/a b", "", ""},
      {"database server xyz\n", OPT_DATABASE_SERVER, "xyz", "", ""},
      {"lock path 3 /l\n", OPT_LOCK_PATH, "", "R", "lock path 3 /l"},
  };
  for (const Case &c : cases) {
    CNFResetForTests();
    // The same path that readFile opens, because the range message contains it.
    std::string file = path("config.vak");
    std::string err = readFile("config.vak", c.text, 1);
    std::string want;
    // For a row without a message the first character is the terminator, so want stays empty and
    // the reader must have been silent.
    switch (c.message[0]) {
      case 'I': want = invalidMessage(c.shown); break;
      case 'R': want = refusedMessage(c.shown); break;
      case 'L': want = rangeMessage(c.shown, file, CNFDefault(c.n)); break;
      default: break;
    }
    EXPECT_EQ(err, want) << c.text;
    EXPECT_STREQ(CNFValue(c.n), c.value) << c.text;
    EXPECT_TRUE(CNFFirstFileRead());
  }
  // Read as numbers.
  CNFResetForTests();
  // The memory option accepts any text; a value that is no number is kept as written and reads as
  // 0 through CNFNumber.
  readFile("config.vak", "memory abc\nbuffers 100\n", 1);
  EXPECT_EQ(CNFNumber(OPT_MEMORY), 0);
  EXPECT_EQ(CNFNumber(OPT_BUFFERS), 100);
  EXPECT_EQ(CNFOrigin(OPT_BUFFERS), 2);
}

TEST_F(Options, LongLinesAreReadInPieces) {
  // 399 characters at a time: the tail of a long line is a line of its own.
  std::string line = "work path /" + std::string(388, 'a') + "buffers 100\n";
  ASSERT_EQ(line.size(), 411u);
  std::string err = readFile("config.vak", line, 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(CNFValue(OPT_BUFFERS), std::string("100"));
  // The first piece holds 389 characters of value, of which the option keeps 256: the slash and
  // 255 letters.
  EXPECT_EQ(std::string(CNFValue(OPT_WORK_PATH)), "/" + std::string(255, 'a'));
}

TEST_F(Options, YesNoOptions) {
  // The three letters "yes" at the start decide, in either case: "yessir" counts as yes, "ye" does
  // not. Deferred writes is not in the file and gets its 1 from the default.
  readFile("config.vak", "banner YES\nerror trace ye\nfile statistics yessir\nclear snow no\n", 1);
  struct Case {
    int n;
    int16_t flag;
  } cases[] = {{OPT_BANNER, 1}, {OPT_ERROR_TRACE, 0}, {OPT_FILE_STATISTICS, 1}, {OPT_CLEAR_SNOW, 0}, {OPT_DEFERRED_WRITES, 1}};
  for (const Case &c : cases) {
    // Starting at -1 shows that CNFIsYes stores a result for no as well as for yes.
    int16_t flag = -1;
    CNFIsYes(c.n, &flag);
    EXPECT_EQ(flag, c.flag) << c.n;
    EXPECT_EQ(CNFYes(c.n), c.flag == 1) << c.n;
  }
}

TEST_F(Options, RefusedOptionsAreTakenFromLaterFiles) {
  readFile("config.vak", "maximum users 5\n", 1);
  EXPECT_STREQ(CNFValue(OPT_MAXIMUM_USERS), "100");
  EXPECT_EQ(readFile("config.db", "maximum users 5\n", 1), "");
  EXPECT_STREQ(CNFValue(OPT_MAXIMUM_USERS), "5");

  CNFResetForTests();
  // An empty file uses up the place of the first file. Without it config.def would itself be the
  // first one, and its "maximum users 7" would be refused.
  readFile("config.vak", "", 1);
  EXPECT_EQ(readFile("config.def", "maximum users 7\n", 0), "");
  EXPECT_STREQ(CNFValue(OPT_MAXIMUM_USERS), "7");
  EXPECT_EQ(CNFOrigin(OPT_MAXIMUM_USERS), 1);  // a defaults file leaves the origin
}

TEST_F(Options, MissingFirstFileStillCountsAsRead) {
  // The attempt counts, not the success: the untouched options go to origin 1, and config.db is
  // then treated as a later file whose "maximum users" is accepted.
  CNFReadConfigFile(path("none.vak").c_str(), 1);
  EXPECT_TRUE(CNFFirstFileRead());
  EXPECT_EQ(CNFOrigin(OPT_BUFFERS), 1);
  EXPECT_EQ(readFile("config.db", "maximum users 9\n", 1), "");
  EXPECT_STREQ(CNFValue(OPT_MAXIMUM_USERS), "9");
}

TEST_F(Options, DatabasePathOnlyFromTheFirstFile) {
  readFile("config.vak", "database path /first\n", 1);
  // Unlike the refused options, a later database path is dropped without a message, even with the
  // override flag.
  EXPECT_EQ(readFile("config.db", "database path /second\n", 1), "");
  EXPECT_STREQ(CNFValue(OPT_DATABASE_PATH), "/first");
  EXPECT_EQ(readFile("config.def", "database path /third\n", 0), "");
  EXPECT_STREQ(CNFValue(OPT_DATABASE_PATH), "/first");
}

TEST_F(Options, PrecedenceOfTheFiles) {
  struct Case {
    const char *vak, *db, *def, *homeDef;
    const char *buffers;
  } cases[] = {
      {"", "buffers 100\n", "buffers 200\n", "", "100"},
      {"", "", "buffers 100\n", "buffers 200\n", "200"},
      {"buffers 100\n", "buffers 300\n", "buffers 200\n", "buffers 400\n", "300"},  // the later of vak and db
      {"buffers 100\n", "", "buffers 200\n", "", "100"},
      {"", "", "", "buffers 400\n", "400"},
      {"", "", "", "", "40"},
  };
  for (const Case &c : cases) {
    CNFResetForTests();
    TempDir start, db, home;
    start.write("config.vak", c.vak);
    db.write("config.db", c.db);
    db.write("config.def", c.def);
    home.write("config.def", c.homeDef);
    // "#config.def" expands to the directory named by VAK, so this makes homeDef the content of
    // the fourth file.
    ScopedEnv vak("VAK", home.path().c_str());
    {
      // The inner block ends this change of directory before the next one begins, so the two files
      // come from different directories, as their relative names require.
      ScopedChdir in(start.path());
      CNFReadConfigFile("config.vak", 1);
    }
    ScopedChdir in(db.path());
    CNFReadConfigFile("config.db", 1);
    // The order of the reads carries the precedence. A defaults file leaves the origin at 1, so
    // the home file can still replace the value of the first defaults file (200 over 100), but
    // neither can touch a value of origin 2.
    CNFReadConfigFile("config.def", 0);
    CNFReadConfigFile("#config.def", 0);
    EXPECT_STREQ(CNFValue(OPT_BUFFERS), c.buffers) << c.vak << "|" << c.db << "|" << c.def << "|" << c.homeDef;
  }
}

TEST_F(Options, OutOfRangeInALaterFile) {
  readFile("config.vak", "buffers 100\n", 1);
  // A defaults file does not touch a value of config.vak: no message at all.
  EXPECT_EQ(readFile("config.def", "buffers 1\n", 0), "");
  EXPECT_STREQ(CNFValue(OPT_BUFFERS), "100");
  // config.db may: out of range resets to the default, which a defaults file may then set.
  EXPECT_EQ(readFile("config.db", "buffers 1\n", 1), rangeMessage("buffers 1", path("config.db"), "40"));
  EXPECT_STREQ(CNFValue(OPT_BUFFERS), "40");
  // The reset takes back the origin along with the value; with origin 2 the 64 below would be
  // ignored.
  EXPECT_EQ(CNFOrigin(OPT_BUFFERS), 1);
  readFile("config.def", "buffers 64\n", 0);
  EXPECT_STREQ(CNFValue(OPT_BUFFERS), "64");
}

TEST_F(Options, RangeMessageNamesTheExpandedFile) {
  TempDir home;
  ScopedEnv vak("VAK", home.path().c_str());
  // The first read moves the options out of the initial state, so that the home file is read as a
  // later one.
  readFile("config.vak", "", 1);
  home.write("config.def", "files 2\n");
  // readFile cannot be used here: it passes the full path, and this test needs the "#" name to
  // reach the reader.
  testing::internal::CaptureStderr();
  CNFReadConfigFile("#config.def", 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), rangeMessage("files 2", home.path() + "/config.def", "30"));
}

TEST_F(Options, IndexPageUsage) {
  // The usage set by a defaults file counts (50), while the same line read with the override flag
  // leaves the result at 100, as it is before any file.
  EXPECT_EQ(CNFIndexPageUsage(), 100);  // before the first file
  readFile("config.vak", "", 1);
  readFile("config.def", "index page usage 50\n", 0);
  EXPECT_EQ(CNFIndexPageUsage(), 50);

  CNFResetForTests();
  readFile("config.vak", "", 1);
  readFile("config.db", "index page usage 50\n", 1);
  EXPECT_EQ(CNFIndexPageUsage(), 100);
}

namespace {
// The hook is a plain function without a context argument, so its calls are collected in a
// variable outside the fixture.
std::vector<std::pair<int, std::string>> lockPaths;
void setLockPath(int number, const char *p) { lockPaths.emplace_back(number, p); }
}  // namespace

TEST_F(Options, LockPathIsHandedToTheMultiUserLayer) {
  lockPaths.clear();
  // The whole hook table is copied and put back, so later tests do not call setLockPath.
  RuntimeHooks saved = RTHooks();
  RTHooks().eioSetLockPath = setLockPath;
  readFile("config.vak", "lock path 5 /refused\n", 1);  // refused: not handed
  readFile("config.db", "lock path 3 /var/locks\n", 1);
  // The option keeps the text as written, while the hook gets it split into number 3 and the path.
  // A path without a number is handed over with 0.
  EXPECT_STREQ(CNFValue(OPT_LOCK_PATH), "3 /var/locks");
  readFile("config.db", "lock path /only/path\n", 1);
  readFile("config.def", "lock path 4 /ignored\n", 0);  // origin 2: ignored, not handed
  RTHooks() = saved;
  EXPECT_EQ(lockPaths, (std::vector<std::pair<int, std::string>>{{3, "/var/locks"}, {0, "/only/path"}}));
  EXPECT_STREQ(CNFValue(OPT_LOCK_PATH), "/only/path");
}
