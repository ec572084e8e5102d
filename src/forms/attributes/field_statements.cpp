// FMFieldStatement, FMResetFieldValues, FMRequestDisplay, FMRequestField,
// FMKeyEvent and the tab-order key (see field_statements.h).
#include "forms/attributes/field_statements.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/attributes/attribute_change.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_display.h"
#include "forms/display/field_search.h"
#include "forms/events/form_events.h"
#include "forms/fields/field_table.h"
#include "forms/keys/attached_code.h"
#include "forms/keys/key_table.h"
#include "forms/values/field_values.h"
#include "forms/windows/window_table.h"
#include "runtime/io/null_terminal.h"
#include "runtime/values/bytes.h"

namespace {

// Runs the field statements against the live display. Each statement reads its operands from a
// tree node and then changes the live run-time state, the output window or the fields it lists.
// Statements on field lists work in two steps: FMForEachField marks the listed fields or their
// components, and a second pass over the field table or the cache slots acts on the marks. The
// current and requested fields are kept as indexes into the sorted field table, so a change of its
// order must set them again. Without a live display most statements do nothing and return 0.
enum : int { kValue = 4, kMode = 6, kPosition = 8, kResetList = 4 };
enum : uint8_t { kCategoryTransfer = 2, kCategoryDisplay = 3 };
constexpr int kPositioningMoveOn = 2;

FormBuffer *live() { return FMTables().live; }

// The two marks have the callback form of FMForEachField; the context and the index are not used.
void markTransfer(void *, FieldInstance *f, int) { f->category = kCategoryTransfer; }
void markDisplay(void *, FieldInstance *f, int) { f->category = kCategoryDisplay; }

// The default value of a field of category 2 into its buffer.
void resetValue(FieldInstance &f) {
  // Fields without a value buffer or with a negative value offset are passed over, since the
  // writes below include the byte before the value.
  if (f.category != kCategoryTransfer || !f.value || f.valueLength <= 0 || !f.definition ||
      f.definition->valueOffset < 0)
    return;
  const FMText &d = f.definition->defaultText;
  std::memset(f.value, ' ', size_t(f.valueLength));
  // A default longer than the field is cut and a shorter one is padded by the blanks set above:
  // "AB" in a field of length 5 gives "AB" and three blanks.
  const int n = std::min<int>(d.length, f.valueLength);
  if (n > 0) std::memcpy(f.value, d.text, size_t(n));
  // The byte before the value is its marker, for which the value buffer leaves room ahead of each
  // field.
  f.value[-1] = FM_MARK_DEFAULT;
  f.scroll = 0;
  f.attributes.input = uint8_t(n > 0 ? f.attributes.input & ~FM_INPUT_EMPTY : f.attributes.input | FM_INPUT_EMPTY);
}

bool consoleWindow() {
  const WMManager &m = WMState();
  return m.consoleInput || m.consoleOutput;
}

// The row and column of a cursor node's position.
bool position(TreePoolHandle node, int32_t *row, int32_t *column) {
  const uint8_t *p = NDFetch(node, FormCursorNode::kSize);
  if (!p) return false;
  const TreePoolHandle ref = BYTGetU16LE(p + FormCursorNode::kOperand);
  const uint8_t *r = NDFetch(ref, FormRefNode::kSize);
  if (!r) return false;
  const TreePoolHandle first = BYTGetU16LE(r + FormRefNode::kFirst), second = BYTGetU16LE(r + FormRefNode::kSecond);
  return FMEvalInteger(first, row) && FMEvalInteger(second, column);
}

// Checks the position first, for both codes, so a bad one is reported even when no display is
// open. XS_CURSOR_TWO then moves the display's editing cursor, and the other code moves the
// window's or terminal's cursor.
int16_t cursorStatement(int16_t code, TreePoolHandle node) {
  FormRuntimeState *s = FMLive();
  int32_t row = 0, column = 0;
  if (!position(node, &row, &column)) return FM_ERR_POSITION;
  const int window = FMOutputWindow();
  int height = 0, width = 0;
  const WMWindow *w = WMWindowAt(window);
  // The limits are the window's own size for XS_CURSOR_TWO and in a console window, else the
  // terminal's, with 24 by 80 when it cannot tell. Without a window both limits stay 0 and every
  // position is refused.
  if (code == XS_CURSOR_TWO || consoleWindow()) {
    if (w) height = w->height, width = w->width;
  } else {
    const TerminalOps &t = TRMTerminal();
    height = t.rows ? t.rows() : 24;
    width = t.columns ? t.columns() : 80;
  }
  // Positions count from 1 and the limits are included: on 24 by 80, row 24 column 80 passes and
  // row 25 is an error.
  if (row < 1 || column < 1 || row > height || column > width) return FM_ERR_POSITION;
  if (code == XS_CURSOR_TWO) {
    if (!s) return 0;
    s->edit.cursorRow = int16_t(row);
    s->edit.cursorColumn = int16_t(column);
    s->movementKey = 0;
    // A requested field stays requested only while the new cursor lies inside its rectangle. A
    // field at row 5, column 10, 8 wide and 1 high holds columns 10 to 17 of row 5; column 18
    // drops the request.
    if (s->requested >= 0 && s->requested < s->nextInstance) {
      const FieldInstance *f = s->table[size_t(s->requested)];
      const int fieldWidth = f->definition ? std::max<int>(1, f->definition->record[CFR_WIDTH]) : 1;
      const int fieldHeight = f->definition ? std::max<int>(1, f->definition->record[CFR_HEIGHT]) : 1;
      if (row < f->row || row >= f->row + fieldHeight || column < f->column || column >= f->column + fieldWidth)
        s->requested = -1;
    }
    return 0;
  }
  // A framed window accepts the statement, but no cursor is moved for it.
  if (!FMWindowFramed(window)) {
    WMSetCursor(row, column, window);
    if (const TerminalOps &t = TRMTerminal(); t.setCursorPos) t.setCursorPos(row, column);
  }
  return 0;
}

}  // namespace

int16_t FMFieldStatement(TreePoolHandle node) {
  const int16_t code = NDWord(node, 0);
  FormRuntimeState *s = FMLive();
  if (code == XS_CURSOR_TWO || code == XS_CURSOR) return cursorStatement(code, node);
  const int16_t value = NDWord(node, kValue), mode = NDWord(node, kMode);
  // The navigation mode belongs to the window, so it is set before the check for a live display
  // and holds for one opened later.
  if (code == XS_FORM_FIELD_MOVE || code == XS_KEY_LIST)
    if (WMWindow *w = WMWindowAt(FMOutputWindow())) w->navigationMode = uint8_t(value);
  if (!s) return 0;
  if (code == XS_FORM_FIELD_MOVE) s->positioning = uint8_t(mode);
  if (code == XS_CURSOR_ONE) {
    s->positioning = uint8_t(mode);
    // Mode 2 leaves a pending forward tab as the movement key; another mode clears a key left from
    // before.
    s->movementKey = mode == kPositioningMoveOn ? int16_t(FM_KEY_TABFORWARD) : int16_t(0);
  }
  return 0;
}

// Only marks the fields and leaves the work to FMResetMarkedFields, which also resets a field that
// was of category 2 already. An error from the list returns before a value is changed.
int16_t FMResetFieldValues(TreePoolHandle node) {
  FormBuffer *b = live();
  FormRuntimeState *s = FMLive();
  if (!b || !s) return 0;
  const TreePoolHandle list = TreePoolHandle(NDWord(node, kResetList));
  if (list == TR_NULL_HANDLE) {
    for (int i = 0; i < s->nextInstance; ++i) markTransfer(nullptr, s->table[size_t(i)], i);
  } else if (int16_t rc = FMForEachField(list, markTransfer, nullptr, false)) {
    return rc;
  }
  FMResetMarkedFields();
  return 0;
}

void FMResetMarkedFields() {
  FormBuffer *b = live();
  FormRuntimeState *s = FMLive();
  if (!b || !s) return;
  for (int i = 0; i < s->nextInstance; ++i) resetValue(*s->table[size_t(i)]);
  // The list is taken before the values are stored, because the store may change the category that
  // identifies these fields.
  std::vector<FieldInstance *> reset;
  for (int i = 0; i < s->nextInstance; ++i)
    if (s->table[size_t(i)]->category == kCategoryTransfer) reset.push_back(s->table[size_t(i)]);
  FMStoreFormValues(b, FM_STORE_DEFAULTS, 1);
  // The displays show the defaults; a field without a variable is done too.
  for (FieldInstance *f : reset) {
    FMBuildDisplay(*f);
    if (f->category == kCategoryTransfer) f->category = 1;
  }
}

int16_t FMRequestDisplay(TreePoolHandle list) {
  FormRuntimeState *s = FMLive();
  if (!s) return 0;
  // Set before the walk, so the flag stays on even when the list returns an error.
  s->display.pendingDisplay = true;
  return FMForEachField(list, markDisplay, nullptr, true);
}

// Interactive programs switch fields directly; for others only the request is recorded here, and
// the current field stays as it is until the queue is worked off.
void FMRequestField(FieldInstance *f, int index) {
  FormRuntimeState *s = FMLive();
  if (!s || !f) return;
  if (WMCurrentProgram() == WMProgram::Interactive) {
    // The interactive program makes the field current at once, the cursor
    // on its first cell (the editing state follows it).
    s->edit.cursorRow = int16_t(f->row);
    s->edit.cursorColumn = int16_t(f->column);
    FMSetCurrentField(index);
    s->requested = index;
    s->movementKey = 0;
    return;
  }
  // The framed windows' control focus is the control layer's; the request
  // is queued alike.
  if (const FormEvent *top = FMQueuePeek(s->queue);
      top && (top->type == FM_EVENT_MOVE_TO || top->type == FM_EVENT_ENTER)) {
    FMQueueTrimRequest(s->queue);
    FMQueueDropAll(s->queue);
  }
  FMQueueEnterField(s->queue, f, nullptr, 0, 0);
  s->requested = index;
}

int16_t FMKeyEvent(TreePoolHandle node) {
  const uint8_t *p = NDFetch(node, KeyActionNode::kSize);
  if (!p) return 0;
  const int key = int16_t(BYTGet16LE(p + KeyActionNode::kKey));
  const TreePoolHandle list = BYTGetU16LE(p + KeyActionNode::kOperand);
  // A negative key has no scroll kind and runs the code as kind 0.
  const int kind = key < 0 ? 0 : FMScrollKind(key, FM_SCROLL_FIRST);
  // The attached code is kept by the agent across commands: it is put back
  // for the run and the caller's statements after it.
  if (list == TR_NULL_HANDLE) return FMRunObjectCode(0, kind, false, false, true);
  FormBuffer *b = live();
  if (!b) return 0;
  // The mark sits on the component's cache entry, so three listed fields of one component still
  // run its code once.
  auto mark = [](void *, FieldInstance *f, int) {
    if (f->definition && f->definition->entry && f->definition->entry->codeAttached) f->definition->entry->codeMarked = 1;
  };
  if (int16_t rc = FMForEachField(list, mark, nullptr, true)) return rc;
  int16_t result = 0;
  for (int i = 0; i <= b->lastUsed; ++i) {
    UICacheEntry &e = b->slots[size_t(i)];
    if (e.state != FM_STATE_CURRENT || !e.codeMarked) continue;
    // Cleared before the run, so a failing component does not carry its mark into the next key
    // event.
    e.codeMarked = 0;
    // An error does not stop the remaining components; the last nonzero result is returned.
    if (int16_t rc = FMRunObjectCode(e.object, kind, false, false, true)) result = rc;
  }
  return result;
}

void FMRebuildTabOrder() {
  FormRuntimeState *s = FMLive();
  if (!s) return;
  // The fields are remembered by pointer because the sort changes their indexes: a current field
  // that moves from index 2 to 0 is found again by its address.
  const FieldInstance *current = s->current >= 0 && s->current < s->nextInstance ? s->table[size_t(s->current)] : nullptr;
  const FieldInstance *requested =
      s->requested >= 0 && s->requested < s->nextInstance ? s->table[size_t(s->requested)] : nullptr;
  // All keys are computed before the sort, which would otherwise compare new keys with old ones.
  for (int i = 0; i < s->nextInstance; ++i) s->table[size_t(i)]->tabKey = FMTabOrderKey(s->table[size_t(i)]);
  FMSortFields();
  for (int i = 0; i < s->nextInstance; ++i) {
    if (s->table[size_t(i)] == current) s->current = i;
    if (s->table[size_t(i)] == requested) s->requested = i;
  }
}
