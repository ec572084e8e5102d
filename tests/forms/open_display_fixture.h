// Test fixture of an open display in a language window: the forms' window
// run time on the recording terminal of 80 x 24, a window W1 covering the
// screen with its form buffer live, and a builder of one-component forms
// from field descriptions (laid out as FORM OPEN lays them out). The
// window's cells (the agent) and the terminal's grid (the interactive
// program) read back as text rows.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "forms/buffers/buffer_tables.h"
#include "forms/cache/definition_cache.h"
#include "forms/display/field_display.h"
#include "forms/fields/field_table.h"
#include "forms/values/field_values.h"
#include "forms_window_fixture.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/bytes.h"
#include "test_paths.h"

// One field of a test form.
struct TestFormField {
  int row = 1, column = 1, width = 10, height = 1, length = 0;  // length 0: width x height (a prompt: its text)
  uint8_t kind = MSK_KIND_TEXT;
  std::string picture = {};
  char fill = ' ';
  std::string prompt = {};  // non-empty: a prompt showing this text
  uint8_t flags1 = 0, flags2 = 0, flags3 = 0;
  uint8_t foreground = 127, background = 127, attributes = 0, justify = 0;
  int16_t control = FM_CONTROL_EDIT;
  std::string rules = {}, help = {};
  int16_t number = 0, sequence = 0;
};

class OpenDisplayTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);  // statement nodes of the tests
    startRuntime();
    ASSERT_EQ(FMInitBuffers(), 0);
    window_ = open("W1", 501, 1, 1, 24, 80);
    ASSERT_GT(window_, 0);
    ASSERT_EQ(FMSelectBuffer(window_), 0);
    ASSERT_EQ(FMOutputWindow(), window_);
    buffer_ = FMTables().live;
  }
  void TearDown() override {
    FMFreeBuffers();
    FormsWindowTest::TearDown();
  }

  // Makes and lays out a form of the fields; the live state.
  FormRuntimeState *makeForm(const std::vector<TestFormField> &fields, uint32_t id = 700) {
    UICacheEntry *e = nullptr;
    buffer_->currentDisplay = id;
    EXPECT_EQ(FMTakeSlot(buffer_, id, int(fields.size()), &e), 0);
    uint16_t running = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const TestFormField &t = fields[i];
      FieldDefinition *d = FMFieldOf(buffer_, *e, int(i));
      uint8_t *r = d->record;
      r[CFR_ROW] = uint8_t(t.row);
      r[CFR_COLUMN] = uint8_t(t.column);
      const int length = t.prompt.empty() ? (t.length ? t.length : t.width * t.height) : int(t.prompt.size());
      // A prompt is as wide as its text, or as its length when one is given.
      r[CFR_WIDTH] = uint8_t(t.prompt.empty() ? t.width : t.length ? t.length : int(t.prompt.size()));
      r[CFR_HEIGHT] = uint8_t(t.height);
      BYTPut16LE(r + CFR_LENGTH, uint16_t(length));
      BYTPut16LE(r + CFR_NUMBER, uint16_t(t.number));
      BYTPut16LE(r + CFR_SEQUENCE, uint16_t(t.sequence));
      r[CFR_KIND] = t.kind;
      r[CFR_FILL] = uint8_t(t.fill);
      r[CFR_FLAGS1] = uint8_t(t.flags1 | (t.prompt.empty() ? 0 : FM_DEF_DISPLAY_ONLY));
      r[CFR_FLAGS2] = t.flags2;
      r[CFR_FLAGS3] = t.flags3;
      r[CFR_FOREGROUND] = t.foreground;
      r[CFR_BACKGROUND] = t.background;
      r[CFR_ATTRIBUTES] = t.attributes;
      r[CFR_JUSTIFY] = t.justify;
      d->picture = text(t.picture);
      d->displayMask = d->picture;  // as the loader sets it
      d->text4 = text(t.rules);
      d->text5 = text(t.help);
      d->entry = e;
      d->tabIndex = t.sequence;
      if (t.prompt.empty()) {
        d->controlKind = t.control;
        d->valueOffset = int16_t(running);
        running = uint16_t(running + 1 + length);
      } else {
        d->controlKind = FM_CONTROL_PROMPT;
        d->defaultText = text(t.prompt);
      }
    }
    e->recordLength = running;
    e->row = e->column = 1;
    e->down = e->across = e->occurrences = 1;
    FMAllocValues(buffer_, e);
    FMLayoutFields(buffer_, {e}, 0, 0);
    FormRuntimeState *s = FMLive();
    buffer_->fieldCount = int16_t(s->nextInstance);
    buffer_->extentRow = s->extentRow;
    buffer_->extentColumn = s->extentColumn;
    buffer_->open = 1;
    return s;
  }
  // The instance of the n-th field given to makeForm.
  static FieldInstance &field(int n) { return FMLive()->instances[size_t(n) + 1]; }
  // Gives a field a value (blank-padded, marked as loaded) and builds its
  // display.
  static void setValue(int n, const std::string &value) {
    FieldInstance &f = field(n);
    std::memset(f.value, ' ', size_t(f.maxLength));
    std::memcpy(f.value, value.data(), std::min(value.size(), size_t(f.maxLength)));
    f.value[-1] = FM_MARK_VALUE;
    FMBuildDisplay(f);
  }
  int16_t display() {
    int index = 0;
    return FMDisplayForm(buffer_, FMDisplayRequest{}, 0, &index);
  }
  // The window's cells as rows (trailing blanks cut).
  std::vector<std::string> windowRows() const {
    const WMWindow *w = WMWindowAt(window_);
    std::vector<std::string> rows;
    for (int r = 0; r < w->height; ++r) {
      std::string row;
      for (int c = 0; c < w->width; ++c) row += char(w->cells[r * w->width + c].character);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  const WMCell &cell(int row, int column) const {
    const WMWindow *w = WMWindowAt(window_);
    return w->cells[(row - 1) * w->width + column - 1];
  }
  // The recording terminal's character grid of 80 x 24 from the runs
  // written so far (trailing blanks and rows cut).
  std::vector<std::string> terminalRows() const {
    std::vector<std::string> grid(24, std::string(80, ' '));
    for (const TermRun &r : runs)
      for (size_t i = 0; i < r.text.size(); ++i)
        if (r.row >= 1 && r.row <= 24 && r.column + int(i) >= 1 && r.column + int(i) <= 80)
          grid[size_t(r.row - 1)][size_t(r.column - 1) + i] = r.text[i];
    for (std::string &row : grid) row.erase(row.find_last_not_of(' ') + 1);
    while (!grid.empty() && grid.back().empty()) grid.pop_back();
    return grid;
  }
  // The rows against the golden of tests/forms/golden/ (VAK_UPDATE_GOLDEN=1
  // rewrites it).
  static void expectGolden(const std::vector<std::string> &rows, const std::string &name) {
    std::string text;
    for (const std::string &r : rows) text += r + "\n";
    const std::string path = std::string(VAK_TEST_SOURCE_DIR) + "/tests/forms/golden/" + name;
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      std::ofstream(path, std::ios::binary) << text;
      return;
    }
    EXPECT_EQ(text, TempDir::read(path)) << name;
  }

  int window_ = -1;
  FormBuffer *buffer_ = nullptr;

 private:
  FMText text(const std::string &s) {
    if (s.empty()) return FMText{};
    texts_.push_back(s);
    return FMText{texts_.back().c_str(), int16_t(s.size())};
  }
  std::deque<std::string> texts_;
};
