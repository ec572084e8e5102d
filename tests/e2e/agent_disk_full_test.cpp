// A disk that fills under the commits of a session: the database folder on
// a small tmpfs of its own (in a mount namespace of the test process, so
// the test is skipped where it may not mount), filled up while the agent
// runs. What the client is told of each ADD is what the same session reads
// afterwards and what a fresh agent finds once the disk has room again
// (its start-up completes any commit a recovery would): a record whose
// commit answered 0 is there, one refused with an error is not, and its key
// can be added again.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>

#include "data_fixture.h"

namespace {

class DiskFullTest : public DataAgentTest {
 protected:
  void SetUp() override {
    DataAgentTest::SetUp();
    if (HasFatalFailure()) return;
    writeFile(db_ + "/config.db", "multiuser create yes\nautomatic recovery yes\n");
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
    // The folder's files move onto the tmpfs mounted over it.
    std::map<std::string, std::string> files;
    DIR *d = opendir(db_.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent *e = readdir(d))
      if (e->d_type == DT_REG) files[e->d_name] = TempDir::read(db_ + "/" + e->d_name);
    closedir(d);
    for (const auto &f : files) ::unlink((db_ + "/" + f.first).c_str());
    if (mount("tmpfs", db_.c_str(), "tmpfs", 0, "size=4m,mode=0770") != 0)
      GTEST_SKIP() << "no tmpfs: " << std::strerror(errno);
    mounted_ = true;
    for (const auto &f : files) writeFile(db_ + "/" + f.first, f.second);
  }
  void TearDown() override {
    if (mounted_) umount2(db_.c_str(), MNT_DETACH);
    DataAgentTest::TearDown();
  }

  // Fills the tmpfs to its last byte with a file of its own.
  void fillDisk() {
    const int fd = ::open((db_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
    ASSERT_GE(fd, 0);
    const std::string chunk(1024, 'x');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    while (::write(fd, chunk.data(), 1) > 0) {
    }
    ::close(fd);
  }
  // One more page of the tmpfs free.
  void freePage() {
    const std::string filler = db_ + "/filler";
    struct stat st;
    ASSERT_EQ(::stat(filler.c_str(), &st), 0);
    ASSERT_EQ(::truncate(filler.c_str(), st.st_size > 4096 ? st.st_size - 4096 : 0), 0);
  }
  void emptyDisk() { ASSERT_EQ(::unlink((db_ + "/filler").c_str()), 0); }

  static std::string add(int i) {
    return "ADD Emp LET name = \"K" + std::to_string(i) + "\" dept = \"A\" age = " + std::to_string(i);
  }
  static std::string find(int i) { return "FIND Emp WHERE name = \"K" + std::to_string(i) + "\""; }

  bool mounted_ = false;
};

TEST_F(DiskFullTest, WhatACommitAnswersIsWhatTheSessionAndAFreshAgentFind) {
  auto c = start();
  expectSessionStarted(*c);
  // The first commit makes the journal and the transaction table.
  ASSERT_EQ(run(*c, add(0)).code, 0) << serverLog();
  ASSERT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  fillDisk();
  // Each record in a transaction of its own. After each refusal one more
  // page of the disk is free, so that the refusals fall on each of the
  // files that grow (the journal, the data file).
  std::vector<int> refused;
  std::map<int, int> codes;
  int added = 1, last = 0;  // records added (K0 on), the last of them
  for (int i = 1; i < 5000 && refused.size() < 12; ++i) {
    int code = run(*c, add(i)).code;
    if (code == 0) code = run(*c, "ENDTRANSACTION").code;
    if (code == 0) {
      ++added;
      last = i;
      continue;
    }
    SCOPED_TRACE("K" + std::to_string(i) + " refused with " + std::to_string(code));
    refused.push_back(i);
    ++codes[code];
    EXPECT_EQ(run(*c, "QUITTRANSACTION").code, 0);
    // The session does not see the refused record (a set needs room of
    // its own on the disk).
    freePage();
    EXPECT_EQ(statusOf(run(*c, find(i))), (Status{0, 0, 0}));
    EXPECT_EQ(statusOf(run(*c, find(last))), (Status{0, 0, 1}));
    EXPECT_EQ(run(*c, "QUITTRANSACTION").code, 0);
    if (HasFailure()) break;
  }
  std::string seen;
  for (const auto &[code, times] : codes) seen += " " + std::to_string(code) + " x" + std::to_string(times);
  std::printf("refused:%s\n", seen.c_str());
  EXPECT_EQ(refused.size(), 12u);
  EXPECT_GT(codes[1006], 0) << "no commit was refused with 1006:" << seen;
  // A key the full disk kept out of an index is the disk's failure, not a
  // refused record.
  EXPECT_EQ(codes.count(8007), 0u) << seen;
  endSession(*c);

  emptyDisk();
  auto fresh = start();
  expectSessionStarted(*fresh);
  EXPECT_EQ(statusOf(run(*fresh, "FIND Emp")), (Status{0, 0, 3 + added}));
  // A refused key is free.
  for (int i : refused) {
    EXPECT_EQ(statusOf(run(*fresh, find(i))), (Status{0, 0, 0})) << "K" << i;
    EXPECT_EQ(run(*fresh, add(i)).code, 0) << "K" << i;
  }
  EXPECT_EQ(run(*fresh, "ENDTRANSACTION").code, 0);
  endSession(*fresh);
  std::vector<std::string> keys = nameKeys();
  EXPECT_EQ(keys.size(), size_t(3 + added) + refused.size()) << (keys.empty() ? "" : keys.back());
}

TEST_F(DiskFullTest, AChangedKeyTheDiskKeepsOutIsTheDisksFailure) {
  auto c = start();
  expectSessionStarted(*c);
  constexpr int kRecords = 300;
  for (int i = 0; i < kRecords; ++i) ASSERT_EQ(run(*c, add(i)).code, 0) << serverLog();
  ASSERT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  fillDisk();
  // Each CHANGE moves a record's unique key, in a transaction of its own;
  // after each failure one more page is free.
  std::map<int, int> codes;
  int failures = 0;
  for (int i = 0; i < kRecords && failures < 8; ++i) {
    int code = run(*c, "CHANGE Emp WHERE name = \"K" + std::to_string(i) + "\" LET name = \"L" + std::to_string(i) + "\"").code;
    if (code == 0) code = run(*c, "ENDTRANSACTION").code;
    if (code == 0) continue;
    ++codes[code];
    ++failures;
    EXPECT_EQ(run(*c, "QUITTRANSACTION").code, 0);
    freePage();
  }
  std::string seen;
  for (const auto &[code, times] : codes) seen += " " + std::to_string(code) + " x" + std::to_string(times);
  std::printf("failed:%s\n", seen.c_str());
  EXPECT_GT(failures, 0);
  EXPECT_EQ(codes.count(8007), 0u) << seen;
  endSession(*c);
}

}  // namespace
