// LOGIN and PASSWORD through the real vakdbagent on a database made by the
// real vakinit: logins with and without passwords, the password kept only
// as a salted hash, the older 46-byte form still accepted, the session
// without a user refused, and secrets kept out of every error text.
#include <algorithm>
#include <cctype>

#include "users_fixture.h"

namespace {

class AgentUsersTest : public UsersAgentTest {
 protected:
  std::string ids(ProtoClient &c) { return number(c, "$VUserId") + "/" + number(c, "$VGroupId"); }
  static std::string lower(std::string s) {
    for (char &ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  }
  // Whether any letter-case form of the text is in the bytes.
  static bool holdsAnyCase(const std::string &bytes, const std::string &text) {
    return lower(bytes).find(lower(text)) != std::string::npos;
  }
};

TEST_F(AgentUsersTest, LoginWithoutPasswordAndAFailedLogin) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"LOGIN \"clerk\""}), "0");
  EXPECT_EQ(ids(*c), "5/5");
  EXPECT_EQ(codes(*c, {"LOGIN \"super\""}), "0");
  EXPECT_EQ(ids(*c), "0/0");
  // A password given for a user without one fails, and so does a user
  // that does not exist: no user is logged in afterwards.
  EXPECT_EQ(codes(*c, {"LOGIN \"super\" \"x\""}), "9980");
  EXPECT_EQ(ids(*c), "255/255");
  EXPECT_EQ(codes(*c, {"ADD Depts LET code = \"D\""}), "9979");
  EXPECT_EQ(codes(*c, {"LOGIN \"clerk\"", "LOGIN \"nobody\""}), "0 9980");
  EXPECT_EQ(ids(*c), "255/255");
  endSession(*c);
}

TEST_F(AgentUsersTest, PasswordsAreKeptAsSaltedHashes) {
  {
    auto c = session();
    EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "PASSWORD \"Secret1\"", "ENDTRANSACTION"}), "0 0 0");
    endSession(*c);
  }
  std::string record = findUser("super");
  ASSERT_GT(record.size(), 46u);
  EXPECT_EQ(record.substr(27, 4), std::string("\x01$y$", 4));
  EXPECT_FALSE(holdsAnyCase(record, "secret1"));
  EXPECT_FALSE(holdsAnyCase(TempDir::read(dbFile("vak0014")), "secret1"));
  {
    auto c = session();
    EXPECT_EQ(codes(*c, {"LOGIN \"super\" \"secret1\""}), "0");
    EXPECT_EQ(ids(*c), "0/0");
    EXPECT_EQ(codes(*c, {"LOGIN \"super\" \"wrong\"", "LOGIN \"super\"", "LOGIN \"super\" \"SECRET1\""}),
              "9980 9980 0");
    // A wrong old password, and one value where the record has a password.
    EXPECT_EQ(codes(*c, {"PASSWORD \"Secret2\" \"Secret3\"", "PASSWORD \"Secret2\""}), "9981 9981");
    EXPECT_EQ(codes(*c, {"PASSWORD \"Secret1\" NULL", "ENDTRANSACTION"}), "0 0");
    endSession(*c);
  }
  EXPECT_EQ(findUser("super"), UserRecordBytes("super"));
}

TEST_F(AgentUsersTest, ASessionWithoutUserCannotChangeAPassword) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"LOGIN \"super\" \"x\"", "PASSWORD \"Secret1\""}), "9980 9979");
  endSession(*c);
  EXPECT_EQ(findUser("super"), UserRecordBytes("super"));
}

TEST_F(AgentUsersTest, TheOlderFormStillLogsIn) {
  addUserRecord(cipherFormBytes("old", 7, 7, "Pass4Old"));
  ASSERT_EQ(findUser("old").size(), 46u);
  auto c = session();
  EXPECT_EQ(codes(*c, {"LOGIN \"old\" \"pass4old\""}), "0");
  EXPECT_EQ(ids(*c), "7/7");
  EXPECT_EQ(codes(*c, {"LOGIN \"old\" \"PASS4OLD\"", "LOGIN \"old\" \"pass4ol\"", "LOGIN \"old\""}), "0 9980 9980");
  // A new password is written in the hashed form.
  EXPECT_EQ(codes(*c, {"LOGIN \"old\" \"Pass4Old\"", "PASSWORD \"Pass4Old\" \"New5\"", "ENDTRANSACTION"}), "0 0 0");
  endSession(*c);
  EXPECT_GT(findUser("old").size(), 46u);
}

TEST_F(AgentUsersTest, NumbersAbove254RefuseTheLogin) {
  addUserRecord(userBytes("big", 300, 4));
  addUserRecord(userBytes("group", 4, 256));
  auto c = session();
  EXPECT_EQ(codes(*c, {"LOGIN \"big\""}), "9980");
  EXPECT_EQ(ids(*c), "255/255");
  EXPECT_EQ(codes(*c, {"LOGIN \"group\""}), "9980");
  EXPECT_EQ(ids(*c), "255/255");
  endSession(*c);
}

TEST_F(AgentUsersTest, WithPasswordsOnBothStartUpUsersASessionNeedsALogin) {
  {
    auto c = session();
    EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "PASSWORD \"Pw1\"", "ENDTRANSACTION", "LOGIN \"VAK\"",
                         "PASSWORD \"Pw2\"", "ENDTRANSACTION"}),
              "0 0 0 0 0 0");
    endSession(*c);
  }
  auto c = session();
  EXPECT_EQ(ids(*c), "255/255");
  EXPECT_EQ(codes(*c, {"ADD Depts LET code = \"D\"", "LOGIN \"VAK\" \"pw2\"", "ADD Depts LET code = \"D\""}),
            "9979 0 0");
  endSession(*c);
}

TEST_F(AgentUsersTest, SyntaxErrorsShowNoSecret) {
  auto c = session();
  for (const char *text : {"LOGIN \"super\" \"Hidden9\" \"Hidden8\"", "PASSWORD \"Hidden9\" \"Hidden8\" 3"}) {
    Outcome o = run(*c, text);
    EXPECT_NE(o.code, 0) << text;
    std::string message = lastErrorText(*c);
    EXPECT_FALSE(holdsAnyCase(message, "hidden")) << message;
    EXPECT_NE(message.find("****"), std::string::npos) << message;
  }
  endSession(*c);
  EXPECT_FALSE(holdsAnyCase(serverLog(), "hidden")) << serverLog();
  std::string trace = TempDir::read(db_ + "/errors.trc");
  EXPECT_FALSE(holdsAnyCase(trace, "hidden")) << trace;
}

TEST_F(AgentUsersTest, GeneratedCommandsOnlyFromGroupZero) {
  auto c = session();
  std::vector<std::string> all = run(*c, "LIST Depts").lines;
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(codes(*c, {"LOGIN \"clerk\"", "! DELETE Depts", "ENDTRANSACTION"}), "0 9985 0");
  EXPECT_EQ(run(*c, "LIST Depts").lines, all);
  // A session of group 0 may type one.
  EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "! DELETE Depts", "ENDTRANSACTION"}), "0 0 0");
  endSession(*c);
}

}  // namespace
