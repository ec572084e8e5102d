// The reader of the stored collating table: the first record of sub-file 2
// of database file 99 of the current directory, through the run-time hook.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/values/collate.h"
#include "storage/files/collating_store.h"
#include "record_fixture.h"
#include "runtime/start/runtime_hooks.h"

namespace {

class CollatingStoreTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    // The reader names the file relative to the current directory; the
    // test uses the same name, so both share one file slot.
    here = std::make_unique<ScopedChdir>(db.path());
    ASSERT_EQ(XFCreate(definitions.c_str()), 0);
  }
  void TearDown() override {
    RTHooks().readCollatingTable = nullptr;
    VALClearCollatingTable();
    RecordTest::TearDown();
    here.reset();
  }
  void add(int subfile, const std::vector<uint8_t> &record) {
    ESFILE f;
    ASSERT_EQ(EIOOpen(definitions.c_str(), subfile, 2, &f), 0);
    RecordAddress a;
    ASSERT_EQ(EIOAdd(&f, &a, record.data(), int(record.size())), 0);
    ASSERT_EQ(EIOClose(&f), 0);
  }
  std::string definitions = "vak0099";
  std::unique_ptr<ScopedChdir> here;
};

std::vector<uint8_t> table(uint8_t seed) {
  std::vector<uint8_t> t(768);
  for (size_t i = 0; i < t.size(); ++i) t[i] = uint8_t(seed + i * 3);
  return t;
}

TEST_F(CollatingStoreTest, ReadsTheFirstRecordOfSubFile2) {
  uint8_t out[768] = {};
  EXPECT_EQ(EIOReadCollatingTable(out), 2003);  // no record: the system works without a table

  add(0, table(9));  // another sub-file's record is not the table
  EXPECT_EQ(EIOReadCollatingTable(out), 2003);

  add(2, table(1));
  add(2, table(2));
  ASSERT_EQ(EIOReadCollatingTable(out), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 768), table(1));
}

TEST_F(CollatingStoreTest, ShortRecordIsRefused) {
  add(2, std::vector<uint8_t>(700, 'x'));
  uint8_t out[768] = {};
  EXPECT_EQ(EIOReadCollatingTable(out), 5508);
}

TEST_F(CollatingStoreTest, MissingFileGivesTheOpenError) {
  TempDir empty;
  ScopedChdir elsewhere(empty.path());
  uint8_t out[768] = {};
  int16_t rc = EIOReadCollatingTable(out);
  EXPECT_NE(rc, 0);
  EXPECT_NE(rc, 2003);
}

TEST_F(CollatingStoreTest, HookLoadsTheTableAtSessionStart) {
  std::vector<uint8_t> t = table(0);
  for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(255 - c);  // reversed collation
  add(2, t);
  EIOInstallCollatingTableReader();
  ASSERT_EQ(VALReadCollatingTable(), 0);
  ASSERT_NE(VALCollatingTable(), nullptr);
  EXPECT_EQ(VALCharWeight('a', false, true), 255 - 'a');
}

}  // namespace
