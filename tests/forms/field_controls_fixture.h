// Test fixture of the controls of fields: the language windows on 80 x 24
// with a framed window (number window_, the output window) and a field
// table of the test's own; definitions and values are built here and the
// layout made through the real path (FMFinishLayout builds the groups and
// the controls).
#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "form_buffer_fixture.h"
#include "forms/controls/field_controls.h"
#include "forms_window_fixture.h"
#include "runtime/values/bytes.h"
#include "windows/formwin/window_formwin.h"

class FieldControlsTestBase : public FormBufferTestOn<FormsWindowTest> {
 protected:
  void SetUp() override {
    FormBufferTestOn<FormsWindowTest>::SetUp();
    startRuntime();
    WindowRecord r = record("FRAMED", 120, 2, 2, 16, 60, true);
    r.captionKind = 1;
    ASSERT_EQ(WSNewWindow(r, &window_, 0), 0);
    ASSERT_EQ(WMShowWindow(window_, kPlaceTop), 0);
    WMSetOutputWindow(window_);
    ASSERT_TRUE(WMIsFramed(window_));
  }
  void TearDown() override {
    FMCloseInstance(true);
    FormBufferTestOn<FormsWindowTest>::TearDown();
  }
  // A definition of a control kind at a cell, of a width and height, with
  // a maximum length.
  FieldDefinition &def(int16_t kind, int row, int column, int width, int height, int length, int16_t tab = 0,
                       int16_t group = 0) {
    defs_.emplace_back();
    FieldDefinition &d = defs_.back();
    d.extended = true;
    d.record[CFR_ROW] = uint8_t(row);
    d.record[CFR_COLUMN] = uint8_t(column);
    d.record[CFR_WIDTH] = uint8_t(width);
    d.record[CFR_HEIGHT] = uint8_t(height);
    BYTPut16LE(d.record + CFR_LENGTH, uint16_t(length));
    BYTPut16LE(d.record + CFR_NUMBER, uint16_t(defs_.size()));
    for (int i = 0; i < 4; ++i) BYTPut32LE(d.record + CFR_PLACE1 + 4 * i, uint32_t(FD_NOT_GIVEN));
    d.record[CFR_KIND] = 1;
    d.controlKind = kind;
    d.tabIndex = tab ? tab : int16_t(defs_.size());
    d.group = group;
    d.valueOffset = 0;
    d.variable = int32_t(defs_.size() + 1000);
    return d;
  }
  void text(FMText &t, const std::string &s) {
    texts_.push_back(s);
    t.text = texts_.back().c_str();
    t.length = int16_t(s.size());
  }
  // Lays the fields out with their values: the controls are built.
  void layout(const std::vector<std::pair<FieldDefinition *, std::string>> &fields) {
    FMAllocFieldTable(int(fields.size()), true, false);
    for (const auto &[d, value] : fields) {
      const int length = BYTGet16LE(d->record + CFR_LENGTH);
      values_.emplace_back(size_t(length) + 1, uint8_t(' '));
      std::vector<uint8_t> &v = values_.back();
      v[0] = 1;
      std::copy(value.begin(), value.end(), v.begin() + 1);
      FMCreateField(d, 0, 1, 1, v.data() + 1, int16_t(length), uint16_t(d->tabIndex));
    }
    FMFinishLayout(0, 0);
  }
  // The instance of the n-th definition laid out (0-based).
  FieldInstance *field(int n) { return &FMLive()->instances[size_t(n) + 1]; }
  static WND *windowOf(FieldInstance *f) { return static_cast<WND *>(f->attributes.controlWindow); }
  static std::string valueOf(FieldInstance *f) {
    return std::string(reinterpret_cast<const char *>(f->value), size_t(f->maxLength));
  }
  std::string controlText(FieldInstance *f) {
    char buffer[256] = {};
    SendMessage(windowOf(f), WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer);
    return buffer;
  }

  int window_ = -1;
  std::deque<FieldDefinition> defs_;
  std::deque<std::vector<uint8_t>> values_;
  std::deque<std::string> texts_;
};
