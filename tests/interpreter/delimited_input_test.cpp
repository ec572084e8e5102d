// The splitter of delimited lines through input nodes (kind 169) over
// hand-built field targets: simple and quote-aware fields, the null text,
// escapes and "*", the line-end sequence, blank and tab delimiters, fields
// that do not convert, sequence numbers during ADD and defaults of null
// fields; and a document field delivered with its line-end sequences as
// newlines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../storage/storage_fixture.h"
#include "runtime/values/bytes.h"
#include "interpreter/eval/delimited_input.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/field_assign.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/output_settings.h"
#include "storage/records/sequence_file.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/tree_pool.h"

namespace {

// A record of four text fields of 10 (a state byte before each), or of an
// int after three texts.
constexpr int kWidth = 10, kFields = 4, kStride = kWidth + 1, kRecord = kFields * kStride;
// Fills the record before a line is split. It must differ from the state bytes that an assignment
// writes, or a field left alone could not be told from one that was set.
constexpr uint8_t kUntouched = 9;

// A test calls targets() to build the nodes and refill the record, then split() to evaluate them
// over one line. The outcome is read from the record, not from the values the nodes return.
class DelimitedInputTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    start();
    ASSERT_EQ(TRInitPool(), 0);
    ASSERT_EQ(EVInitSysVars(), 0);
    TRCurrentContext()->user = 0;
    TRCurrentContext()->group = 0;
    XSSettingsDefaults();
    EVSetEscapeMode(true);
    inDb = std::make_unique<ScopedChdir>(db.path());
  }
  void TearDown() override {
    // The input line, the settings, the escape mode and the ADD flag live outside the fixture.
    // They are put back here, since a test that stops at an ASSERT does not reach its own cleanup.
    EVEndInputLine();
    XSSettingsDefaults();
    EVSetEscapeMode(true);
    EVSetAddFlag(false);
    // Leaves the database directory before the base class takes down its part, the reverse of the
    // order in SetUp.
    inDb.reset();
    StorageTest::TearDown();
  }

  struct Target {
    uint8_t type = VAL_CHAR;
    int16_t length = kWidth;
    int32_t flags = 0;  // bit 0 required, the rest the sequence slot
    // The node of the field's default, used when the field would come out null.
    TreePoolHandle fallback = TR_NULL_HANDLE;
  };

  uint8_t record[kRecord + 8] = {};
  std::vector<TreePoolHandle> nodes;

  // Input nodes over the record's fields, bound.
  void targets(const std::vector<Target> &ts) {
    nodes.clear();
    std::memset(record, kUntouched, sizeof record);
    for (size_t i = 0; i < ts.size(); ++i) {
      FieldRefNode f;
      f.type = ts[i].type;
      f.length = ts[i].length;
      // Points at the value, one byte behind its state byte: 1, 12, 23 and 34 for the four fields.
      f.recordOffset = int16_t(1 + i * kStride);
      f.slot = 0;
      f.objectId = ts[i].flags;
      UnaryNode u;
      u.kind = EK_TARGET_VALUE;
      u.operand = NDNew(f);
      u.result = ts[i].fallback;
      nodes.push_back(NDNew(u));
    }
    // The fields all have slot 0, so the one entry is the record itself.
    uint8_t *slots[1] = {record};
    for (TreePoolHandle n : nodes) EVBindNode(n, nullptr, 0, slots, nullptr, 1);
  }
  void targets(int n) { targets(std::vector<Target>(size_t(n))); }

  // Splits the line into the targets: each field as "text", "null" or
  // "left" (untouched).
  std::vector<std::string> split(const std::string &line, int keep, char delimiter = ',',
                                 const std::string &lineEnd = "") {
    EVSetInputLine(line.c_str(), keep, delimiter, 1, ' ', int(lineEnd.size()), lineEnd.c_str());
    // The nodes must run in field order, as each one takes the next field of the line.
    for (TreePoolHandle n : nodes) {
      alignas(8) uint8_t scratch[EV_SCRATCH];
      ValueDescriptor r{};
      r.data = scratch;
      EVEvalNode(n, &r);
    }
    EVEndInputLine();
    return shown();
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const uint8_t *at = record + 1 + i * kStride;
      // This test has to come first: the fill byte is not VAL_STATE_VALUE either, and the field
      // would show as "null".
      if (at[-1] == kUntouched) out.push_back("left");
      else if (at[-1] != VAL_STATE_VALUE) out.push_back("null");
      else {
        // Only text fields read sensibly here; the bytes of a number need a look at the record
        // itself. Trailing blanks are padding and are dropped, so blanks at the end of an input
        // field cannot be seen.
        std::string t(reinterpret_cast<const char *>(at), kWidth);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        out.push_back(t);
      }
    }
    return out;
  }
  using Fields = std::vector<std::string>;
  std::unique_ptr<ScopedChdir> inDb;
};

TEST_F(DelimitedInputTest, FieldsAsTheOptionsSplitThem) {
  struct Case {
    const char *what;
    std::string line;
    // 1 as in ADD, where a field missing from the line becomes null; 0 as in CHANGE, where it
    // keeps what it had.
    int keep;
    // Two commas enclose an empty field, but a run of blanks or of tabs counts as one delimiter.
    char delimiter;
    // 31 splits at each delimiter, 32 lets quotes protect one. Under 32 a quote closes the field
    // only before a delimiter, so a quote further in stays part of the text.
    int16_t format;
    const char *nullText;
    // Governs the backslash and the lone star together: when off, both are plain text, and
    // "a\,b,*" gives three fields.
    bool escapes;
    std::string lineEnd;
    Fields expected;
  } cases[] = {
      {"an empty field, a missing one null", "a,,c", 1, ',', 31, "", true, "", {"a", "", "c", "null"}},
      {"a missing field left in CHANGE", "a,,c", 0, ',', 31, "", true, "", {"a", "", "c", "left"}},
      {"a quoted delimiter", "\"x, y\",z", 1, ',', 32, "", true, "", {"x, y", "z", "null", "null"}},
      {"a quote not before a delimiter", "\"ab\"cd\",", 1, ',', 32, "", true, "", {"ab\"cd", "null", "null", "null"}},
      {"the null text, case ignored", "a,null,NULL,c", 1, ',', 32, "NULL", true, "", {"a", "null", "null", "c"}},
      {"a field of one star in CHANGE", "*,\\*,b", 0, ',', 31, "", true, "", {"left", "*", "b", "left"}},
      {"a field of one star in ADD", "*,b", 1, ',', 31, "", true, "", {"null", "b", "null", "null"}},
      {"an escaped delimiter", "a\\,b,c", 1, ',', 31, "", true, "", {"a,b", "c", "null", "null"}},
      {"escapes off", "a\\,b,*", 0, ',', 31, "", false, "", {"a\\", "b", "*", "left"}},
      {"the line-end sequence", "a\r\nb,c", 1, ',', 31, "", true, "\r\n", {"a\nb", "c", "null", "null"}},
      {"runs of blanks and tabs", "  a \t  b\t", 1, ' ', 31, "", true, "", {"a", "b", "null", "null"}},
      {"a tab delimiter", "a\t\tb", 0, '\t', 31, "", true, "", {"a", "b", "left", "left"}},
  };
  for (const Case &k : cases) {
    OutputSettings &s = XSSettings();
    s.inputFormat = k.format;
    std::strcpy(s.nullText, k.nullText);
    s.nullTextLength = int16_t(std::strlen(k.nullText));
    EVSetEscapeMode(k.escapes);
    // Also refills the record; otherwise a field expected as "left" would show the value of the
    // case before.
    targets(kFields);
    EXPECT_EQ(split(k.line, k.keep, k.delimiter, k.lineEnd), k.expected) << k.what;
  }
}

TEST_F(DelimitedInputTest, AFieldThatDoesNotConvertRefusesItsRecord) {
  // The number has two bytes, so 99999 does not fit and counts as a failed conversion just as x7
  // does. An empty number is merely null.
  targets({Target{}, Target{VAL_INT, 2}});
  for (const auto &[line, missing] : std::vector<std::pair<std::string, bool>>{{"a,12", false}, {"a,x7", true},
                                                                               {"a,99999", true}, {"a,", false}}) {
    // Begins a new record and forgets the failure of the last one: "a," passes although it follows
    // a line that was refused.
    EVBeginFieldAssign(0);
    split(line, 1);
    EVEndFieldAssign();
    EXPECT_EQ(EVFieldValueMissing() != 0, missing) << line;
  }
}

TEST_F(DelimitedInputTest, ARequiredFieldLeftEmptyIsMissing) {
  targets({Target{VAL_CHAR, kWidth, FieldRefNode::kFlagNotNull}});
  EVBeginFieldAssign(0);
  // With blank as the delimiter this line holds no field at all, so the value would be null, which
  // the field's flag forbids.
  split("   ", 1, ' ');
  EVEndFieldAssign();
  EXPECT_EQ(EVFieldValueMissing(), EV_ERR_VALUE_MISSING);
}

TEST_F(DelimitedInputTest, SequenceFieldsDuringAddAndDefaultsOfNullFields) {
  ASSERT_EQ(SEQOpen(), 0);
  constexpr int kSlot = 7;
  double first = 500;
  ASSERT_EQ(SEQAccess(SEQ_WRITE, kSlot, &first), 1);
  std::string fallback = "dflt";
  TreePoolHandle dflt = NDNewConstant(EK_CONST, VAL_CHAR, fallback.data(), int16_t(fallback.size()), 0);
  // The sequence slot sits in the flags word above the flag bits, hence the shift.
  targets({Target{VAL_DOUBLE, 8, kSlot << FieldRefNode::kFlagSequenceShift}, Target{VAL_CHAR, kWidth, 0, dflt}});
  auto number = [&] { return BYTGetDoubleLE(record + 1); };
  // During ADD the stored number, and the file keeps the one after.
  EVSetAddFlag(true);
  EVBeginFieldAssign(0);
  // The 12 is read but gives way to the stored number. The line has no second field, so that one
  // would be null and takes its default.
  EXPECT_EQ(split("12", 1)[1], "dflt");
  EVEndFieldAssign();
  EVSetAddFlag(false);
  EXPECT_EQ(number(), 500);
  double next = 0;
  ASSERT_EQ(SEQAccess(SEQ_READ, kSlot, &next), 1);
  EXPECT_EQ(next, 501);
  // Outside ADD the value read stays.
  EVBeginFieldAssign(1);
  split("12,x", 0);
  EVEndFieldAssign();
  EXPECT_EQ(number(), 12);
  // Still 501: neither the assignment outside ADD nor the earlier read used up a number.
  ASSERT_EQ(SEQAccess(SEQ_READ, kSlot, &next), 1);
  EXPECT_EQ(next, 501);
  SEQClose();
}

TEST_F(DelimitedInputTest, ADocumentFieldComesWithNewlinesOnce) {
  OutputSettings &s = XSSettings();
  std::strcpy(s.lineFeedText, "<br>");
  s.lineFeedLength = 4;
  uint8_t line[16] = {};
  line[0] = VAL_STATE_VALUE;
  // Exactly fills the field's 15 bytes, without a terminator. Each four-byte sequence shrinks to
  // one newline, and the six bytes gained become blanks at the end.
  std::memcpy(line + 1, "a<br>b<br>c    ", 15);
  FieldRefNode f;
  f.kind = EK_DOC_FIELD;
  f.type = VAL_CHAR;
  f.length = 15;
  TreePoolHandle h = NDNew(f);
  // Points at the text itself, unlike the slot in targets(), which begins at the state byte.
  uint8_t *slots[1] = {line + 1};
  EVBindNode(h, nullptr, 0, slots, nullptr, 1);
  // The second pass must give the same text but report no conversion, as no sequence is left to
  // replace.
  for (int pass = 0; pass < 2; ++pass) {
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(h, &v);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(v.data), size_t(v.length)), "a\nb\nc          ") << pass;
    EXPECT_EQ(EVLineEndsConverted(), pass == 0) << pass;
  }
}

}  // namespace
