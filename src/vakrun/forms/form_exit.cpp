// The end of field input: the form system variables (FMReportFormExit,
// FMSetFormVariable), the store of the changed fields, and the evaluation
// of a field expression (FMEvalFieldExpr).
#include <algorithm>

#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_display.h"
#include "forms/events/form_events.h"
#include "forms/fields/field_table.h"
#include "forms/values/field_values.h"
#include "forms/windows/window_table.h"
#include "interpreter/eval/eval.h"
#include "interpreter/event_vars.h"
#include "interpreter/sys_vars.h"
#include "runtime/io/null_terminal.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"
#include "vakrun/forms/field_input.h"

namespace {

// Publishes how field input ended and stores what it changed. FMReportFormExit copies the live
// form's display and edit state into the shared event record, hands that record to the event
// variables, then walks the field instances and stores those that storedAtExit accepts, and last
// parks the terminal cursor. The other two functions stand apart from that path: one sets a single
// system variable, the other evaluates an expression tree into the caller's descriptor.
constexpr uint8_t kStateFormChanged = 0x01, kStateScrollingKey = 0x80;

// Whether the end of input stores the field: an editable field that takes
// input, whose display was changed or that holds no value of its variable.
bool storedAtExit(const FieldInstance &f) {
  if (!f.definition || !FMFieldEnterable(f) || !FMIsEditable(&f) || FMIsDisplayField(f)) return false;
  // An instance counts as changed while the in-step option is off.
  const bool changed = !FMHasOption(&f, FM_OPTION_IN_STEP);
  // The byte just before the value holds its mark, so f.value must point one byte into its
  // storage.
  const bool unset = f.value && f.value[-1] != FM_MARK_VALUE;
  return changed || unset;
}

void storeChangedFields(FormBuffer *b) {
  FormRuntimeState *s = b->state;
  for (int i = 0; i < s->nextInstance; ++i)
    if (storedAtExit(*s->table[size_t(i)])) FMStoreFieldValues(b, FM_STORE_VALUES, 0, i, 1);
}

}  // namespace

void FMReportFormExit(int exitType, int key, const FieldInstance *required) {
  FormRuntimeState *s = FMLive();
  if (!s) return;
  const FMDisplayState &d = s->display;
  EventInformation &e = FMEventInformation().info;
  e.transmitKey = int16_t(key);
  e.formNumber = d.eventForm;
  e.fieldNumber = d.eventField;
  e.occurrence = int16_t(d.eventOccurrence + 1);
  e.direction = int16_t(d.direction);
  e.cursorRow = s->edit.cursorRow;
  e.cursorColumn = s->edit.cursorColumn;
  // The event record outlives this call, so each flag is set or cleared on its own and the other
  // bits of state are kept.
  e.state = uint8_t(d.modified ? e.state | kStateFormChanged : e.state & ~kStateFormChanged);
  const bool scrolling = key >= 0 && FMKeyClass(key) != FM_CLASS_OTHER;
  e.state = uint8_t(scrolling ? e.state | kStateScrollingKey : e.state & ~kStateScrollingKey);
  // An exit type outside the name table, negative ones included, gives an empty name instead of an
  // index past the table.
  e.exitName = exitType >= 0 && exitType < FM_EXIT_NAMES ? FormExitNames[exitType] : "";
  // Reset first, or a failed field reported by an earlier exit would still show when this one has
  // none.
  e.required = FailedField{};
  if (required && required->definition) {
    e.required.failed = true;
    e.required.formNumber = required->definition->entry ? required->definition->entry->tabNumber : 0;
    e.required.fieldNumber = int16_t(BYTGet16LE(required->definition->record + CFR_NUMBER));
    e.required.occurrence = required->occurrence;
  }
  XSSetEventVariables(e);
  // Fields are stored only if the live buffer is open and owns the very state reported above.
  if (FormBuffer *b = FMTables().live; b && b->open && b->state == s) storeChangedFields(b);
  const TerminalOps &t = WMScreenTerminal();
  const int rows = t.rows ? t.rows() : 24;
  if (t.setCursorPos) t.setCursorPos(rows, 1);
  if (t.placeCursor) t.placeCursor();
}

void FMSetFormVariable(int id, const char *text, int number, int length) {
  // A null text selects the number, and length then plays no part.
  if (text) EVSetCellText(id, text, length);
  else EVSetCellInt16(id, int16_t(number));
}

int16_t FMEvalFieldExpr(TreePoolHandle expression, ValueDescriptor *target) {
  alignas(8) uint8_t scratch[EV_SCRATCH + 64];
  ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  ValueDescriptor bound{};
  EVBindNode(expression, &bound, 0, nullptr, nullptr, 0);
  EVEvalNode(expression, &v);
  // The result may still lie in the scratch area on this stack, so it is converted into the target
  // before the function returns.
  VALConvert(&v, target);
  return 0;
}
