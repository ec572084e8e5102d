// The form and display compiler: definition records added to the form sets
// of a test database (made as the template generator makes them, with or
// without the fields of the newer format), the CREATE run through
// DIRCompileDefinition with the records the definition query fetches, and
// what it leaves: compiled records, definition records, member variables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/definitions/fd_records.h"
#include "dictionary/formdefs/fc_forms.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/objects/id_list.h"
#include "dictionary_fixture.h"
#include "dictionary_writer.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/bytes.h"

namespace {

using Values = std::map<std::string, std::string>;
using Rows = std::vector<std::vector<std::string>>;

// The records the definition query hands over.
Rows &fetched() {
  // Shared by create(), which fills it, and fetchRows(), which as a plain hook function has no
  // access to the fixture.
  static Rows rows;
  return rows;
}
// Stands in for the definition query: it ignores its first argument, hands over a copy of the
// queued rows and returns 0 for success.
int16_t fetchRows(uint16_t, Rows *rows) {
  *rows = fetched();
  return 0;
}

// Runs a CREATE from stored definition records and reads back what it left. makeSets() builds the
// sets, add() stores a record and returns its bytes, and create() queues these as fetched rows and
// calls DIRCompileDefinition. The tests then find the object by name and compare its compiled and
// definition records byte by byte. makeSets() has to come first, since the other helpers take
// their sets from sets_.
class FormCompilerTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    ASSERT_EQ(MKTWriteDefinitions(db.path()), 0);
    ASSERT_EQ(TRInitPool(), 0);
    // From here on the compiler's definition query is answered by fetchRows().
    DDHooks().definitionRows = fetchRows;
  }
  void TearDown() override {
    // The definition state and the queued rows live outside the fixture object, so they are reset
    // here or the next test would start with them.
    DIRDefinition() = DefinitionState();
    fetched().clear();
    DictionaryTest::TearDown();
  }
  // The form sets in the root; without the newer format's fields when asked.
  void makeSets(bool widgets) {
    // Of the template generator's definition sets only the five that forms, menus and displays
    // need are made.
    for (const MKTSetRow &row : MKTDefinitionSets()) {
      std::string name = row.name;
      if (name != "forms" && name != "formfields" && name != "menus" && name != "displays" &&
          name != "displayforms")
        continue;
      // A copy, because the field list is cut down for the older format and the row itself must
      // stay whole.
      MKTSetRow kept = row;
      if (!widgets) {
        kept.fields.clear();
        kept.recordLength = 0;  // shorter than the installation's
        // The fields of sequence 0 are the ones the older format has; the others belong to the
        // newer one.
        for (const MKTFieldRow &f : row.fields)
          if (f.sequence == 0) kept.fields.push_back(f);
      }
      DictObject *set = nullptr;
      const char *step = "";
      // A failed assertion leaves only makeSets(), not the test that called it; the message names
      // the set and the step that failed.
      ASSERT_EQ(MKTCreateDefinitionSet(kept, root(), &set, &step), 0) << row.name << ": " << step;
      sets_[name] = set;
    }
    // Making the sets may leave something in the shared definition state, so the test's own CREATE
    // starts from an empty one.
    DIRDefinition() = DefinitionState();
  }
  // One record added to the set, as a fetch hands it over.
  std::string add(const char *set, const Values &values) {
    // The set must have been made: sets_[set] gives a null pointer for a name makeSets() did not
    // enter.
    EXPECT_EQ(DWAddRecord(sets_[set], values), 0) << set;
    std::vector<std::vector<uint8_t>> all;
    EXPECT_EQ(DWReadRecords(sets_[set], &all), 0);
    // The last record read is taken as the one just added. The bytes are copied by range, so zero
    // bytes inside the record survive.
    return all.empty() ? std::string() : std::string(all.back().begin(), all.back().end());
  }
  // The name filled with blanks to 18 characters, then "VAK": "F1" gets 16 blanks, 21 characters
  // in all. The name may have at most 18 characters, as the unsigned difference would otherwise
  // wrap to a huge count.
  static std::string key(const char *name) { return std::string(name) + std::string(18 - std::strlen(name), ' ') + "VAK"; }
  // A form-field record of the form with the values given over a plain
  // alpha value field.
  std::string field(const char *form, int sn, const char *name, Values values = {}) {
    // A complete record to start from, so that a test names only the values it is about.
    Values v = {{"SN", std::to_string(sn)}, {"FFSDirName", key(form)}, {"fieldname", name}, {"length", "5"},
                {"row", "1"}, {"col", "1"}, {"DataType", "A"}, {"CtlLetter", "V"}};
    for (const auto &[k, value] : values) v[k] = value;
    // A value of "-" removes the field from the record, which is how a test leaves out a default:
    // {"fieldname", "-"} gives a record with no field name. erase() returns the next position, so
    // the loop stays valid.
    for (auto it = v.begin(); it != v.end();) it = it->second == "-" ? v.erase(it) : std::next(it);
    return add("formfields", v);
  }
  // CREATE of the kind from the definition record and its members.
  int16_t create(int kind, const char *name, const std::string &definition, const std::vector<std::string> &members,
                 const char *definitionSet, const char *memberSet) {
    fetched().clear();
    // One row per member, each repeating the definition record in front of it, as a join of the
    // two sets would give. Without members there are no rows at all.
    for (const std::string &m : members) fetched().push_back({definition, m});
    // The compiler takes the name of the new object from the shared state, so it is set just for
    // the call and cleared after it.
    DIRDefinition().creating = name;
    clearOutcome();
    // The definition set goes first and the member set second, in the same order as the columns of
    // the rows.
    int16_t rc = DIRCompileDefinition(kind, 0, root(), {sets_[definitionSet], sets_[memberSet]});
    DIRDefinition().creating.clear();
    return rc;
  }
  int16_t createForm(const char *name, const std::vector<std::string> &fields, Values values = {}) {
    // The key ties the form record to its name; values is the function's own copy, so the caller's
    // map stays as it was.
    values["UniqueFormDirName"] = key(name);
    return create(DD_KIND_FORM, name, add("forms", values), fields, "forms", "formfields");
  }
  // The object of the name in the root, whatever its owner.
  static DictObject *find(const char *name) {
    // Gives null when there is no such object, which the refusal tests rely on.
    int16_t code = 0;
    return DDLookupName(name, 0, root(), DD_LOOKUP_FIND, DD_KIND_ANY, &code);
  }
  // The compiled records of the object: the header first.
  static std::vector<std::vector<uint8_t>> compiledRecords(int32_t id) {
    std::vector<std::vector<uint8_t>> out;
    FDRecords r;
    EXPECT_EQ(FDOpenById(0, id, &r), 0);
    // The index range from the first to the last record of the object; the entries come in key
    // order, so the header is at index 0 and the fields follow by number.
    BTKey low = FDKeyOf(r.first), high = FDKeyOf(r.last);
    BTCursor c;
    for (int16_t rc = BTFind(&r.index, low, BT_OP_RANGE, &high, &c); rc == 0;
         rc = BTFindNext(&r.index, BT_OP_RANGE, &high, &c)) {
      uint8_t b[4400];
      // Room going in, bytes read coming out, so it is set again for each record.
      int n = sizeof b;
      EXPECT_EQ(EIORead(&r.file, c.entry.address, b, &n), 0);
      out.emplace_back(b, b + n);
    }
    FDCloseById(false, &r);
    return out;
  }
  // The definition records of the object in key order.
  static std::vector<std::vector<uint8_t>> definitionRecords(int32_t id) {
    std::vector<std::vector<uint8_t>> out;
    FDDefinitionFile f;
    EXPECT_EQ(FDOpenFile(0, nullptr, &id, &f), 0);
    BTCursor c;
    // The index entries under the number of this object, each leading to one record of the
    // definition file.
    for (int16_t rc = BTFind(&f.byId, FDIdKey(f.idKey), 44, nullptr, &c); rc == 0;
         rc = BTFindNext(&f.byId, 44, nullptr, &c)) {
      uint8_t b[FD_LONG_RECORD];
      int n = sizeof b;
      EXPECT_EQ(EIORead(&f.file, c.entry.address, b, &n), 0);
      out.emplace_back(b, b + n);
    }
    FDCloseFile(false, &f);
    return out;
  }
  // Reads a signed word, so that a value not given compares as -1.
  static int16_t word(const std::vector<uint8_t> &r, int at) { return int16_t(BYTGet16LE(r.data() + at)); }
  std::map<std::string, DictObject *> sets_;
};

TEST_F(FormCompilerTest, TheHeaderCountsTheFieldsAndTheirTexts) {
  makeSets(true);
  // A prompt with a label, a value field with a widget name and a value field without one, so that
  // both record forms occur in one form.
  std::vector<std::string> fields = {
      field("F1", 1, "-", {{"fieldname", "-"}, {"CtlLetter", "P"}, {"LabelText", "Name:"}, {"length", "5"},
                           {"WdgId", "Lbl"}}),
      field("F1", 2, "name", {{"col", "7"}, {"length", "10"}, {"WdgId", "NameBox"}}),
      field("F1", 3, "city", {{"row", "3"}, {"col", "2"}, {"Wdth", "20"}, {"Hght", "2"}, {"CtlLetter", "T"},
                              {"Picture", "XXX"}, {"WdgId", "-"}, {"WdgValue", "1"}}),
  };
  // The third record has no widget name but the set has WdgId: only given
  // values count, so it stays in the older record form.
  ASSERT_EQ(createForm("F1", fields), 0);
  DictObject *f1 = find("F1");
  ASSERT_NE(f1, nullptr);
  std::vector<std::vector<uint8_t>> records = compiledRecords(f1->id);
  // The header and one record for each of the three fields.
  ASSERT_EQ(records.size(), 4u);
  const std::vector<uint8_t> &h = records[0];
  ASSERT_EQ(h.size(), 40u);
  EXPECT_EQ(int32_t(BYTGet32LE(h.data())), f1->id);
  EXPECT_EQ(h[4], 1);
  EXPECT_EQ(h[5], 1);
  // The extents are the last column and row a field reaches: 2 + 20 - 1 = 21 columns and 3 + 2 - 1
  // = 4 rows.
  EXPECT_EQ(word(h, CH_COLUMNS), 21);  // city: column 2, width 20
  EXPECT_EQ(word(h, CH_ROWS), 4);      // city: row 3, height 2
  EXPECT_EQ(word(h, CH_PROMPTS), 1);
  EXPECT_EQ(word(h, CH_VALUE_FIELDS), 2);
  // The label "Name:" has 5 characters and the picture "XXX" has 3.
  EXPECT_EQ(word(h, CH_TEXT_TOTAL), 5 + 3);
  // Each value field counts its length plus one, 10 + 1 and 5 + 1; the prompt adds nothing.
  EXPECT_EQ(word(h, CH_VALUE_TOTAL), 11 + 6);  // city's length is raised to... its own 5, + 1
  EXPECT_EQ(word(h, CH_NAME_LENGTH), 2);
  EXPECT_EQ(std::string(h.begin() + CH_NAME, h.begin() + CH_NAME + 18), "F1                ");
  // Long records with widget data, the short one without.
  EXPECT_EQ(records[1].size(), 180u + 5);
  EXPECT_EQ(records[2].size(), 180u);
  EXPECT_EQ(records[3].size(), 36u + 3);
  // A prompt has no variable, so the place of the variable's number holds -1.
  EXPECT_EQ(int32_t(BYTGet32LE(records[1].data())), -1);
  EXPECT_EQ(records[1][CFR_FLAGS1] & 1, 1);
  EXPECT_EQ(word(records[2], CFR_LONG_MARK), 45);
  EXPECT_EQ(word(records[2], CFR_CONTROL), 2);
  EXPECT_EQ(std::string(records[2].begin() + CFR_WIDGET_NAME, records[2].begin() + CFR_WIDGET_NAME + 18),
            "NameBox           ");
  // A widget position that was not given is stored as a mark of its own, so it cannot be taken for
  // a real position.
  EXPECT_EQ(BYTGet32LE(records[2].data() + CFR_PLACE1), uint32_t(FD_NOT_GIVEN));
  EXPECT_EQ(records[2][CFR_FLAGS3], 0x20);
  EXPECT_EQ(records[3][CFR_FLAGS3], 0);
  EXPECT_EQ(records[3][CFR_WIDTH], 20);
  // The header definition record: format 40, as one field has no widget data.
  std::vector<std::vector<uint8_t>> defs = definitionRecords(f1->id);
  // A form has one definition record, and its member is the form itself.
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].size(), 80u);
  EXPECT_EQ(int32_t(BYTGet32LE(defs[0].data() + DR_MEMBER)), f1->id);
  EXPECT_EQ(defs[0][DR_KIND], DD_KIND_FORM);
  // Its descriptor counted the records.
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(f1, 0, &code);
  ASSERT_NE(s, nullptr);
  // The count in the descriptor is that of the fields and leaves out the header, so it is 3 where
  // four records are stored.
  EXPECT_EQ(BYTGet16LE(s->record + 8), 3);
}

TEST_F(FormCompilerTest, WidgetDataGivesTheNewerFormatAndTheValueFlag) {
  makeSets(true);
  ASSERT_EQ(createForm("F1", {field("F1", 1, "name", {{"WdgId", "N"}, {"CtlLetter", "T"}})},
                       {{"FormWdth", "40"}, {"FormHght", "12"}, {"FormPos1", "7"}}),
            0);
  DictObject *f1 = find("F1");
  ASSERT_NE(f1, nullptr);
  std::vector<std::vector<uint8_t>> defs = definitionRecords(f1->id);
  ASSERT_EQ(defs.size(), 1u);
  // The longer record of the newer format, against 80 bytes in the older one. The form's only
  // field has widget data, so nothing holds it back.
  ASSERT_EQ(defs[0].size(), 116u);
  EXPECT_EQ(defs[0][DR_VALUE_FLAG], 1);  // a value field of control T
  EXPECT_EQ(word(defs[0], DR_FORMAT), 45);
  EXPECT_EQ(word(defs[0], DR_WIDTH), 40);
  EXPECT_EQ(word(defs[0], DR_HEIGHT), 12);
  EXPECT_EQ(int32_t(BYTGet32LE(defs[0].data() + DR_POSITION1)), 7);
  // The second position was left out of the form record, and the first does not stand in for it.
  EXPECT_EQ(int32_t(BYTGet32LE(defs[0].data() + DR_POSITION2)), FD_NOT_GIVEN);
  // Controls V and M set no value flag.
  ASSERT_EQ(createForm("F2", {field("F2", 1, "a2", {{"WdgId", "N"}}),
                              field("F2", 2, "b2", {{"WdgId", "N"}, {"CtlLetter", "M"}})}),
            0);
  // Both fields of F2 have widget data too, so the record is again long and has the flag byte;
  // only the controls differ.
  defs = definitionRecords(find("F2")->id);
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0][DR_VALUE_FLAG], 0);
  // The width of a form that gives none is -1, not 0.
  EXPECT_EQ(word(defs[0], DR_WIDTH), -1);
}

TEST_F(FormCompilerTest, WithoutTheWidgetFieldsEveryFormIsOfTheOlderFormat) {
  makeSets(false);
  // The same field name as in the test before, but the sets lack the newer fields, so both the
  // compiled record and the definition record come out short.
  ASSERT_EQ(createForm("F1", {field("F1", 1, "name")}), 0);
  DictObject *f1 = find("F1");
  ASSERT_NE(f1, nullptr);
  std::vector<std::vector<uint8_t>> records = compiledRecords(f1->id);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].size(), 36u);
  std::vector<std::vector<uint8_t>> defs = definitionRecords(f1->id);
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].size(), 80u);
}

TEST_F(FormCompilerTest, BoxesAndLinesBecomeTheirParts) {
  makeSets(false);
  // One box or line becomes several prompts, each an edge or an end that repeats its characters.
  // The 5 by 4 box at row 2, column 3 ends at column 3 + 5 - 1 = 7 and row 2 + 4 - 1 = 5. Its
  // parts are the top in columns 3 to 6, the right side in rows 2 to 4, the left side in rows 3
  // and 4, the bottom in columns 3 to 6 and the last corner at row 5, column 7. The letters show
  // which character of FFText3 went where.
  struct Case {
    const char *type;
    int width, height;
    std::vector<std::vector<int>> parts;  // row, column, height, width, character, fill
  } cases[] = {
      {"B", 1, 1, {{2, 3, 1, 1, 'a', 'b'}}},
      {"B", 5, 1, {{2, 3, 1, 4, 'a', 'b'}, {2, 7, 1, 1, 'c', 'd'}}},
      {"B",
       5,
       4,
       {{2, 3, 1, 4, 'a', 'b'}, {2, 7, 3, 1, 'c', 'd'}, {3, 3, 2, 1, 'e', 'e'}, {5, 3, 1, 4, 'f', 'g'},
        {5, 7, 1, 1, 'h', 'h'}}},
      {"L", 1, 3, {{2, 3, 2, 1, 'a', 'b'}, {4, 3, 1, 1, 'c', 'c'}}},
      {"L", 6, 1, {{2, 3, 1, 5, 'a', 'b'}, {2, 8, 1, 1, 'c', 'd'}}},
  };
  int n = 0;
  for (const Case &t : cases) {
    // Each case gets a form name and an "after" name of its own, since both enter the root and a
    // name already taken is refused.
    std::string name = "Box" + std::to_string(++n);
    SCOPED_TRACE(name);
    std::vector<std::string> members = {
        field(name.c_str(), 1, "-", {{"fieldname", "-"}, {"DataType", t.type}, {"CtlLetter", "P"}, {"row", "2"},
                                     {"col", "3"}, {"Wdth", std::to_string(t.width)},
                                     {"Hght", std::to_string(t.height)}, {"FFText3", "abcdefgh"}}),
        field(name.c_str(), 2, ("after" + std::to_string(n)).c_str(), {{"row", "9"}}),
    };
    ASSERT_EQ(createForm(name.c_str(), members), 0);
    DictObject *form = find(name.c_str());
    ASSERT_NE(form, nullptr);
    std::vector<std::vector<uint8_t>> records = compiledRecords(form->id);
    // The header, the parts, then the next field.
    ASSERT_EQ(records.size(), t.parts.size() + 2);
    // The parts count as prompts; the field "after" does not.
    EXPECT_EQ(word(records[0], CH_PROMPTS), int(t.parts.size()));
    for (size_t i = 0; i < t.parts.size(); ++i) {
      const std::vector<uint8_t> &r = records[i + 1];
      const std::vector<int> &p = t.parts[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(r[CFR_ROW], p[0]);
      EXPECT_EQ(r[CFR_COLUMN], p[1]);
      EXPECT_EQ(r[CFR_HEIGHT], p[2]);
      EXPECT_EQ(r[CFR_WIDTH], p[3]);
      // The length of a part is its area, so the right side of the 5 by 4 box has 3 * 1 = 3.
      EXPECT_EQ(word(r, CFR_LENGTH), p[2] * p[3]);
      EXPECT_EQ(word(r, CFR_TEXT3_LENGTH), 1);
      EXPECT_EQ(r[CF_SHORT_FIELD], p[4]);  // its only text: one character
      EXPECT_EQ(r[CFR_FILL], p[5]);
      EXPECT_EQ(r[CFR_FLAGS3], 0x02);
      EXPECT_EQ(r[CFR_KIND], 4);
    }
    // The next field keeps its place behind the parts, however many there are.
    EXPECT_EQ(records.back()[CFR_ROW], 9);
    int16_t code = 0;
    // The descriptor counts the parts and not the box: 5 + 1 = 6 for the 5 by 4 box.
    EXPECT_EQ(BYTGet16LE(DIRReadDescriptor(form, 0, &code)->record + 8), int(t.parts.size()) + 1);
  }
}

TEST_F(FormCompilerTest, EveryDataFieldBecomesAVariableOfTheForm) {
  makeSets(true);
  // One field for each way the type and length of a variable are found, with a prompt in front
  // that must give no variable.
  std::vector<std::string> members = {
      field("F1", 1, "label", {{"fieldname", "-"}, {"CtlLetter", "P"}}),
      field("F1", 2, "word"),
      field("F1", 3, "amount", {{"DataType", "N"}, {"Picture", "9,999.99"}, {"FFText3", "12"}}),
      field("F1", 4, "price", {{"DataType", "C"}}),
      field("F1", 5, "born", {{"DataType", "D"}}),
      field("F1", 6, "pic", {{"CtlLetter", "E"}, {"WdgId", "P"}, {"WdgValue", "2"}}),
      field("F1", 7, "code", {{"Sw7", "Y"}, {"Picture", "?\?-?\?"}}),
  };
  ASSERT_EQ(createForm("F1", members), 0);
  DictObject *f1 = find("F1");
  ASSERT_NE(f1, nullptr);
  // The lengths do not simply repeat the 5 of the records. "amount" takes 8 from its picture
  // "9,999.99", with the 2 decimals behind its point; "born" gets 8 and "pic" 256. "code" keeps 4
  // of its picture's five characters, which are four question marks and a dash.
  struct Expected {
    const char *name;
    int type, length, decimals;
  } expected[] = {{"word", 1, 5, 0}, {"amount", 2, 8, 2}, {"price", 2, 5, -1}, {"born", 6, 8, 0},
                  {"pic", 10, 256, 0}, {"code", 1, 4, 0}};
  std::vector<int32_t> ids;
  for (const Expected &e : expected) {
    SCOPED_TRACE(e.name);
    DictObject *v = find(e.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, DD_KIND_VARIABLE);
    EXPECT_EQ(v->subkind, DD_KIND_FORM);
    // The variable is found by name in the root but is owned by the form, and its subkind tells
    // what kind of object made it.
    EXPECT_EQ(v->owner, f1->id);
    int16_t code = 0;
    const uint8_t *d = DIRReadDescriptor(v, 0, &code)->record;
    EXPECT_EQ(d[VD_TYPE], e.type);
    EXPECT_EQ(int16_t(BYTGet16LE(d + VD_LENGTH)), e.length);
    EXPECT_EQ(int16_t(BYTGet16LE(d + VD_DECIMALS)), e.decimals);
    ids.push_back(v->id);
  }
  // The members of the form, in order.
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(f1, 0, &code);
  // The member list is not in the form's own descriptor but in the one linked to it.
  DescriptorSlot *structure = DIRReadLinkedDescriptor(s, 0, &code);
  ASSERT_NE(structure, nullptr);
  uint8_t *list = structure->record + SR_MEMBERS;
  // The list has to be opened before it is walked and closed afterwards; DDListNext() gives null
  // at the end.
  ASSERT_EQ(DDListOpen(structure, list), 0);
  std::vector<int32_t> members2;
  while (uint8_t *p = DDListNext(list, &code)) members2.push_back(DDListValue(p));
  DDListClose(list);
  // The ids were collected in field order, so this also checks the order of the list and that the
  // prompt is not in it.
  EXPECT_EQ(members2, ids);
  // The numeric field's text 3 is padded to its length (the picture's 8).
  std::vector<std::vector<uint8_t>> records = compiledRecords(f1->id);
  // With the header at index 0, the index of a record is the SN of its field.
  const std::vector<uint8_t> &amount = records[3];
  EXPECT_EQ(word(amount, CFR_LENGTH), 8);
  EXPECT_EQ(word(amount, CFR_PICTURE_LENGTH), 8);
  EXPECT_EQ(word(amount, CFR_TEXT3_LENGTH), 8);
  // "12" and six blanks; this text is the last part of the record, so it is read from the end.
  EXPECT_EQ(std::string(amount.end() - 8, amount.end()), "12      ");
  EXPECT_EQ(amount[CFR_KIND], 2);
  EXPECT_EQ(records[4][CFR_FLAGS2] & 8, 8);  // currency
  // A value field starts with the number of its variable, where a prompt has -1.
  EXPECT_EQ(int32_t(BYTGet32LE(records[2].data())), ids[0]);
}

TEST_F(FormCompilerTest, RefusalsLeaveNoForm) {
  makeSets(true);
  // A variable that exists before the forms, so that a field of the same name collides with it.
  DictObject *taken = make("taken", DD_KIND_VARIABLE);
  ASSERT_NE(taken, nullptr);
  // The first form uses a name that is taken, the second the same name twice, and the third gives
  // only WdgPos1 of its widget's placement.
  struct Case {
    const char *form;
    std::vector<Values> fields;
    int16_t code;
  } cases[] = {
      {"Fa", {{{"fieldname", "taken"}}}, 7854},
      {"Fb", {{{"fieldname", "twice"}}, {{"fieldname", "twice"}}}, 7854},
      {"Fc", {{{"fieldname", "half"}, {"WdgId", "H"}, {"WdgPos1", "3"}}}, 7903},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.form);
    std::vector<std::string> members;
    int sn = 0;
    // The values of the case replace the name "x", so every field is called as the case says.
    for (const Values &v : t.fields) members.push_back(field(t.form, ++sn, "x", v));
    EXPECT_EQ(createForm(t.form, members), t.code);
    EXPECT_EQ(find(t.form), nullptr);
  }
  // The first "twice" was acceptable by itself; it must not remain once the second one has made
  // the form fail.
  EXPECT_EQ(find("twice"), nullptr);
  EXPECT_EQ(find("half"), nullptr);
  // Undoing the refused form must not touch the variable that was there before.
  EXPECT_NE(find("taken"), nullptr);
}

TEST_F(FormCompilerTest, AMenuHeaderCarriesItsValuesAndText) {
  makeSets(false);
  std::string menu = add("menus", {{"UniqueMenuDirName", key("M1")},
                                   {"MnuVal60", "3"},
                                   {"MnuVal40", "4"},
                                   {"MnuWdgName", "Main"},
                                   {"MnuB64", "5"},
                                   {"MnuAttrs", "RB"},
                                   {"MnuFg", "2"},
                                   {"MnuRGB1R", "1"},
                                   {"MnuRGB1G", "2"},
                                   {"MnuRGB1B", "3"},
                                   {"MnuRGB2R", "1"},
                                   {"MnuText", "File"}});
  ASSERT_EQ(create(DD_KIND_MENU, "M1", menu, {field("M1", 1, "quit", {{"CtlLetter", "M"}})}, "menus", "formfields"),
            0);
  DictObject *m1 = find("M1");
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(m1->kind, DD_KIND_MENU);
  std::vector<std::vector<uint8_t>> records = compiledRecords(m1->id);
  ASSERT_EQ(records.size(), 2u);
  const std::vector<uint8_t> &h = records[0];
  // 100 fixed bytes and the 4 characters of "File", which start at offset 100.
  ASSERT_EQ(h.size(), 104u);
  // The 4 of MnuVal40 goes into the header, while the 3 of MnuVal60 appears as the order in the
  // definition record below.
  EXPECT_EQ(word(h, CH_MENU_VALUE), 4);
  EXPECT_EQ(word(h, CH_MENU_FORMAT), 45);
  EXPECT_EQ(word(h, CH_MENU_NAME_LENGTH), 4);
  EXPECT_EQ(std::string(h.begin() + CH_MENU_NAME, h.begin() + CH_MENU_NAME + 18), "Main              ");
  EXPECT_EQ(h[64], 5);
  EXPECT_EQ(h[80], 5);  // R 4, B 1
  EXPECT_EQ(h[81], 2);
  EXPECT_EQ(h[82], 127);
  // The colour is packed with red in the lowest byte: 1 + 2 * 256 + 3 * 65536 is 0x030201.
  EXPECT_EQ(BYTGet32LE(h.data() + 84), 0x030201u);
  // Only the red part of the second colour is given; an incomplete colour is stored as 0, not as
  // 1.
  EXPECT_EQ(BYTGet32LE(h.data() + 88), 0u);  // components missing
  EXPECT_EQ(word(h, CH_MENU_TEXT_LENGTH), 4);
  EXPECT_EQ(std::string(h.begin() + 100, h.end()), "File");
  std::vector<std::vector<uint8_t>> defs = definitionRecords(m1->id);
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0][DR_KIND], DD_KIND_MENU);
  EXPECT_EQ(word(defs[0], DR_ORDER), 3);
  // The field of a menu becomes a variable as well, marked with the kind of its maker.
  EXPECT_EQ(find("quit")->subkind, DD_KIND_MENU);
}

// Adds the two helpers for displays to the form tests. A display refers to its forms by name, so
// the forms must have been created before.
class DisplayCompilerTest : public FormCompilerTest {
 protected:
  std::string placed(const char *display, const char *form, Values values = {}) {
    // Placement values that the compiler accepts, so that a test changes only what it is about;
    // "-" leaves a field out, as in field().
    Values v = {{"DFSDirName", key(display)}, {"FormName", form}, {"OrderNum", "1"}, {"row", "2"}, {"col", "3"},
                {"Arrange", "C"}, {"RepDown", "2"}, {"RepAcross", "1"}};
    for (const auto &[k, value] : values) v[k] = value;
    for (auto it = v.begin(); it != v.end();) it = it->second == "-" ? v.erase(it) : std::next(it);
    return add("displayforms", v);
  }
  int16_t createDisplay(const char *name, const std::vector<std::string> &members, Values values = {}) {
    values["UniqueDispDirName"] = key(name);
    // Works as createForm() does, with the display sets in place of the form sets.
    return create(DD_KIND_DISPLAY, name, add("displays", values), members, "displays", "displayforms");
  }
};

TEST_F(DisplayCompilerTest, MembersCarryThePlacedFormsAndAHeaderOnlyWithWidgetData) {
  makeSets(true);
  ASSERT_EQ(createForm("F1", {field("F1", 1, "a1"), field("F1", 2, "b1")}), 0);
  DictObject *f1 = find("F1");
  // Neither the display nor the placement has widget data here, so the placed form gives the only
  // record.
  ASSERT_EQ(createDisplay("D1", {placed("D1", "F1", {{"Arrange", "x"}})}), 0);
  DictObject *d1 = find("D1");
  ASSERT_NE(d1, nullptr);
  std::vector<std::vector<uint8_t>> defs = definitionRecords(d1->id);
  ASSERT_EQ(defs.size(), 1u);
  const std::vector<uint8_t> &m = defs[0];
  EXPECT_EQ(m.size(), 80u);
  EXPECT_EQ(m[DR_KIND], DD_KIND_DISPLAY);
  // The member is the placed form, where the record of a form names itself; the display's own name
  // is in DR_NAME.
  EXPECT_EQ(int32_t(BYTGet32LE(m.data() + DR_MEMBER)), f1->id);
  EXPECT_EQ(std::string(m.begin() + DR_MEMBER_NAME, m.begin() + DR_MEMBER_NAME + 18), "F1                ");
  EXPECT_EQ(std::string(m.begin() + DR_NAME, m.begin() + DR_NAME + 18), "D1                ");
  EXPECT_EQ(word(m, DR_VALUE_SIZE), 2);  // F1's record count
  EXPECT_EQ(word(m, DR_ORDER), 1);
  EXPECT_EQ(word(m, DR_ROW), 2);
  EXPECT_EQ(word(m, DR_COLUMN), 3);
  // The letter "x" given for the arrangement is stored as R, while the C of the second display
  // stays C.
  EXPECT_EQ(m[DR_ARRANGE], 'R');
  EXPECT_EQ(word(m, DR_REPEAT1), 2);
  EXPECT_EQ(word(m, DR_REPEAT2), 1);

  ASSERT_EQ(createDisplay("D2", {placed("D2", "F1", {{"row", "-"}, {"col", "-"}, {"DFWdth", "9"}})},
                          {{"WdgWdth", "50"}, {"DispHght", "20"}}),
            0);
  defs = definitionRecords(find("D2")->id);
  // A display with widget data has a header in front of its members; the member number 0 marks it,
  // as it stands for no form.
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].size(), 116u);
  EXPECT_EQ(int32_t(BYTGet32LE(defs[0].data() + DR_MEMBER)), 0);
  EXPECT_EQ(word(defs[0], DR_WIDTH), 50);
  EXPECT_EQ(word(defs[0], DR_HEIGHT), 20);
  EXPECT_EQ(defs[1].size(), 116u);
  EXPECT_EQ(word(defs[1], DR_WIDTH), 9);
  // A row left out is stored as 0 and accepted, while a row given as 0 is refused in the next
  // test.
  EXPECT_EQ(word(defs[1], DR_ROW), 0);
  EXPECT_EQ(defs[1][DR_ARRANGE], 'C');
}

TEST_F(DisplayCompilerTest, PlacementRefusalsLeaveNoDisplay) {
  makeSets(false);
  ASSERT_EQ(createForm("F1", {field("F1", 1, "a1")}), 0);
  // Each case spoils one value of an otherwise good placement, so the code can only come from that
  // value.
  struct Case {
    const char *display;
    Values values;
    int16_t code;
  } cases[] = {
      {"Da", {{"FormName", "Nope"}}, 7868},  {"Db", {{"OrderNum", "-5"}}, 7871}, {"Dc", {{"row", "0"}}, 7872},
      {"Dd", {{"col", "0"}}, 7873},          {"De", {{"RepDown", "0"}}, 7870},     {"Df", {{"RepAcross", "0"}}, 7874},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.display);
    EXPECT_EQ(createDisplay(t.display, {placed(t.display, "F1", t.values)}), t.code);
    EXPECT_EQ(find(t.display), nullptr);
  }
  // The missing form once more, as the last refusal before the raise, so that the name in the
  // message comes from this call and not from one of the cases above.
  EXPECT_EQ(createDisplay("Dg", {placed("Dg", "Nope")}), 7868);
  ERRRaise(7868);  // the caller raises the returned code: the pushed name is its argument 4
  EXPECT_EQ(std::string(ERRLastMessage()), "The form Nope placed on the display does not exist.");
}

}  // namespace
