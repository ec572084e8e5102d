// Index lookups of the scan node, run in process over 1000 records of the
// fixture writer: what each key form finds and how many records set
// evaluation reads for it, keys that do not suit the index, the read
// right on the key field, and ORDER BY over a set with no member.
#include <string>
#include <vector>

#include "runtime/start/fast_paths.h"
#include "data_run_fixture.h"
#include "runtime/start/runtime_hooks.h"
#include "dictionary/definitions/creators.h"
#include "interpreter/sets/index_lookup.h"
#include "interpreter/sets/sort_node.h"

namespace {

using Lines = std::vector<std::string>;

class IndexLookupTest : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
    // 996 names "A000" to "A995", then Ann, Bea, Bix and Bob.
    for (int i = 0; i < 996; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "A%03d", i);
      add({{"name", name}, {"deptcode", "X"}, {"age", std::to_string(i % 90)}});
    }
    for (const char *name : {"Ann", "Bea", "Bix", "Bob"}) add({{"name", name}, {"deptcode", "B"}, {"age", "95"}});
  }
  // The names a LIST gives and the records it read.
  Lines names(const std::string &where, int64_t *reads) {
    int64_t before = XSRecordsRead();
    EXPECT_EQ(statement("LIST ALL Emp WHERE " + where + " FORMAT name"), 0) << where;
    *reads = XSRecordsRead() - before;
    Lines out = lines();
    Lines names;
    for (size_t i = 3; i < out.size(); ++i)
      if (!out[i].empty()) names.push_back(out[i]);
    return names;
  }
};

TEST_F(IndexLookupTest, EachKeyFormReadsOnlyTheRecordsOfItsRange) {
  struct Case {
    const char *where;
    Lines names;
    int64_t reads;
  } cases[] = {
      {"name = \"Bob\"", {"Bob"}, 1},
      {"\"Bob\" = name", {"Bob"}, 1},
      {"name > \"B\"", {"Bea", "Bix", "Bob"}, 3},
      {"name >= \"Bix\"", {"Bix", "Bob"}, 2},
      {"name < \"A002\"", {"A001", "A000"}, 2},
      {"name BETWEEN \"Ann\" AND \"Bob\"", {"Ann", "Bea", "Bix", "Bob"}, 4},
      {"name LIKE \"B%\"", {"Bea", "Bix", "Bob"}, 3},
      {"name LIKE \"Bob\"", {"Bob"}, 1},
      // The pattern is also tested on each record of the prefix's range.
      {"name LIKE \"B%x\"", {"Bix"}, 3},
      {"name LIKE \"B_b\"", {"Bob"}, 3},
      // A value list seeks a repeated value once, in the list's order.
      {"name IN (\"Bob\", \"Ann\", \"Bob\")", {"Bob", "Ann"}, 2},
      {"name = \"Zed\"", {}, 0},
      // No index: every record is read.
      {"age = 95", {"Ann", "Bea", "Bix", "Bob"}, 1000},
  };
  for (const Case &k : cases) {
    int64_t reads = -1;
    EXPECT_EQ(names(k.where, &reads), k.names) << k.where;
    EXPECT_EQ(reads, k.reads) << k.where;
  }
}

std::vector<std::string> &messages() {
  static std::vector<std::string> texts;
  return texts;
}

TEST_F(IndexLookupTest, AKeyOfAnotherKindRaises8013AndGoesOnAsAScan) {
  messages().clear();
  auto saved = RTHooks().messageOutput;
  RTHooks().messageOutput = [](const char *text, int) { messages().push_back(text); };
  int64_t before = XSRecordsRead();
  statement("LIST ALL Emp WHERE name = 5 FORMAT name");
  RTHooks().messageOutput = saved;
  EXPECT_EQ(XSRecordsRead() - before, 1000);
  bool raised = false;
  for (const std::string &m : messages()) raised = raised || m.find("does not suit the type of the index") != std::string::npos;
  EXPECT_TRUE(raised) << (messages().empty() ? "" : messages().front());
  int64_t reads = -1;
  lines();
  // The statement after it reads through the index again.
  EXPECT_EQ(names("name = \"Bea\"", &reads), Lines{"Bea"});
  EXPECT_EQ(reads, 1);
}

TEST_F(IndexLookupTest, NoReadRightOnTheKeyFieldGivesNoRecordThroughTheIndex) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(emp, 2, &code);
  ASSERT_NE(s, nullptr);
  s->record[SR_OWNER_USER] = 1;
  s->record[SR_OWNER_GROUP] = 2;
  // Everybody else may read the set but not its fields.
  BYTPut16LE(s->record + SR_ACCESS, 0x0F0F);
  ASSERT_EQ(DIRWriteDescriptor(s), 0);
  TRCurrentContext()->user = 5;
  TRCurrentContext()->group = 7;
  int64_t reads = -1;
  EXPECT_EQ(names("name = \"Bob\"", &reads), Lines{});
  EXPECT_EQ(reads, 0);
  TRCurrentContext()->group = 0;
  EXPECT_EQ(names("name = \"Bob\"", &reads), Lines{"Bob"});
}

TEST_F(IndexLookupTest, OrderByOverAnEmptySetStartsNoSort) {
  int64_t reads = -1;
  int32_t started = XSSortsStarted();
  EXPECT_EQ(statement("LIST ALL Emp WHERE name = \"Zed\" ORDER BY age FORMAT name"), 0);
  EXPECT_EQ(lines(), (Lines{"", "name", ""}));
  EXPECT_EQ(XSSortsStarted(), started);
  EXPECT_EQ(names("name > \"B\" ORDER BY name DESCENDING", &reads), (Lines{"Bob", "Bix", "Bea"}));
  // Each record is read for its sort key; the column comes out of the sort
  // record (the slow paths read each record again when it comes out).
  EXPECT_EQ(reads, RTFastPaths() ? 3 : 6);
  EXPECT_EQ(XSSortsStarted(), started + 1);
}

}  // namespace
