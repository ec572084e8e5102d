// RTOnRaise's choice of the handler class after a statement (2010 the
// deadlock handler, a break the break handler, error class 2 warnings,
// classes 3 and 4 errors, none for any other), told by the handler line it
// repositions to; and the console, which neither repositions for a handler,
// a loop or a GOTO nor records labels.
#include <gtest/gtest.h>

#include "interpreter/control/control_flow.h"
#include "exec_fixture.h"
#include "compiler/nodes/stmt_codes.h"

namespace {

class OnRaiseTest : public ExecTest {
 protected:
  OnHandlerRecord record;
  void SetUp() override {
    ExecTest::SetUp();
    for (int c = 0; c < PRG_ON_CLASSES; ++c) {
      record.handlerPositions[c] = 0;
      record.handlerLines[c] = int16_t(10 * (c + 1));
    }
    record.armed = 1;
    program.onHandlers = &record;
  }
  void TearDown() override {
    program.onHandlers = nullptr;
    SYMFreeTree(&program.localNames);
    ExecTest::TearDown();
  }
};

TEST_F(OnRaiseTest, TheClassComesFromTheError) {
  struct Case {
    int16_t code, errorClass;
    int breakFlag;
    int handlerClass;  // -1 none
  };
  const Case cases[] = {
      {2010, 3, 0, RT_ON_DEADLOCK}, {5505, 3, 1, RT_ON_BREAK}, {5505, 2, 0, RT_ON_WARNINGS},
      {5505, 3, 0, RT_ON_ERRORS},   {5505, 4, 0, RT_ON_ERRORS}, {5505, 1, 0, -1},
      {5505, 0, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " class " << c.errorClass << " break " << c.breakFlag);
    record.armed = 1;
    TRCurrentContext()->lineNumber = 3;
    EXPECT_EQ(RTOnRaise(c.code, c.errorClass, c.breakFlag, -1), 0);
    if (c.handlerClass < 0) {
      EXPECT_EQ(record.armed, 1);
      EXPECT_EQ(TRCurrentContext()->lineNumber, 3);
    } else {
      EXPECT_EQ(record.armed, 0);
      EXPECT_EQ(TRCurrentContext()->lineNumber, record.handlerLines[c.handlerClass]);
    }
  }
}

TEST_F(OnRaiseTest, TheConsoleIsNeverRepositioned) {
  program.console = 1;
  int32_t position = CHNPosition(program.source);
  TRCurrentContext()->lineNumber = 3;
  EXPECT_EQ(RTOnRaise(5505, 3, 0, -1), 0);
  EXPECT_EQ(TRCurrentContext()->lineNumber, 3);
  // A loop's ENDWHILE and a GOTO stay where they are; labels are not kept.
  program.loopTop = 0;
  program.loopStart[0] = 0;
  program.loopStartLine[0] = 1;
  EXPECT_EQ(RTEndWhile(XS_ENDWHILE), 0);
  EXPECT_EQ(RTDefineLabel("here"), 0);
  EXPECT_EQ(program.localNames, nullptr);
  EXPECT_EQ(RTGoto(XS_GOTO, "here"), 0);
  EXPECT_EQ(CHNPosition(program.source), position);
  EXPECT_EQ(TRCurrentContext()->lineNumber, 3);
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
}

}  // namespace
