// ENCRYPT and DECRYPT through the real vakdbagent: every stored record of
// the set's file changes by the record cipher and the header's crypt flag
// follows; the records still read as before; the owner check.
#include "storage/files/file_names.h"
#include "users_fixture.h"

namespace {

class AgentFileCipherTest : public UsersAgentTest {
 protected:
  struct Stored {
    int16_t cryptFlag = -1;
    std::vector<std::string> records;
  };
  // The records of Emp's file as stored, and its crypt flag.
  Stored stored() {
    Stored out;
    withStorage([&] {
      ARReadDirs();
      char name[AR_NAME_SIZE];
      ASSERT_EQ(ARDbFileName(name, empFile_, empDirectory_), 0);
      ESFILE f;
      ASSERT_EQ(EIOOpen(name, 0, 0, &f), 0);
      out.cryptFlag = f.CryptFlag;
      uint8_t buffer[256];
      RecordAddress a;
      for (;;) {
        int length = sizeof buffer;
        if (EIONext(&f, &a, buffer, &length) != 0) break;
        out.records.emplace_back(reinterpret_cast<char *>(buffer), size_t(length));
      }
      EIOClose(&f);
      XFCloseByName(name);
      ARClearDirs();
    });
    return out;
  }
  std::vector<std::string> enciphered(std::vector<std::string> records) {
    withStorage([&] {
      for (std::string &r : records) RCCipher(reinterpret_cast<uint8_t *>(r.data()), int32_t(r.size()));
    });
    return records;
  }
};

TEST_F(AgentFileCipherTest, EncryptAndDecryptEveryRecord) {
  Stored plain = stored();
  ASSERT_EQ(plain.cryptFlag, 0);
  ASSERT_EQ(plain.records.size(), 3u);
  std::vector<std::string> listed;
  {
    auto c = session();
    listed = run(*c, "LIST Emp").lines;
    EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "ENCRYPT Emp", "ENDTRANSACTION"}), "0 0 0");
    EXPECT_EQ(run(*c, "LIST Emp").lines, listed);
    EXPECT_EQ(codes(*c, {"ENCRYPT Emp"}), "9987");
    endSession(*c);
  }
  Stored after = stored();
  EXPECT_EQ(after.cryptFlag, 1);
  EXPECT_EQ(after.records, enciphered(plain.records));
  EXPECT_NE(after.records, plain.records);
  {
    auto c = session();
    // The file belongs to user 0: clerk may not change it.
    EXPECT_EQ(codes(*c, {"LOGIN \"clerk\"", "DECRYPT Emp", "ENDTRANSACTION"}), "0 9985 0");
    EXPECT_EQ(stored().cryptFlag, 1);
    EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "DECRYPT Emp", "ENDTRANSACTION", "DECRYPT Emp"}), "0 0 0 9989");
    EXPECT_EQ(run(*c, "LIST Emp").lines, listed);
    endSession(*c);
  }
  Stored back = stored();
  EXPECT_EQ(back.cryptFlag, 0);
  EXPECT_EQ(back.records, plain.records);
}

TEST_F(AgentFileCipherTest, OnlySetsWithFilesOfTheirOwn) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "ENCRYPT Emp.name"}), "0 7027");
  endSession(*c);
}

}  // namespace
