// The file-name prefixes: every prefix, the directory-list case and the
// overlong results that raise 1804.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/start/options.h"
#include "runtime/os/paths.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/memory/stmt_context.h"
#include "temp_dir.h"

namespace {

// The directory list of these tests: one entry ends in a slash and the other in a backslash, so
// both must be joined without a second separator. "x\y" with 6 gives "/dirs/six/x/y". Null means
// that the number has no directory.
const char *dirPath(int d) {
  if (d == 5) return "/dirs/five/";
  if (d == 6) return "/dirs/six\\";
  return nullptr;
}

class Paths : public testing::Test {
 protected:
  void SetUp() override {
    // Saved before dirPath is replaced, because TearDown puts the whole table back.
    saved_ = RTHooks();
    RTHooks().dirPath = dirPath;
    setWorkPath("/work");
  }
  void TearDown() override {
    RTHooks() = saved_;
    CNFResetForTests();
  }
  void setWorkPath(const std::string &work) {
    // The reset makes this file the first one again and drops the previous work path; an empty
    // work leaves the option at its default.
    CNFResetForTests();
    std::string text = work.empty() ? "" : "work path " + work + "\n";
    CNFReadConfigFile(dir_.write("config.vak", text).c_str(), 1);
  }
  // Expands name; gives the result and the code raised (0 none).
  std::pair<std::string, int> expand(const std::string &name, int d = 0) {
    // Cleared for each call, so that a code left by an earlier row is not taken for a new one.
    TRCurrentContext()->errorCode = 0;
    char buffer[300];
    // Filled without any terminator, so the text compared ends where ARExpandPath ended it.
    std::memset(buffer, '#', sizeof buffer);
    const char *r = ARExpandPath(name.c_str(), d, buffer, sizeof buffer);
    EXPECT_EQ(r, buffer);
    return {buffer, TRCurrentContext()->errorCode};
  }

  TempDir dir_;
  RuntimeHooks saved_;
  // As members, these settings are in force before SetUp runs and until after TearDown.
  ScopedEnv home_{"VAK", "/home/vak"};
  ScopedEnv image_{"IMAGEPATH", "/img"};
  ScopedEnv clip_{"CLIPPATH", nullptr};
};

}  // namespace

TEST_F(Paths, EveryPrefix) {
  // The first character picks the folder: a double quote the current directory, # VAK, ^
  // IMAGEPATH, ~ CLIPPATH and ) the work path. Names without a prefix use d, and backslashes
  // become slashes in either case.
  struct Case {
    const char *name;
    int d;
    const char *result;
  } cases[] = {
      {"\"abc", 0, "./abc"},
      {"\"/abc", 0, "./abc"},
      {"\"\\sub\\abc", 0, "./sub/abc"},
      {"#\\errors.vak", 0, "/home/vak/errors.vak"},
      {"#errors.vak", 0, "/home/vak/errors.vak"},
      {"#//x", 0, "/home/vak//x"},  // only one separator after the prefix is dropped
      {"^pic.bmp", 0, "/img/pic.bmp"},
      {"^/pic.bmp", 0, "/img/pic.bmp"},
      {"~clip.txt", 0, "./clip.txt"},  // CLIPPATH unset: the current directory
      {")errors.trc", 0, "/work/errors.trc"},
      {")\\sub\\t.txt", 0, "/work/sub/t.txt"},
      {"plain\\name", 0, "plain/name"},
      {"plain", 1, "plain"},           // d below 2: as it is
      {"plain", 5, "/dirs/five/plain"},
      {"x\\y", 6, "/dirs/six/x/y"},
      {"plain", 7, "plain"},           // not in the directory list
      {"#x", 5, "/home/vak/x"},        // a prefix wins over the directory
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    auto [result, code] = expand(c.name, c.d);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(code, 0) << c.name;
  }
}

TEST_F(Paths, WorkPathPrefixWithoutWorkPath) {
  setWorkPath("");
  // Without a work path the prefix and one separator are dropped, which leaves a relative name.
  EXPECT_EQ(expand(")errors.trc").first, "errors.trc");
  EXPECT_EQ(expand(")/errors.trc").first, "errors.trc");
  setWorkPath("/w\\x/");  // one trailing separator dropped, backslashes turned
  EXPECT_EQ(expand(")a").first, "/w/x/a");
}

TEST_F(Paths, EnvironmentFolders) {
  // These local settings replace those of the fixture. A folder taken from the environment has its
  // backslashes turned as well, and an unset variable falls back to the current directory.
  ScopedEnv clip("CLIPPATH", "C:\\clips");
  EXPECT_EQ(expand("~a.txt").first, "C:/clips/a.txt");
  ScopedEnv image("IMAGEPATH", nullptr);
  EXPECT_EQ(expand("^a.bmp").first, "./a.bmp");
}

// An expanded name may have 256 characters: "./" and 254 letters fit, one letter more raises 1804.
// The name is then not appended, and the buffer keeps the folder alone. A plain name is limited by
// the buffer instead: 299 characters and the terminator fill its 300 bytes, and a name of 300
// leaves it empty.
TEST_F(Paths, OverlongResultsRaise1804) {
  struct Case {
    std::string name;
    int d;
    std::string result;
    int code;
  } cases[] = {
      {"\"" + std::string(254, 'a'), 0, "./" + std::string(254, 'a'), 0},
      {"\"" + std::string(255, 'a'), 0, "./", 1804},
      {"^" + std::string(260, 'a'), 0, "/img", 1804},
      // "/home/vak/" is 10 characters: 246 more make exactly 256
      {"#" + std::string(246, 'a'), 0, "/home/vak/" + std::string(246, 'a'), 0},
      {"#" + std::string(247, 'a'), 0, "/home/vak", 1804},
      {"~" + std::string(300, 'a'), 0, ".", 1804},
      {")" + std::string(300, 'a'), 0, "/work", 1804},
      {std::string(250, 'a'), 5, "/dirs/five/", 1804},
      {std::string(299, 'a'), 0, std::string(299, 'a'), 0},  // a plain name that fits the buffer
      {std::string(300, 'a'), 0, "", 1804},                 // one that does not
  };
  for (const Case &c : cases) {
    auto [result, code] = expand(c.name, c.d);
    EXPECT_EQ(result, c.result) << c.name.size() << " " << c.name.substr(0, 2);
    EXPECT_EQ(code, c.code) << c.name.size() << " " << c.name.substr(0, 2);
  }
}

TEST_F(Paths, FixSlashes) {
  // The change is made in place, one character for one, so a double backslash becomes two slashes
  // and the length stays the same.
  char text[] = "a\\b\\\\c/d";
  ARFixSlashes(text);
  EXPECT_STREQ(text, "a/b//c/d");
}
