// Test harness of the field editing and the field input: the forms library
// in its interactive variant on the recording terminal of 80 x 24 with a
// character grid behind it, a form opened from small test definitions in
// the background window, keys given by KeyCode, and after each step the
// current field's display buffer, length, scroll offset, the cursor, the
// returned code and rewritten key, and the terminal grid, compared with
// golden text in tests/forms/golden/ (VAK_UPDATE_GOLDEN=1 rewrites it).
// The grid rows are those of the [virtual] section of the screen dump, so
// that the terminal tests of the interactive program can reuse them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "forms/buffers/buffer_tables.h"
#include "forms/cache/definition_cache.h"
#include "forms/display/field_display.h"
#include "forms/display/field_search.h"
#include "forms/editing/edit_fields.h"
#include "forms/editing/field_editing.h"
#include "forms/fields/field_table.h"
#include "forms/windows/window_table.h"
#include "forms_window_fixture.h"
#include "runtime/values/bytes.h"

// One field of a test form.
struct HarnessField {
  int row = 1, column = 1, width = 10, height = 1;
  int length = 0;  // the maximum length; 0: width x height
  uint8_t kind = MSK_KIND_TEXT, caseCode = 0x10;
  std::string picture, value;
  uint8_t fill = ' ';
  bool autoskip = false, clearOnType = false, calculator = false;
  int level = FM_LEVEL_EDITABLE;
};

// A field of the given place and size (length 0: width x height).
inline HarnessField FieldAt(int row, int column, int width, int height = 1, int length = 0) {
  HarnessField f;
  f.row = row;
  f.column = column;
  f.width = width;
  f.height = height;
  f.length = length;
  return f;
}

// What one step left: the code and key an entry returned, and the current
// field's buffers and the cursor after it.
struct EditStep {
  int keyIn = 0, code = 0, key = 0;
  FieldInstance *result = nullptr;
  std::string display;
  int length = 0, scroll = 0, row = 0, column = 0;
};

class FormHarness : public FormsWindowTest {
 protected:
  static constexpr int kRows = 24, kColumns = 80;

  void SetUp() override {
    FormsWindowTest::SetUp();
    WMSetProgram(WMProgram::Interactive);
    startRuntime();
    FMInitBufferStorage(&buffer_, 5);
    state_ = FMNewRuntimeState(false, false);
    buffer_.state = state_.get();
    saved_ = FMLive();
    FMLive() = state_.get();
    runs.clear();
    grid_.assign(kRows, std::string(kColumns, ' '));
    applied_ = 0;
  }
  void TearDown() override {
    FMCloseInstance(true);
    FMFreeBufferStorage(&buffer_);
    FMLive() = saved_;
    FormsWindowTest::TearDown();
  }

  // Opens a form of the fields in the background window, loads their values
  // and draws them.
  void openForm(const std::vector<HarnessField> &fields) {
    // The definitions point into the kept copy of the fields.
    specs_ = fields;
    FMCloseInstance(false);
    FMCacheEvict(&buffer_, 0, FM_EVICT_OBJECT, 0, 0);
    UICacheEntry *e = nullptr;
    buffer_.currentDisplay = 77;
    ASSERT_EQ(FMTakeSlot(&buffer_, 77, int(fields.size()), &e), 0);
    e->state = FM_STATE_CURRENT;
    int offset = 0;
    for (size_t i = 0; i < specs_.size(); ++i) {
      const HarnessField &t = specs_[i];
      FieldDefinition *d = FMFieldOf(&buffer_, *e, int(i));
      const int length = t.length ? t.length : t.width * t.height;
      d->record[CFR_ROW] = uint8_t(t.row);
      d->record[CFR_COLUMN] = uint8_t(t.column);
      d->record[CFR_WIDTH] = uint8_t(t.width);
      d->record[CFR_HEIGHT] = uint8_t(t.height);
      BYTPut32LE(d->record + CFR_ID, 500 + uint32_t(i));
      BYTPut16LE(d->record + CFR_NUMBER, uint16_t(i + 1));
      BYTPut16LE(d->record + CFR_LENGTH, uint16_t(length));
      d->record[CFR_KIND] = uint8_t(t.kind | t.caseCode);
      d->record[CFR_FILL] = t.fill;
      if (t.calculator) d->record[CFR_FLAGS2] |= FM_DEF_CALCULATOR;
      d->controlKind = kEditBox;
      d->entry = e;
      d->picture.text = t.picture.c_str();
      d->picture.length = int16_t(t.picture.size());
      d->valueOffset = int16_t(offset + 1);
      offset += length + 1;
    }
    e->recordLength = uint16_t(offset);
    e->row = e->column = 1;
    e->height = 1;
    e->fieldCount = int16_t(fields.size());
    FMAllocValues(&buffer_, e);
    FMLayoutFields(&buffer_, {e}, 0, 0);
    buffer_.open = 1;
    // The form starts on a cleared window (the terminal clears itself).
    ASSERT_EQ(WMClearWindow(FMOutputWindow(), 1, 1), 0);
    terminalGrid();
    grid_.assign(kRows, std::string(kColumns, ' '));
    for (size_t i = 0; i < fields.size(); ++i) load(int(i));
  }

  // Field i of the form in definition order.
  FieldInstance *field(int i) {
    FormRuntimeState *s = FMLive();
    for (int k = 0; k < s->nextInstance; ++k)
      if (s->table[size_t(k)]->definition == FMFieldOf(&buffer_, buffer_.slots[0], i)) return s->table[size_t(k)];
    return nullptr;
  }

  // Makes field i current as the field search does.
  void enter(int i) {
    FieldInstance *f = field(i);
    ASSERT_NE(f, nullptr);
    FormRuntimeState *s = FMLive();
    const int index = int(std::find(s->table.begin(), s->table.begin() + s->nextInstance, f) - s->table.begin());
    // The search puts the cursor on the field's first cell first.
    s->edit.cursorRow = f->row;
    s->edit.cursorColumn = f->column;
    ASSERT_EQ(FMSetCurrentField(index), f);
    current_ = f;
  }

  // One key through the entry that takes it, as the input loop tries them.
  EditStep press(int key) {
    EditStep step;
    step.keyIn = key;
    step.key = key;
    step.result = current_;
    step.code = FMFieldInputKey(&step.key, current_);
    if (step.code != 0) {
      if (isMovement(key)) {
        step.result = FMFieldKey(&step.key, current_);
        step.code = 0;
      } else if (isEdit(key)) {
        FMEditKey(&step.key, current_);
        step.code = 0;
      }
    }
    note(step);
    return step;
  }
  EditStep type(const std::string &text) {
    EditStep step;
    for (char c : text) step = press(uint8_t(c));
    return step;
  }

  // The current field's display text (its display length).
  std::string shown(const FieldInstance *f = nullptr) const {
    if (!f) f = current_;
    if (FMIsNumeric(*f)) {
      const int visible = f->definition->picture.length ? f->definition->picture.length
                                                        : FMFieldWidth(*f) * FMFieldHeight(*f);
      return std::string(reinterpret_cast<const char *>(f->displayText) + visible - f->displayLength,
                         size_t(f->displayLength));
    }
    return std::string(reinterpret_cast<const char *>(f->displayText), size_t(f->displayLength));
  }

  // The terminal's character rows, each cut after its last non-blank, a
  // character outside 32 to 126 as "?".
  std::vector<std::string> terminalGrid() {
    for (; applied_ < runs.size(); ++applied_) {
      const TermRun &r = runs[applied_];
      for (size_t i = 0; i < r.text.size(); ++i) {
        const int column = r.column - 1 + int(i);
        if (r.row < 1 || r.row > kRows || column >= kColumns) break;
        const unsigned char c = uint8_t(r.text[i]);
        grid_[size_t(r.row - 1)][size_t(column)] = c >= 32 && c <= 126 ? char(c) : '?';
      }
    }
    std::vector<std::string> rows;
    for (std::string row : grid_) {
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  // One line per step: the key in, the code and key out, the field's
  // text, length and scroll offset and the cursor.
  static std::string describe(const EditStep &s) {
    return "key " + std::to_string(s.keyIn) + " -> code " + std::to_string(s.code) + " key " + std::to_string(s.key) +
           (s.result ? "" : " left") + " text \"" + s.display + "\" length " + std::to_string(s.length) + " scroll " +
           std::to_string(s.scroll) + " cursor " + std::to_string(s.row) + "," + std::to_string(s.column);
  }
  // The steps so far and the grid after each, as the golden text.
  void expectGolden(const std::string &name) {
    const std::string path = std::string(VAK_TEST_SOURCE_DIR) + "/tests/forms/golden/editing/" + name + ".txt";
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      std::ofstream(path, std::ios::binary) << transcript_;
      return;
    }
    EXPECT_EQ(transcript_, TempDir::read(path)) << path;
  }

  FieldInstance *current_ = nullptr;
  FormBuffer buffer_;
  std::vector<HarnessField> specs_;

 private:
  static constexpr int16_t kEditBox = 2;

  static bool isMovement(int key) {
    switch (key) {
      case KC_TABFORWARD: case KC_TABBACK: case KC_HOME: case KC_UP: case KC_PAGEUP: case KC_LEFT:
      case KC_RIGHT: case KC_END: case KC_DOWN: case KC_PAGEDOWN: case KC_JUMPUP: case KC_JUMPLEFT:
      case KC_JUMPRIGHT: case KC_JUMPDOWN:
        return true;
      default:
        return false;
    }
  }
  static bool isEdit(int key) {
    switch (key) {
      case FM_KEY_END_OF_TEXT: case FM_KEY_DELETE_LINE: case FM_KEY_RESTORE: case FM_KEY_DELETE_CHAR:
      case FM_KEY_DELETE_TO_END: case KC_RUBOUT: case FM_KEY_F_DELETE_TO_END: case FM_KEY_F_DELETE_LINE:
      case FM_KEY_F_END_OF_TEXT: case FM_KEY_F_RESTORE: case KC_DELETE:
        return true;
      default:
        return false;
    }
  }

  // The value of field i into its buffers (the display built from it),
  // its attributes, and drawn.
  void load(int i) {
    const HarnessField &t = specs_[size_t(i)];
    FieldInstance *f = field(i);
    std::memset(f->value, ' ', size_t(f->maxLength));
    std::memcpy(f->value, t.value.data(), std::min(t.value.size(), size_t(f->maxLength)));
    f->valueLength = int16_t(std::min<int>(int(t.value.size()), f->maxLength));
    FMSetOwnLevel(f, t.level);
    FMSetInput(f, FM_INPUT_AUTOSKIP, t.autoskip);
    FMSetInput(f, FM_INPUT_CLEAR_ON_TYPE, t.clearOnType);
    FMBuildDisplay(*f);
    FMRedisplayField(f);
  }

  void note(EditStep &step) {
    FieldEditState &s = FMEditState();
    step.display = shown();
    step.length = current_->displayLength;
    step.scroll = current_->scroll;
    step.row = s.cursorRow;
    step.column = s.cursorColumn;
    transcript_ += describe(step) + "\n[virtual]\n";
    for (const std::string &row : terminalGrid()) transcript_ += row + "\n";
  }

  std::unique_ptr<FormRuntimeState> state_;
  FormRuntimeState *saved_ = nullptr;
  std::vector<std::string> grid_;
  size_t applied_ = 0;
  std::string transcript_;
};
