// The dictionary's session start with its system variables, and the
// statement-text capture.
#include <gtest/gtest.h>

#include <string>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary_fixture.h"
#include "dictionary/users/session_init.h"
#include "dictionary/changes/statement_capture.h"

namespace {

// Checks that starting a session fills the session directory with system variables, and that
// statement text is captured with its blanks folded and long text cut into pieces. The session
// tests run DIRSessionInit on the fixture's dictionary and look up the results by name, by id and
// through their descriptors. The definition state outlives a single test, so TearDown puts a fresh
// one in place before the base teardown runs. The capture tests use no dictionary: they feed
// characters one at a time and read the buffer and the overflow pieces, which stay until the next
// DIRCaptureReset.
class SessionStartTest : public DictionaryTest {
 protected:
  void TearDown() override {
    DIRDefinition() = DefinitionState();
    DictionaryTest::TearDown();
  }
  static DictObject *variable(const char *name) {
    int16_t code = 0;
    return DDLookupName(name, 0, nullptr, DD_LOOKUP_FIND, DD_KIND_VARIABLE, &code);
  }
};

TEST_F(SessionStartTest, SystemVariablesWithTheirIds) {
  ASSERT_EQ(DIRSessionInit(), 0);
  DictObject *stack = variable("$Stack");
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->id, 32200);
  int16_t code = 0;
  EXPECT_EQ(DDLookupId(DIRSessionObject(), 32200, false, &code), stack);
  EXPECT_EQ(DDLookupId(DIRSessionObject(), 16, false, &code), nullptr);
  // Asked for in capitals and found under its stored spelling: the lookup ignores case, and the
  // name keeps the case it was entered with.
  DictObject *count = variable("$SETCOUNT");
  ASSERT_NE(count, nullptr);
  EXPECT_STREQ(count->name, "$SetCount");
  EXPECT_EQ(count->id, 100);
  // The 116 rows are Variables of the session directory.
  int variables = 0;
  for (const DictObject &o : DIRSessionEntry()->objects)
    if (o.kind == DD_KIND_VARIABLE && o.state == DD_PRESENT) {
      ++variables;
      EXPECT_EQ(o.owner, DIRSessionObject()->id) << o.name;
    }
  EXPECT_EQ(variables, 116);
  EXPECT_EQ(DIRSystemVariableCount(), 116);
  struct Case {
    const char *name;
    int type, length, decimals;
  } cases[] = {{"$ErrLevel", FC_INT, 2, 0},      {"$CursorCol", FC_INT, 2, 0},     {"$LastErrCode", FC_LONGINT, 4, 0},
               {"$vakversion", FC_LONGINT, 4, 3}, {"$Date", FC_DATE, 8, 0},         {"$Stack", FC_VARCHAR, 80, 0},
               {"$ProgramName", FC_VARALPHA, 18, 0}, {"$True", FC_ALPHA, 1, 0},    {"$VakSeqNum", FC_VASTINT, 8, 0},
               {"$MemberCount", FC_LONGINT, 4, 0}};
  for (const Case &c : cases) {
    DictObject *v = variable(c.name);
    ASSERT_NE(v, nullptr) << c.name;
    DescriptorSlot *s = DIRReadDescriptor(v, 0, &code);
    ASSERT_NE(s, nullptr) << c.name;
    // The type is a single byte of the record, while length, decimals and occurs are 16-bit
    // little-endian values.
    EXPECT_EQ(s->record[VD_TYPE], c.type) << c.name;
    EXPECT_EQ(BYTGet16LE(s->record + VD_LENGTH), c.length) << c.name;
    EXPECT_EQ(BYTGet16LE(s->record + VD_DECIMALS), c.decimals) << c.name;
    EXPECT_EQ(BYTGet16LE(s->record + VD_OCCURS), 1) << c.name;
    EXPECT_EQ(s->record[0], DD_ORIGIN_SYSTEM) << c.name;
  }
  // The next object of the session directory.
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRAddObject("LocalSet", DD_KIND_SET, DIRSessionObject(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
  EXPECT_EQ(o->id, 218);
  EXPECT_EQ(DIRDefinition().explicitId, 0);
}

TEST_F(SessionStartTest, AFailingRowEndsTheBuilding) {
  // A variable that holds id 101 already: "$ErrCode" cannot be entered.
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  uint16_t id = 101;
  ASSERT_EQ(DIRAddObject("Mine", DD_KIND_VARIABLE, DIRSessionObject(), DD_LOOKUP_ENTER_NEW, &o, &s, &id), 0);
  ASSERT_EQ(DIRWriteObject(o, s), 0);
  EXPECT_EQ(DIRSessionInit(), 3032);
  // Rows entered before the failure stay: $SetCount with id 100 is there, while $ErrLevel, which
  // comes after the failing row, was not reached.
  EXPECT_NE(variable("$SetCount"), nullptr);
  EXPECT_EQ(variable("$ErrLevel"), nullptr);
  // A failed start must leave explicitId at 0 just as a successful one does.
  EXPECT_EQ(DIRDefinition().explicitId, 0);
}

std::string captureOf(const std::string &text, const std::string &raw = "") {
  DIRCaptureReset();
  // A '1' in raw marks the character at the same index as inside a string; positions past the end
  // of raw count as outside. The cast keeps bytes above 127 from turning negative.
  for (size_t i = 0; i < text.size(); ++i) DIRCaptureAppend(static_cast<unsigned char>(text[i]), i < raw.size() && raw[i] == '1');
  return DIRCaptureBuffer();
}

// In the quoted case the flags are 1 from index 4, the a, through index 8, the closing quote. The
// opening quote itself is not raw, so the two blanks before it fold to one while the two between a
// and b stay.
TEST(StatementCapture, BlanksFoldOutsideQuotedStrings) {
  struct Case {
    std::string text, raw, captured;
  } cases[] = {
      {"create   entity\t\tEmp", "", "create entity Emp"},
      {"   list x", "", "list x"},
      {"a\\ b", "", "a b"},
      {"a \\b", "", "a b"},
      {std::string("x\0  y", 5), "", std::string("x\0y", 3)},
      // Inside the quotes (raw) every blank stays.
      {"d  'a  b'  c", "000011111000", "d 'a  b' c"},
      // A NUL after a backslash inside a string joins the lines.
      {std::string("'a\\\0b'", 6), "011111", "'ab'"},
  };
  for (const Case &c : cases) EXPECT_EQ(captureOf(c.text, c.raw), c.captured) << c.text;
  const char *text = nullptr;
  captureOf(std::string("erase x\0rest", 12));
  // The length stops at the first NUL: 7 of the 12 characters appended.
  EXPECT_EQ(DIRCapturedText(&text), 7);
  EXPECT_EQ(std::string(text, 7), "erase x");
}

TEST(StatementCapture, ALongStatementKeepsWhatFollowsTheLastCut) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "abcdefghi ";
  ASSERT_EQ(text.size(), 300u);
  // The 256th character finds the buffer full: the cut is made after the
  // blank at 249, the last at or before 253.
  EXPECT_EQ(captureOf(text), text.substr(250));
  ASSERT_EQ(DIRCaptureOverflow().size(), 1u);
  EXPECT_EQ(DIRCaptureOverflow()[0], text.substr(0, 250));
  // Without a blank the cut takes 254 characters.
  std::string solid(300, 'z');
  // Of the 300 characters 46 are left in the buffer.
  EXPECT_EQ(captureOf(solid), solid.substr(254));
  DIRCaptureReset();
  EXPECT_TRUE(DIRCaptureOverflow().empty());
  EXPECT_EQ(DIRCaptureBuffer(), "");
}

}  // namespace
