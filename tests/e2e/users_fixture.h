// Fixture of the end-to-end tests of the users file: the database of the
// data statements' fixture (Emp, Depts, "multiuser create" yes) with the
// user "clerk" (user 5, group 5) added in the 27-byte layout that vakinit
// writes, records written into the users file by hand (through the
// project's storage code), and the statements of a session as one call.
#pragma once
#include <string>

#include "data_fixture.h"

class UsersAgentTest : public DataAgentTest {
 protected:
  void SetUp() override {
    DataAgentTest::SetUp();
    addUserRecord(userBytes("clerk", 5, 5));
  }

  // The code of each command in turn, as "code code ...".
  static std::string codes(ProtoClient &c, const std::vector<std::string> &commands) {
    std::string out;
    for (const std::string &t : commands) out += (out.empty() ? "" : " ") + std::to_string(run(c, t).code);
    return out;
  }
  // One command in a session of its own after LOGIN as the user.
  Outcome as(const std::string &user, const std::string &command) {
    auto c = session();
    EXPECT_EQ(run(*c, "LOGIN \"" + user + "\"").code, 0);
    Outcome o = run(*c, command);
    endSession(*c);
    return o;
  }
  // A new session's LOGIN, ENDTRANSACTION left to the caller: its code.
  std::unique_ptr<ProtoClient> session() {
    auto c = start();
    expectSessionStarted(*c);
    return c;
  }
};
