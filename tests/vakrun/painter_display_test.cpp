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

namespace {

// A painter form with its fields on the forms harness: the run time's
// loader of built displays installed, the painter initialised.
class PainterCanvas : public FormHarness {
 protected:
  void SetUp() override {
    FormHarness::SetUp();
    FMSetBuiltDisplayLoader(MOBLoadBuiltDisplay);
    MOBConfigure("200", "5");
    MOBSetScreenSize(24, 80);
    ASSERT_EQ(MOBInit(), 0);
    MOBStartDisplays();
  }
  void TearDown() override {
    MOBFreeAll();
    FMSetBuiltDisplayLoader(nullptr);
    FormHarness::TearDown();
  }
  static PainterForm *addForm(int number, int row, int column, char state = 'N') {
    PainterForm *f = new (MEMTryAlloc(sizeof(PainterForm))) PainterForm();
    f->number = int16_t(number);
    f->row = int16_t(row);
    f->column = int16_t(column);
    f->repeatDown = f->repeatAcross = 1;
    f->presence = '1';
    f->state = state;
    MOBTakeForm(MOBFreeSlot(MOBData().forms), f);
    return f;
  }
  static PainterField *addField(int form, int number, int row, int column, int width, int height,
                                const std::string &value, uint8_t shape = 0, char status = ' ') {
    PainterField *f = MOBNewField();
    f->number = int16_t(number);
    f->row = int16_t(row);
    f->column = int16_t(column);
    f->width = int16_t(width);
    f->height = int16_t(height);
    f->displayLength = int16_t(width * height);
    f->shapeBits = shape;
    f->numbers[MOB_N_FORM] = int16_t(form);
    f->letters[MOB_L_PRESENCE] = '1';
    f->letters[MOB_L_STATUS] = status;
    EXPECT_EQ(MOBSetText(&f->texts[MOB_VALUE], value.data(), int(value.size())), 0);
    MOBTakeField(MOBFreeSlot(MOBData().fields), f);
    return f;
  }
  int16_t show(char operation, int *forms) {
    MOBCanvasRequest r;
    r.operation = operation;
    int slot = -1;
    return MOBShowCanvas(r, forms, &slot);
  }
};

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

class PainterShowCommands : public PainterCanvas {
 protected:
  static int16_t run(char letter) {
    uint8_t image[MOB_COMMAND_IMAGE];
    MOBGetCommand(image, MOB_COMMAND_IMAGE);
    image[MOB_CMD_LETTER] = uint8_t(letter);
    FMRunCodes().clear();
    return MOBCommand(image, MOB_COMMAND_IMAGE);
  }
};

TEST_F(PainterShowCommands, OneAAndCDisplayFourOnlyWithAFormTaken) {
  addForm(MOB_CANVAS_FORM, 1, 1);
  addField(MOB_CANVAS_FORM, 2, 20, 1, 6, 1, "tagged", 0, 'N');
  addForm(5, 2, 1);
  addField(5, 1, 1, 1, 5, 1, "Name:");
  ASSERT_EQ(run('1'), 0);
  EXPECT_EQ(FMRunCodes(), (std::vector<int16_t>{101, 102}));
  EXPECT_EQ(terminalRows().at(1), "Name:");
  // The display of c takes input (its sub-node 104).
  ASSERT_EQ(run('c'), 0);
  EXPECT_EQ(FMRunCodes(), (std::vector<int16_t>{101, 102}));
  ASSERT_EQ(run('a'), 0);
  EXPECT_EQ(FMRunCodes(), (std::vector<int16_t>{101, 102}));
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

class PainterReadKey : public PainterShowCommands {
 protected:
  void SetUp() override {
    PainterShowCommands::SetUp();
    terminal.readKeyMode = nullptr;  // keys come from the script
  }
};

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
