// The forms capture file (owner-only, opened once, capture and playback
// exclusive, the failure message) and the key lists of statement 107.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <numeric>
#include <string>
#include <vector>

#include "forms/capture/capture_file.h"
#include "forms/values/key_lists.h"
#include "runtime/start/options.h"
#include "stderr_capture.h"
#include "temp_dir.h"

namespace {

// Points the work path option at a temporary folder for the length of each test, so that vfmkeys
// is created there, and restores the old value afterwards. Capture, playback and the reporter
// outlive a single test, so teardown switches all three off before the path goes back.
class CaptureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CNFValue(OPT_WORK_PATH);
    CNFSetValue(OPT_WORK_PATH, work_.path().c_str());
  }
  void TearDown() override {
    FMSetCapture(false);
    FMSetPlayback(false);
    FMSetCaptureReporter(nullptr);
    CNFSetValue(OPT_WORK_PATH, saved_.c_str());
  }
  // Only the nine permission bits are kept. The zeroed struct makes a failed stat return mode 0,
  // so the caller's comparison fails as well.
  mode_t modeOf() const {
    struct stat st {};
    EXPECT_EQ(::stat(work_.file("vfmkeys").c_str(), &st), 0);
    return st.st_mode & 0777;
  }
  TempDir work_;
  std::string saved_;
};

TEST_F(CaptureFileTest, CaptureOpensTheFileOwnerOnlyAndOnce) {
  FMSetCapture(true);
  ASSERT_TRUE(FMCapture().capture);
  EXPECT_EQ(modeOf(), 0600u);
  std::FILE *stream = FMCapture().channel.stream;
  FMSetCapture(true);
  EXPECT_EQ(FMCapture().channel.stream, stream) << "a second ON opens nothing";
  FMCloseCaptureFile();
  EXPECT_FALSE(FMCapture().capture);
  EXPECT_EQ(FMCapture().channel.stream, nullptr);
  FMCloseCaptureFile();  // capture off: nothing
  EXPECT_FALSE(FMCapture().capture);
}

TEST_F(CaptureFileTest, AnExistingFileIsMadeOwnerOnly) {
  work_.write("vfmkeys", "old");
  // A mode given at creation has no effect on a file that already exists, so starting from 0664
  // shows that the open deals with old files too.
  ASSERT_EQ(::chmod(work_.file("vfmkeys").c_str(), 0664), 0);
  FMSetCapture(true);
  EXPECT_EQ(modeOf(), 0600u);
}

TEST_F(CaptureFileTest, PlaybackClosesCaptureFirstAndTheyNeverRunTogether) {
  FMSetCapture(true);
  FMSetPlayback(true);
  EXPECT_FALSE(FMCapture().capture);
  EXPECT_TRUE(FMCapture().playback);
  FMSetCapture(true);
  EXPECT_TRUE(FMCapture().capture);
  EXPECT_FALSE(FMCapture().playback);
  FMSetCapture(false);
  EXPECT_FALSE(FMCapture().capture);
}

TEST_F(CaptureFileTest, AFailingOpenIsReportedAndLeavesBothOff) {
  // The parent folder does not exist, so the open fails for playback and for capture alike.
  CNFSetValue(OPT_WORK_PATH, work_.file("missing/folder").c_str());
  StderrCapture err(work_.file("stderr.txt"));
  FMSetPlayback(true);
  EXPECT_EQ(err.text(), "Open of Forms Capture File failed.\n");
  EXPECT_FALSE(FMCapture().playback);
  EXPECT_FALSE(FMCapture().capture);
  // The reporter is a plain function pointer and its lambda can capture nothing, hence the static
  // string. The reporter gets the message without the newline that stderr shows.
  static std::string told;
  FMSetCaptureReporter([](const char *line) { told = line; });
  FMSetCapture(true);
  EXPECT_EQ(told, "Open of Forms Capture File failed.");
  EXPECT_FALSE(FMCapture().capture);
}

std::vector<int16_t> keysOf(const FMKeyList &l) { return std::vector<int16_t>(l.keys, l.keys + l.count); }
// The second argument is a count, not an upper bound: range(1, 3) gives 1, 2, 3.
std::vector<int16_t> range(int from, int count) {
  std::vector<int16_t> v(static_cast<size_t>(count));
  std::iota(v.begin(), v.end(), int16_t(from));
  return v;
}

TEST(KeyListTest, ReplaceAppendAndRemove) {
  FMKeyList l;
  const std::vector<int16_t> three{283, 286, 423};
  EXPECT_EQ(FMChangeKeyList(&l, FM_KEY_MODE_REPLACE, three.data(), 3), 0);
  EXPECT_EQ(keysOf(l), three);
  // 286 is already listed, so only 300 is added, at the end.
  const std::vector<int16_t> more{286, 300};
  EXPECT_EQ(FMChangeKeyList(&l, FM_KEY_MODE_APPEND, more.data(), 2), 0);
  EXPECT_EQ(keysOf(l), (std::vector<int16_t>{283, 286, 423, 300}));
  // 999 is not in the list and is passed over without an error; the keys that remain keep their
  // order.
  const std::vector<int16_t> gone{286, 999, 283};
  EXPECT_EQ(FMChangeKeyList(&l, FM_KEY_MODE_REMOVE, gone.data(), 3), 0);
  EXPECT_EQ(keysOf(l), (std::vector<int16_t>{423, 300}));
  // Mode 5 is none of the three modes: the call answers 0 and leaves the list alone.
  EXPECT_EQ(FMChangeKeyList(&l, 5, three.data(), 3), 0);
  EXPECT_EQ(keysOf(l), (std::vector<int16_t>{423, 300}));
}

TEST(KeyListTest, ListsLongerThanAHundredAreCutWith3521) {
  FMKeyList l;
  // Keys 1 to 101: the error code comes back, yet the first hundred are stored and only 101 is
  // lost.
  std::vector<int16_t> many = range(1, 101);
  EXPECT_EQ(FMChangeKeyList(&l, FM_KEY_MODE_REPLACE, many.data(), 101), FM_ERR_KEY_LIST_LONG);
  EXPECT_EQ(keysOf(l), range(1, 100));
  // Appending to a full list: cut to 99 first, then the new key goes in.
  const int16_t key = 500;
  EXPECT_EQ(FMChangeKeyList(&l, FM_KEY_MODE_APPEND, &key, 1), FM_ERR_KEY_LIST_LONG);
  std::vector<int16_t> expected = range(1, 99);
  expected.push_back(500);
  EXPECT_EQ(keysOf(l), expected);
  // Exactly 100 keys replace without complaint.
  EXPECT_EQ(FMChangeKeyList(&l, FM_KEY_MODE_REPLACE, many.data(), 100), 0);
  EXPECT_EQ(l.count, 100);
}

}  // namespace
