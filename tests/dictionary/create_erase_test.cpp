// CREATE's name check and generated definition query, the object count and
// explicit ids of new objects, ERASE of objects with what hangs on them
// (data files, members, structure records), its checks and its logging,
// and making and dropping a field's index.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/constant_descriptor.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary_fixture.h"
#include "dictionary_writer.h"
#include "dictionary/directory/dm_directives.h"
#include "dictionary/definitions/generated_command.h"
#include "dictionary/objects/id_list.h"

namespace {

// Lines written by noteChange and read by the tests. They outlive a single test, so SetUp empties
// them.
std::vector<std::string> &logged() {
  static std::vector<std::string> lines;
  return lines;
}

// Stands in for the real change log as a hook. It notes the object's name and the change kind, for
// example "Emp 2", in the order of the calls, which lets tests check order as well as content.
// Returning 0 lets the calling operation go on.
int16_t noteChange(DictObject *o, DictObject *, int kind) {
  logged().push_back(std::string(o->name) + " " + std::to_string(kind));
  return 0;
}

bool logOn() { return true; }

// Checks creation, erasure and index changes on a fresh dictionary, with the two log hooks
// replaced so that logging shows up as plain lines. Several options reach the code under test
// through the shared DIRDefinition() state instead of arguments, so tests set them just before a
// call.
class CreateEraseTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    logged().clear();
    DDHooks().changeLogOn = logOn;
    DDHooks().logChange = noteChange;
  }
  void TearDown() override {
    // Explicit ids, dispositions, a pending command and the system override are held outside the
    // fixture and would otherwise affect the next test.
    DIRDefinition() = DefinitionState();
    DIRSetGeneratedCommand(nullptr);
    DIRSetSysOverride(0);
    DictionaryTest::TearDown();
  }
  // Emp (name char 10 unique, dept char 3, age int) in the directory.
  DictObject *makeEmp(DictObject *dir = nullptr) {
    // A helper that returns a value cannot use ASSERT, so a failure is noted and callers test the
    // result for null before going on.
    DictObject *emp = nullptr;
    EXPECT_EQ(DWEntitySet("Emp", dir ? dir : root(),
                          {DWField("name", "char    ", 10, "unique"), DWField("dept", "char    ", 3),
                           DWField("age", "int     ")},
                          100, &emp),
              0);
    return emp;
  }
  static DictObject *find(const char *name, DictObject *under) {
    int16_t code = 0;
    return DIRFindByName(name, under, &code);
  }
  // Reads the descriptor anew on each call, so a check made after a command sees the current
  // record and not a pointer kept from before.
  static uint8_t *descriptor(DictObject *o) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
    EXPECT_NE(s, nullptr) << code;
    return s ? s->record : nullptr;
  }
  static int objectCount() { return rootEntry()->header.objectCount; }
};

TEST_F(CreateEraseTest, NewNamesAreChecked) {
  DictObject *emp = makeEmp();
  ASSERT_NE(emp, nullptr);
  DictObject *sales = makeDirectory("Sales");
  ASSERT_NE(sales, nullptr);
  // The directory just made is the last entry. Its own object is what names inside it are checked
  // against, not the pointer that makeDirectory returned.
  DictObject *salesDir = DIREntryAt(DIREntryCount() - 1)->own;
  // A null directory stands for the root. The code is the expected result, 0 for an acceptable
  // name.
  struct Case {
    const char *name;
    int kind;
    DictObject *dir;
    int16_t code;
  } cases[] = {
      {"Depts", DD_KIND_ENTITY_SET, nullptr, 0},
      {"abcdefghijklmnopqr", DD_KIND_ENTITY_SET, nullptr, 0},       // 18 characters
      {"abcdefghijklmnopqrs", DD_KIND_ENTITY_SET, nullptr, 0},      // 19: the parser cuts it
      {"abcdefghijklmnopqrst", DD_KIND_ENTITY_SET, nullptr, 7779},  // 20
      {"Emp", DD_KIND_VARIABLE, nullptr, 7854},
      {"emp", DD_KIND_ENTITY_SET, nullptr, 7854},
      {"name", DD_KIND_VARIABLE, nullptr, 7890},                    // a field of Emp
      {"ents", DD_KIND_ENTITY_SET, nullptr, 7854},                  // a definition set
      {"MENUFORMFIELDS", DD_KIND_ENTITY_SET, nullptr, 7854},        // one that ships later
      {"fieldname", DD_KIND_VARIABLE, nullptr, 7854},               // a field the queries use
      {"SN", DD_KIND_CONSTANT, salesDir, 7854},                     // in every directory
      {"row", DD_KIND_SET, salesDir, 7854},
      {"Emp", DD_KIND_ENTITY_SET, salesDir, 0},                     // another directory
      {"SN", DD_KIND_FIELD, nullptr, 0},                            // fields may
  };
  // The checks enter nothing, so the cases do not affect each other: "Depts" and the long names
  // are still free afterwards.
  for (const Case &c : cases)
    EXPECT_EQ(DIRCheckNewName(c.name, c.kind, 0, c.dir ? c.dir : root()), c.code) << c.name;
}

TEST_F(CreateEraseTest, GeneratedDefinitionQueries) {
  DictObject *emp = makeEmp();
  ASSERT_NE(emp, nullptr);
  int16_t code = 0;
  // With qualify 1 the key is the name padded to 18 characters followed by the directory name:
  // "Dept", 14 blanks, "VAK". With 0 it ends after the blanks. The "in VAK" at the end of the
  // command is there in both cases.
  struct Case {
    int kind;
    int qualify;
    const char *text;
  } cases[] = {
      {DD_KIND_ENTITY_SET, 1,
       "! create$$ 4 ents entfields fields where UniqueEntDirName = 'Dept              VAK' sorted by virtual SN in "
       "VAK"},
      {DD_KIND_ENTITY_SET, 0,
       "! create$$ 4 ents entfields fields where UniqueEntDirName = 'Dept              ' sorted by virtual SN in VAK"},
      {DD_KIND_DIRECTORY, 1, "! create$$ 3 directories where UniqueDirOwnerName = 'Dept              VAK'  in VAK"},
      {DD_KIND_INCORE_ENTITY, 1,
       "! create$$ 20 ents entfields fields where UniqueEntDirName = 'Dept              VAK' sorted by SN in VAK"},
      {DD_KIND_CONSTANT, 1, "! create$$ 18 constants where UniqueConstDirName = 'Dept              VAK'  in VAK"},
      {DD_KIND_FORM, 1,
       "! create$$ 11 forms formformfields formfields where UniqueFormDirName = 'Dept              VAK' sorted by "
       "row col in VAK"},
  };
  for (const Case &c : cases) EXPECT_EQ(DIRCreateCommandText(c.kind, "Dept", 0, root(), c.qualify, &code), c.text);
  // A field's owner is taken from the definition state, not from an argument, and must be set
  // before the query is built.
  DIRDefinition().fieldOwner = emp->id;
  EXPECT_EQ(DIRCreateCommandText(DD_KIND_FIELD, "phone", 0, root(), 1, &code),
            "! create$$ 5 fields where fieldname = 'phone' and OwnerDirName = 'Emp               VAK' in VAK");
  // A form's fields come in row and column order only for the root's
  // system forms.
  DIRDefinition().explicitId = 1001;
  // The form in the table above, built with no explicit id set, was sorted by row and col; with
  // 1001 set the sort clause disappears.
  EXPECT_EQ(DIRCreateCommandText(DD_KIND_FORM, "F", 0, root(), 1, &code).find("sorted"), std::string::npos);
  // No object has this id, so the result is an empty text and the reason comes back in code.
  DIRDefinition().fieldOwner = 12345;
  EXPECT_EQ(DIRCreateCommandText(DD_KIND_FIELD, "phone", 0, root(), 1, &code), "");
  EXPECT_EQ(code, 7893);
  // The command becomes the pending one only for a new name.
  EXPECT_EQ(DIRBuildCreateCommand(DD_KIND_ENTITY_SET, "Emp", 0, root(), 1), 7854);
  // The refused name leaves nothing pending, so a caller cannot run a command for an object that
  // already exists.
  EXPECT_EQ(DIRGeneratedCommand(), nullptr);
  EXPECT_EQ(DIRBuildCreateCommand(DD_KIND_ROLE, "Boss", 0, root(), 1), 0);
  ASSERT_NE(DIRGeneratedCommand(), nullptr);
  EXPECT_EQ(std::string(DIRGeneratedCommand()), "! create$$ 12 roles where UniqueRoleDirName = 'Boss              VAK'  in VAK");
}

// An object is counted once however often it is written; an explicit id
// moves the directory's next sequence past it.
TEST_F(CreateEraseTest, CountedOnceAndExplicitIdsMoveTheSequence) {
  int before = objectCount();
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  // Passed by address and changed by the call: it goes in as the wanted sequence and comes back as
  // the one after it, 1500 to 1501.
  uint16_t explicitId = 1500;
  uint16_t next = rootEntry()->header.nextSequence;
  // The test needs this: were the next sequence already past 1500, the explicit id would not move
  // it.
  ASSERT_LT(next, 1500);
  ASSERT_EQ(DIRAddObject("Fixed", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, &explicitId), 0);
  // Directory 1 in the high 16 bits and the sequence in the low ones: 65536 + 1500 = 67036.
  EXPECT_EQ(o->id, (1 << 16) | 1500);
  EXPECT_EQ(explicitId, 1501);
  EXPECT_EQ(rootEntry()->header.nextSequence, 1501);
  ASSERT_EQ(DIRWriteObject(o, s), 0);
  // The second write of the same object is the point here: the count below must have grown by one,
  // not two.
  s = DIRReadDescriptor(o, 2, nullptr);
  ASSERT_EQ(DIRWriteObject(o, s), 0);
  EXPECT_EQ(objectCount(), before + 1);
  DictObject *plain = make("Plain", DD_KIND_VARIABLE);
  ASSERT_NE(plain, nullptr);
  // An object made without an explicit id continues right after it, with 1501, and leaves 1502 as
  // the next sequence.
  EXPECT_EQ(plain->id, (1 << 16) | 1501);
  // An explicit id below the next sequence leaves it.
  explicitId = 1200;
  ASSERT_EQ(DIRAddObject("Low", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, &explicitId), 0);
  EXPECT_EQ(rootEntry()->header.nextSequence, 1502);
  ASSERT_EQ(DIRWriteObject(o, s), 0);
  // Fixed, Plain and Low.
  EXPECT_EQ(objectCount(), before + 3);
  // Erasing an object never written leaves the count alone.
  ASSERT_EQ(DIRAddObject("Unwritten", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
  // Counting happens on the first write, so deleting an object that was entered but not written
  // must not subtract one.
  ASSERT_EQ(DIRDeleteObject(o), 0);
  EXPECT_EQ(objectCount(), before + 3);
}

TEST_F(CreateEraseTest, EraseEntitySetRemovesFileMembersAndKeepsTheNumber) {
  int before = objectCount();
  DictObject *emp = makeEmp();
  ASSERT_NE(emp, nullptr);
  ASSERT_EQ(DWAddRecord(emp, {{"name", "Smith"}, {"dept", "ABC"}, {"age", "40"}}), 0);
  DictObject *name = find("name", emp);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(BYTGet16LE(descriptor(emp) + SR_FILE), 100);
  // The data file is checked before the erasure, so that its absence afterwards proves the command
  // removed it.
  ASSERT_EQ(access(db.file("vak0100").c_str(), F_OK), 0);
  // The set and its three fields count as four objects.
  EXPECT_EQ(objectCount(), before + 4);

  EXPECT_EQ(DIREraseCommand(DD_KIND_ENTITY_SET, emp, root()), 0);
  EXPECT_EQ(emp->state, DD_ERASED);
  // Fields go with their set, although the command named the set alone.
  EXPECT_EQ(name->state, DD_ERASED);
  EXPECT_EQ(objectCount(), before);
  EXPECT_NE(access(db.file("vak0100").c_str(), F_OK), 0);
  // The members are logged first, in field order and with kind 9, and the set itself last with
  // kind 2.
  EXPECT_EQ(logged(), (std::vector<std::string>{"name 9", "dept 9", "age 9", "Emp 2"}));

  // Made again in the session, it gets its file number back.
  DictObject *again = makeEmp();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(BYTGet16LE(descriptor(again) + SR_FILE), 100);
  // ERASE ... KEEP keeps the data file.
  DIRDefinition().disposition = 3;
  EXPECT_EQ(DIREraseCommand(DD_KIND_ENTITY_SET, again, root()), 0);
  EXPECT_EQ(access(db.file("vak0100").c_str(), F_OK), 0);
}

TEST_F(CreateEraseTest, EraseChecksKindDirectoryOwnerAndSystemObjects) {
  DictObject *emp = makeEmp();
  ASSERT_NE(emp, nullptr);
  DictObject *rel = nullptr;
  ASSERT_EQ(DWRelationship("Works", root(), &rel), 0);
  ASSERT_NE(makeDirectory("Sales"), nullptr);
  DictObject *salesDir = DIREntryAt(DIREntryCount() - 1)->own;
  // The kind named in the statement must match the object, and on the next line the directory must
  // be the one that holds it.
  EXPECT_EQ(DIREraseCommand(DD_KIND_RELATIONSHIP, emp, root()), 7783);
  EXPECT_EQ(DIREraseCommand(DD_KIND_ENTITY_SET, emp, salesDir), 7788);
  // Outside group 0 only the owner may erase.
  setUser(5, 1);
  EXPECT_EQ(DIREraseCommand(DD_KIND_ENTITY_SET, emp, root()), 9985);
  // Back to the first user, because the rest of the test creates and erases objects of its own.
  setUser(0, 0);
  EXPECT_EQ(emp->state, DD_PRESENT);
  // A system object goes only right after "syser", once.
  DIRDefinition().explicitId = 1800;
  DictObject *sys = nullptr;
  ASSERT_EQ(DWVariable("Sys", "char    ", 4, root(), &sys), 0);
  ASSERT_NE(sys, nullptr);
  DIRDefinition().explicitId = 0;
  DictObject *sysSet = nullptr;
  // The id applies to objects created while it is set, so it is set just before the set is made
  // and put back to 0 right after.
  DIRDefinition().explicitId = 1900;
  ASSERT_EQ(DWEntitySet("SysSet", root(), {DWField("a", "int     ")}, 0, &sysSet), 0);
  DIRDefinition().explicitId = 0;
  // Refused although user and directory are right: without the override a system object stays.
  EXPECT_EQ(DIREraseCommand(DD_KIND_ENTITY_SET, sysSet, root()), 7784);
  DIRSetSysOverride(1);
  EXPECT_EQ(DIREraseCommand(DD_KIND_ENTITY_SET, sysSet, root()), 0);
  EXPECT_EQ(sysSet->state, DD_ERASED);
  // The successful erasure has used up the override, so another system object would need a new
  // one.
  EXPECT_FALSE(DIRTakeSysOverride());
  // Nothing is logged for an ERASE that did not erase.
  EXPECT_EQ(logged(), (std::vector<std::string>{"a 9", "SysSet 2"}));
  // Either kind of relationship matches; its structure record goes too.
  logged().clear();
  EXPECT_EQ(DIREraseCommand(DD_KIND_RELATIONSHIP, rel, root()), 0);
  EXPECT_EQ(rel->state, DD_ERASED);
  EXPECT_EQ(logged(), (std::vector<std::string>{"Works 2"}));
}

TEST_F(CreateEraseTest, TheSessionsSystemVariablesStay) {
  DictObject *session = DIRSessionObject();
  DIRDefinition().explicitId = 900;
  DictObject *v = nullptr;
  ASSERT_EQ(DWVariable("$sysvar", "char    ", 4, session, &v), 0);
  DIRDefinition().explicitId = 0;
  // The override that let SysSet go in the test before does not help here: erasing and renaming
  // both end with 7784 and the variable stays present.
  DIRSetSysOverride(1);
  EXPECT_EQ(DIREraseObject(v, 0), 7784);
  EXPECT_EQ(DIRRenameObject(DD_KIND_VARIABLE, v, "other", 0, session), 7784);
  EXPECT_EQ(v->state, DD_PRESENT);
}

TEST_F(CreateEraseTest, EraseDirectory) {
  ASSERT_NE(makeDirectory("Sales"), nullptr);
  DirEntry *sales = DIREntryAt(DIREntryCount() - 1);
  DictObject *own = sales->own;
  // Built before the erasure, while the entry that holds the number is still there. The fixed
  // "vak0" makes a correct name only for three-digit numbers, since file names carry four digits.
  std::string file = "vak0" + std::to_string(sales->header.directoryNumber);
  ASSERT_NE(makeEmp(own), nullptr);
  // With no disposition set, a directory that still holds Emp is refused and nothing is logged.
  // The same command passes below once KEEP is set, with Emp still inside.
  EXPECT_EQ(DIREraseCommand(DD_KIND_DIRECTORY, own, root()), 3021);
  EXPECT_TRUE(logged().empty());
  // With KEEP it is dropped and its file stays.
  DIRDefinition().disposition = 3;
  EXPECT_EQ(DIREraseCommand(DD_KIND_DIRECTORY, own, root()), 0);
  EXPECT_EQ(find("Sales", root()), nullptr);
  EXPECT_EQ(access(db.file(file).c_str(), F_OK), 0);
  // The set inside the dropped directory gets no line of its own.
  EXPECT_EQ(logged(), (std::vector<std::string>{"Sales 2"}));
}

TEST_F(CreateEraseTest, EraseFieldLeavesItsOwnersList) {
  DictObject *emp = makeEmp();
  ASSERT_NE(emp, nullptr);
  DictObject *age = find("age", emp);
  ASSERT_NE(age, nullptr);
  // An id that is not Emp's: the field is erased only if the owner in the definition state is
  // really its owner.
  DIRDefinition().fieldOwner = emp->id + 1;
  EXPECT_EQ(DIREraseCommand(DD_KIND_FIELD, age, root()), 7891);
  DIRDefinition().fieldOwner = emp->id;
  EXPECT_EQ(DIREraseCommand(DD_KIND_FIELD, age, root()), 0);
  EXPECT_EQ(age->state, DD_ERASED);
  int16_t code = 0;
  // Erasing a field must also change its owner's record, so the set's descriptor is read again and
  // its member list searched.
  DescriptorSlot *s = DIRReadDescriptor(emp, 2, &code);
  ASSERT_NE(s, nullptr);
  int position = 0;
  ASSERT_EQ(DDListOpen(s, s->record + SR_MEMBERS), 0);
  // Three fields less the erased one.
  EXPECT_EQ(DDListCount(s->record + SR_MEMBERS), 2);
  EXPECT_EQ(DDListFind(s->record + SR_MEMBERS, age->id, &position), EC_NOT_IN_ID_LIST);
  DDListClose(s->record + SR_MEMBERS);
  // The slot was read here with 2, not with 0 as in descriptor(), so the test closes the list and
  // then sets the flags back to plain in-use itself.
  s->flags = DD_SLOT_IN_USE;
}

TEST_F(CreateEraseTest, MakingAndDroppingAFieldsIndex) {
  DictObject *emp = makeEmp();
  ASSERT_NE(emp, nullptr);
  DictObject *dept = find("dept", emp), *age = find("age", emp), *name = find("name", emp);
  // The second argument chooses between making an index (true) and dropping one (false). Here age
  // has none to drop, and on the next line the option word is not a known one.
  EXPECT_EQ(FCChangeAllCommand(age, false, nullptr, 0, false), 7886);
  EXPECT_EQ(FCChangeAllCommand(dept, true, "bogus", 0, false), 7887);
  EXPECT_EQ(FCChangeAllCommand(dept, true, nullptr, 0, false), 0);
  ASSERT_NE(DIRGeneratedCommand(), nullptr);
  // Setting the field to itself changes no value but rewrites the records of Emp; the command is
  // left pending for the caller to run.
  EXPECT_EQ(std::string(DIRGeneratedCommand()), "change all VAK.Emp let dept = dept");
  // The index kind reads 1 for no index, 2 for a plain one and 3 for a unique one, as the checks
  // on dept, age and name show.
  EXPECT_EQ(descriptor(dept)[FD_INDEX_KIND], 2);
  EXPECT_EQ(BYTGet16LE(descriptor(dept) + FD_INDEX_NUMBER), 21);  // name has 20
  // The set's counter holds the last index number given out: 20 went to name, so dept gets 21 and
  // the counter follows.
  EXPECT_EQ(BYTGet16LE(descriptor(emp) + SR_INDEX_COUNTER), 21);
  EXPECT_EQ(FCChangeAllCommand(dept, true, nullptr, 0, false), 7885);
  EXPECT_EQ(FCChangeAllCommand(age, true, "unique", 0, false), 0);
  EXPECT_EQ(descriptor(age)[FD_INDEX_KIND], 3);
  EXPECT_EQ(FCChangeAllCommand(name, false, nullptr, 0, false), 0);
  EXPECT_EQ(descriptor(name)[FD_INDEX_KIND], 1);
  // Making an index logs kind 10 and dropping one kind 11, on the field and not on the set. The
  // refused calls leave no line.
  EXPECT_EQ(logged(), (std::vector<std::string>{"dept 10", "age 10", "name 11"}));
  // A key too long for an index.
  DictObject *wide = nullptr;
  ASSERT_EQ(DWEntitySet("Wide", root(), {DWField("text", "char    ", 600)}, 0, &wide), 0);
  EXPECT_EQ(FCChangeAllCommand(find("text", wide), true, nullptr, 0, false), 7899);
  // Only entity sets and relationships with records have indexes.
  DictObject *v = nullptr;
  ASSERT_EQ(DWVariable("Var", "char    ", 4, root(), &v), 0);
  EXPECT_EQ(FCChangeAllCommand(v, true, nullptr, 0, false), 7884);
}

// While a program is compiled an index is neither made nor dropped: a
// warning, the rewrite still queued for the program, nothing logged.
// A break during the definition query may have cut the member rows short:
// the members' creation then ends with 7896 (and the CREATE is undone).
TEST_F(CreateEraseTest, ABreakDuringTheMemberQueryEndsWith7896) {
  DictObject *emp = makeEmp();
  ASSERT_NE(emp, nullptr);
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(emp, 0, &code);
  ASSERT_NE(slot, nullptr) << code;
  FieldSpec m;
  m.name = "mv1";
  m.type = "int     ";
  // The flag is set beforehand to act as a break that came during the query. It is not part of the
  // fixture, so it must be cleared again below.
  RTSetBreakFlag(1);
  EXPECT_EQ(FCCreateMemberVariables({m}, emp, root(), slot), DEF_ERR_MEMBERS_BROKEN);
  RTSetBreakFlag(0);
  m.name = "mv2";
  // The same call passes with the flag cleared, so the break alone caused the failure. The new
  // name keeps this attempt apart from whatever the first one entered.
  EXPECT_EQ(FCCreateMemberVariables({m}, emp, root(), slot), 0);
}

TEST_F(CreateEraseTest, CompilingAProgramChangesNoIndex) {
  DictObject *emp = makeEmp();
  ASSERT_NE(emp, nullptr);
  DictObject *dept = find("dept", emp), *name = find("name", emp);
  DIRDefinition().compileMode = true;
  // With no command pending, the one found below must come from this call.
  DIRSetGeneratedCommand(nullptr);
  EXPECT_EQ(FCChangeAllCommand(dept, true, nullptr, 0, false), 0);
  // The call itself returns 0, so the warning can be seen only in the context's error code.
  EXPECT_EQ(TRCurrentContext()->errorCode, 7888);
  ASSERT_NE(DIRGeneratedCommand(), nullptr);
  EXPECT_EQ(std::string(DIRGeneratedCommand()), "change all VAK.Emp let dept = dept");
  EXPECT_EQ(FCChangeAllCommand(name, false, nullptr, 0, false), 0);
  EXPECT_EQ(TRCurrentContext()->errorCode, 7889);
  DIRDefinition().compileMode = false;
  DIRSetGeneratedCommand(nullptr);
  // Descriptors are as makeEmp left them: dept without an index or number, name still unique, and
  // the counter at 20, so no number was used up.
  EXPECT_EQ(descriptor(dept)[FD_INDEX_KIND], 1);
  EXPECT_EQ(BYTGet16LE(descriptor(dept) + FD_INDEX_NUMBER), 0);
  EXPECT_EQ(descriptor(name)[FD_INDEX_KIND], 3);
  EXPECT_EQ(BYTGet16LE(descriptor(emp) + SR_INDEX_COUNTER), 20);
  EXPECT_TRUE(logged().empty());
}

}  // namespace

namespace {

// Type 2 is numeric and 1 is text. The value is the whole number in front of the point or of the
// first character that does not fit, even when the type is text: "12a" gives 12 and "1.2.3" gives
// 1. An empty text is text with value 0.
TEST(ConstantScan, NumericWhenDigitsWithOnePointEndTheText) {
  struct Case {
    const char *text;
    int type;
    int32_t value;
  } cases[] = {
      {" 12.50", 2, 12}, {"12a", 1, 12}, {"7.", 2, 7}, {".5", 2, 0}, {"", 1, 0}, {"1.2.3", 1, 1}, {"abc", 1, 0},
  };
  for (const Case &c : cases) {
    // No case expects -1, so a value the scan failed to set would show.
    int32_t value = -1;
    EXPECT_EQ(FCScanConstant(c.text, &value), c.type) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

class ConstantTest : public DictionaryTest {};

TEST_F(ConstantTest, TypeWordsAndValueText) {
  // An empty type word leaves the type to the scan of the value. The last two cases are refused,
  // one for a value that is not numeric and one for the type word.
  struct Case {
    const char *name, *type, *value;
    int16_t code;
  } cases[] = {
      {"Price", "", " 12.50", 0},        {"Word", "", "12a", 0},          {"Typed", "char    ", "5", 0},
      {"BadNum", "numeric ", "12a", 7895}, {"BadType", "date    ", "1", 7851},
  };
  for (const Case &c : cases) {
    ConstantSpec spec;
    spec.type = c.type;
    spec.value = c.value;
    DictObject *o = nullptr;
    EXPECT_EQ(FCCreateTypedObject(c.name, spec, root(), &o), c.code) << c.name;
    // A refused constant has no descriptor to look at.
    if (c.code) continue;
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
    ASSERT_NE(s, nullptr);
    int32_t value = 0;
    // A type word beginning with c forces text: "5" would scan as numeric but must be stored as
    // type 1. With no type word the expected type is what the scan returns, 2 for " 12.50" and 1
    // for "12a".
    EXPECT_EQ(s->record[DD_CONST_TYPE], c.type[0] == 'c' ? 1 : FCScanConstant(c.value, &value)) << c.name;
    // The descriptor holds the address of the value's text, not the text itself. It is read back
    // through that address and must be unchanged, including the leading blank of " 12.50".
    RecordAddress at = RAGet(s->record + DD_CONST_TEXT);
    uint8_t text[260] = {};
    int length = 0;
    ASSERT_NE(DDReadAuxRecord(s, &at, text, &length, &code), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text)), c.value);
  }
}

}  // namespace
