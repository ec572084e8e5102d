// The dictionary's own definition sets on a database made by the real
// vakinit: in a session the sets, fields and relationships with their ids
// and layouts, the root's next object, the data files with the key stamped;
// through the real vakdbagent the start without the services warning,
// definitions added and refused, and the joins of the stored conditions.
#include <cstring>
#include <string>

#include "data_fixture.h"
#include "definition_sets_table.h"

namespace {

// The fixture's Emp and Depts are the first objects of the root.
class DefinitionSetsAgentTest : public DataAgentTest {
 protected:
  // With no owner the search runs in the root directory. The lookup's code is dropped, so callers
  // must test the returned pointer before using it.
  static DictObject *find(const char *name, DictObject *owner = nullptr) {
    int16_t code = 0;
    return DIRFindByName(name, owner ? owner : DIRRootObject(), &code);
  }
  static int rowsOf(const Outcome &o) { return statusOf(o).rows; }
  static int16_t codeOf(const Outcome &o) { return statusOf(o).code; }
  // Strips blanks only, at both ends: "  4 " gives from = 2 and to = 2, so "4". Text of blanks
  // alone has no first position and comes back empty.
  static std::string trimmed(const std::string &s) {
    size_t from = s.find_first_not_of(' '), to = s.find_last_not_of(' ');
    return from == std::string::npos ? std::string() : s.substr(from, to - from + 1);
  }
};

TEST_F(DefinitionSetsAgentTest, ASessionFindsTheSetsWithTheirIdsAndLayouts) {
  // The dictionary is open only while this lambda runs, so no object pointer may be kept past it.
  // A failed ASSERT inside leaves the lambda, not the test, and the key checks below still run.
  writeDictionary([](DictObject *) {
    for (const ExpectedSet &e : ExpectedDefinitionSets()) {
      SCOPED_TRACE(e.name);
      DictObject *set = find(e.name);
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->kind, DD_KIND_ENTITY_SET);
      // The low 16 bits of an id hold the sequence number and the next bit is set: sequence 16
      // gives 65552.
      EXPECT_EQ(set->id, 65536 + e.sequence);
      int16_t code = 0;
      DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(BYTGet16LE(s->record + SR_RECORD_LENGTH), e.recordLength);
      EXPECT_EQ(BYTGet16LE(s->record + SR_FILE), e.file);
      for (const ExpectedField &f : e.fields) {
        DictObject *field = find(f.name, set);
        ASSERT_NE(field, nullptr) << f.name;
        EXPECT_EQ(field->id, 65536 + f.sequence) << f.name;
        DescriptorSlot *fs = DIRReadDescriptor(field, 0, &code);
        ASSERT_NE(fs, nullptr);
        EXPECT_EQ(BYTGet16LE(fs->record + FD_OFFSET), f.offset) << f.name;
      }
    }
    for (const ExpectedJoin &j : ExpectedJoinRelationships()) {
      DictObject *rel = find(j.name);
      ASSERT_NE(rel, nullptr) << j.name;
      EXPECT_EQ(rel->kind, DD_KIND_RELATIONSHIP);
      EXPECT_EQ(rel->id, 65536 + j.sequence);
    }
    // The set must be resolved first, because a null owner would turn the outer search to the
    // root.
    DictObject *owner = find("OwnerDirName", find("fields"));
    ASSERT_NE(owner, nullptr);
    // The mask leaves the sequence number alone: 65552 & 0xFFFF is 16.
    EXPECT_EQ(owner->id & 0xFFFF, 16);
    // The first object a user made.
    DictObject *emp = find("Emp");
    ASSERT_NE(emp, nullptr);
    EXPECT_EQ(emp->id & 0xFFFF, 1001);
  });
  // Every data file carries the key of the database.
  std::string key = keyField(TempDir::read(dbFile("vak0099")));
  // Checked before the comparisons, so that two empty keys cannot count as equal.
  ASSERT_EQ(key.size(), 13u);
  for (const ExpectedSet &e : ExpectedDefinitionSets()) {
    char name[16];
    // File numbers are padded to four digits, so 98 would give "vak0098".
    std::snprintf(name, sizeof name, "vak%04d", e.file);
    EXPECT_EQ(keyField(TempDir::read(dbFile(name))), key) << name;
  }
}

TEST_F(DefinitionSetsAgentTest, TheAgentStartsWithTheServicesDirectory) {
  auto c = start();
  expectSessionStarted(*c);
  endSession(*c);
  // Both texts are read after the session has ended, so they cover its whole run.
  EXPECT_EQ(output().find("Services Directory"), std::string::npos) << output();
  EXPECT_EQ(serverLog().find("Services Directory"), std::string::npos) << serverLog();
}

TEST_F(DefinitionSetsAgentTest, DefinitionsAreAddedAndFoundWithTheirFields) {
  auto c = start();
  expectSessionStarted(*c);
  // A directory name is padded to 18 characters before its owner: "Emp", 15 blanks, "VAK".
  const std::string key = "\"Emp               VAK\"";
  Outcome o = run(*c, "ADD ents LET UniqueEntDirName = " + key + " EstCount = 100");
  EXPECT_EQ(codeOf(o), 0) << serverLog();
  EXPECT_EQ(rowsOf(o), 1);
  // The same key again is refused. Had it been stored, the join below would count 4 instead of 2.
  EXPECT_EQ(codeOf(run(*c, "ADD ents LET UniqueEntDirName = " + key)), 8007);
  // virtual is NONULLS.
  EXPECT_EQ(codeOf(run(*c, "ADD fields LET SN = 1 fieldname = \"Name\" OwnerDirName = " + key + " type = \"char\"")),
            7012);
  for (const char *f : {"SN = 1 fieldname = \"Name\"", "SN = 2 fieldname = \"Age\""})
    EXPECT_EQ(codeOf(run(*c, std::string("ADD fields LET ") + f + " OwnerDirName = " + key +
                                 " virtual = \"no\" type = \"char\" length = 10")),
              0)
        << f << serverLog();
  // SN 1 is taken again under another owner, and no ents record has to exist for that owner. This
  // record must stay out of Emp's join.
  EXPECT_EQ(codeOf(run(*c, "ADD fields LET SN = 1 fieldname = \"Other\" OwnerDirName = \"Dept              VAK\""
                           " virtual = \"no\" type = \"int\"")),
            0);
  // The stored condition of entfields pairs the one Emp record with its fields Name and Age, hence
  // 2.
  o = run(*c, "FIND ents entfields fields WHERE UniqueEntDirName = " + key);
  EXPECT_EQ(codeOf(o), 0) << serverLog();
  EXPECT_EQ(number(*c, "$SetCount"), "2");
  // A relationship definition without fields comes with a null member.
  EXPECT_EQ(codeOf(run(*c, "ADD rels LET UniqueRelDirName = \"Works             VAK\"")), 0);
  // COMPLETE keeps the rels record although none of the fields added above belongs to Works.
  o = run(*c, "FIND rels(COMPLETE) relfields fields");
  EXPECT_EQ(codeOf(o), 0) << serverLog();
  EXPECT_EQ(number(*c, "$SetCount"), "1");
  o = run(*c, "LIST ALL rels(COMPLETE) relfields fields FORMAT UniqueRelDirName fieldname");
  // Trailing blanks are not sent, so the null fieldname leaves nothing after the key.
  EXPECT_EQ(o.lines, (std::vector<std::string>{"", "UniqueRelDirName                     fieldname", "",
                                               "Works             VAK"}))
      << serverLog();
  endSession(*c);
}

// One record in each of the form sets, found again alone and through its join.
TEST_F(DefinitionSetsAgentTest, TheFormSetsTakeARecordEachAndJoinThem) {
  auto c = start();
  expectSessionStarted(*c);
  // The name may have at most 18 characters, since the unsigned count of blanks would wrap beyond
  // that. "F1" gets 16 blanks.
  auto key = [](const char *name) { return "\"" + std::string(name) + std::string(18 - std::strlen(name), ' ') + "VAK\""; };
  // KEY stands for the quoted directory name and is filled in for each row. The value is text
  // because it is compared with a listed line.
  const struct {
    const char *set, *add, *find, *field, *value;
  } rows[] = {
      {"forms", "UniqueFormDirName = KEY FormSize1 = 4", "UniqueFormDirName = KEY", "FormSize1", "4"},
      {"formfields", "SN = 1 FFSDirName = KEY fieldname = \"f\" length = 3 WdgId = 7", "FFSDirName = KEY", "WdgId",
       "7"},
      {"menus", "UniqueMenuDirName = KEY MnuText = \"Main\"", "UniqueMenuDirName = KEY", "MnuText", "Main"},
      {"displays", "UniqueDispDirName = KEY WdgWdth = 40", "UniqueDispDirName = KEY", "WdgWdth", "40"},
      {"displayforms", "DFSDirName = KEY FormName = \"F1\" OrderNum = 1", "DFSDirName = KEY", "FormName", "F1"},
      {"windows", "UniqueWinDirName = KEY WinHght = 6 WdgClass = 3", "UniqueWinDirName = KEY", "WdgClass", "3"},
  };
  // Each search restarts at the beginning, so the loop ends only because the inserted key never
  // contains "KEY" itself.
  auto with = [&](std::string text, const char *name) {
    for (size_t at = text.find("KEY"); at != std::string::npos; at = text.find("KEY")) text.replace(at, 3, key(name));
    return text;
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.set);
    // Owner and member sets share a name, forms and formfields F1, displays and displayforms D1,
    // so that the joins after the loop find partners.
    const char *name = std::strcmp(r.set, "displays") == 0 || std::strcmp(r.set, "displayforms") == 0 ? "D1"
                       : std::strcmp(r.set, "menus") == 0                                            ? "M1"
                       : std::strcmp(r.set, "windows") == 0                                          ? "W1"
                                                                                                     : "F1";
    Outcome o = run(*c, std::string("ADD ") + r.set + " LET " + with(r.add, name));
    EXPECT_EQ(codeOf(o), 0) << serverLog();
    EXPECT_EQ(rowsOf(o), 1);
    o = run(*c, std::string("FIND ") + r.set + " WHERE " + with(r.find, name));
    EXPECT_EQ(codeOf(o), 0) << serverLog();
    EXPECT_EQ(number(*c, "$SetCount"), "1");
    // The value given comes back as the record's only line.
    o = run(*c, std::string("LIST ALL ") + r.set + " FORMAT " + r.field);
    EXPECT_EQ(codeOf(o), 0) << serverLog();
    // An empty line, the heading, another empty line and the value make four. The size is asserted
    // because the fourth line is read next.
    ASSERT_EQ(o.lines.size(), 4u);
    EXPECT_EQ(trimmed(o.lines[3]), r.value);
  }
  // Gives the menu a field of its own. It has to follow the loop, where the listing of formfields
  // expects a single record.
  EXPECT_EQ(codeOf(run(*c, "ADD formfields LET SN = 1 FFSDirName = " + key("M1") + " fieldname = \"q\" length = 4")),
            0);
  // formfields now holds one record for F1 and one for M1, so a count of 1 shows that the stored
  // condition selects by owner; unconditioned pairing would give 2.
  for (const char *join : {"FIND forms formformfields formfields", "FIND menus menuformfields formfields",
                           "FIND displays dispdispforms displayforms"}) {
    EXPECT_EQ(codeOf(run(*c, join)), 0) << join << serverLog();
    EXPECT_EQ(number(*c, "$SetCount"), "1") << join;
  }
  endSession(*c);
}

}  // namespace
