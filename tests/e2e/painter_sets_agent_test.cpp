// The painter's five sets in the template dictionary, seen by the real
// vakdbagent on a database made by the real vakinit: their files and
// layouts, and their data files, which the agent does not hold in memory:
// opening one fails as for any missing database file.
#include <string>

#include "data_fixture.h"
#include "mktemplates.h"

namespace {

class PainterSetsAgentTest : public DataAgentTest {};

TEST_F(PainterSetsAgentTest, TheSetsLieOverTheFilesOfTheImages) {
  writeDictionary([](DictObject *root) {
    for (const MKTSetRow &row : MKTPainterSets()) {
      SCOPED_TRACE(row.name);
      int16_t code = 0;
      DictObject *set = DIRFindByName(row.name, root, &code);
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->id, 65536 + row.sequence);
      DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(BYTGet16LE(s->record + SR_FILE), row.file);
      EXPECT_EQ(BYTGet16LE(s->record + SR_RECORD_LENGTH), row.recordLength);
      // Every image byte is a field's state byte or value: the fields tile the record.
      int next = 0;
      for (const MKTFieldRow &f : row.fields) {
        DictObject *field = DIRFindByName(f.name, set, &code);
        ASSERT_NE(field, nullptr) << f.name;
        DescriptorSlot *fs = DIRReadDescriptor(field, 0, &code);
        ASSERT_NE(fs, nullptr);
        EXPECT_EQ(BYTGet16LE(fs->record + FD_OFFSET), next + 1) << f.name;
        next += 1 + f.length;
      }
      EXPECT_EQ(next, row.recordLength);
    }
  });
  for (const char *file : {"9999 ", "vak9999", "vak9995"})
    EXPECT_TRUE(TempDir::read(dbFile(file)).empty()) << file;
}

TEST_F(PainterSetsAgentTest, TheAgentFindsNoFileForThem) {
  auto c = start();
  expectSessionStarted(*c);
  // The code of a missing database file, as for a set whose file is gone.
  const int16_t missing = statusOf(run(*c, "FIND PainterField")).code;
  EXPECT_EQ(missing, 1015) << serverLog();
  for (const char *command : {"FIND PainterCommand", "LIST ALL PainterAction",
                              "CHANGE ALL PainterCommand LET PntCommand = \"I\""})
    EXPECT_EQ(statusOf(run(*c, command)).code, missing) << command;
  endSession(*c);
}

}  // namespace
