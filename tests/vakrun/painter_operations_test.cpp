// What each operation of the canvas draws, against golden grids of the
// recording terminal (tests/vakrun/golden/painter/operations.txt): per
// operation, with and without the redisplay flag, the forms it takes and
// where (a restored form at the origin its deleted fields recorded, the
// forms of state E at 1, 1), the fields it takes by status and presence,
// boxes and lines as their segments with the data value's characters,
// blanks for '3' and '4', and each drawn field's place, attribute, colours
// and whether it takes input (class bit 4 makes a field protected).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/nodes/node_dump.h"
#include "forms/display/field_display.h"
#include "forms/fields/field_table.h"
#include "painter_canvas_fixture.h"

namespace {

class PainterOperations : public PainterCanvas {
 protected:
  // The canvas and its forms:
  //  999 the canvas, its field 2 and a tagged field;
  //  5 at 3, 4: a prompt, a tagged variable field, a box of 3 x 3 and a
  //    line of 1 x 4 with their characters, a field left out ('4') and one
  //    gone ('0');
  //  6 in state E at 12, 40: a field of status E and another;
  //  7 deleted, in state I at 15, 10, its field recording the origin
  //    19, 29 (drawn at 20, 30 for '3');
  //  8 in state R at 18, 50.
  void SetUp() override {
    PainterCanvas::SetUp();
    addForm(MOB_CANVAS_FORM, 1, 1);
    addField(MOB_CANVAS_FORM, 2, 1, 60, 6, 1, "canvas");
    addField(MOB_CANVAS_FORM, 3, 2, 60, 6, 1, "ctag", 0, 'N');
    addForm(5, 3, 4);
    addField(5, 1, 1, 1, 5, 1, "Name:")->classBits = MOB_CLASS_PROMPT;
    addField(5, 2, 1, 7, 6, 1, "Smith", 0, 'N');
    addField(5, 3, 3, 1, 3, 3, "12345678", MOB_SHAPE_BOX);
    addField(5, 4, 3, 6, 4, 1, "<=>", MOB_SHAPE_LINE);
    addField(5, 5, 7, 1, 4, 1, "left")->letters[MOB_L_PRESENCE] = '4';
    addField(5, 6, 8, 1, 4, 1, "gone")->letters[MOB_L_PRESENCE] = '0';
    addForm(6, 12, 40, 'E');
    addField(6, 1, 1, 1, 3, 1, "EEE", 0, 'E');
    addField(6, 2, 2, 1, 3, 1, "not");
    PainterForm *restored = addForm(7, 15, 10, 'I');
    restored->presence = '0';
    PainterField *back = addField(7, 1, 1, 1, 4, 1, "back");
    back->numbers[MOB_N_FORM_ROW] = 19;
    back->numbers[MOB_N_FORM_COLUMN] = 29;
    addForm(8, 18, 50, 'R');
    addField(8, 1, 1, 1, 3, 1, "rrr");
  }
  // One operation: its header, the terminal's rows and a line per field
  // drawn.
  std::string draw(char operation, bool redisplay) {
    // Each operation on a cleared window: the grid shows what it drew.
    EXPECT_EQ(WMClearWindow(window_, 1, 1), 0);
    runs.clear();
    int forms = 0, slot = -1;
    MOBCanvasRequest r;
    r.operation = operation;
    r.redisplay = redisplay;
    r.colour1 = 3;
    r.colour2 = 5;
    r.rowOffset = 1;
    r.columnOffset = 2;
    const int16_t rc = MOBShowCanvas(r, &forms, &slot);
    std::string text = std::string("operation ") + operation + (redisplay ? " redisplay" : "") + ": code " +
                       std::to_string(rc) + ", forms " + std::to_string(forms) + ", slot " + std::to_string(slot) + "\n";
    if (forms == 0) return text;
    EXPECT_EQ(MOBShowWindow(false), 0);
    text += "[virtual]\n" + gridText();
    const FormRuntimeState *live = FMLive();
    for (int i = 0; i < live->nextInstance; ++i) {
      const FieldInstance *f = live->table[size_t(i)];
      const uint8_t *d = f->definition->record;
      text += "field " + std::to_string(f->row) + "," + std::to_string(f->column) + " " + std::to_string(d[CFR_WIDTH]) +
              "x" + std::to_string(d[CFR_HEIGHT]) + " attribute " + std::to_string(d[CFR_ATTRIBUTES]) + " colours " +
              std::to_string(d[CFR_FOREGROUND]) + "/" + std::to_string(d[CFR_BACKGROUND]) +
              (f->definition->valueOffset >= 0 ? " input" : " shown") + "\n";
    }
    return text;
  }
};

TEST_F(PainterOperations, WhatEachOperationDraws) {
  std::string all;
  for (char operation : {'1', '2', '3', '4', '5', '6', '7', '8', '9'})
    for (bool redisplay : {false, true}) all += draw(operation, redisplay);
  expectPainterGolden(all, "operations");
}

// The painter's defaults of variable and prompt fields, when they apply,
// give operation '5' their colours and attribute; '6' gives a tagged
// field the defaults' attribute.
TEST_F(PainterOperations, ThePainterDefaultsWhenEnabled) {
  PainterState &s = MOBData().state;
  s.variableDefaults = PainterDefaults{0x1d, 8, 6, 7, ' '};  // on: colours and attribute
  s.promptDefaults = PainterDefaults{0x01, 2, 1, 1, ' '};    // on, but nothing taken
  std::string all = draw('5', false) + draw('6', false);
  s.variableDefaults.switches = 0x1c;  // off
  all += draw('5', false);
  expectPainterGolden(all, "operation_defaults");
}

}  // namespace

namespace {

// The statement the last built display ran, as the node dumper shows it.
std::string &dumped() {
  static std::string text;
  return text;
}
int16_t dumpingLoader(FormBuffer *buffer, TreePoolHandle statement, std::vector<UICacheEntry *> &list) {
  dumped() = NDDumpStatement(statement);
  return MOBLoadBuiltDisplay(buffer, statement, list);
}

// A text with its node handles ("@page.offset") and the named words cut to
// their names.
std::string withoutHandles(std::string s, const std::vector<std::string> &names) {
  for (size_t at; (at = s.find('@')) != std::string::npos;) {
    size_t end = s.find_first_of(" \n", at);
    s.erase(at, end - at);
  }
  for (const std::string &name : names)
    for (size_t at = s.find(" " + name + "="); at != std::string::npos; at = s.find(" " + name + "=", at + 1)) {
      size_t value = at + name.size() + 2, end = s.find_first_of(" \n", value);
      s.erase(value, end - value);
    }
  return s;
}

// The form-open statement that operation '1' builds is the compiler's FORM
// OPEN of a numbered form (its golden dump), but for its object, the
// display number, and its operand, the chain of the painter's form
// references (kind 1, letter R = 82), whose display numbers count down
// from -10 after command I.
TEST_F(PainterOperations, TheBuiltFormOpenDumpsAsTheCompiledOne) {
  FMSetBuiltDisplayLoader(dumpingLoader);
  MOBStartDisplays();
  int forms = 0;
  ASSERT_EQ(show('1', &forms), 0);
  ASSERT_EQ(forms, 3);
  const std::string built = dumped();
  const std::string head = built.substr(0, built.find('\n') + 1);
  std::string compiled = TempDir::read(std::string(VAK_TEST_SOURCE_DIR) + "/tests/compiler/golden/forms/form_open_flags.txt");
  compiled = compiled.substr(compiled.find('\n') + 1);  // the statement's line
  EXPECT_EQ(withoutHandles(head, {"object", "operand"}), withoutHandles(compiled, {"object", "operand"}));
  // The forms' references -10, -11, -12, the statement's own number -13.
  EXPECT_NE(head.find(" object=-13 "), std::string::npos) << head;
  for (const char *reference : {"kind=1 unset=82,0,0 object=-10 ", "kind=1 unset=82,0,0 object=-11 ",
                                "kind=1 unset=82,0,0 object=-12 "})
    EXPECT_NE(built.find(reference), std::string::npos) << reference << "\n" << built;
}

}  // namespace
