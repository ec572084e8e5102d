// The readers of definition records over records written through the
// fixture writer into the dictionary's own sets (made as the template
// generator makes them): given values, the defaults of fields not given or
// missing from the set, words handed to the creators, and the field places
// looked up once per set until a change-log refresh touches the set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definition_reader.h"
#include "dictionary_fixture.h"
#include "dictionary_writer.h"
#include "dictionary/directory/dir_table.h"
#include "mktemplates.h"

namespace {

const MKTSetRow &setRow(const std::string &name) {
  for (const MKTSetRow &r : MKTDefinitionSets())
    if (name == r.name) return r;
  throw std::runtime_error("no set " + name);
}

// Helpers shared by the tests below: a set is made from its template row, a record is written into
// it, and the raw bytes go to the reader under test. The helpers return values, so they can only
// use EXPECT; a failure inside them does not stop the test, and callers check the set pointer
// themselves.
class DefinitionReaderTest : public DictionaryTest {
 protected:
  void TearDown() override {
    // The definition state is reached through a function and outlives a single test. It is
    // replaced by a fresh one before the base class tears down, so nothing kept for this test's
    // sets reaches the next test.
    DIRDefinition() = DefinitionState();
    DictionaryTest::TearDown();
  }
  // The set of a row, made in the root with its sequence and data file.
  static DictObject *makeSet(const MKTSetRow &row) {
    DictObject *set = nullptr;
    const char *step = "";
    EXPECT_EQ(MKTCreateDefinitionSet(row, root(), &set, &step), 0) << row.name << ": " << step;
    return set;
  }
  // One record added with the values given, read back as a fetch hands it over.
  static std::vector<uint8_t> record(DictObject *set, const std::map<std::string, std::string> &values) {
    // The set is read back whole and the last record taken, so this counts on the newest record
    // coming last. That is how a second call on the same set gives the second record. If nothing
    // could be read the result is an empty vector.
    EXPECT_EQ(DWAddRecord(set, values), 0);
    std::vector<std::vector<uint8_t>> all;
    EXPECT_EQ(DWReadRecords(set, &all), 0);
    return all.empty() ? std::vector<uint8_t>() : all.back();
  }
  // The smallest set of values the field tests write. The map is built once and shared as const,
  // so each test copies it before adding its own. The directory name is filled with blanks to 18
  // characters before the VAK part.
  static const std::map<std::string, std::string> &required() {
    static const std::map<std::string, std::string> values = {{"SN", "3"},
                                                              {"fieldname", "Salary"},
                                                              {"OwnerDirName", "Emp               VAK"},
                                                              {"virtual", "no "},
                                                              {"type", "vastint "}};
    return values;
  }
};

TEST_F(DefinitionReaderTest, AFieldRecordWithEveryFieldGiven) {
  DictObject *fields = makeSet(setRow("fields"));
  ASSERT_NE(fields, nullptr);
  std::map<std::string, std::string> values = required();
  // insert leaves keys that are already present alone; none of these is in required(), so all
  // twelve are added.
  values.insert({{"length", "0"},
                 {"DispLength", "12"},
                 {"decimals", "2"},
                 {"NullMode", "roe"},
                 {"IndexKind", "unique"},
                 {"SelRange", "0.25"},
                 {"SelBetween", "0.125"},
                 {"SelEqual", "0.001"},
                 {"HeadText", "Yearly salary"},
                 {"OptText", "opt"},
                 {"ServerColumn", "SAL_COL"},
                 {"Derivation", "Base * 12"}});
  std::vector<uint8_t> r = record(fields, values);
  FieldSpec f;
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  EXPECT_EQ(f.name, "Salary");
  // Words of fixed width keep their trailing blanks, as here and in the type, while the texts
  // further down come back without padding.
  EXPECT_EQ(f.virtualWord, "no ");
  EXPECT_EQ(f.type, "vastint ");
  EXPECT_EQ(f.length, 0);
  EXPECT_EQ(f.displayLength, 12);
  EXPECT_EQ(f.decimals, 2);
  EXPECT_EQ(f.nullMode, "roe");
  EXPECT_EQ(f.indexKind, "unique");
  EXPECT_DOUBLE_EQ(f.selRange, 0.25);
  EXPECT_DOUBLE_EQ(f.selBetween, 0.125);
  EXPECT_DOUBLE_EQ(f.selEqual, 0.001);
  EXPECT_EQ(f.headText, "Yearly salary");
  EXPECT_EQ(f.optionText, "opt");
  EXPECT_EQ(f.columnText, "SAL_COL");
  EXPECT_EQ(f.derivation, "Base * 12");
}

TEST_F(DefinitionReaderTest, FieldsNotGivenTakeTheirDefaults) {
  DictObject *fields = makeSet(setRow("fields"));
  ASSERT_NE(fields, nullptr);
  std::vector<uint8_t> r = record(fields, required());
  FieldSpec f;
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  // A spec no reader has touched supplies the expected words, so these two checks follow the
  // defaults of FieldSpec itself.
  FieldSpec defaults;
  EXPECT_EQ(f.name, "Salary");
  EXPECT_EQ(f.type, "vastint ");
  EXPECT_EQ(f.length, 0);
  EXPECT_EQ(f.displayLength, 0);
  EXPECT_EQ(f.decimals, 0);
  EXPECT_EQ(f.nullMode, defaults.nullMode);
  EXPECT_EQ(f.indexKind, defaults.indexKind);
  EXPECT_EQ(f.selRange, 1.0);
  EXPECT_EQ(f.selBetween, 1.0);
  EXPECT_EQ(f.selEqual, 1.0);
  EXPECT_EQ(f.headText, "");
  EXPECT_EQ(f.optionText, "");
  EXPECT_EQ(f.columnText, "");
  EXPECT_EQ(f.derivation, "");

  // A stored factor of 0 is 1.0; a given empty derivation is "''".
  std::map<std::string, std::string> values = required();
  values["SelEqual"] = "0";
  values["Derivation"] = "";
  r = record(fields, values);
  // The same spec is filled again, so the reader has to replace what the earlier read left. The
  // derivation shows why given and empty differs from not given: the first yields two quote
  // characters, the second, checked above, an empty string.
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  EXPECT_EQ(f.selEqual, 1.0);
  EXPECT_EQ(f.derivation, "''");

  // A value whose state byte is 2 is not given, whatever its bytes hold.
  values = required();
  values["length"] = "5";
  values["NullMode"] = "yes";
  // Read once with both values still given, so that the 5 is known to be in the record before its
  // state byte is changed.
  r = record(fields, values);
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  EXPECT_EQ(f.length, 5);
  // Positions 74 and 85 count from 1, hence the subtraction: the bytes changed are r[73] and
  // r[84]. They hold only for the layout of the "fields" row and must move with it. The 5 and the
  // "yes" stay in the record, and f still holds the 5 from the read before, so a reader that
  // merely skipped the field would leave 5 instead of 0.
  r[74 - 1] = 2;
  r[85 - 1] = 2;
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  EXPECT_EQ(f.length, 0);
  EXPECT_EQ(f.nullMode, "no ");
}

TEST_F(DefinitionReaderTest, AFieldTheSetLacksIsNotGiven) {
  // A copy, so the shared template row stays whole for the other tests. The sequence, file, record
  // length and offsets are cleared because the copied ones belong to the layout that still has
  // DispLength.
  MKTSetRow row = setRow("fields");
  row.name = "oldfields";
  row.sequence = 0;
  row.file = 0;
  row.recordLength = 0;
  std::vector<MKTFieldRow> kept;
  for (MKTFieldRow f : row.fields) {
    if (std::string(f.name) == "DispLength") continue;
    f.offset = 0;
    kept.push_back(f);
  }
  row.fields = kept;
  DictObject *set = makeSet(row);
  ASSERT_NE(set, nullptr);
  std::map<std::string, std::string> values = required();
  // Values other than the defaults, so that reading at a wrong place or falling back to a default
  // would show in the checks below.
  values["decimals"] = "4";
  values["HeadText"] = "head";
  std::vector<uint8_t> r = record(set, values);
  FieldSpec f;
  ASSERT_EQ(DIRReadFieldDefinition(set, r.data(), &f), 0);
  EXPECT_EQ(f.displayLength, 0);
  // The fields behind it are read at their own places.
  EXPECT_EQ(f.decimals, 4);
  EXPECT_EQ(f.headText, "head");
}

// The reader passes the type word on unchecked, only filled with blanks to eight characters; it is
// the creator that refuses it, with 7851.
TEST_F(DefinitionReaderTest, AMisspeltTypeWordReachesTheCreator) {
  DictObject *fields = makeSet(setRow("fields"));
  ASSERT_NE(fields, nullptr);
  std::map<std::string, std::string> values = required();
  values["type"] = "chr";
  std::vector<uint8_t> r = record(fields, values);
  FieldSpec f;
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  EXPECT_EQ(f.type, "chr     ");
  DictObject *emp = nullptr;
  ASSERT_EQ(DWEntitySet("Emp", root(), {DWField("Name", "char    ", 10)}, 10, &emp), 0);
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(emp, 2, &code);
  ASSERT_NE(s, nullptr);
  // Both lists of the descriptor are opened before the creator is called and closed afterwards in
  // the reverse order, also though the call is refused.
  DDListOpen(s, s->record + SR_MEMBERS);
  DDListOpen(s, s->record + SR_RECORD_LIST);
  EXPECT_EQ(FCCreateField(f, emp, root(), s, nullptr), 7851);
  DDListClose(s->record + SR_RECORD_LIST);
  DDListClose(s->record + SR_MEMBERS);
  // Clears just the update mark and keeps the other flags, so the slot does not stay held for
  // update after the refused creation.
  s->flags = uint8_t(s->flags & ~DD_SLOT_FOR_UPDATE);
}

TEST_F(DefinitionReaderTest, TheOtherKindsReadTheirFields) {
  DictObject *dirs = makeSet(setRow("directories"));
  DictObject *ents = makeSet(setRow("ents"));
  DictObject *rels = makeSet(setRow("rels"));
  DictObject *named = makeSet(setRow("NamedSets"));
  DictObject *docs = makeSet(setRow("docs"));
  DictObject *roles = makeSet(setRow("roles"));
  DictObject *vars = makeSet(setRow("variables"));
  DictObject *consts = makeSet(setRow("constants"));
  // One check for all eight sets: a single null pointer ends the test before any record is
  // written.
  ASSERT_TRUE(dirs && ents && rels && named && docs && roles && vars && consts);

  DirectorySpec d;
  std::vector<uint8_t> r = record(dirs, {{"UniqueDirOwnerName", "Sales             VAK"}});
  ASSERT_EQ(DIRReadDirectoryDefinition(dirs, r.data(), &d), 0);
  EXPECT_EQ(d.number, 0);
  EXPECT_EQ(d.linkWord, "no ");
  EXPECT_EQ(d.accessWord, "update");
  // The set now holds two records, and record() hands back this later one. "read" is four
  // characters and comes back as six, filled with blanks like the default "update" is wide.
  r = record(dirs, {{"UniqueDirOwnerName", "Arch              VAK"}, {"DirNumber", "12000"}, {"LinkWord", "yes"},
                    {"AccessWord", "read"}});
  ASSERT_EQ(DIRReadDirectoryDefinition(dirs, r.data(), &d), 0);
  EXPECT_EQ(d.number, 12000);
  EXPECT_EQ(d.linkWord, "yes");
  EXPECT_EQ(d.accessWord, "read  ");

  EntitySetSpec e;
  // An alias given as nothing but blanks reads as empty, the same as one not given. Unlike the
  // link and access words, the alias loses its padding, as "pg" shows below.
  r = record(ents, {{"UniqueEntDirName", "Emp               VAK"}, {"ServerAlias", "        "}});
  ASSERT_EQ(DIRReadEntitySetDefinition(ents, r.data(), &e), 0);
  EXPECT_EQ(e.estimatedCount, 0);
  EXPECT_EQ(e.serverAlias, "");
  EXPECT_EQ(e.serverOwner, "");
  r = record(ents, {{"UniqueEntDirName", "Dept              VAK"}, {"EstCount", "100"}, {"ServerAlias", "pg"},
                    {"ServerOwner", "public"}, {"ServerTable", "dept"}});
  ASSERT_EQ(DIRReadEntitySetDefinition(ents, r.data(), &e), 0);
  EXPECT_EQ(e.estimatedCount, 100);
  EXPECT_EQ(e.serverAlias, "pg");
  EXPECT_EQ(e.serverOwner, "public");
  EXPECT_EQ(e.serverTable, "dept");

  RelationshipSpec rel;
  r = record(rels, {{"UniqueRelDirName", "Works             VAK"}, {"RelText", "Emp.Dept = Dept.Name"}});
  ASSERT_EQ(DIRReadRelationshipDefinition(rels, r.data(), &rel), 0);
  EXPECT_EQ(rel.fieldText, "Emp.Dept = Dept.Name");
  EXPECT_EQ(rel.estimatedCount, 0);

  NamedSetSpec n;
  r = record(named, {{"UniqueSetDirName", "Rich              VAK"}, {"EstCount", "7"}, {"SetText", "Emp where Pay > 9"}});
  ASSERT_EQ(DIRReadNamedSetDefinition(named, r.data(), &n), 0);
  EXPECT_EQ(n.estimatedCount, 7);
  EXPECT_EQ(n.setText, "Emp where Pay > 9");

  DocumentSpec doc;
  r = record(docs, {{"UniqueDocDirName", "Letters           VAK"}, {"DocPath", "/tmp/letters"}});
  ASSERT_EQ(DIRReadDocumentDefinition(docs, r.data(), &doc), 0);
  EXPECT_EQ(doc.serverAlias, "");
  EXPECT_EQ(doc.path, "/tmp/letters");

  RoleSpec role;
  r = record(roles, {{"UniqueRoleDirName", "Boss              VAK"}, {"RoleTarget", "Emp"}});
  ASSERT_EQ(DIRReadRoleDefinition(roles, r.data(), &role), 0);
  EXPECT_EQ(role.target, "Emp");
  EXPECT_EQ(role.text, "");

  VariableSpec v;
  r = record(vars, {{"UniqueVarDirName", "Total             VAK"}, {"type", "numeric"}, {"length", "9"},
                    {"decimals", "2"}});
  ASSERT_EQ(DIRReadVariableDefinition(vars, r.data(), &v), 0);
  // The name is cut out of the combined key: the VAK part and the blanks before it are gone.
  EXPECT_EQ(v.name, "Total");
  EXPECT_EQ(v.type, "numeric ");
  EXPECT_EQ(v.length, 9);
  EXPECT_EQ(v.decimals, 2);
  // A variable's occurrence count defaults to 1, where the other numbers not given in these tests
  // default to 0.
  EXPECT_EQ(v.occurs, 1);

  ConstantSpec c;
  r = record(consts, {{"UniqueConstDirName", "Pi                VAK"}, {"ConstValue", "3.14"}});
  ASSERT_EQ(DIRReadConstantDefinition(consts, r.data(), &c), 0);
  EXPECT_EQ(c.type, "");
  EXPECT_EQ(c.value, "3.14");
}

TEST_F(DefinitionReaderTest, FieldsAreLookedUpOncePerSetUntilARefreshTouchesIt) {
  // The log has to exist before the change is recorded and the refresh reads it further down.
  ASSERT_EQ(MKTWriteChangeLog(db.path()), 0);
  DictObject *fields = makeSet(setRow("fields"));
  DictObject *ents = makeSet(setRow("ents"));
  ASSERT_TRUE(fields && ents);
  std::vector<uint8_t> r = record(fields, required());
  std::vector<uint8_t> e = record(ents, {{"UniqueEntDirName", "Emp               VAK"}});
  FieldSpec f;
  EntitySetSpec es;
  // The counter may already stand above zero, so the test compares it with earlier readings and
  // not with fixed numbers.
  long before = DIRDefinitionLookups();
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  ASSERT_EQ(DIRReadEntitySetDefinition(ents, e.data(), &es), 0);
  long first = DIRDefinitionLookups();
  EXPECT_GT(first, before);
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  ASSERT_EQ(DIRReadEntitySetDefinition(ents, e.data(), &es), 0);
  EXPECT_EQ(DIRDefinitionLookups(), first);

  // A change of the fields set, seen through the change log as another
  // agent's would be.
  int32_t seen = DIRTable().cachedSequence;
  ASSERT_EQ(DIRLogChange(fields, root(), DD_CHANGE_DESCRIPTOR), 0);
  DIRTable().cachedSequence = seen;
  ASSERT_EQ(DIRRefreshFromLog(), 0);
  // The untouched set is read first on purpose: its count must still equal first, and reading the
  // fields set beforehand would already have raised it. Together the two reads show that the
  // refresh drops the places of the changed set alone.
  ASSERT_EQ(DIRReadEntitySetDefinition(ents, e.data(), &es), 0);
  EXPECT_EQ(DIRDefinitionLookups(), first);
  ASSERT_EQ(DIRReadFieldDefinition(fields, r.data(), &f), 0);
  EXPECT_GT(DIRDefinitionLookups(), first);
  // The record fetched before the refresh still reads correctly with the places looked up anew.
  EXPECT_EQ(f.name, "Salary");
}

}  // namespace
