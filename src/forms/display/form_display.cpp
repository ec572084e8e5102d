// Showing a whole open display: the check that every field instance exists,
// the optional load of the values, the clear of the window, each field
// drawn that the statement selects (or the controls shown in a framed
// window), and the statement's message on the window's last row.
#include <string>

#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_display.h"
#include "forms/fields/field_table.h"
#include "forms/values/field_values.h"
#include "forms/windows/window_table.h"
#include "runtime/io/null_terminal.h"
#include "runtime/os/term_mode.h"
#include "windows/screen/window_device.h"

namespace {

constexpr int kSavedTermMode = 2;
constexpr int kClearHome = 1;
enum : uint8_t { kCategoryShown = 1, kCategoryRequested = 3, kCategoryRedraw = 4 };
enum : int { kShowOutput = 1, kShowInput = 2 };
constexpr int kMessageForeground = 8;

bool allInstancesExist(const FormBuffer *b, const FormRuntimeState *s) {
  if (s->nextInstance != b->fieldCount || s->nextInstance > int(s->table.size())) return false;
  for (int i = 0; i < s->nextInstance; ++i)
    if (!s->table[size_t(i)] || !s->table[size_t(i)]->definition) return false;
  return true;
}

bool selected(const FieldInstance &f, int which) {
  return FMIsDisplayField(f) ? (which & kShowOutput) != 0 : (which & kShowInput) != 0;
}

void showControl(FieldInstance *f, int which) {
  FormRuntimeState *s = FMLive();
  if (f != &s->instances[0] && !(f->display & FM_SHOW_INVISIBLE) && selected(*f, which)) {
    // The controls of framed windows are made by the bound controls; a
    // field here is drawn into the window's cells as in character mode.
    FMRedisplayField(f);
  }
  f->category = kCategoryShown;
}

}  // namespace

void FMShowControls(FieldInstance *f, int which) {
  FormRuntimeState *s = FMLive();
  if (!f || !s) return;
  const bool formLevel = f == &s->instances[0];
  if (!formLevel && (f->category == kCategoryRequested || f->category == kCategoryRedraw || !s->display.pendingDisplay))
    showControl(f, which);
  // The form-level instance and a group show their members (the group
  // structure of a framed window).
  if (formLevel || f->groupFlag)
    for (FieldInstance *member : f->children) FMShowControls(member, which);
}

int16_t FMDisplayForm(FormBuffer *b, const FMDisplayRequest &request, int background, int *index) {
  if (index) *index = -1;
  FormRuntimeState *s = b ? b->state : nullptr;
  if (!s || !allInstancesExist(b, s)) return FM_ERR_FIELD_COUNT;
  FMDisplayState &shown = s->display;
  const int previousMode = OSTermMode();
  if (request.mode == 1) {
    FMLoadFieldValues(b);
    OSSetTermMode(kSavedTermMode);
  }
  const int window = FMOutputWindow();
  if (!s->windowed && request.clear && !request.fieldList) WMClearWindow(window, kClearHome, 1);
  HideMousePointer();
  const int which = (request.output ? kShowOutput : 0) | (request.input ? kShowInput : 0);
  if (s->windowed) {
    FMShowControls(&s->instances[0], which);
  } else {
    for (int i = 0; i < s->nextInstance; ++i) {
      FieldInstance *f = s->table[size_t(i)];
      const bool wanted = (!shown.pendingDisplay || f->category == kCategoryRequested) && selected(*f, which);
      if (wanted || f->category == kCategoryRedraw) FMRedisplayField(f);
      f->category = kCategoryShown;
    }
  }
  ShowMousePointer();
  if (!(request.mode == 1 && shown.pendingDisplay)) shown.displayed = true;
  shown.pendingDisplay = false;
  shown.redisplayNeeded = false;
  if (request.message) {
    int rows = 0, columns = 0;
    WMWindowExtent(window, &rows, &columns);
    WMWriteText(0, rows, 1, request.message, kMessageForeground, background, window);
  }
  if (request.bell) {
    const TerminalOps &t = TRMTerminal();
    if (t.bell) t.bell();
  }
  if (request.mode == 1) OSSetTermMode(previousMode);
  return 0;
}
