// The running of the painter's built statements: the pool mark that every
// builder sets back and command I records, the display numbers from -10
// down, and the runner's codes (5006 for a form statement that fails, 5003
// for another, the statement handle given back only with keep flag 1).
#include <gtest/gtest.h>

#include "compiler/builders/form_builders.h"
#include "compiler/nodes/stmt_codes.h"
#include "form_harness.h"
#include "painter_canvas_fixture.h"
#include "painter_fixture.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/values/bytes.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/statements/form_exec.h"
#include "runtime/memory/allocator.h"
#include "forms/form_statements.h"
#include "forms/values/key_lists.h"
#include "vakrun/forms/field_input.h"
#include "vakrun/mob_canvas.h"
#include "vakrun/mob_command.h"
#include "vakrun/mob_image.h"
#include "vakrun/mob_display.h"
#include "vakrun/mob_state.h"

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

// Each form statement code goes to the form statement runner (which
// records it); what fails there is 5006.
TEST_F(PainterDisplay, TheFormCodesGoToTheFormRunner) {
  for (int16_t code : {XS_FORM_OPEN, XS_FORM_DISPLAY, XS_FORM_RELEASE, XS_FORM_KEYS, XS_FORM_FIELD_MOVE}) {
    uint8_t node[64] = {};
    BYTPut16LE(node, uint16_t(code));
    BYTPut16LE(node + 2, TR_NULL_HANDLE);
    const TreePoolHandle h = TRAllocCopy(node, sizeof node);
    FMRunCodes().clear();
    TreePoolHandle result = 5;
    const int16_t rc = MOBRunDisplay(h, 0, &result);
    EXPECT_EQ(FMRunCodes(), std::vector<int16_t>{code}) << code;
    EXPECT_TRUE(rc == 0 || rc == 5006) << code << " " << rc;
    EXPECT_EQ(result, TR_NULL_HANDLE) << code;
  }
}

TEST_F(PainterDisplay, AnotherStatementGoesToTheExecutor) {
  // A statement code that the executor does not know fails it.
  const int16_t unknown[2] = {int16_t(9), int16_t(TR_NULL_HANDLE)};
  const TreePoolHandle node = TRAllocCopy(unknown, sizeof unknown);
  TreePoolHandle result = 5;
  FMRunCodes().clear();
  const int16_t rc = MOBRunDisplay(node, 0, &result);
  EXPECT_EQ(result, TR_NULL_HANDLE);
  EXPECT_EQ(rc, 5003);
  EXPECT_TRUE(FMRunCodes().empty());
}

}  // namespace

namespace {

TEST_F(PainterCanvas, OperationOneOpensTheFormsButTheCanvasAndTheDisplayDrawsThem) {
  addForm(MOB_CANVAS_FORM, 1, 1);
  addField(MOB_CANVAS_FORM, 2, 1, 1, 10, 1, "canvas");
  addForm(5, 3, 4);
  addField(5, 1, 1, 1, 5, 1, "Name:");
  addField(5, 2, 1, 7, 8, 1, "Smith");
  addField(5, 3, 3, 1, 3, 3, "++++-=|!", MOB_SHAPE_BOX);
  const TreePoolHandle before = TRGetFront(1);
  int forms = 0;
  ASSERT_EQ(show('1', &forms), 0);
  EXPECT_EQ(forms, 1);
  EXPECT_EQ(TRGetFront(1), before);  // the mark is where it was
  EXPECT_EQ(FMTables().live->currentDisplay, uint32_t(-11));  // -10 for the form, -11 the display
  ASSERT_EQ(MOBShowWindow(false), 0);
  const std::vector<std::string> rows = terminalRows();
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[2], "   Name: Smith");
  EXPECT_EQ(rows[4], "   +-+");
  EXPECT_EQ(rows[5], "   | !");
  EXPECT_EQ(rows[6], "   +=+");
}

TEST_F(PainterCanvas, TheFormsEachOperationTakes) {
  addForm(MOB_CANVAS_FORM, 1, 1);
  addField(MOB_CANVAS_FORM, 2, 1, 1, 10, 1, "canvas");
  addForm(5, 3, 4, 'E');
  addField(5, 1, 1, 1, 5, 1, "Name:");
  PainterForm *empty = addForm(6, 10, 4, 'R');
  addField(6, 1, 1, 1, 5, 1, "gone")->letters[MOB_L_PRESENCE] = '4';
  struct Case {
    char operation;
    int forms;
  } cases[] = {{'1', 1}, {'3', 0}, {'4', 1}, {'5', 1}, {'8', 1}, {'2', 3}};
  for (const Case &c : cases) {
    int forms = -1;
    EXPECT_EQ(show(c.operation, &forms), 0) << c.operation;
    EXPECT_EQ(forms, c.forms) << c.operation;
  }
  // Form 6 has only a field left out ('4'): '1' and '3' skip it, '2' takes it.
  EXPECT_EQ(empty->state, 'R');
}

}  // namespace

namespace {

TEST_F(PainterReadKey, OneAAndCDisplayFourOnlyWithAFormTaken) {
  addForm(MOB_CANVAS_FORM, 1, 1);
  addField(MOB_CANVAS_FORM, 2, 20, 1, 6, 1, "tagged", 0, 'N');
  addForm(5, 2, 1);
  addField(5, 1, 1, 1, 5, 1, "Name:");
  scriptKeys({'z'});
  ASSERT_EQ(run('1'), 0);
  EXPECT_EQ(FMRunCodes(), (std::vector<int16_t>{101, 102}));
  EXPECT_EQ(terminalRows().at(1), "Name:");
  EXPECT_EQ(scriptedKeys(), std::deque<int>{'z'});
  // The display of c takes input: the field input loop reads keys until
  // the transmit key (here the fresh state's ENTER) ends it; 1 and a read
  // none.
  scriptKeys({'x', KC_ENTER, 'y'});
  ASSERT_EQ(run('c'), 0);
  EXPECT_EQ(FMRunCodes(), (std::vector<int16_t>{101, 102}));
  EXPECT_EQ(scriptedKeys(), std::deque<int>{'y'});
  EXPECT_EQ(FMLive()->lastKey, KC_ENTER);
  // The variable field took the x (the first key typed into a field
  // replaces its text).
  EXPECT_EQ(terminalRows().at(1), "x");
  scriptKeys({'z'});
  ASSERT_EQ(run('a'), 0);
  EXPECT_EQ(FMRunCodes(), (std::vector<int16_t>{101, 102}));
  EXPECT_EQ(scriptedKeys(), std::deque<int>{'z'});
  // No form in state R or I, none deleted: nothing runs.
  ASSERT_EQ(run('4'), 0);
  EXPECT_TRUE(FMRunCodes().empty());
  addForm(6, 5, 1, 'R');
  addField(6, 1, 1, 1, 4, 1, "back");
  ASSERT_EQ(run('4'), 0);
  EXPECT_EQ(FMRunCodes(), (std::vector<int16_t>{101, 102}));
  EXPECT_EQ(MOBData().state.command, '0');
}

}  // namespace

namespace {

TEST_F(PainterReadKey, CommandEightStoresTheKeysName) {
  addForm(5, 2, 1);
  addField(5, 7, 1, 1, 5, 1, "Name:");
  ASSERT_EQ(run('1'), 0);
  PainterState &s = MOBData().state;
  s.cursorRow = 2;
  s.cursorColumn = 3;
  struct Case {
    int key;
    const char *name;
    int field, form;
  } cases[] = {{KCFunctionKey(5), "F5        ", 7, 5}, {'x', "x         ", 7, 5}};
  for (const Case &c : cases) {
    scriptKeys({c.key});
    ASSERT_EQ(run('8'), 0);
    EXPECT_EQ(std::string(s.name, MOB_NAME_LENGTH), c.name);
    EXPECT_EQ(s.fieldNumber, c.field);
    EXPECT_EQ(s.formNumber, c.form);
    EXPECT_EQ(s.cursorRow, 2);
    EXPECT_EQ(std::string(s.text, 10), "enterfield");
    EXPECT_EQ(s.command, '0');
  }
  // Off every field.
  s.cursorRow = 9;
  scriptKeys({KC_RETURN});
  ASSERT_EQ(run('8'), 0);
  EXPECT_EQ(s.fieldNumber, -1);
  EXPECT_EQ(std::string(s.name, 6), "RETURN");
}

}  // namespace

namespace {

TEST_F(PainterReadKey, CommandFiveMovesTheTaggedFieldsUntilReturn) {
  addForm(5, 1, 1);
  PainterField *a = addField(5, 1, 1, 1, 5, 1, "Name:", 0, 'N');
  PainterField *b = addField(5, 2, 3, 4, 5, 1, "City:", 0, 'N');
  PainterField *untagged = addField(5, 3, 5, 1, 4, 1, "Stay");
  // UP with a field on canvas row 1 moves none; then right, down, another key, RETURN.
  scriptKeys({KC_UP, KC_RIGHT, KC_DOWN, 'q', KC_RETURN});
  ASSERT_EQ(run('5'), 0);
  EXPECT_EQ(a->row, 2);
  EXPECT_EQ(a->column, 2);
  EXPECT_EQ(b->row, 4);
  EXPECT_EQ(b->column, 5);
  EXPECT_EQ(untagged->row, 5);
  EXPECT_EQ(untagged->column, 1);
  EXPECT_TRUE(scriptedKeys().empty());
  // ESCAPE and F3 end it too.
  for (int key : {int(KC_ESCAPE), KCFunctionKey(3), int(KC_ENTER)}) {
    scriptKeys({key, KC_RIGHT});
    ASSERT_EQ(run('5'), 0);
    EXPECT_EQ(scriptedKeys().size(), 1u) << key;
    EXPECT_EQ(a->column, 2);
  }
}

TEST_F(PainterReadKey, CommandNineMovesTheCanvasPositions) {
  addForm(5, 1, 1);
  PainterField *a = addField(5, 1, 2, 3, 5, 1, "Name:", 0, 'N');
  a->numbers[MOB_N_CANVAS_ROW] = 2;
  a->numbers[MOB_N_CANVAS_COLUMN] = 3;
  scriptKeys({KC_LEFT, KC_LEFT, KC_LEFT, KC_DOWN, KC_RETURN});
  ASSERT_EQ(run('9'), 0);
  // The third LEFT would leave the canvas: it moves nothing.
  EXPECT_EQ(a->numbers[MOB_N_CANVAS_ROW], 3);
  EXPECT_EQ(a->numbers[MOB_N_CANVAS_COLUMN], 1);
  EXPECT_EQ(a->row, 2);
  EXPECT_EQ(a->column, 3);
  // With a form being restored, 9 first shows it (operation 3), then the
  // canvas of operation 6 with the key read; 5 only the latter.
  addForm(6, 10, 1, 'R');
  addField(6, 1, 1, 1, 4, 1, "back");
  for (char letter : {'9', '5'}) {
    scriptKeys({KC_RETURN});
    ASSERT_EQ(run(letter), 0);
    EXPECT_EQ(FMRunCodes(), letter == '9' ? (std::vector<int16_t>{101, 101, 102}) : (std::vector<int16_t>{101, 102}))
        << letter;
  }
}

TEST_F(PainterReadKey, CommandSixStretchesTheFieldUntilAnExitKey) {
  addForm(5, 1, 1);
  PainterField *a = addField(5, 1, 2, 3, 4, 1, "Name");
  ASSERT_EQ(run('1'), 0);
  const int16_t exitKey = int16_t(KCFunctionKey(10));
  ASSERT_EQ(FMChangeKeyList(&FMLive()->exitKeys, 1, &exitKey, 1), 0);
  PainterState &s = MOBData().state;
  s.cursorRow = 2;
  s.cursorColumn = 6;  // the field's last column
  // Down twice, right once, then up and left past the top left corner
  // (the corner never goes above or left of it), then the exit key.
  scriptKeys({KC_DOWN, KC_DOWN, KC_RIGHT, KC_UP, KC_UP, KC_UP, KC_LEFT, KC_LEFT, KC_LEFT, KC_LEFT, KC_LEFT,
              KC_LEFT, exitKey, KC_DOWN});
  ASSERT_EQ(run('6'), 0);
  EXPECT_EQ(a->height, 1);
  EXPECT_EQ(a->width, 1);
  EXPECT_EQ(a->displayLength, 1);
  EXPECT_EQ(scriptedKeys().size(), 1u);  // ended at the exit key
  // Growing: down and right.
  s.cursorRow = 2;
  s.cursorColumn = 3;
  scriptKeys({KC_DOWN, KC_RIGHT, KC_RIGHT, exitKey});
  ASSERT_EQ(run('6'), 0);
  EXPECT_EQ(a->height, 2);
  EXPECT_EQ(a->width, 3);
  EXPECT_EQ(s.cursorRow, 3);
  EXPECT_EQ(s.cursorColumn, 5);
}

}  // namespace

namespace {

// A builder that finds the tree pool full gives 3601 with the mark where
// it was, runs nothing and raises nothing: whether the two regions meet or
// a new page finds no memory.
TEST_F(PainterCanvas, AFullPoolGives3601AndRunsNothing) {
  addForm(5, 2, 1);
  addField(5, 1, 1, 1, 5, 1, "Name:");
  StmtContext *ctx = TRCurrentContext();
  struct Case {
    const char *what;
    bool regionsMeet;
  } cases[] = {{"no memory for a page", false}, {"the regions meet", true}};
  for (const Case &c : cases) {
    const TreePoolHandle start = TRGetFront(1);
    if (c.regionsMeet) {
      TRSetQuietAlloc(true);
      while (TRAllocCopy(nullptr, 8) != TR_NULL_HANDLE) {
      }
      TRSetQuietAlloc(false);
    } else {
      // The front at the end of a page whose next page is not there yet.
      TRSetFront(1, TRMakeHandle(60, TR_PAGE_SIZE));
    }
    const TreePoolHandle full = TRGetFront(1);
    ctx->errorCode = 0;
    FMRunCodes().clear();
    int forms = 0;
    if (!c.regionsMeet) MEMTestFailNext(1);
    EXPECT_EQ(show('1', &forms), 3601) << c.what;
    EXPECT_EQ(TRGetFront(1), full) << c.what;  // the mark where it was
    if (!c.regionsMeet) {
      TRSetFront(1, TRMakeHandle(80, TR_PAGE_SIZE));  // another page not there yet
      MEMTestFailNext(1);
    }
    EXPECT_EQ(MOBShowWindow(false), 3601) << c.what;
    if (!c.regionsMeet) {
      EXPECT_EQ(TRGetFront(1), TRMakeHandle(80, TR_PAGE_SIZE));
    }
    MEMTestFailNext(0);
    if (c.regionsMeet) {
      EXPECT_EQ(TRGetFront(1), full) << c.what;
    }
    EXPECT_TRUE(FMRunCodes().empty()) << c.what;
    EXPECT_EQ(ctx->errorCode, 0) << c.what;
    EXPECT_FALSE(TRQuietAlloc()) << c.what;
    TRSetFront(1, start);
  }
  // With room again it runs.
  int forms = 0;
  ASSERT_EQ(show('1', &forms), 0);
  EXPECT_EQ(FMRunCodes(), std::vector<int16_t>{101});
}

}  // namespace
