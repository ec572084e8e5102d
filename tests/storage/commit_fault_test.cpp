// The commit's error paths, with calls of the file I/O seam made to fail: a
// copy-back write, the file extension, the sync of a copied file, a full
// disk at the reservation of the extensions' space or during the
// copy-back, the sync of the commit records. What the commit reports is what
// the next agent finds once it has started (and recovered what was left
// pending): a commit whose records and bit reached the disk succeeds (with
// a warning when its copy-back failed) and every file is whole the image
// after the transaction; one that failed before is an abort with the
// error, and every file is the image before. The B-tree checker passes and
// the earlier transaction is there. Rules 3, 5 and 11 of the commit
// (transaction.h).
#include <cerrno>

#include "runtime/os/file_io.h"
#include "tx_fixture.h"

namespace {

class CommitFaultTest : public TxTest {
 protected:
  std::vector<std::string> files{"vak0005", "vak0006"};
  void SetUp() override {
    TxTest::SetUp();
    configureDb("automatic recovery yes\ndeferred writes no\nmaximum users 4\n");
    createFiles({"vak0005", "vak0006"});
  }
  void TearDown() override {
    FIOSetFault(nullptr);
    TxTest::TearDown();
  }
};

// Exit statuses of the child that runs the failing commit.
enum : int { kAsExpected = 0, kNoFault = 10, kSucceeded = 11, kOtherCode = 12, kNoStart = 13 };

TEST_F(CommitFaultTest, FailedCallsEndTheCommitWithAnErrorAndTheFilesWhole) {
  const std::string db = path("");
  // The earlier transaction, committed.
  ASSERT_EQ(inChild(db, [this] {
              if (MUStartup()) return 1;
              int rc = workload(files, 1, 30);
              MUShutdown();
              return rc;
            }),
            0);
  const struct {
    const char *what;
    FIOFault fault;
    int16_t code;          // what the commit returns
    bool filesUntouched;   // the image before; else the image after, once recovered
  } cases[] = {
      // The space of the extensions is reserved before the commit records are written.
      {"a full disk at the reservation", {FIOCall::Reserve, "vak0006", 1, true, ENOSPC}, 1006, true},
      {"the file extension", {FIOCall::Write, "vak0005", 1, false, EIO}, 0, false},
      {"a copy-back write", {FIOCall::Write, "vak0005", 3, false, EIO}, 0, false},
      {"the sync of a copied file", {FIOCall::Sync, "vak0005", 1, false, EIO}, 0, false},
      {"a full disk during the copy-back", {FIOCall::Write, "vak0006", 2, true, ENOSPC}, 0, false},
      // The journal is synced once its commit records are written.
      {"the commit records", {FIOCall::Sync, "vaktrans", 1, false, EIO}, 2010, true},
  };
  int seed = 40;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ++seed;
    const int count = 25;
    const auto before = images(db, files);
    TempDir scratch;
    copyFiles(db, scratch.path(), files);
    ASSERT_EQ(inChild(scratch.path(), [this, seed] {
                if (MUStartup()) return 1;
                int rc = workload(files, seed, count);
                MUShutdown();
                return rc;
              }),
              0);
    const auto after = images(scratch.path(), files);
    ASSERT_NE(before, after);

    const FIOFault fault = c.fault;
    const int16_t code = c.code;
    const int status = inChild(db, [this, seed, fault, code] {
      if (MUStartup()) return int(kNoStart);
      FIOSetFault(&fault);
      const int16_t rc = workload(files, seed, count);
      const int given = FIOFaultsGiven();
      FIOSetFault(nullptr);
      MUShutdown();
      if (given == 0) return int(kNoFault);
      if (rc == 0 && code == 0) {
        // Decided, with the warning that the recovery completes it.
        return TRCurrentContext()->errorCode == EC_COMMIT_LEFT_TO_RECOVERY ? int(kAsExpected) : int(kOtherCode);
      }
      if (rc == 0) return int(kSucceeded);
      return rc == code ? int(kAsExpected) : int(kOtherCode);
    });
    EXPECT_EQ(status, kAsExpected);
    ASSERT_EQ(startAndStopAgent(db), 0);
    const auto now = images(db, files);
    // A commit whose records reached the journal is completed by the
    // recovery; one without them leaves the files as they were.
    if (c.filesUntouched)
      EXPECT_TRUE(now == before) << "the files are not the image before";
    else
      EXPECT_TRUE(now == after) << "the files are not the image after";
    EXPECT_EQ(disk(path("translog.vak"))[12], 0);
    EXPECT_EQ(checkIndexes(db, files), "");
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
