// Path classification, joining and splitting, wildcard iteration and the
// null terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "runtime/io/null_terminal.h"
#include "runtime/os/path_utils.h"
#include "temp_dir.h"

// The kinds are 9 for a directory, 10 for an existing file, 18 for a missing one and 32 for a name
// with wildcards. The wildcard test wins over existence, so an existing file named "a*b" is still
// a pattern.
TEST(PathUtils, ClassifyPath) {
  TempDir dir;
  std::string file = dir.write("f.txt", "x");
  std::string star = dir.write("a*b", "x");  // exists, but a pattern all the same
  struct Case {
    std::string path;
    int kind;
  } cases[] = {
      {dir.path(), 9}, {file, 10}, {dir.file("missing"), 18}, {star, 32}, {dir.file("f?.txt"), 32},
  };
  for (const Case &c : cases) EXPECT_EQ(CHNClassifyPath(c.path.c_str()), c.kind) << c.path;
  EXPECT_TRUE(CHNIsDirectory(dir.path().c_str()));
  EXPECT_FALSE(CHNIsDirectory(file.c_str()));
  EXPECT_TRUE(CHNFileExists(file.c_str()));
  EXPECT_FALSE(CHNFileExists(dir.file("missing").c_str()));
}

// Leading blanks and tabs are skipped, then the last separator of either sort divides the path and
// belongs to neither part. Separators inside the directory stay unchanged: "a\b\c" gives "a\b" and
// "c".
TEST(PathUtils, SplitPath) {
  struct Case {
    const char *path;
    const char *directory;
    const char *name;
  } cases[] = {
      {"  a/b/c", "a/b", "c"}, {"c", "", "c"},    {"a\\b\\c", "a\\b", "c"}, {"a/b\\c", "a/b", "c"},
      {"/c", "", "c"},         {"a/b/", "a/b", ""}, {"\t x/y", "x", "y"},   {"", "", ""},
  };
  for (const Case &c : cases) {
    // The old content shows that a part that comes out empty is written as an empty string, not
    // left alone.
    char directory[64] = "junk", name[64] = "junk";
    EXPECT_EQ(CHNSplitPath(c.path, directory, sizeof directory, name, sizeof name), 1) << c.path;
    EXPECT_STREQ(directory, c.directory) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
  char name[4];
  // A null buffer means that the part is not wanted. A name too long for its buffer is cut to fit,
  // three characters and the terminator here, and the call still returns 1.
  EXPECT_EQ(CHNSplitPath("dir/longname", nullptr, 0, name, sizeof name), 1);
  EXPECT_STREQ(name, "lon");
  EXPECT_EQ(CHNSplitPath(nullptr, nullptr, 0, nullptr, 0), 0);
}

// A separator goes in when there is a non-empty directory and a name that is not null. So an empty
// name gives "d/", but a null name gives "d".
TEST(PathUtils, JoinPath) {
  struct Case {
    const char *directory;
    const char *name;
    const char *joined;
  } cases[] = {
      {"", "x", "x"}, {"d", nullptr, "d"}, {"d", "x", "d/x"}, {nullptr, "x", "x"}, {nullptr, nullptr, ""}, {"d", "", "d/"},
  };
  for (const Case &c : cases) {
    char out[32] = "junk";
    CHNJoinPath(out, sizeof out, c.directory, c.name);
    EXPECT_STREQ(out, c.joined);
  }
  // Six bytes hold five characters and the terminator, so "dir/name" is cut to "dir/n".
  char small[6];
  CHNJoinPath(small, sizeof small, "dir", "name");
  EXPECT_STREQ(small, "dir/n");
}

namespace {
std::vector<std::string> allMatches(GlobIterator *it, const std::string &pattern, int kinds) {
  std::vector<std::string> out;
  // CHNGlobFirst starts a new search on the same iterator, and path holds the current match only
  // until the next call, so it is copied into a string.
  for (int ok = CHNGlobFirst(it, pattern.c_str(), kinds); ok; ok = CHNGlobNext(it)) out.push_back(it->path);
  return out;
}
}  // namespace

TEST(PathUtils, GlobByKinds) {
  TempDir dir;
  mkdir(dir.file("d1").c_str(), 0770);
  mkdir(dir.file("d2").c_str(), 0770);
  dir.write("f.txt", "x");
  std::string pattern = dir.path() + "/*";
  GlobIterator *it = CHNGlobNew();
  ASSERT_NE(it, nullptr);
  // The kinds are bits: 1 selects directories, 2 files and 3 both. Directories come back with a
  // slash at the end.
  EXPECT_EQ(allMatches(it, pattern, 2), (std::vector<std::string>{dir.file("f.txt")}));
  // The count covers the pattern before the kinds are applied: two directories and one file,
  // though one name was returned.
  EXPECT_EQ(it->matchCount, 3);
  EXPECT_EQ(CHNGlobNext(it), 0);  // stays at the end
  EXPECT_EQ(allMatches(it, pattern, 1), (std::vector<std::string>{dir.file("d1/"), dir.file("d2/")}));
  EXPECT_EQ(allMatches(it, pattern, 3),
            (std::vector<std::string>{dir.file("d1/"), dir.file("d2/"), dir.file("f.txt")}));
  EXPECT_EQ(allMatches(it, dir.path() + "/*.none", 3), std::vector<std::string>{});
  // A search without matches also clears the path left by the previous one.
  EXPECT_EQ(it->path[0], '\0');
  EXPECT_EQ(CHNGlobFree(it), 1);
}

TEST(PathUtils, GlobFreeOfAFreshIterator) {
  GlobIterator *it = CHNGlobNew();
  ASSERT_NE(it, nullptr);
  // Before any search, next reports the end, and the iterator can still be released.
  EXPECT_EQ(CHNGlobNext(it), 0);
  EXPECT_EQ(CHNGlobFree(it), 1);
}

TEST(NullTerminal, DrawsNothingAndReadsKeyOne) {
  EXPECT_EQ(TRMNullOpen(), 0);
  EXPECT_EQ(TRMNullColumns(), 80);
  EXPECT_EQ(TRMNullRows(), 24);
  EXPECT_EQ(TRMNullBell(), 0);
  EXPECT_EQ(TRMNullRefreshRegion(1, 2, 3, 4), 0);
  EXPECT_EQ(TRMNullSetCursorMode(1), 1);
  EXPECT_EQ(TRMNullSetCursorMode(0), 0);
  EXPECT_EQ(TRMNullSyncCursor(), 0);
  // The timeout is kept between calls, so the old value is saved and put back.
  int before = TRMNullTimeout();
  EXPECT_EQ(TRMNullSetTimeout(17), 17);
  EXPECT_EQ(TRMNullTimeout(), 17);
  TRMNullSetTimeout(before);
  EXPECT_EQ(TRMNullArmTimer(1), 1);
  EXPECT_EQ(TRMNullArmTimer(2), 2);
  EXPECT_EQ(TRMNullReadKey(), 1);
  // The result is the last argument, whatever the text; the call through the table gives 7 for the
  // same reason.
  EXPECT_EQ(TRMNullWriteText(0, 0, "abc", 3, 0, 0, 42), 42);
  TRMNullPlaceCursor();
  TRMNullBeginUpdate();
  TRMNullEndUpdate();
  EXPECT_FALSE(TRMNullRedrawNeeded());
  TRMNullSetRedraw();
  EXPECT_TRUE(TRMNullRedrawNeeded());

  const TerminalOps &ops = TRMNullTable();
  // The addresses and the results together show that the table entries lead to the functions
  // tested above.
  EXPECT_EQ(ops.open, &TRMNullOpen);
  EXPECT_EQ(ops.readKey(), 1);
  EXPECT_EQ(ops.writeText(1, 1, "x", 1, 0, 0, 7), 7);
  EXPECT_EQ(ops.setCursorMode(1), 1);
  EXPECT_EQ(ops.endUpdate, &TRMNullEndUpdate);
  EXPECT_EQ(ops.columns(), 80);
  EXPECT_EQ(ops.rows(), 24);
}
