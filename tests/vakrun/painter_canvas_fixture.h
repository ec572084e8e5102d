// Fixture of the painter's canvas tests: the forms harness (the
// interactive forms library on the recording terminal of 80 x 24), the
// hooks the canvas relies on installed as vakrun installs them (the loader
// of built displays and the field input loop) and taken out again, the
// painter initialised, painter forms and fields made by hand, painter
// commands written, and the terminal's grids compared with golden text in
// tests/vakrun/golden/painter/ (VAK_UPDATE_GOLDEN=1 rewrites it).
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "form_harness.h"
#include "forms/form_statements.h"
#include "forms/statements/form_exec.h"
#include "runtime/memory/allocator.h"
#include "vakrun/forms/field_input.h"
#include "vakrun/mob_canvas.h"
#include "vakrun/mob_command.h"
#include "vakrun/mob_display.h"
#include "vakrun/mob_image.h"
#include "vakrun/mob_state.h"

class PainterCanvas : public FormHarness {
 protected:
  void SetUp() override {
    FormHarness::SetUp();
    FMSetBuiltDisplayLoader(MOBLoadBuiltDisplay);
    FMSetInputLoopHook(FMFieldInputHook);
    FMSetScreenEntryHook(FMEnterScreen);
    TRSetQuietAlloc(false);
    MOBConfigure("200", "5");
    MOBSetScreenSize(24, 80);
    ASSERT_EQ(MOBInit(), 0);
    MOBStartDisplays();
  }
  void TearDown() override {
    MEMTestFailNext(0);
    MOBFreeAll();
    FMSetBuiltDisplayLoader(nullptr);
    FMSetInputLoopHook(nullptr);
    FMSetScreenEntryHook(nullptr);
    FMHoldScreen(false);  // a key read outside a command holds it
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
    f->shownLength = f->displayLength;
    f->shapeBits = shape;
    f->numbers[MOB_N_FORM] = int16_t(form);
    f->letters[MOB_L_PRESENCE] = '1';
    f->letters[MOB_L_STATUS] = status;
    EXPECT_EQ(MOBSetText(&f->texts[MOB_VALUE], value.data(), int(value.size())), 0);
    MOBTakeField(MOBFreeSlot(MOBData().fields), f);
    return f;
  }
  static int slotOf(const PainterField *f) {
    for (int i = 0; i < MOBData().fields.highWater; ++i)
      if (MOBField(i) == f) return i;
    return -1;
  }
  static std::string value(const PainterField *f) {
    const MOBText &t = f->texts[MOB_VALUE];
    return t.bytes ? std::string(t.bytes, size_t(t.length)) : std::string();
  }
  int16_t show(char operation, int *forms, bool redisplay = false) {
    MOBCanvasRequest r;
    r.operation = operation;
    r.redisplay = redisplay;
    int slot = -1;
    return MOBShowCanvas(r, forms, &slot);
  }
  // Writes the command record with the letter (the other fields as the
  // painter state holds them); the codes the form statement runner ran.
  static int16_t run(char letter) {
    uint8_t image[MOB_COMMAND_IMAGE];
    MOBGetCommand(image, MOB_COMMAND_IMAGE);
    image[MOB_CMD_LETTER] = uint8_t(letter);
    FMRunCodes().clear();
    return MOBCommand(image, MOB_COMMAND_IMAGE);
  }
  // The grid text against tests/vakrun/golden/painter/<name>.txt.
  static void expectPainterGolden(const std::string &text, const std::string &name) {
    const std::string path = std::string(VAK_TEST_SOURCE_DIR) + "/tests/vakrun/golden/painter/" + name + ".txt";
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      std::ofstream(path, std::ios::binary) << text;
      return;
    }
    EXPECT_EQ(text, TempDir::read(path)) << name;
  }
  // The terminal's rows as text, one line each.
  std::string gridText() const {
    std::string text;
    for (const std::string &row : terminalRows()) text += row + "\n";
    return text;
  }
};

// The painter's commands with keys from the script.
class PainterReadKey : public PainterCanvas {
 protected:
  void SetUp() override {
    PainterCanvas::SetUp();
    terminal.readKeyMode = nullptr;  // keys come from the script
    // A read past the script fails the test, and keys that end every
    // loop of the painter and of the field input follow.
    onKeyRead() = [] {
      if (!scriptedKeys().empty()) return;
      ADD_FAILURE() << "a key read past the script";
      scriptedKeys().assign({KC_ESCAPE, KC_RETURN, KC_ENTER, KCFunctionKey(3)});
    };
  }
};
