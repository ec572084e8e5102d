// CREATE of the other definition kinds through the real vakdbagent, from
// records the client adds to the definition sets: a named set from its set
// text, an in-core entity set with member variables, a role and a
// relationship with their stored conditions, a Document, a virtual field
// derived from another, and a definition found through the retry without
// its directory part.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "create_fixture.h"

namespace {

class CreateKindsTest : public CreateTest {
 protected:
  // Emp (name char 10 unique, dept char 3, age int) and Depts (code char 3,
  // title char 10), both made from their definition records.
  void makeEmpAndDept(ProtoClient &c) {
    EXPECT_EQ(codes(c, {entity("Emp"), field(1, "name", "Emp", "char", 10, "IndexKind = \"unique\""),
                        field(2, "dept", "Emp", "char", 3), field(3, "age", "Emp", "int", 0),
                        "CREATE ENTITYSET Emp IN VAK", entity("Depts"), field(1, "code", "Depts", "char", 3),
                        field(2, "title", "Depts", "char", 10), "CREATE ENTITYSET Depts IN VAK"}),
              std::vector<int>(9, 0))
        << serverLog();
  }
};

TEST_F(CreateKindsTest, ANamedSetRunsItsSetText) {
  auto c = session();
  makeEmpAndDept(*c);
  EXPECT_EQ(codes(*c, {"ADD NamedSets LET UniqueSetDirName = \"" + key("Older") +
                           "\" EstCount = 5 SetText = 'Emp where age > 30 and dept in (\"A\", \"B\")'",
                       "CREATE SET Older IN VAK"}),
            (std::vector<int>{0, 0}))
      << serverLog();
  EXPECT_EQ(run(*c, "CREATE SET Older IN VAK").code, 7854);
  // A text that would run a second statement is refused before it runs.
  EXPECT_EQ(codes(*c, {"ADD NamedSets LET UniqueSetDirName = \"" + key("Sly") +
                           "\" SetText = \"Emp\\0aERASE ENTITYSET Emp\"",
                       "CREATE SET Sly IN VAK"}),
            (std::vector<int>{0, 4001}));
  // So is a text that is no set description; neither leaves a set.
  EXPECT_EQ(codes(*c, {"ADD NamedSets LET UniqueSetDirName = \"" + key("Bad") + "\" SetText = \"Emp where\"",
                       "CREATE SET Bad IN VAK"})[1],
            4001);
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  Found older = find("Older");
  ASSERT_EQ(older.kind, DD_KIND_SET);
  EXPECT_EQ(BYTGetDoubleLE(older.descriptor.data() + 48), 5.0);
  uint8_t list[20];
  std::memcpy(list, older.descriptor.data() + 8, sizeof list);
  EXPECT_EQ(DDListCount(list), 1);
  EXPECT_EQ(find("Sly").kind, 0);
  EXPECT_EQ(find("Bad").kind, 0);
  EXPECT_EQ(find("Emp").kind, DD_KIND_ENTITY_SET);
  c = session();
  EXPECT_EQ(codes(*c, {"ERASE SET Older", "CREATE SET Older IN VAK"}), (std::vector<int>{0, 0}));
  endSession(*c);
  EXPECT_EQ(find("Older").kind, DD_KIND_SET);
}

TEST_F(CreateKindsTest, AnInCoreEntitySetGetsMemberVariables) {
  auto c = session();
  EXPECT_EQ(codes(*c, {entity("Memo"), field(1, "line", "Memo", "char", 20), field(2, "count", "Memo", "int", 0),
                       "CREATE FORM ENTITYSET Memo IN VAK"}),
            (std::vector<int>{0, 0, 0, 0}))
      << serverLog();
  // A member defined twice leaves no set behind.
  EXPECT_EQ(codes(*c, {entity("Twice"), field(1, "a", "Twice", "char", 2), field(2, "a", "Twice", "int", 0),
                       "CREATE FORM ENTITYSET Twice IN VAK"}),
            (std::vector<int>{0, 0, 0, 7863}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  EXPECT_FALSE(std::filesystem::exists(db_ + "/vak0100"));
  Found memo = find("Memo");
  ASSERT_EQ(memo.kind, DD_KIND_INCORE_ENTITY);
  EXPECT_EQ(word(memo.descriptor, SR_RECORD_LENGTH), 2);
  EXPECT_EQ(word(memo.descriptor, SR_OFFSET_COUNTER), 2);
  EXPECT_EQ(word(memo.descriptor, SR_FILE), -1);
  Found line = find("line", "Memo"), count = find("count", "Memo");
  ASSERT_EQ(line.kind, DD_KIND_VARIABLE);
  EXPECT_EQ(line.subkind, DD_KIND_INCORE_ENTITY);
  EXPECT_EQ(line.owner, memo.id);
  EXPECT_EQ(line.descriptor[VD_TYPE], FC_CHAR);
  EXPECT_EQ(word(line.descriptor, VD_LENGTH), 20);
  EXPECT_EQ(word(line.descriptor, VD_OCCURS), 1);
  ASSERT_EQ(count.kind, DD_KIND_VARIABLE);
  EXPECT_EQ(count.descriptor[VD_TYPE], FC_INT);
  EXPECT_EQ(word(count.descriptor, VD_LENGTH), 2);
  uint8_t list[20];
  std::memcpy(list, memo.descriptor.data() + SR_MEMBERS, sizeof list);
  EXPECT_EQ(DDListCount(list), 2);
  EXPECT_EQ(find("Twice").kind, 0);
  EXPECT_EQ(find("a").kind, 0);
  // Erased with its member variables.
  c = session();
  EXPECT_EQ(run(*c, "ERASE FORM ENTITYSET Memo").code, 0) << serverLog();
  endSession(*c);
  EXPECT_EQ(find("Memo").kind, 0);
  EXPECT_EQ(find("line").kind, 0);
}

TEST_F(CreateKindsTest, RolesAndRelationshipsStoreTheirConditions) {
  auto c = session();
  makeEmpAndDept(*c);
  EXPECT_EQ(codes(*c, {"ADD Depts LET code = \"A\" title = \"Sales\"", "ADD Depts LET code = \"B\" title = \"Stock\"",
                       "ADD Emp LET name = \"Ann\" dept = \"A\" age = 30",
                       "ADD Emp LET name = \"Bob\" dept = \"A\" age = 41",
                       "ADD Emp LET name = \"Cid\" dept = \"C\" age = 25"}),
            std::vector<int>(5, 0));
  EXPECT_EQ(codes(*c, {"ADD rels LET UniqueRelDirName = \"" + key("DeptEmp") + "\" RelText = \"Depts.code = Emp.dept\"",
                       "CREATE RELATIONSHIP DeptEmp IN VAK"}),
            (std::vector<int>{0, 0}))
      << serverLog();
  EXPECT_EQ(statusOf(run(*c, "FIND Depts DeptEmp Emp")), (Status{0, 0, 2}));
  EXPECT_EQ(statusOf(run(*c, "FIND Depts DeptEmp Emp WHERE age > 35")), (Status{0, 0, 1}));
  // The role's text is stored with the role, not with the set it stands for.
  EXPECT_EQ(codes(*c, {"ADD roles LET UniqueRoleDirName = \"" + key("Boss") +
                           "\" RoleTarget = \"Emp\" RoleText = \"age > 40\"",
                       "CREATE ROLE Boss IN VAK"}),
            (std::vector<int>{0, 0}))
      << serverLog();
  // A relationship whose text does not compile leaves nothing.
  EXPECT_EQ(codes(*c, {"ADD rels LET UniqueRelDirName = \"" + key("Loose") + "\" RelText = \"Depts.code =\"",
                       "CREATE RELATIONSHIP Loose IN VAK"})[1],
            4001);
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  Found rel = find("DeptEmp");
  ASSERT_EQ(rel.kind, DD_KIND_RELATIONSHIP);
  ASSERT_EQ(rel.kind, DD_KIND_RELATIONSHIP);
  EXPECT_EQ(word(rel.descriptor, RD_ROLE_COUNT), 2);
  uint8_t list[20];
  std::memcpy(list, rel.descriptor.data() + RD_RECORD_LIST, sizeof list);
  // The comparison and its two fields: three listed records of two values.
  EXPECT_EQ(DDListCount(list), 6);
  ASSERT_FALSE(rel.linked.empty());
  EXPECT_EQ(word(rel.linked, SR_FILE), 0);
  EXPECT_EQ(rel.linked[SR_SERVER], 1);
  Found boss = find("Boss");
  ASSERT_EQ(boss.kind, DD_KIND_ROLE);
  EXPECT_EQ(boss.descriptor[28], DD_KIND_ENTITY_SET);
  std::memcpy(list, boss.descriptor.data() + 8, sizeof list);
  EXPECT_GE(DDListCount(list), 6);
  Found emp = find("Emp");
  std::memcpy(list, emp.descriptor.data() + SR_RECORD_LIST, sizeof list);
  EXPECT_EQ(DDListCount(list), 0);
  EXPECT_EQ(find("Loose").kind, 0);
  // ERASE RELATIONSHIP takes a relationship of either kind.
  c = session();
  EXPECT_EQ(codes(*c, {"ERASE RELATIONSHIP DeptEmp", "ERASE ENTITYSET Boss"}), (std::vector<int>{0, 7783}));
  EXPECT_NE(run(*c, "FIND Depts DeptEmp Emp").code, 0);
  endSession(*c);
  EXPECT_EQ(find("DeptEmp").kind, 0);
}

TEST_F(CreateKindsTest, ADocumentFromItsRecord) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"ADD docs LET UniqueDocDirName = \"" + key("Notes") + "\" DocPath = '\"notes.txt'",
                       "CREATE DOCUMENT Notes IN VAK"}),
            (std::vector<int>{0, 0}))
      << serverLog();
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  Found notes = find("Notes");
  ASSERT_EQ(notes.kind, DD_KIND_DOCUMENT);
  EXPECT_EQ(notes.descriptor[24], 2);  // no members
  ASSERT_FALSE(notes.linked.empty());
  EXPECT_EQ(word(notes.linked, SR_FILE), -3);
  EXPECT_EQ(BYTGetDoubleLE(notes.linked.data() + SR_COUNT), 0.0);
  EXPECT_NE(int32_t(BYTGet32LE(notes.descriptor.data() + 16)), -1);
}

TEST_F(CreateKindsTest, AVirtualFieldDerivedFromANameListsAsTheName) {
  auto c = session();
  std::string nick = "ADD fields LET SN = 4 fieldname = \"nick\" OwnerDirName = \"" + key("Emp") +
                      "\" virtual = \"yes\" type = \"char\" length = 10 Derivation = \"name\"";
  EXPECT_EQ(codes(*c, {entity("Emp"), field(1, "name", "Emp", "char", 10), nick, field(2, "dept", "Emp", "char", 3),
                       "CREATE ENTITYSET Emp IN VAK", "ADD Emp LET name = \"Ann\" dept = \"A\"",
                       "ADD Emp LET name = \"Bob\" dept = \"B\""}),
            std::vector<int>(7, 0))
      << serverLog();
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT nick dept").lines,
            (std::vector<std::string>{"", "nick       dept", "", "Ann        A", "Bob        B"}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  // Behind the stored fields: name at 1, dept at 12, the record's stored
  // part ends at 15; nick's indicator at 15, its value at 16.
  Found emp = find("Emp"), nickField = find("nick", "Emp");
  EXPECT_EQ(word(emp.descriptor, SR_OFFSET_COUNTER), 15);
  EXPECT_EQ(word(nickField.descriptor, FD_OFFSET), 16);
  EXPECT_EQ(word(emp.descriptor, SR_RECORD_LENGTH), 26);
}

// A definition text with a line end would run its rest as a statement of
// its own: each kind refuses it before it runs and makes nothing.
TEST_F(CreateKindsTest, DefinitionTextsWithALineEndAreRefused) {
  auto c = session();
  makeEmpAndDept(*c);
  const std::string sly = "\\0aERASE ENTITYSET Depts";
  struct Case {
    std::string record, create, name;
  } cases[] = {
      {"ADD rels LET UniqueRelDirName = \"" + key("R1") + "\" RelText = \"Depts.code = Emp.dept" + sly + "\"",
       "CREATE RELATIONSHIP R1 IN VAK", "R1"},
      {"ADD roles LET UniqueRoleDirName = \"" + key("R2") + "\" RoleTarget = \"Emp\" RoleText = \"age > 1" + sly +
           "\"",
       "CREATE ROLE R2 IN VAK", "R2"},
      {"ADD NamedSets LET UniqueSetDirName = \"" + key("R3") + "\" SetText = \"Emp" + sly + "\"",
       "CREATE SET R3 IN VAK", "R3"},
      {entity("R4") + "", "CREATE ENTITYSET R4 IN VAK", "R4"},
  };
  EXPECT_EQ(codes(*c, {field(1, "x", "R4", "char", 2),
                       "ADD fields LET SN = 2 fieldname = \"y\" OwnerDirName = \"" + key("R4") +
                           "\" virtual = \"yes\" type = \"char\" length = 2 Derivation = \"x" + sly + "\""}),
            (std::vector<int>{0, 0}));
  for (const Case &k : cases) {
    EXPECT_EQ(codes(*c, {k.record, k.create}), (std::vector<int>{0, 4001})) << k.create << serverLog();
    EXPECT_NE(run(*c, "FIND " + k.name).code, 0) << k.name;
  }
  EXPECT_EQ(statusOf(run(*c, "FIND Depts")).code, 0);
  endSession(*c);
  for (const Case &k : cases) EXPECT_EQ(find(k.name.c_str()).kind, 0) << k.name;
  EXPECT_EQ(find("Depts").kind, DD_KIND_ENTITY_SET);
}

// A generated command is the system's own text: a '#' form in a
// definition stays as it is, even in a program that has arguments.
TEST_F(CreateKindsTest, GeneratedCommandsTakeNoSubstitution) {
  documents({{"Maker", {"CREATE ENTITYSET Emp IN VAK"}}});
  auto c = session();
  std::string nick = "ADD fields LET SN = 2 fieldname = \"nick\" OwnerDirName = \"" + key("Emp") +
                     "\" virtual = \"yes\" type = \"char\" length = 10 Derivation = \"'\\#<1>'\"";
  EXPECT_EQ(codes(*c, {entity("Emp"), field(1, "name", "Emp", "char", 10), nick, "Maker zz",
                       "ADD Emp LET name = \"Ann\""}),
            std::vector<int>(5, 0))
      << serverLog();
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT nick").lines, (std::vector<std::string>{"", "nick", "", "#<1>"}));
  endSession(*c);
}

TEST_F(CreateKindsTest, ADefinitionWithoutDirectoryIsFoundByTheRetry) {
  auto c = session();
  std::string loose = "Loose" + std::string(13, ' ');
  EXPECT_EQ(codes(*c, {"ADD ents LET UniqueEntDirName = \"" + loose + "\" EstCount = 7",
                       "ADD fields LET SN = 1 fieldname = \"x\" OwnerDirName = \"" + loose +
                           "\" virtual = \"no\" type = \"int\"",
                       "CREATE ENTITYSET Loose IN VAK", "ADD Loose LET x = 4"}),
            (std::vector<int>{0, 0, 0, 0}))
      << serverLog();
  EXPECT_EQ(statusOf(run(*c, "FIND Loose WHERE x = 4")), (Status{0, 0, 1}));
  endSession(*c);
}

}  // namespace
