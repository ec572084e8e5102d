// LIST under the output settings (delimited values, paging) and the access
// rights of ADD, CHANGE and DELETE, run in process over records of the
// fixture writer.
#include <string>
#include <vector>

#include "creators.h"
#include "data_run_fixture.h"
#include "dml/xs_document.h"
#include "btree.h"
#include "btree_check.h"
#include "dml/xs_change.h"
#include "file_names.h"
#include "rights.h"
#include "sequence_file.h"
#include "stmt_context.h"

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
  EXPECT_EQ(statement("ADD Emp LET name = \"Bob\" deptcode = \"B\" age = 41"), XS_ERR_NO_RIGHT);
  EXPECT_EQ(statement("DELETE ALL Emp"), XS_ERR_NO_RIGHT);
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

}  // namespace
