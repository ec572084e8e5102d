// The executor's start: per-process work-file names, the sort memory, the
// set work file, the lock and retry settings from the options, the start-up
// login from the users file in an empty transaction; the bit-field tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../storage/tx_fixture.h"
#include "interpreter/exec_start.h"
#include "interpreter/sets/set_file.h"
#include "storage/files/file_names.h"
#include "storage/records/record_io.h"
#include "interpreter/statement_exec.h"
#include "dictionary/users/user_login.h"

namespace {

// Starts the executor on a test database and reads back what the start left in the execution,
// transaction and session state. SetUp writes the options first, because XSStartup takes the sort
// memory, lock timeout and retry settings from them; writeUsers then builds the users file and
// starts an agent for the login to use. The last test needs no database and checks the masks that
// clear one bit field in a byte or a word.
class StartupTest : public TxTest {
 protected:
  void SetUp() override {
    TxTest::SetUp();
    configureDb("sort buffers 12\ntimeout 9\ntransaction retries 7\ntransaction delay 2\n");
  }
  void TearDown() override {
    XSSetFileRelease();
    // 255 means no user or group. Without this reset a login made by one test would still be seen
    // by the next.
    OBJSessionUser() = SessionUser();
    TRCurrentContext()->user = TRCurrentContext()->group = 255;
    TxTest::TearDown();
  }

  // The users file with one record for "VAK" (user 3, group 4), with a
  // password when asked.
  void writeUsers(bool password) {
    start();
    char name[AR_NAME_SIZE];
    ASSERT_EQ(ARDbFileName(name, 14, 1), 0);
    ASSERT_EQ(XFCreate(name), 0);
    ValueDescriptor key{VAL_CHAR, VAL_STATE_VALUE, 0, 18, nullptr};
    ASSERT_EQ(BTCreate(name, 20, &key), 0);
    // Each field is a byte of 1 followed by fixed-width text: the name in 18 characters, user and
    // group in 3 each, so 19 + 4 + 4 = 27 bytes. A password adds 1 + 18 more.
    std::string record = std::string("\x01VAK", 4) + std::string(15, ' ') + std::string("\x01  3\x01  4", 8);
    if (password) record += std::string("\x01", 1) + std::string(18, 'p');
    ESFILE users;
    ASSERT_EQ(EIOOpen(name, 0, 2, &users), 0);
    RecordAddress at;
    ASSERT_EQ(RCWriteRecord(&users, &at, reinterpret_cast<const uint8_t *>(record.data()), int32_t(record.size()),
                            TR_NULL_HANDLE, 1),
              0);
    EIOClose(&users);
    BTHandle index;
    ASSERT_EQ(BTOpen(name, 20, key, 2, &index), 0);
    BTKey entry;
    entry.value = key;
    // The key is the name inside the record itself, past its leading byte, so record must live
    // until BTAdd is done.
    entry.value.data = reinterpret_cast<uint8_t *>(record.data()) + 1;
    entry.address = at;
    ASSERT_EQ(BTAdd(&index, entry, 1), 0);
    BTClose(&index);
    // Ends the layer that wrote the file and starts it anew, so the login does not run on the
    // writer's state.
    ASSERT_EQ(BIOTerm(), 0);
    start();
    ASSERT_EQ(startAgent(), 0);
  }
};

TEST_F(StartupTest, SettingsWorkFilesAndTheStartUpUser) {
  writeUsers(false);
  // Set to true beforehand so that the later check for false proves the start clears it.
  XSTransactions().statementTransactions = true;
  ASSERT_EQ(XSStartup(), 0);
  const ExecutionStart &e = XSExecution();
  const std::string suffix = "." + std::to_string(getpid()) + "p";
  const char *bases[4] = {"vakst0xx", "vakst1xx", "vakst2xx", "vakst3xx"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(e.sortFiles[i]), work.file(bases[i] + suffix));
  EXPECT_EQ(std::string(e.setFile), work.file("vaksett" + suffix));
  EXPECT_EQ(access(e.setFile, F_OK), 0);
  EXPECT_EQ(e.sortMemory, 12000);
  EXPECT_EQ(MULockTimeout(), 9);
  EXPECT_EQ(XSTransactions().retryLimit, 7);
  EXPECT_EQ(XSTransactions().retryDelay, 2);
  EXPECT_FALSE(XSTransactions().statementTransactions);
  EXPECT_EQ(OBJSessionUser().user, 3);
  EXPECT_EQ(OBJSessionUser().group, 4);
  EXPECT_EQ(TRCurrentContext()->user, 3);
  EXPECT_EQ(TRCurrentContext()->group, 4);
  // The empty transaction is over.
  EXPECT_EQ(MUCurrentTransaction(), 0);
  // The path is copied because e refers to live state. The second release checks that releasing
  // with no set file held does no harm.
  std::string setFile = e.setFile;
  XSSetFileRelease();
  XSSetFileRelease();
  EXPECT_NE(access(setFile.c_str(), F_OK), 0);
}

TEST_F(StartupTest, AStartUpUserWithAPasswordLeavesNoUser) {
  writeUsers(true);
  // The start still succeeds when the login is refused; only the user and group stay at 255.
  ASSERT_EQ(XSStartup(), 0);
  EXPECT_EQ(OBJSessionUser().user, 255);
  EXPECT_EQ(OBJSessionUser().group, 255);
  EXPECT_EQ(TRCurrentContext()->group, 255);
}

TEST_F(StartupTest, WithoutAUsersFileTheStartUpLoginFails) {
  start();
  ASSERT_EQ(startAgent(), 0);
  EXPECT_EQ(OBJSetStartupUser(), 9980);
  EXPECT_EQ(OBJSessionUser().group, 255);
}

TEST(FieldMasks, TwoBitAndFourBitFields) {
  ASSERT_EQ(XSInitFieldMasks(), 0);
  const FieldMasks &m = XSFieldMasks();
  // Each mask keeps the other two fields and clears its own: 51 is 00110011, without bits 2 and 3.
  // The top two bits lie outside the three fields and are cleared by each mask.
  EXPECT_EQ(std::vector<int>(m.byteMasks, m.byteMasks + 3), (std::vector<int>{60, 51, 15}));
  EXPECT_EQ(std::vector<int>(m.byteShifts, m.byteShifts + 3), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(std::vector<int>(m.wordMasks, m.wordMasks + 3), (std::vector<int>{4080, 3855, 255}));
  EXPECT_EQ(std::vector<int>(m.wordShifts, m.wordShifts + 3), (std::vector<int>{0, 4, 8}));
  // Setting the middle 2-bit field of a byte keeps the others.
  uint8_t byte = 0x3F;
  // 0x3F and 0x33 give 0x33; adding 1 shifted left by 2 gives 0x37, so the middle field goes from
  // 3 to 1.
  byte = uint8_t((byte & m.byteMasks[1]) | (1 << m.byteShifts[1]));
  EXPECT_EQ(byte, 0x37);
}

}  // namespace
