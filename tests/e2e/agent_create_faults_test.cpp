// CREATE faults found by driving the real vakdbagent: a variable defined with
// an occurrence count holds that many elements, and a CREATE that fails on a
// field of its definition leaves nothing behind, so the same CREATE succeeds
// once the definition is corrected, for every kind CREATE makes.
#include <cstring>
#include <string>
#include <vector>

#include "create_fixture.h"

namespace {

// Adds nothing to CreateTest. The tests share one path: definition records are added to sets such
// as variables or fields, CREATE turns them into directory objects, and find looks at the result
// once the session has ended.
class CreateFaultsTest : public CreateTest {};

// Checks the element count from two sides: by indexing the variable inside the session, and by
// reading the count stored in its descriptor afterwards.
TEST_F(CreateFaultsTest, AVariableWithOccursHoldsThatManyElements) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"ADD variables LET UniqueVarDirName = \"" + key("va") + "\" type = \"int\" Occurs = 3",
                       "CREATE VARIABLE va IN VAK"}),
            (std::vector<int>{0, 0}))
      << serverLog();
  // The commands run in this order in one session, since the first OUTPUT reads what the three
  // LETs stored. Its line shows each value right-aligned in 8 columns with a blank between.
  // Indexes run from 1 to Occurs, so with Occurs = 3 both 4 and 0 answer 5125; the failed OUTPUT
  // still gives one empty line, the failed LET gives none.
  struct Case {
    std::string command;
    Status status;
    std::vector<std::string> lines;
  } cases[] = {
      {"LET va[1] = 5", {0, 0, 1}, {}},
      {"LET va[2] = 6", {0, 0, 1}, {}},
      {"LET va[3] = 7", {0, 0, 1}, {}},
      {"OUTPUT va[1], va[2], va[3]", {0, 0, 1}, {"       5        6        7"}},
      {"OUTPUT va[4]", {5125, 0, 1}, {""}},
      {"LET va[0] = 1", {5125, 0, 1}, {}},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.command);
    EXPECT_EQ(statusOf(o), k.status) << k.command;
    EXPECT_EQ(o.lines, k.lines) << k.command;
  }
  endSession(*c);
  EXPECT_EQ(word(find("va").descriptor, VD_OCCURS), 3);
}

// Each definition fails on one field; after the field is corrected the same
// CREATE makes the object.
TEST_F(CreateFaultsTest, AFailedCreateLeavesNothingForEveryKind) {
  auto c = session();
  // The order of the cases matters: the ROLE and SET cases come after ENTITYSET because their
  // corrected texts use Ebad and its field eb1, which exist only once that case has succeeded. The
  // code is the one the first CREATE must give. An empty message means that only the code is
  // checked.
  struct Case {
    const char *kind, *name;
    std::vector<std::string> records;
    int code;
    std::string correction, message;
  } cases[] = {
      {"VARIABLE", "vbad", {"ADD variables LET UniqueVarDirName = \"" + key("vbad") + "\" type = \"bogus\""}, 7851,
       "CHANGE variables WHERE UniqueVarDirName = \"" + key("vbad") + "\" LET type = \"int\"",
       "The type word bogus is not in the list of types."},
      {"VARIABLE", "vlong",
       {"ADD variables LET UniqueVarDirName = \"" + key("vlong") + "\" type = \"char\" length = 0"}, 7857,
       "CHANGE variables WHERE UniqueVarDirName = \"" + key("vlong") + "\" LET length = 4",
       "The length 0 is outside 1 to 32762."},
      {"CONSTANT", "cbad",
       {"ADD constants LET UniqueConstDirName = \"" + key("cbad") + "\" ConstType = \"bogus\" ConstValue = \"1\""},
       7851, "CHANGE constants WHERE UniqueConstDirName = \"" + key("cbad") + "\" LET ConstType = \"numeric\"",
       "The type word bogus is not in the list of types."},
      {"CONSTANT", "cnum",
       {"ADD constants LET UniqueConstDirName = \"" + key("cnum") + "\" ConstType = \"numeric\" ConstValue = \"1x\""},
       7895, "CHANGE constants WHERE UniqueConstDirName = \"" + key("cnum") + "\" LET ConstValue = \"12\"",
       "The value 1x of a numeric constant is not a number."},
      {"ENTITYSET", "Ebad", {entity("Ebad"), field(1, "eb1", "Ebad", "bogus", 2)}, 7851,
       "CHANGE fields WHERE fieldname = \"eb1\" LET type = \"int\"", "The type word bogus is not in the list of types."},
      {"FORM ENTITYSET", "Mbad", {entity("Mbad"), field(1, "mb1", "Mbad", "bogus", 2)}, 7851,
       "CHANGE fields WHERE fieldname = \"mb1\" LET type = \"char\"", "The type word bogus is not in the list of types."},
      {"RELATIONSHIP", "Rbad",
       {"ADD rels LET UniqueRelDirName = \"" + key("Rbad") + "\"",
        "ADD fields LET SN = 1 fieldname = \"rb1\" OwnerDirName = \"" + key("Rbad") +
            "\" virtual = \"no\" type = \"bogus\" length = 2"},
       7851, "CHANGE fields WHERE fieldname = \"rb1\" LET type = \"int\"", "The type word bogus is not in the list of types."},
      {"DOCUMENT", "Dbad",
       {"ADD docs LET UniqueDocDirName = \"" + key("Dbad") + "\" DocPath = \"dbad.txt\"",
        "ADD fields LET SN = 1 fieldname = \"db1\" OwnerDirName = \"" + key("Dbad") +
            "\" virtual = \"no\" type = \"bogus\" length = 2"},
       7851, "CHANGE fields WHERE fieldname = \"db1\" LET type = \"char\"", "The type word bogus is not in the list of types."},
      {"DIRECTORY", "Xbad",
       {"ADD directories LET UniqueDirOwnerName = \"" + key("Xbad") + "\" LinkWord = \"may\" AccessWord = \"update\""},
       7795, "CHANGE directories WHERE UniqueDirOwnerName = \"" + key("Xbad") + "\" LET LinkWord = \"no\"",
       "The link word may of a directory definition is neither \"no\" nor \"yes\"."},
      {"ROLE", "Obad", {"ADD roles LET UniqueRoleDirName = \"" + key("Obad") + "\" RoleTarget = \"Ebad\" RoleText = \"x\""},
       4001, "CHANGE roles WHERE UniqueRoleDirName = \"" + key("Obad") + "\" LET RoleText = \"eb1 > 1\"", ""},
      {"SET", "Sbad", {"ADD NamedSets LET UniqueSetDirName = \"" + key("Sbad") + "\" SetText = \"Ebad where\""}, 4001,
       "CHANGE NamedSets WHERE UniqueSetDirName = \"" + key("Sbad") + "\" LET SetText = \"Ebad where eb1 > 1\"", ""},
  };
  for (const Case &k : cases) {
    std::string create = std::string("CREATE ") + k.kind + " " + k.name + " IN VAK";
    // The ADDs must succeed even with the bad value in them: the word or length is first refused
    // by CREATE, not when the record is stored.
    EXPECT_EQ(codes(*c, k.records), std::vector<int>(k.records.size(), 0)) << k.name;
    // Remembers where the log ends now, so that the search below sees only what this CREATE
    // writes. Several cases expect the same text about the type word bogus, and a search from the
    // start would be satisfied by an earlier case's line.
    size_t logged = serverLog().size();
    EXPECT_EQ(run(*c, create).code, k.code) << create << serverLog();
    if (!k.message.empty()) {
      EXPECT_NE(serverLog().find(" EE [Vak Agent, ] " + k.message + "\n", logged), std::string::npos)
          << create << serverLog();
    }
    EXPECT_EQ(run(*c, k.correction).code, 0) << k.correction;
    // Exactly the same command as before; only the definition record has changed in between.
    EXPECT_EQ(run(*c, create).code, 0) << create << serverLog();
  }
  endSession(*c);
  // Looks every name up again after the session's end, so the objects must be in the stored
  // directory and not just known to the session that made them.
  for (const Case &k : cases) EXPECT_NE(find(k.name).kind, 0) << k.name;
}

// CREATE FIELD into an existing entity set: a field that fails is not left
// among the set's members.
TEST_F(CreateFaultsTest, AFailedCreateFieldLeavesNothing) {
  auto c = session();
  // The record for pay is added after CREATE ENTITYSET, so Emp is made with name alone and pay is
  // left for CREATE FIELD to bring in.
  EXPECT_EQ(codes(*c, {entity("Emp"), field(1, "name", "Emp", "char", 10), "CREATE ENTITYSET Emp IN VAK",
                       field(2, "pay", "Emp", "bogus", 2)}),
            (std::vector<int>{0, 0, 0, 0}))
      << serverLog();
  EXPECT_EQ(run(*c, "CREATE FIELD Emp pay IN VAK").code, 7851) << serverLog();
  EXPECT_EQ(run(*c, "CHANGE fields WHERE fieldname = \"pay\" LET type = \"int\"").code, 0);
  EXPECT_EQ(run(*c, "CREATE FIELD Emp pay IN VAK").code, 0) << serverLog();
  // Storing and listing a value in both fields shows that the set is usable after the failed and
  // the repeated CREATE FIELD. In the listing, name takes 10 columns, then comes a blank, then pay
  // right-aligned in 8, which makes lines of 19 characters.
  EXPECT_EQ(codes(*c, {"ADD Emp LET name = \"Ann\" pay = 3"}), (std::vector<int>{0}));
  EXPECT_EQ(run(*c, "LIST Emp FORMAT name pay").lines,
            (std::vector<std::string>{"", "name            pay", "", "Ann               3"}));
  endSession(*c);
}

// A named set of the directory keeps its members: a FIND of another set
// into it is refused, and the set still finds its own members.
TEST_F(CreateFaultsTest, ANamedSetKeepsItsMembers) {
  auto c = session();
  // Emp gets one record and Num two, so the last number of a FIND's status tells which set was
  // found.
  EXPECT_EQ(codes(*c, {entity("Emp"), field(1, "name", "Emp", "char", 10), "CREATE ENTITYSET Emp IN VAK",
                       entity("Num"), field(1, "n", "Num", "int", 0), "CREATE ENTITYSET Num IN VAK",
                       "ADD NamedSets LET UniqueSetDirName = \"" + key("SE") + "\" SetText = \"Emp\"",
                       "CREATE SET SE IN VAK", "ADD Emp LET name = \"Ann\"", "ADD Num LET n = 1",
                       "ADD Num LET n = 2"}),
            std::vector<int>(11, 0))
      << serverLog();
  // FIND Emp -> SE has to follow the refused FIND, as it shows that SE still accepts its own
  // members. An entity set as the target is refused with a different code, 7501, while Mine, which
  // the test defines nowhere, takes both Num records.
  struct Case {
    std::string command;
    Status status;
  } cases[] = {
      {"FIND Num -> SE", {7791, 0, 0}},
      {"FIND Emp -> SE", {0, 0, 1}},
      {"FIND Num -> Emp", {7501, 0, 0}},
      {"FIND Num -> Mine", {0, 0, 2}},
  };
  for (const Case &k : cases) EXPECT_EQ(statusOf(run(*c, k.command)), k.status) << k.command << serverLog();
  endSession(*c);
  Found se = find("SE");
  // Stops here if SE is not a set, because the bytes read next have this meaning only in a set's
  // descriptor.
  ASSERT_EQ(se.kind, DD_KIND_SET);
  uint8_t list[20];
  // The member list is 20 bytes long and starts at byte 8 of the descriptor. It must still hold
  // one entry, for the one set that SetText names.
  std::memcpy(list, se.descriptor.data() + 8, sizeof list);
  EXPECT_EQ(DDListCount(list), 1);
}

// A name of 19 characters is cut to 18 with a warning that names it; a
// name of 20 is refused. Either message names the name.
TEST_F(CreateFaultsTest, NamesOfNineteenCharactersAreCut) {
  const std::string eighteen = "abcdefghijklmnopqr";
  auto c = session();
  // The definition is stored under the 18-character name, which is what both longer names below
  // become when cut.
  EXPECT_EQ(run(*c, "ADD variables LET UniqueVarDirName = \"" + key(eighteen.c_str()) + "\" type = \"int\"").code, 0);
  // The names have 20 and 19 characters; both expect 7779 and the same message, which quotes the
  // name as typed, not as cut.
  struct Case {
    std::string name;
    int code;
  } cases[] = {{eighteen + "st", 7779}, {eighteen + "s", 7779}};
  for (const Case &k : cases) {
    size_t logged = serverLog().size();
    EXPECT_EQ(run(*c, "CREATE VARIABLE " + k.name + " IN VAK").code, k.code) << k.name << serverLog();
    EXPECT_NE(serverLog().find(" WE [Vak Agent, ] The name " + k.name + " is longer than 18 characters; it is cut.\n",
                               logged),
              std::string::npos)
        << serverLog();
  }
  // Using the 18-character name shows that the variable exists under the cut name.
  EXPECT_EQ(run(*c, "LET " + eighteen + " = 4").code, 0);
  EXPECT_EQ(run(*c, "OUTPUT " + eighteen).lines, std::vector<std::string>{right("4", 8)});
  endSession(*c);
  EXPECT_EQ(find(eighteen.c_str()).kind, DD_KIND_VARIABLE);
}

}  // namespace
