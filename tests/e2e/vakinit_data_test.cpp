// What vakinit writes: the users of the users file, the collating table,
// the stage errors, and a new database that the agent serves.
#include <filesystem>

#include "runtime/values/collate.h"
#include "vakinit_fixture.h"

namespace {

TEST_F(VakinitTest, UsersVakAndSuperAreFoundThroughIndex20) {
  ASSERT_EQ(runDefault().status, 0);
  EXPECT_EQ(findUser("VAK"), UserRecordBytes("VAK"));
  EXPECT_EQ(findUser("super"), UserRecordBytes("super"));
  EXPECT_EQ(findUser("nobody"), "");
  EXPECT_EQ(firstUser(), "VAK");
  // The records are enciphered in the file, as its cipher flag asks.
  std::string raw = TempDir::read(dbFile("vak0014"));
  EXPECT_EQ(raw[976], 1);
  EXPECT_EQ(raw.find(UserRecordBytes("super")), std::string::npos);
  EXPECT_EQ(raw.find(UserRecordBytes("VAK")), std::string::npos);
}

TEST_F(VakinitTest, ADuplicateUserEndsAtStage704) {
  ASSERT_EQ(runDefault().status, 0);
  // A users template that already holds both users.
  std::filesystem::copy_file(dbFile("vak0014"), initFile("vak0014"), std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(db_);
  ::mkdir(db_.c_str(), 0770);
  InitRun r = runDefault();
  EXPECT_EQ(r.status, 2501 & 0xFF);
  EXPECT_NE(r.err.find("The key already existed in the unique index"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("*****ERROR*****:-- Return code 2501 from stage 704\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Complete"), std::string::npos);
  // The file was closed cleanly: it reads back with its index.
  EXPECT_EQ(findUser("super"), UserRecordBytes("super"));
}

std::string expectedTable() {
  std::string t(768, '\0');
  for (int c = 0; c < 256; ++c) {
    t[size_t(c)] = char(c);
    t[size_t(256 + c)] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    t[size_t(512 + c)] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  t['A'] = 0x61;
  t[0x20] = 0x7e;
  t['a'] = 'b';
  return t;
}

TEST_F(VakinitTest, CollatingTableFromCollateVak) {
  writeFile(home_ + "/collate.vak", "A \\61 a A\n\\20 \\7e\r\na\nab\n");
  InitRun r = runDefault();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string reading = "Reading Collating Sequence File from " + home_ + "/collate.vak.\n";
  size_t at = r.err.find(reading);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_LT(at, r.err.find("Commencing"));
  EXPECT_NE(r.err.find("Installing file config.db\nCreating the Collating Sequence Table ...\n"
                       "VAK Data Dictionary Initialization Complete.\n"),
            std::string::npos)
      << r.err;
  int16_t rc = -1;
  std::string table = collatingRecord(&rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(table, expectedTable());
}

TEST_F(VakinitTest, NoCollateVakNoTable) {
  InitRun r = runDefault();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Collating"), std::string::npos);
  int16_t rc = -1;
  collatingRecord(&rc);
  EXPECT_EQ(rc, 2003);
}

TEST_F(VakinitTest, UsersIndexIsOrderedUnderTheNewTable) {
  // 'V' sorts after every other character: super comes first in index 20.
  writeFile(home_ + "/collate.vak", "V \\ff\n");
  ASSERT_EQ(runDefault().status, 0);
  EXPECT_EQ(firstUser(), "super");
  // Both are found when the keys compare under the database's table.
  EXPECT_EQ(findUser("VAK"), UserRecordBytes("VAK"));
  EXPECT_EQ(findUser("super"), UserRecordBytes("super"));
}

TEST_F(VakinitTest, TheAgentServesTheNewDatabase) {
  ASSERT_EQ(runDefault().status, 0);
  writeFile(db_ + "/config.vak", "banner no\n");
  auto c = start();
  std::vector<uint8_t> body;
  ASSERT_TRUE(c->readReply(&body)) << output();
  EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 1})) << output() << serverLog();  // session status 0, 1
  endSession(*c);
  EXPECT_EQ(output(), "");
}

}  // namespace

namespace {

// Every file of a new database has mode 0660, whatever the modes of the
// templates it was copied from and the umask vakinit runs under; the error
// trace of the run too.
TEST_F(VakinitTest, EveryFileOfANewDatabaseHasMode0660) {
  namespace fs = std::filesystem;
  const mode_t templateModes[] = {0644, 0600, 0755, 0444};
  int i = 0;
  for (const auto &entry : fs::recursive_directory_iterator(initDir()))
    if (entry.is_regular_file()) ::chmod(entry.path().c_str(), templateModes[i++ % 4]);
  mode_t old = ::umask(022);
  int status = runDefault().status;
  ::umask(old);
  ASSERT_EQ(status, 0);
  int files = 0;
  for (const auto &entry : fs::recursive_directory_iterator(db_)) {
    if (!entry.is_regular_file()) continue;
    struct stat st;
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 3);
}

}  // namespace
