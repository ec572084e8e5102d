// The running of the painter's built statements: the pool mark that every
// builder sets back and command I records, the display numbers from -10
// down, and the runner's codes (5006 for a form statement that fails, 5003
// for another, the statement handle given back only with keep flag 1).
#include <gtest/gtest.h>

#include "compiler/builders/form_builders.h"
#include "compiler/nodes/stmt_codes.h"
#include "form_harness.h"
#include "painter_fixture.h"
#include "runtime/memory/stmt_context.h"
#include "vakrun/mob_display.h"

namespace {

class PainterPoolMark : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    if (!TRCurrentPool()->pageTable) {
      ASSERT_EQ(TRInitPool(), 0);
    }
  }
};
// The forms run time on the recording terminal, no display open.
class PainterDisplay : public FormHarness {};

TEST_F(PainterPoolMark, CommandIRecordsThePoolMarkAndStartsTheNumbersAtMinusTen) {
  const TreePoolHandle before = TRGetFront(1);
  ASSERT_EQ(command('I'), 0);
  EXPECT_EQ(MOBGetPoolMark(), before);
  EXPECT_EQ(MOBNextDisplayNumber(), -10);
  EXPECT_EQ(MOBNextDisplayNumber(), -11);
  const uint8_t bytes[16] = {1};
  ASSERT_NE(TRAllocCopy(bytes, sizeof bytes), TR_NULL_HANDLE);
  EXPECT_NE(MOBGetPoolMark(), before);
  MOBResetPoolMark();
  EXPECT_EQ(TRGetFront(1), before);
  // A second I starts the numbers again.
  ASSERT_EQ(command('I'), 0);
  EXPECT_EQ(MOBNextDisplayNumber(), -10);
}

TEST_F(PainterDisplay, AFormStatementThatFailsGives5006AndTheCallersContextStays) {
  StmtContext *ctx = TRCurrentContext();
  ctx->statement = 77;
  ctx->keepFlag = 0;
  const TreePoolHandle mark = MOBGetPoolMark();
  // FORM DISPLAY with no display open.
  const TreePoolHandle node = CMPFormNode(CMP_FORM_DISPLAY, nullptr, 0, TR_NULL_HANDLE);
  ASSERT_NE(node, TR_NULL_HANDLE);
  TreePoolHandle result = 5;
  EXPECT_EQ(MOBRunDisplay(node, 1, &result), 5006);
  EXPECT_EQ(result, node);
  EXPECT_EQ(ctx->statement, 77);
  EXPECT_EQ(ctx->keepFlag, 0);
  EXPECT_NE(ctx->errorCode, 0);  // the runner's error stays for the message
  MOBSetPoolMark(mark);
  EXPECT_EQ(TRGetFront(1), mark);
}

TEST_F(PainterDisplay, AnotherStatementGoesToTheExecutor) {
  // A statement code that the executor does not know fails it.
  const int16_t unknown[2] = {int16_t(9), int16_t(TR_NULL_HANDLE)};
  const TreePoolHandle node = TRAllocCopy(unknown, sizeof unknown);
  TreePoolHandle result = 5;
  const int16_t rc = MOBRunDisplay(node, 0, &result);
  EXPECT_EQ(result, TR_NULL_HANDLE);
  EXPECT_EQ(rc, 5003);
}

}  // namespace
