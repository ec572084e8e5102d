// SET object option value and UNCOMPILE through the real vakdbagent: the
// descriptor bytes each option changes, the options refused, and the owner
// check.
#include "users_fixture.h"

namespace {

// Runs SET and UNCOMPILE statements in agent sessions and checks both the codes they answer and
// the bytes they leave in the dictionary. A test typically reads a descriptor through field(),
// sends its commands through asSuper(), which opens and ends a session of its own, and then reads
// the descriptor again. The codes are compared as one string in command order, so a refusal in the
// middle of a list shows at its place. The document P1 is made before each test for the cases that
// need an object other than Emp.
class AgentObjectOptionsTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    documents({{"P1", {"LIST Emp"}}});
  }
  // The -1 of required and number survives when a lookup in field() fails, because an ASSERT there
  // leaves only the lambda and field() still returns.
  struct Field {
    int required = -1, number = -1;
    int32_t headings = 0, time = 0;
  };
  // Bytes of the descriptor of Emp's field name.
  Field field() {
    Field out;
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *emp = DIRFindByName("Emp", root, &code);
      ASSERT_NE(emp, nullptr);
      DictObject *name = DIRFindByName("name", emp, &code);
      ASSERT_NE(name, nullptr);
      DescriptorSlot *f = DIRReadDescriptor(name, 0, &code);
      ASSERT_NE(f, nullptr);
      out.required = f->record[36];
      out.number = BYTGet16LE(f->record + 32);
      out.headings = BYTGet32LE(f->record + 44);
      out.time = BYTGet32LE(f->record + 4);
    });
    return out;
  }
  std::string asSuper(const std::vector<std::string> &commands) {
    auto c = session();
    std::vector<std::string> all = {"LOGIN \"super\""};
    all.insert(all.end(), commands.begin(), commands.end());
    std::string got = codes(*c, all);
    endSession(*c);
    // Cuts the "0 " of the LOGIN, so "0 4803 4803" becomes "4803 4803"; the expected strings cover
    // only the caller's commands.
    return got.substr(2);
  }
};

TEST_F(AgentObjectOptionsTest, FieldOptions) {
  Field before = field();
  EXPECT_EQ(before.headings, -1);
  EXPECT_EQ(asSuper({"SET Emp.name REQUIRED \"OFF\""}), "0");
  EXPECT_EQ(field().required, 1);
  EXPECT_EQ(asSuper({"SET Emp.name REQUIRED \"ON\""}), "0");
  EXPECT_EQ(field().required, 2);
  EXPECT_EQ(asSuper({"SET Emp.name REQUIRED \"yes\"", "SET Emp.name REQUIRED 1"}), "4803 4803");

  EXPECT_EQ(asSuper({"SET Emp.name 99 12"}), "0");
  EXPECT_EQ(field().number, 12);
  EXPECT_EQ(asSuper({"SET Emp.name 99 -5"}), "0");
  EXPECT_EQ(field().number, 0);
  // Only the 7 is stored: the two refused values after it must leave the number alone.
  EXPECT_EQ(asSuper({"SET Emp.name 99 7", "SET Emp.name 99 32763", "SET Emp.name 99 \"x\""}), "0 7857 4802");
  EXPECT_EQ(field().number, 7);
  Field stamped = field();
  ::sleep(1);
  // A 0 is accepted but keeps the 7, unlike -5, which stored 0. The descriptor's time still moves
  // on, and the one-second pause makes that visible.
  EXPECT_EQ(asSuper({"SET Emp.name 99 0"}), "0");
  Field zero = field();
  EXPECT_EQ(zero.number, 7);
  EXPECT_GT(zero.time, stamped.time);

  EXPECT_EQ(asSuper({"SET Emp.name HEADINGS \"Name\""}), "0");
  EXPECT_NE(field().headings, -1);
  EXPECT_EQ(asSuper({"SET Emp.name HEADINGS \"\"", "SET Emp.name 77 \"x\""}), "0 4813");
  EXPECT_EQ(field().headings, -1);
}

TEST_F(AgentObjectOptionsTest, OtherObjectsAndPrograms) {
  EXPECT_EQ(asSuper({"SET Emp 43 \"text\"", "SET Emp 99 1", "SET P1 43 \"text\"", "UNCOMPILE P1", "UNCOMPILE Emp"}),
            "0 4805 7036 4408 7505");
  // The refused option names the object.
  EXPECT_NE(serverLog().find("The word names no option, or the option does not apply to this object: Emp.\n"),
            std::string::npos)
      << serverLog();
}

TEST_F(AgentObjectOptionsTest, TheServerAliasSetsTheServerNumber) {
  writeFile(home_ + "/vakalias.vak", "20 tarvosk ORACLE12\n");
  auto server = [&](const char *name) {
    int number = -1;
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *o = DIRFindByName(name, root, &code);
      ASSERT_NE(o, nullptr);
      DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
      // A document's server number is read from its linked descriptor, not from its first one.
      if (s && o->kind == DD_KIND_DOCUMENT) s = DIRReadLinkedDescriptor(s, 0, &code);
      ASSERT_NE(s, nullptr);
      number = s->record[104];
    });
    return number;
  };
  // Only the first 8 characters name the alias.
  EXPECT_EQ(asSuper({"SET Emp 42 \"oracle12\"", "SET Depts 42 \"nosuch\"", "SET Depts 42 \"ORACLE123\"",
                    "SET Emp.name 42 \"ORACLE12\""}),
            "0 7901 0 4813");
  // The alias matched although it was given in lower case.
  EXPECT_EQ(server("Emp"), 20);
  EXPECT_EQ(server("Depts"), 20);
  // A document runs on the local server or an agent-to-agent one.
  EXPECT_EQ(asSuper({"SET P1 42 \"ORACLE12\"", "SET P1 42 \"\""}), "7904 0");
  EXPECT_EQ(server("P1"), 1);
}

TEST_F(AgentObjectOptionsTest, OnlyTheOwnerOrGroupZero) {
  Field before = field();
  auto c = session();
  // This list is not cut as in asSuper(): the leading 0 is the clerk's successful login.
  EXPECT_EQ(codes(*c, {"LOGIN \"clerk\"", "SET Emp.name REQUIRED \"OFF\"", "SET Emp.name HEADINGS \"x\"",
                       "SET Emp 43 \"text\"", "UNCOMPILE P1"}),
            "0 9985 9985 9985 9985");
  endSession(*c);
  Field after = field();
  EXPECT_EQ(after.required, before.required);
  EXPECT_EQ(after.headings, before.headings);
  EXPECT_EQ(after.time, before.time);
}

}  // namespace
