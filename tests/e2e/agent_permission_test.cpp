// PERMISSION through the real vakdbagent: the access bits of an entity set
// (four per class in a word) and of a field (two per class in a byte) as
// the dictionary stores them, the rights refused for fields, and the owner
// check.
#include "users_fixture.h"

namespace {

class AgentPermissionTest : public UsersAgentTest {
 protected:
  struct Access {
    int set = -1, field = -1;
  };
  // Emp's access word and the access byte of its field name.
  Access stored() {
    Access a;
    readEmpDescriptors([&](const uint8_t *emp, const uint8_t *name) {
      a.set = BYTGetU16LE(emp + SR_ACCESS);
      a.field = name[FD_ACCESS];
    });
    return a;
  }
};

TEST_F(AgentPermissionTest, TheAccessBitsOfEachClass) {
  // The fixture's set starts with 0x01f, its field with 7: the first
  // statements clear the classes (rights are ORed in, none clears).
  Access before = stored();
  ASSERT_EQ(before.set, 0x01f);
  ASSERT_EQ(before.field, 7);
  struct Case {
    const char *text;
    int set, field;
  } cases[] = {
      {"PERMISSION Emp OWNER", 0x010, 7},
      {"PERMISSION Emp GROUP", 0, 7},
      {"PERMISSION Emp.name OWNER", 0, 4},
      {"PERMISSION Emp.name GROUP", 0, 0},
      {"PERMISSION Emp OWNER READ", 0x001, 0},
      {"PERMISSION Emp GROUP ADD", 0x031, 0},
      {"PERMISSION Emp OTHERWISE CHANGE DELETE", 0xd31, 0},
      {"PERMISSION Emp GROUP", 0xd01, 0},
      {"PERMISSION Emp.name OWNER READ", 0xd01, 0x01},
      {"PERMISSION Emp.name OTHERWISE UPDATE", 0xd01, 0x31},
      {"PERMISSION Emp.name OWNER", 0xd01, 0x30},
  };
  for (const Case &k : cases) {
    auto c = session();
    EXPECT_EQ(codes(*c, {"LOGIN \"super\"", k.text}), "0 0") << k.text;
    endSession(*c);
    Access a = stored();
    EXPECT_EQ(a.set, k.set) << k.text;
    EXPECT_EQ(a.field, k.field) << k.text;
  }
}

TEST_F(AgentPermissionTest, RefusedRightsAndOwners) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "PERMISSION Emp.name OWNER DELETE", "PERMISSION Emp.name GROUP CHANGE"}),
            "0 7026 7026");
  EXPECT_EQ(codes(*c, {"LOGIN \"clerk\"", "PERMISSION Emp OWNER READ", "PERMISSION Emp.name OWNER READ"}),
            "0 9983 9983");
  endSession(*c);
  Access a = stored();
  EXPECT_EQ(a.set, 0x01f);
  EXPECT_EQ(a.field, 7);
}

}  // namespace
