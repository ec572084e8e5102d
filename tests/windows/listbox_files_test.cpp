// The file and directory lists of a list box (735), each in a folder of
// its own that the test makes current.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "window_fixture.h"

namespace {

class FileList : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    desktop = makeDesktop();
    parent = make(CLS_NORMAL, 0, 0, 20, 40, desktop, WS_VISIBLE);
    list = make(CLS_LISTBOX, 0, 0, 10, 30, parent, 0);
    here = std::make_unique<ScopedChdir>(dir.path());
  }
  void TearDown() override {
    here.reset();
    WindowTest::TearDown();
  }
  void files(std::initializer_list<const char *> names) {
    for (const char *n : names) dir.write(n, "x");
  }
  void folder(const char *name) { ASSERT_EQ(mkdir(dir.file(name).c_str(), 0770), 0); }
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    for (int i = 0; i < list->lineCount; ++i) {
      char *line = CopyTextLine(list, i);
      out.push_back(line);
      WSFree(line);
    }
    return out;
  }
  long listDir(long kind, const char *pattern) {
    return SendMessage(list, LB_DIR, kind, reinterpret_cast<long>(pattern));
  }
  TempDir dir;
  std::unique_ptr<ScopedChdir> here;
  WND *desktop = nullptr, *parent = nullptr, *list = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(FileList, PatternsInTheirOrderAndDirectoriesSkipped) {
  files({"b2", "a1", "b1", "c1", "ab"});
  folder("a_dir");
  EXPECT_EQ(listDir(LD_FILES, "a*;*b*"), 1);
  // a* then *b*, each sorted; "ab" matches both patterns and comes twice.
  EXPECT_EQ(items(), (Names{"a1", "ab", "ab", "b1", "b2"}));
  // Afterwards the list is shown and item 0 is current.
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(list->currentItem, 0);
}

TEST_F(FileList, DirectoriesWithoutTheirSlashAfterDotDot) {
  files({"file1", ".hidden"});
  folder("zeta");
  folder("alpha");
  folder(".dot");
  EXPECT_EQ(listDir(LD_DIRECTORIES, "ignored"), 1);
  EXPECT_EQ(items(), (Names{"..", "alpha", "zeta"}));
  EXPECT_EQ(list->currentItem, 0);
}

TEST_F(FileList, EmptyFolderAndPatternsThatMatchNothing) {
  listDir(LD_DIRECTORIES, nullptr);
  EXPECT_EQ(items(), (Names{".."}));
  listDir(LD_FILES, "*.none;");
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(list->currentItem, -1);
  // A listing replaces the items before it.
  files({"one"});
  SendMessage(list, TM_ADDLINE, reinterpret_cast<long>("stale"), 0);
  listDir(LD_FILES, "*");
  EXPECT_EQ(items(), (Names{"one"}));
}

TEST_F(FileList, OtherKindsListNothing) {
  files({"one"});
  SendMessage(list, TM_ADDLINE, reinterpret_cast<long>("kept"), 0);
  for (long kind : {0L, 26L, 29L}) {
    EXPECT_EQ(listDir(kind, "*"), 1);
    EXPECT_EQ(items(), (Names{"kept"}));
  }
}

TEST_F(FileList, LongPatternsAndNamesAreSkipped) {
  files({"short"});
  // A pattern text of more than 253 characters lists nothing.
  std::string longPattern = std::string(251, 'q') + ";s*";
  listDir(LD_FILES, longPattern.c_str());
  EXPECT_TRUE(items().empty());
  // A match of more than 253 characters is skipped, not cut.
  std::string fits(253, 'a'), tooLong(254, 'b');
  dir.write(fits, "x");
  dir.write(tooLong, "x");
  listDir(LD_FILES, "*");
  EXPECT_EQ(items(), (Names{fits, "short"}));
  // Patterns may name another folder; the names come as glob gives them.
  std::string pattern = dir.path() + "/s*";
  listDir(LD_FILES, pattern.c_str());
  EXPECT_EQ(items(), (Names{dir.path() + "/short"}));
}

}  // namespace
