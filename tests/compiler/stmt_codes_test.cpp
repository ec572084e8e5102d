// Statement codes: the dispatcher's class of every code against the table
// of classes (form, window and menu statements; kept statements; all
// others), the failure codes, the compiled control codes and the names.
#include <gtest/gtest.h>

#include <set>

#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/stmt_codes.h"

namespace {

// Expands inclusive pairs into single codes: both ends belong, so {14, 14} gives just 14, and a
// pair whose first number is larger adds nothing.
std::set<int> rangeSet(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> s;
  for (auto [a, b] : ranges)
    for (int c = a; c <= b; ++c) s.insert(c);
  return s;
}

TEST(StatementCodes, ClassesFollowTheDispatcherTable) {
  const std::set<int> form = rangeSet({{14, 14}, {100, 119}, {123, 124}, {161, 168}, {220, 227}, {229, 232},
                                       {245, 246}, {248, 248}, {253, 256}, {270, 277}});
  const std::set<int> kept = {120, 122};
  // The sweep runs past both ends of the table, so negative codes and those above 277 must come
  // out as class 0.
  for (int code = -10; code <= 400; ++code) {
    // 121 lies between the two kept codes but is in neither set, so it expects 0.
    int expected = form.count(code) ? 1 : kept.count(code) ? 2 : 0;
    EXPECT_EQ(XSCodeClass(code), expected) << code;
  }
}

TEST(StatementCodes, FailureCodesOfTheClasses) {
  // The flags outlive a single test, and the first loop's failure codes hold only while
  // compileMode is off.
  CMPResetFlags();
  struct Case {
    int code, cls, failure;
  } cases[] = {{XS_FIND, 0, 5003}, {XS_FORM_OPEN, 1, 5006}, {XS_WINDOW_STARTUP, 2, 5007}, {XS_DEFINE_HOLDER, 2, 5007}};
  for (const Case &c : cases) {
    // No case expects -1, so an output left unwritten fails the comparison.
    int16_t cls = -1, failure = -1;
    EXPECT_EQ(CMPStatementClass(c.code, &cls, &failure), 0);
    EXPECT_EQ(cls, c.cls) << c.code;
    EXPECT_EQ(failure, c.failure) << c.code;
  }
  // Compile mode leaves the class as it was but replaces all three failure codes with 5004.
  CMPFlags().compileMode = true;
  for (const Case &c : cases) {
    int16_t cls = -1, failure = -1;
    CMPStatementClass(c.code, &cls, &failure);
    EXPECT_EQ(cls, c.cls) << c.code;
    EXPECT_EQ(failure, 5004) << c.code;
  }
  CMPResetFlags();
}

TEST(StatementCodes, CompiledControlCodes) {
  const std::set<int> control = rangeSet({{133, 133}, {137, 147}, {170, 176}, {181, 185}});
  // Gaps count too: 134 to 136, for example, must give false.
  for (int code = 0; code <= 300; ++code) EXPECT_EQ(XSIsCompiledControl(code), control.count(code) == 1) << code;
}

TEST(StatementCodes, NamesAndChainWords) {
  EXPECT_STREQ(XSCodeName(XS_FIND), "FIND");
  EXPECT_STREQ(XSCodeName(XS_SET_EVAL), "SET-EVALUATION");
  EXPECT_STREQ(XSCodeName(XS_LIST_FILL_RUN), "FORM-LIST-FILL-RUN");
  EXPECT_STREQ(XSCodeName(XS_INIT_PERUSER), "INITIALIZE-PERUSER");
  // A code without a name gives a null pointer, not an empty string.
  EXPECT_EQ(XSCodeName(44), nullptr);
  EXPECT_EQ(XSCodeName(301), nullptr);
  // The chain continues through the second word of steps, not of FIND.
  EXPECT_TRUE(XSHasNextWord(XS_SCAN_STEP));
  EXPECT_TRUE(XSHasNextWord(XS_FILTER));
  EXPECT_FALSE(XSHasNextWord(XS_FIND));
  EXPECT_FALSE(XSHasNextWord(XS_SET_EVAL));
  EXPECT_FALSE(XSHasNextWord(XS_OUTPUT));
}

}  // namespace
