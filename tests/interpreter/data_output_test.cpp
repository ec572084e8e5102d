// LIST under the output settings (delimited values, paging) and the access
// rights of ADD, CHANGE and DELETE, run in process over records of the
// fixture writer.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dictionary/definitions/creators.h"
#include "data_run_fixture.h"
#include "interpreter/dml/xs_document.h"
#include "storage/btree/btree.h"
#include "storage/btree/btree_check.h"
#include "interpreter/dml/dml_common.h"
#include "interpreter/dml/xs_change.h"
#include "interpreter/eval/field_assign.h"
#include "storage/files/file_names.h"
#include "storage/records/record_store.h"
#include "compiler/names/local_names.h"
#include "interpreter/rights.h"
#include "storage/records/sequence_file.h"
#include "runtime/memory/stmt_context.h"

namespace {

using DataOutputTest = DataRunTest;

TEST_F(DataOutputTest, DelimitedValuesAreQuotedTextsAndBareNumbersAndANullIsTwoQuotes) {
  add({{"name", "Ann"}, {"deptcode", "A"}, {"age", "30"}});
  add({{"name", "Fay"}, {"deptcode", "B"}});
  XSSettings().outputFormat = XS_FORMAT_DELIMITED;
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name age"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "\"name\",\"age\"", "", "\"Ann\",30", "\"Fay\",\"\""}));
}

TEST_F(DataOutputTest, PagedOutputEndsEachPageWithThePauseLineAndTheHeadings) {
  for (int i = 0; i < 40; ++i) add({{"name", "N" + std::to_string(i)}, {"age", std::to_string(i)}});
  XSSettings().pagePause = true;
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name"), 0);
  std::vector<std::string> expected = {"", "name", ""};
  for (int i = 0; i < 40; ++i) {
    expected.push_back("N" + std::to_string(i));
    // Page length 24, a one-line heading: 19 rows a page.
    if (i % 19 == 18) expected.insert(expected.end(), {"!!VQUIT!!", "", "name", ""});
  }
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(memberCount(), 40);
}

TEST_F(DataOutputTest, ThePageArithmeticCountsHeadingAndRowHeights) {
  struct Case {
    int length, width, headingWidth, rowWidth;
    bool headings;
    int rows, spare;
  } cases[] = {
      {24, 80, 19, 19, true, 19, 0},   // h = 3, c = 19
      {24, 80, 19, 100, true, 9, 1},   // rows of two lines
      {24, 80, 19, 19, false, 22, 0},  // no headings: h = 0
      {6, 80, 200, 19, true, 1, 0},    // no room: one row a page
  };
  for (const Case &k : cases) {
    XSPageLayout p = XSPageRows(k.length, k.width, k.headings, k.headingWidth, k.rowWidth);
    EXPECT_EQ(p.rowsPerPage, k.rows) << k.length << " " << k.rowWidth;
    EXPECT_EQ(p.spareLines, k.spare) << k.length << " " << k.rowWidth;
  }
}

// The rights word of Emp, its owner user 1 and owner group 2.
void setRights(DictObject *set, uint16_t rights) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(set, 2, &code);
  ASSERT_NE(s, nullptr);
  s->record[SR_OWNER_USER] = 1;
  s->record[SR_OWNER_GROUP] = 2;
  BYTPut16LE(s->record + SR_ACCESS, rights);
  ASSERT_EQ(DIRWriteDescriptor(s), 0);
}

TEST_F(DataOutputTest, ASessionOutsideTheOwnersGetsTheRightsOfEverybodyElse) {
  add({{"name", "Ann"}, {"deptcode", "A"}, {"age", "30"}});
  // Owner and group may do everything, everybody else only read.
  setRights(emp, 0x01FF);
  TRCurrentContext()->user = 5;
  TRCurrentContext()->group = 7;
  EXPECT_EQ(statement("ADD Emp LET name = \"Bob\" deptcode = \"B\" age = 41"), EC_NO_DIRECTORY_RIGHT);
  EXPECT_EQ(statement("DELETE ALL Emp"), EC_NO_DIRECTORY_RIGHT);
  // Group 0 is never refused.
  TRCurrentContext()->group = 0;
  EXPECT_EQ(statement("ADD Emp LET name = \"Bob\" deptcode = \"B\" age = 41"), 0);
  EXPECT_EQ(memberCount(), 1);
  // Everybody else may read, add and delete (bits 8 to 11), and read and
  // write the fields, whose references carry the same word (bits 4 and 5).
  setRights(emp, 0x0B3F);
  TRCurrentContext()->group = 7;
  EXPECT_EQ(statement("ADD Emp LET name = \"Cid\" deptcode = \"A\" age = 25"), 0);
  EXPECT_EQ(statement("DELETE Emp WHERE name = \"Cid\""), 0);
  EXPECT_EQ(memberCount(), 1);
  // The fields only read: ADD leaves them null, CHANGE as they are.
  setRights(emp, 0x0F1F);
  EXPECT_EQ(statement("ADD Emp LET name = \"Dan\" deptcode = \"D\" age = 50"), 0);
  EXPECT_EQ(memberCount(), 1);
  EXPECT_EQ(statement("CHANGE ALL Emp WHERE name = \"Ann\" LET age = 99"), 0);
  EXPECT_EQ(memberCount(), 1);
  TRCurrentContext()->group = 0;
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name deptcode age"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "name       deptcode      age", "", "Ann        A              30",
                                               "Bob        B              41", ""}));
}

TEST_F(DataOutputTest, ASequenceFieldTakesTheStoredNumberInAddAndKeepsItInChange) {
  DictObject *orders = nullptr;
  FieldSpec number = DWField("ordno", "vastint ");
  number.nullMode = "seq";
  ASSERT_EQ(DWEntitySet("Orders", root(), {number, DWField("item", "char    ", 6)}, 10, &orders), 0);
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(orders, 0, &code);
  ASSERT_NE(s, nullptr);
  int slot = BYTGet16LE(s->record + SR_FILE);
  ASSERT_EQ(SEQOpen(), 0);
  double first = 100;
  ASSERT_EQ(SEQAccess(SEQ_WRITE, slot, &first), 1);
  EXPECT_EQ(statement("ADD Orders LET item = \"nails\""), 0);
  EXPECT_EQ(statement("ADD Orders LET ordno = 7 item = \"screws\""), 0);
  // What $VakSeqNum shows: the number handed out last.
  EXPECT_EQ(SEQLastValue(), 101);
  EXPECT_EQ(statement("CHANGE ALL Orders LET ordno = 1 item = \"bolts\""), 0);
  EXPECT_EQ(statement("LIST ALL Orders"), 0);
  double next = 0;
  EXPECT_EQ(SEQAccess(SEQ_READ, slot, &next), 1);
  EXPECT_EQ(next, 102);
  // Both records have their numbers (the value given is not used) and
  // kept them through the change.
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "            ordno item", "", "              100 bolts",
                                               "              101 bolts"}));
  SEQClose();
}

TEST_F(DataOutputTest, ARequiredFieldLeftWithoutValueRaisesTheMissingValueAndRefusesTheRecord) {
  // Staff: who NONULLS with a unique index, unit.
  FieldSpec name = DWField("who", "char    ", 10, "unique");
  name.nullMode = "yes";
  DictObject *staff = nullptr;
  ASSERT_EQ(DWEntitySet("Staff", root(), {name, DWField("unit", "char    ", 3)}, 10, &staff), 0);
  ASSERT_EQ(DWAddRecord(staff, {{"who", "Ann"}, {"unit", "A"}}), 0);
  reports().clear();
  EXPECT_EQ(statement("ADD Staff LET who = NULL unit = \"C\""), EC_RECORD_REFUSED);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{EV_ERR_VALUE_MISSING, EC_RECORD_REFUSED}));
  EXPECT_EQ(memberCount(), 0);
  EXPECT_EQ(statement("LIST ALL Staff"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "who        unit", "", "Ann        A"}));
}

TEST_F(DataOutputTest, TheIndexBuildOfChangeFillsANewIndexAndWritesNoRecord) {
  for (const char *n : {"Cid", "Ann", "Bob"}) add({{"name", n}, {"age", "1"}});
  // The statement, compiled and kept instead of run.
  static TreePoolHandle kept = TR_NULL_HANDLE;
  CMPHooks().executeStatement = [](TreePoolHandle h) { return kept = h, int16_t(0); };
  run({"CHANGE ALL Emp LET name = $toupper(name)"});
  ASSERT_NE(kept, TR_NULL_HANDLE);
  EXPECT_EQ(XSChangeBuildIndexes(kept), XS_GROUP1);
  EXPECT_EQ(memberCount(), 3);
  // The index holds the keys of the new values once each, the records their old ones.
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(emp, 0, &code);
  ASSERT_NE(s, nullptr);
  char file[AR_NAME_SIZE];
  ASSERT_EQ(ARDbFileName(file, BYTGet16LE(s->record + SR_FILE), DIREntryOf(emp)->header.directoryNumber), 0);
  DescriptorSlot *f = DIRReadDescriptor(field(emp, "name"), 0, &code);
  ASSERT_NE(f, nullptr);
  BTHandle h;
  ValueDescriptor type{VAL_CHAR, VAL_STATE_VALUE, 0, 10, nullptr};
  ASSERT_EQ(BTOpen(file, BYTGet16LE(f->record + FD_INDEX_NUMBER), type, 0, &h), 0);
  BTCheckResult check;
  ASSERT_EQ(BTCheckTree(&h, &check, true), 0);
  BTClose(&h);
  EXPECT_EQ(check.problem, "");
  std::vector<std::string> keys;
  for (const std::vector<uint8_t> &e : check.ordered) keys.emplace_back(e.begin(), e.begin() + 3);
  EXPECT_EQ(keys, (std::vector<std::string>{"ANN", "BOB", "CID"}));
  CMPHooks().executeStatement = [](TreePoolHandle h) {
    TreePoolHandle out = TR_NULL_HANDLE;
    XSExec(h, &out);
    return int16_t(0);
  };
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "name", "", "Cid", "Ann", "Bob"}));
}


// The block of a set's data file on disk that holds each mark.
std::map<std::string, int64_t> blocksHolding(DictObject *set, const std::vector<std::string> &marks) {
  std::map<std::string, int64_t> found;
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
  char file[AR_NAME_SIZE];
  if (!s || ARDbFileName(file, BYTGet16LE(s->record + SR_FILE), DIREntryOf(set)->header.directoryNumber)) return found;
  std::string bytes = TempDir::read(file);
  for (const std::string &m : marks)
    for (size_t at = bytes.find(m); at != std::string::npos; at = bytes.find(m, at + 1)) found[m] = int64_t(at / 1024);
  return found;
}

TEST_F(DataOutputTest, AnAliasQualifiesTheFieldsOfItsItem) {
  add({{"name", "Ann"}, {"age", "30"}});
  add({{"name", "Bob"}, {"age", "41"}});
  EXPECT_EQ(statement("SELECT a.name, b.name FROM Emp a, Emp b WHERE a.age < b.age"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "name       name", "", "Ann        Bob"}));
  EXPECT_EQ(statement("UPDATE Emp e SET age = 31 WHERE e.name = \"Ann\""), 0);
  EXPECT_EQ(statement("LIST ALL Emp WHERE age = 31 FORMAT name"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "name", "", "Ann"}));
  // An alias of another statement, or none at all, qualifies nothing.
  EXPECT_EQ(statement("SELECT z.name FROM Emp a"), CMP_ERR_UNKNOWN_ALIAS);
  EXPECT_EQ(statement("LIST ALL Emp WHERE e.name = \"Ann\""), CMP_ERR_QUALIFIER);
  EXPECT_EQ(statement("SELECT a.nosuch FROM Emp a"), 3003);
}

// The second of two records of one member that outgrow a full page shares
// the page the first one took.
TEST_F(DataOutputTest, TwoItemsOfOneSetGrowTheirRecordsIntoOneNewPage) {
  // Memo: a short key and two counted texts, stored empty at first.
  DictObject *memo = nullptr;
  ASSERT_EQ(DWEntitySet("Memo", root(), {DWField("mkey", "char    ", 4), DWField("memo1", "varchar ", 300),
                                         DWField("memo2", "varchar ", 300)},
                        10, &memo),
            0);
  auto key = [](int i) {
    char n[16];
    std::snprintf(n, sizeof n, "K%03d", i);
    return std::string(n);
  };
  // Keys only until the data file has a second page, which is then filled
  // as the first: the file's fill page, with no room for either to grow.
  std::vector<std::string> keys;
  int perPage = 0;
  for (int i = 0; perPage == 0; ++i) {
    keys.push_back(key(i));
    ASSERT_EQ(DWAddRecord(memo, {{"mkey", keys.back()}}), 0);
    std::map<std::string, int64_t> at = blocksHolding(memo, {keys.front(), keys.back()});
    if (at[keys.back()] != at[keys.front()]) perPage = i;
  }
  for (int i = perPage + 1; i < 2 * perPage; ++i) {
    keys.push_back(key(i));
    ASSERT_EQ(DWAddRecord(memo, {{"mkey", keys.back()}}), 0);
  }
  const std::string a = keys[size_t(2 * perPage - 2)], b = keys[size_t(2 * perPage - 1)];
  std::map<std::string, int64_t> before = blocksHolding(memo, {keys.front(), a, b});
  ASSERT_EQ(before[a], before[b]);
  ASSERT_NE(before[a], before[keys.front()]);
  // One member of two items of Memo, both records grown: the first takes a
  // new page, which the change hands to the other item as its fill page.
  const std::string xs(250, 'X'), zs(250, 'Z');
  EXPECT_EQ(statement("UPDATE Memo x, Memo y SET x.memo1 = \"" + xs + "\", y.memo2 = \"" + zs + "\" WHERE x.mkey = \"" + a +
                      "\" AND y.mkey = \"" + b + "\""),
            0);
  std::map<std::string, int64_t> after = blocksHolding(memo, {xs, zs});
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[xs], before[a]);
  EXPECT_EQ(after[zs], after[xs]);
  EXPECT_EQ(statement("LIST ALL Memo WHERE memo1 = \"" + xs + "\" OR memo2 = \"" + zs + "\" FORMAT mkey"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "mkey", "", a, b}));
}

}  // namespace
