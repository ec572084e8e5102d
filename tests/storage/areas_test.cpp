// Area lists, the directory list and database file names.
#include <sys/stat.h>

#include "storage/files/area_list.h"
#include "storage/files/dir_list.h"
#include "storage/files/file_names.h"
#include "runtime/os/paths.h"
#include "storage_fixture.h"

namespace {

// Checks how storage turns a file number and a directory number into a file name, going from the
// text lists on disk to the finished path. Tests write areas.vak and dirs.vak into the database
// folder and enter it, then call ARReadDirs, which fills the directory list and the area tables
// that ARDbFileName and the work folder functions look up. Order matters: the lists, the program
// and the configuration must be in place before ARReadDirs runs. The fixture's name helper returns
// the built name and leaves the return code in a shared member for the next check.
class AreasTest : public StorageTest {
 protected:
  std::string name(int n, int d) {
    char buffer[AR_NAME_SIZE];
    last = ARDbFileName(buffer, n, d);
    return buffer;
  }
  int16_t last = 0;
};

// In flags, 1 stands for R and 2 for NONSHARED, so a line with both words gives 3.
struct AreaCase {
  const char *line;
  int number;    // -1: no entry
  int flags;
  std::string path;  // "W" stands for the work path, "H" for the home
};

TEST_F(AreasTest, AreaLines) {
  const AreaCase cases[] = {
      {"120 /data/big/ R", 120, 1, "/data/big/"},
      {"121 /data/x", 121, 0, "/data/x/"},
      {"  122\t'with blank/dir'  NONSHARED", 122, 2, "with blank/dir/"},
      {"123 'unclosed path", 123, 0, "unclosed path/"},
      {"124 #sub", 124, 0, "H/sub/"},
      {"125 )w", 125, 2, "W/w/"},
      {"126 )/w2 SHARED", 126, 0, "W/w2/"},
      {"127 p\\ r rw", 127, 0, "p\\"},
      {"128 /a/ nonshared extra R", 128, 2, "/a/"},
      {"129 /b/ R NonShared", 129, 3, "/b/"},
      {"130 ''", 130, 0, ""},
      {"131 \"rel/", 131, 0, "\"rel/"},
      {"   % 132 /comment/", -1, 0, ""},
      {"", -1, 0, ""},
      {"abc /x/", -1, 0, ""},
      {"99999 /too/big/", -1, 0, ""},
  };
  for (const AreaCase &c : cases) {
    SCOPED_TRACE(c.line);
    AreaTable table;
    ARAreaLine(&table, c.line);
    // A rejected line must leave the table empty, and the continue keeps the code below from
    // reading an entry that does not exist.
    if (c.number < 0) {
      EXPECT_TRUE(table.entries.empty());
      continue;
    }
    ASSERT_EQ(table.entries.size(), 1u);
    const AreaEntry &e = table.entries[0];
    EXPECT_EQ(e.number, c.number);
    EXPECT_EQ(e.flags, c.flags);
    std::string expected = c.path;
    // Only the first character is a placeholder: "W/w/" becomes the work path followed by "/w/".
    if (!expected.empty() && expected[0] == 'W') expected = work.path() + expected.substr(1);
    if (!expected.empty() && expected[0] == 'H') expected = home.path() + expected.substr(1);
    EXPECT_EQ(e.path, expected);
  }
}

TEST_F(AreasTest, AreaFileKeepsTheFirstLineOfANumberAndSorts) {
  // Number 12 appears twice and 5 comes after 30, which exercises both the duplicate rule and the
  // sorting. One line ends in CR LF and the last has no line end at all; both must still parse.
  db.write("areas.vak",
           "% the work folder\n"
           "12 ')tmp' NONSHARED R\n"
           "12 /other/\n"
           "30 /thirty/\r\n"
           "5 /five/ RW\n"
           "\n"
           "20 /twenty/");
  AreaTable table;
  ARReadAreas(&table, (db.path() + "/").c_str());
  ASSERT_EQ(table.entries.size(), 4u);
  EXPECT_EQ(table.entries[0].number, 5);
  EXPECT_EQ(table.entries[1].number, 12);
  EXPECT_EQ(table.entries[1].path, work.path() + "/tmp/");
  EXPECT_EQ(table.entries[1].flags, 3);
  EXPECT_EQ(table.entries[2].number, 20);
  EXPECT_EQ(table.entries[3].path, "/thirty/");
  int pos = -1;
  // On a hit, pos is the index of the entry. On a miss, it is where the number would have to be
  // inserted: with 5, 12, 20, 30 in the table, 13 gives 2, 1 gives 0 and 31 gives 4, one past the
  // end.
  EXPECT_EQ(ARFindArea(&table, 12, &pos), 1);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(ARFindArea(&table, 13, &pos), 0);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(ARFindArea(&table, 1, &pos), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(ARFindArea(&table, 31, &pos), 0);
  EXPECT_EQ(pos, 4);
  AreaTable none;
  ARReadAreas(&none, (db.path() + "/nowhere/").c_str());
  EXPECT_TRUE(none.entries.empty());
}

TEST_F(AreasTest, OverlongLineIsCutAndItsRestSkipped) {
  std::string longPath = "/" + std::string(400, 'p') + "/";
  db.write("areas.vak", "7 " + longPath + "\n8 /eight/\n");
  AreaTable table;
  ARReadAreas(&table, (db.path() + "/").c_str());
  ASSERT_EQ(table.entries.size(), 2u);
  // The path has 402 characters, so the line is cut at 336. Taking off the two characters of "7 "
  // leaves 334, and the added slash makes 335.
  EXPECT_EQ(table.entries[0].path.size(), 336u - 2 + 1);  // cut line, '/' added
  EXPECT_EQ(table.entries[1].path, "/eight/");
}

TEST_F(AreasTest, DirectoryListWithBuiltInLines) {
  // Number 32760 is also a built-in number. The line in the file takes precedence, so that
  // built-in is not added again and is absent from the array of expected numbers below.
  db.write("dirs.vak",
           "% directories\n"
           "20000 15 /d/\n"
           "32760 70 /x/\n"
           "20001 16 '/with blank'\n");
  // ARReadDirs takes no path, so the test has to stand in the folder that holds dirs.vak.
  ScopedChdir cd(db.path());
  ARReadDirs();
  // Lines of the file come first, in file order and not sorted; the nine built-ins follow from
  // index 3.
  ASSERT_EQ(ARDirCount(), 3 + 9);
  EXPECT_EQ(ARDirAt(0)->number, 20000);
  EXPECT_EQ(ARDirAt(1)->number, 32760);
  EXPECT_EQ(ARDirAt(1)->mainFile, 70);
  EXPECT_EQ(ARDirAt(1)->path, "/x/");
  EXPECT_EQ(ARDirAt(2)->path, "/with blank/");
  // The three arrays run in parallel: index i describes the entry at 3 + i.
  const int builtins[] = {32767, 32766, 32765, 32764, 32763, 32762, 32761, 32759, 32758};
  const int mains[] = {98, 97, 96, 95, 94, 92, 91, 89, 86};
  const char *paths[] = {"services", "services", "services", "services", "services",
                         "winptr",   "winptr",   "services", "vof"};
  for (int i = 0; i < 9; ++i) {
    const DirListEntry *e = ARDirAt(3 + i);
    EXPECT_EQ(e->number, builtins[i]);
    EXPECT_EQ(e->mainFile, mains[i]);
    EXPECT_EQ(e->path, home.path() + "/" + paths[i] + "/");
  }
  int16_t main = 0;
  EXPECT_STREQ(ARDirPath(32760, &main), "/x/");
  EXPECT_EQ(main, 70);
  EXPECT_EQ(ARDirPath(12345, &main), nullptr);
  // Directories of one path share one area table.
  EXPECT_EQ(ARFindDir(32767)->areas, ARFindDir(32763)->areas);
  EXPECT_NE(ARFindDir(32767)->areas, ARFindDir(32762)->areas);
}

TEST_F(AreasTest, InteractiveProgramHasSevenBuiltInDirectories) {
  ScopedChdir cd(db.path());
  // Must come before ARReadDirs, because the program decides which built-in directories are
  // entered.
  ARSetProgram(AR_PROGRAM_INTERACTIVE);
  ARReadDirs();
  ASSERT_EQ(ARDirCount(), 7);
  EXPECT_EQ(ARDirAt(5)->number, 32762);
  EXPECT_EQ(ARDirAt(5)->path, home.path() + "/vakda/");
  EXPECT_EQ(ARDirAt(6)->number, 32760);
  EXPECT_EQ(ARDirAt(6)->mainFile, 90);
}

TEST_F(AreasTest, DatasizeTwoHasNoBuiltInsAndNoDirectoryPaths) {
  configure("vakicg datasize 2\n");
  db.write("dirs.vak", "20000 15 /d/\n");
  ScopedChdir cd(db.path());
  ARReadDirs();
  ASSERT_EQ(ARDirCount(), 1);
  // The \x01 in front marks the name as read only. The path /d/ is missing from both names, yet
  // main file 15 is still taken from the list for file 0.
  EXPECT_EQ(name(16, 20000), "\x01vak0016");
  EXPECT_EQ(name(0, 20000), "vak0015");
}

TEST_F(AreasTest, EachDirectoryReadsTheAreaListOfItsPath) {
  // The trailing slash matters: expected names below are formed by appending directly to dirA. The
  // folder must exist before its areas.vak can be written.
  std::string dirA = db.path() + "/a/";
  mkdir(dirA.c_str(), 0770);
  db.write("a/areas.vak", "16 /elsewhere/ SHARED\n17 /ro/ R\n");
  db.write("areas.vak", "7 /own/\n");
  db.write("dirs.vak", "20000 15 " + dirA + "\n20002 25 " + dirA + "\n");
  ScopedChdir cd(db.path());
  ARReadDirs();
  EXPECT_EQ(ARFindDir(20000)->areas, ARFindDir(20002)->areas);
  EXPECT_EQ(ARFindDir(20000)->areas->entries.size(), 2u);
  ASSERT_EQ(ARDatabaseAreas()->entries.size(), 1u);

  // Directory 1 is not in the list and stands for the database itself. A leading \x01 means read
  // only and \x02 nonshared. Numbers are padded to four digits, so 7 gives vak0007, while 12345
  // keeps its five.
  const struct {
    int n, d;
    std::string expected;
  } cases[] = {
      {7, 1, "/own/vak0007"},                      // database's own area list
      {8, 1, "vak0008"},                           // relative to the database path
      {7, 20000, "\x01" + dirA + "vak0007"},       // other files of a listed directory: read only
      {0, 20000, dirA + "vak0015"},                // its main file
      {0, 20002, dirA + "vak0025"},
      {99, 20000, dirA + "vak0099"},               // file 99 is writable
      {16, 20000, "\x01/elsewhere/vak0016"},       // area flags 0: still read only
      {17, 20000, "\x01/ro/vak0017"},
      {45, 20000, "\x02vak0045 "},                 // work files, whatever the directory
      {41, 1, "\x02vak0041 "},
      {9999, 1, "9999 "},
      {9990, 20000, "9990 "},
      {12345, 1, "vak12345"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(name(c.n, c.d), c.expected) << c.n << "/" << c.d;
    EXPECT_EQ(last, 0);
  }
  // File 0 means the main file of a listed directory. Neither 12345 nor 1 is listed, so there is
  // no number to put in and the name stays empty.
  EXPECT_EQ(name(0, 12345), "");
  EXPECT_EQ(last, 1802);
  EXPECT_EQ(name(0, 1), "");
  EXPECT_EQ(last, 1802);
}

TEST_F(AreasTest, AreaFlagsAndQuotedCurrentDirectory) {
  // A leading double quote stands for the current directory, but only when a name is built; the
  // area table keeps it as written. Backslashes become slashes then, and "/abs/ gives ./abs/
  // without a doubled slash.
  db.write("areas.vak",
           "120 /data/big/ R\n"
           "121 ')w' \n"
           "122 \"sub\\dir\\\n"
           "123 \"/abs/\n");
  ScopedChdir cd(db.path());
  ARReadDirs();
  EXPECT_EQ(name(120, 1), "\x01/data/big/vak0120");
  EXPECT_EQ(name(121, 1), "\x02" + work.path() + "/w/vak0121");
  EXPECT_EQ(name(122, 1), "./sub/dir/vak0122");
  EXPECT_EQ(name(123, 1), "./abs/vak0123");
}

TEST_F(AreasTest, OverlongNameRaises1804AndLeavesTheBufferEmpty) {
  // 322 characters are short enough for the area line to be stored uncut, so the error comes from
  // building the name and not from reading the list.
  std::string longPath = "/" + std::string(320, 'q') + "/";
  db.write("areas.vak", "7 " + longPath + "\n");
  ScopedChdir cd(db.path());
  ARReadDirs();
  clearOutcome();
  EXPECT_EQ(name(7, 1), "");
  EXPECT_EQ(last, 1804);
  EXPECT_EQ(lastRaised(), 1804);
  char big[1024];
  // The same name succeeds once a larger size is passed, which shows that 1804 depends on the
  // buffer alone.
  EXPECT_EQ(ARDbFileName(big, 7, 1, sizeof big), 0);
  EXPECT_EQ(std::string(big), longPath + "vak0007");
}

TEST_F(AreasTest, WorkFolderNamesAndBaseName) {
  db.write("dirs.vak", "20000 15 /d/\n");
  ScopedChdir cd(db.path());
  ARReadDirs();
  char buffer[AR_NAME_SIZE];
  EXPECT_EQ(ARWorkFolderName(buffer, 0, 20000), 0);
  EXPECT_STREQ(buffer, "/d/vak0015.ws");
  EXPECT_EQ(ARWorkFolderName(buffer, 0, 33333), 1802);
  // Only the last part of the program path is kept. For a listed directory the folder is named
  // after its main file, 15, and not after the 3 passed in; with directory 1 below, the 3 is used.
  EXPECT_EQ(ARWorkFolderPath(buffer, 3, ")procs/main.prg", 20000), 0);
  EXPECT_STREQ(buffer, "/d/vak0015.ws/main.prg");
  EXPECT_EQ(ARWorkFolderPath(buffer, 3, "c:\\x\\prog", 1), 0);
  EXPECT_STREQ(buffer, "vak0003.ws/prog");
  // The base name starts after the last slash, backslash or colon, so a path ending in a separator
  // gives an empty name.
  const struct {
    const char *path, *base;
  } cases[] = {{"a/b/c", "c"}, {"c:name", "name"}, {"x\\y", "y"}, {"plain", "plain"}, {"dir/", ""}};
  for (const auto &c : cases) {
    ARBaseName(c.path, buffer);
    EXPECT_STREQ(buffer, c.base) << c.path;
  }
}

TEST_F(AreasTest, DupDirEntersACopyAfterTheOriginal) {
  db.write("dirs.vak", "20000 15 /d/\n20001 16 /e/\n");
  ScopedChdir cd(db.path());
  ARReadDirs();
  // The copy takes path and area table from 20000 but has its own main file, 50. It goes in at
  // index 1 and pushes 20001 to index 2.
  EXPECT_EQ(ARDupDir(20000, 20005, 50), 0);
  EXPECT_EQ(ARDirAt(1)->number, 20005);
  EXPECT_EQ(ARDirAt(1)->mainFile, 50);
  EXPECT_EQ(ARDirAt(1)->path, "/d/");
  EXPECT_EQ(ARDirAt(1)->areas, ARDirAt(0)->areas);
  EXPECT_EQ(ARDirAt(2)->number, 20001);
  EXPECT_EQ(name(0, 20005), "/d/vak0050");
  clearOutcome();
  EXPECT_EQ(ARDupDir(23456, 1, 1), 1803);
  EXPECT_EQ(lastRaised(), 1803);
}

TEST_F(AreasTest, ExpandPathUsesTheDirectoryList) {
  db.write("dirs.vak", "20000 15 /d/\n");
  ScopedChdir cd(db.path());
  ARReadDirs();
  char buffer[AR_NAME_SIZE];
  EXPECT_STREQ(ARExpandPath("prog.txt", 20000, buffer, sizeof buffer), "/d/prog.txt");
  // An unlisted directory is no error here: the name comes back unchanged.
  EXPECT_STREQ(ARExpandPath("prog.txt", 20009, buffer, sizeof buffer), "prog.txt");
  EXPECT_STREQ(ARExpandPath("#\\errors.vak", 0, buffer, sizeof buffer), (home.path() + "/errors.vak").c_str());
}

TEST_F(AreasTest, ChdirDbPath) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  {
    ScopedChdir keep(before);
    EXPECT_EQ(ARChdirDbPath((db.path() + "/").c_str()), 0);
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    char real[4096];
    // getcwd reports a path with symbolic links resolved, so the expected path must be resolved
    // too before comparing.
    ASSERT_NE(realpath(db.path().c_str(), real), nullptr);
    EXPECT_STREQ(now, real);
    EXPECT_EQ(ARChdirDbPath(""), 0);
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, real);

    std::string missing = db.path() + "/missing";
    testing::internal::CaptureStderr();
    // The separator at the end is dropped before the message is written.
    EXPECT_EQ(ARChdirDbPath((missing + "\\").c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VAK: Unable to CHDIR to database path " + missing + ", RC = 1015.\n");
    // The interactive program writes the same message without the "VAK: " prefix.
    ARSetProgram(AR_PROGRAM_INTERACTIVE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ARChdirDbPath(missing.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to CHDIR to database path " + missing + ", RC = 1015.\n");
    EXPECT_EQ(ARChdirDbPath("/"), 0);
  }
}

TEST_F(AreasTest, AbsolutePathDoesNotMoveTheWorkingDirectory) {
  std::string sub = db.path() + "/sub";
  mkdir(sub.c_str(), 0770);
  ScopedChdir cd(db.path());
  char real[4096];
  ASSERT_NE(realpath(sub.c_str(), real), nullptr);
  char buffer[4096];
  // Success is nonzero here, unlike ARMakeDir or ARChdirDbPath, where 0 is success. A missing
  // path, a plain file and a buffer that is too small all give 0.
  EXPECT_NE(ARAbsolutePath("sub", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, real);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_NE(ARAbsolutePath("", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, cwd);
  EXPECT_EQ(ARAbsolutePath("nothing", buffer, sizeof buffer), 0);
  db.write("file", "x");
  EXPECT_EQ(ARAbsolutePath("file", buffer, sizeof buffer), 0);
  EXPECT_EQ(ARAbsolutePath("sub", buffer, 4), 0);  // does not fit
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, cwd);
}

TEST_F(AreasTest, MakeDirCreatesOneLevelWithoutAShell) {
  // With the mask cleared, the mode that ARMakeDir asks for reaches the disk unfiltered and can be
  // compared exactly. The mask belongs to the whole process, so it is put back right after the
  // call.
  mode_t old = umask(0);
  // A shell would split this at the blanks and the semicolon; it has to arrive as one directory
  // name.
  std::string dir = db.path() + "/new dir;touch x";
  EXPECT_EQ(ARMakeDir(dir.c_str()), 0);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0770u);
  EXPECT_NE(access((db.path() + "/x").c_str(), F_OK), 0);
  EXPECT_EQ(ARMakeDir(dir.c_str()), 0);  // already there
  // The parent folder a does not exist, and it is not created along the way.
  EXPECT_EQ(ARMakeDir((db.path() + "/a/b").c_str()), 1015);
  db.write("plain", "x");
  // An existing directory counts as success, but a plain file of that name is an error with its
  // own code.
  EXPECT_EQ(ARMakeDir((db.path() + "/plain").c_str()), 1517);
}

}  // namespace
