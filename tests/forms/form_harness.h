// Test harness of the field editing and the field input: the forms library
// in its interactive variant on the recording terminal of 80 x 24 with a
// character grid behind it (the open-display fixture: a window covering
// the screen, forms built from small test definitions), field values
// loaded, keys given by KeyCode, and after each step the current field's
// display buffer, length, scroll offset, the cursor, the returned code and
// rewritten key, and the terminal grid, compared with golden text in
// tests/forms/golden/editing/ (VAK_UPDATE_GOLDEN=1 rewrites it). The grid
// rows are those of the [virtual] section of the screen dump (24 rows, each
// cut after its last non-blank), so that the terminal tests of the
// interactive program can reuse them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms/display/field_search.h"
#include "forms/editing/edit_fields.h"
#include "forms/editing/field_editing.h"
#include "open_display_fixture.h"

// One field of a test form: its definition and the value it is loaded with.
struct HarnessField : TestFormField {
  std::string value;
};

// A text field (case as typed) of the given place and size (length 0:
// width x height).
inline HarnessField FieldAt(int row, int column, int width, int height = 1, int length = 0) {
  HarnessField f;
  f.row = row;
  f.column = column;
  f.width = width;
  f.height = height;
  f.length = length;
  f.kind = MSK_KIND_TEXT | 0x10;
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

class FormHarness : public OpenDisplayTest {
 protected:
  static constexpr int kRows = 24;

  void SetUp() override {
    OpenDisplayTest::SetUp();
    WMSetProgram(WMProgram::Interactive);
  }

  // Opens a form of the fields on a cleared window, loads their values and
  // draws them.
  void openForm(const std::vector<HarnessField> &fields) {
    FMCacheEvict(buffer_, 0, FM_EVICT_OBJECT, 0, 0);
    makeForm(std::vector<TestFormField>(fields.begin(), fields.end()));
    ASSERT_EQ(WMClearWindow(window_, 1, 1), 0);
    runs.clear();  // the terminal clears itself
    for (size_t i = 0; i < fields.size(); ++i) {
      setValue(int(i), fields[i].value);
      FMRedisplayField(&field(int(i)));
    }
  }

  // Makes field i current as the field search does: the cursor on the
  // field's first cell, then FMSetCurrentField.
  void enter(int i) {
    FieldInstance *f = &field(i);
    FormRuntimeState *s = FMLive();
    const int index = int(std::find(s->table.begin(), s->table.begin() + s->nextInstance, f) - s->table.begin());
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
      if (FMIsCursorKey(key)) {
        step.result = FMFieldKey(&step.key, current_);
        step.code = 0;
      } else if (FMIsEditKey(key)) {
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

  // A field's display text (its display length; a number's right-aligned
  // cells).
  std::string shown(const FieldInstance *f = nullptr) const {
    if (!f) f = current_;
    const char *text = reinterpret_cast<const char *>(f->displayText);
    if (!FMIsNumeric(*f)) return std::string(text, size_t(f->displayLength));
    const int visible = f->definition->picture.length ? f->definition->picture.length : FMFieldDisplayLength(f);
    return std::string(text + visible - f->displayLength, size_t(f->displayLength));
  }

  // The terminal's 24 character rows.
  std::vector<std::string> terminalGrid() const {
    std::vector<std::string> rows = terminalRows();
    rows.resize(kRows);
    return rows;
  }
  // One line per step: the key in, the code and key out, the field's
  // text, length and scroll offset and the cursor.
  static std::string describe(const EditStep &s) {
    return "key " + std::to_string(s.keyIn) + " -> code " + std::to_string(s.code) + " key " + std::to_string(s.key) +
           (s.result ? "" : " left") + " text \"" + s.display + "\" length " + std::to_string(s.length) + " scroll " +
           std::to_string(s.scroll) + " cursor " + std::to_string(s.row) + "," + std::to_string(s.column);
  }
  // The steps so far, each with the grid after it, against the golden.
  void expectGolden(const std::string &name) const {
    OpenDisplayTest::expectGolden(transcript_, "editing/" + name + ".txt");
  }

  FieldInstance *current_ = nullptr;

 private:
  void note(EditStep &step) {
    FieldEditState &s = FMEditState();
    step.display = shown();
    step.length = current_->displayLength;
    step.scroll = current_->scroll;
    step.row = s.cursorRow;
    step.column = s.cursorColumn;
    transcript_.push_back(describe(step));
    transcript_.push_back("[virtual]");
    for (const std::string &row : terminalGrid()) transcript_.push_back(row);
  }

  std::vector<std::string> transcript_;
};
