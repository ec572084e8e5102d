// FMLoadFieldValues, FMStoreFieldValues and FMSameFieldBinding.
#include "forms/values/field_values.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "forms/events/form_events.h"
#include "forms/values/item_text.h"
#include "interpreter/event_vars.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

namespace {

// Moves data between the fields of the open display and the variables they are bound to. A load
// reads each variable into a scratch buffer and fills the field's value area, its marker byte and
// its display; a store turns each field, or its default, into trimmed text and assigns that to the
// variable. Both directions skip the fields that loadable rejects and address a variable through a
// node from variableOf, stopping when no node can be made. A separate check tells whether two
// fields share one binding.
constexpr uint8_t kNotEnterable = 1;
enum : uint8_t { kKindText = 1, kKindNumeric = 2, kKindDate = 3, kKindMask = 0x0f };
constexpr int kMenuItemKind = 5, kRadioKind = 4;

// Only the low four bits carry the kind, so a byte of 0x13 still counts as a date.
uint8_t kindOf(const FieldDefinition &d) { return d.record[CFR_KIND] & kKindMask; }
int16_t widthOf(const FieldDefinition &d) { return int16_t(BYTGet16LE(d.record + CFR_LENGTH)); }

// Both loops rely on this test before they dereference the definition and the value pointer; a
// negative offset or variable id marks a field without a binding.
bool loadable(const FieldInstance &f) {
  const FieldDefinition *d = f.definition;
  return d && d->valueOffset >= 0 && d->variable >= 0 && f.value;
}

// The variable request of a field: a variable reference of the field's
// value type and width.
TreePoolHandle variableOf(const FieldDefinition &d) {
  VarRefNode v;
  v.kind = EK_VARIABLE;
  // Numeric fields are requested as character data too; only a date gets its own type, with the
  // fixed length 8 in place of the field's width.
  v.type = kindOf(d) == kKindDate ? VAL_DATE : VAL_CHAR;
  v.length = kindOf(d) == kKindDate ? int16_t(8) : widthOf(d);
  v.objectId = d.variable;
  return NDNew(v);
}

}  // namespace

void FMLoadFieldValues(FormBuffer *b) {
  FormRuntimeState *s = b->state;
  for (int i = 0; i < s->nextInstance; ++i) {
    // Instances are counted from slot 1, so index i addresses slot i + 1.
    FieldInstance &f = s->instances[size_t(i) + 1];
    if (!loadable(f)) continue;
    const FieldDefinition &d = *f.definition;
    const int width = widthOf(d);
    TreePoolHandle variable = variableOf(d);
    if (variable == TR_NULL_HANDLE) break;  // no room: the fields loaded so far stay
    // Byte 0 is read below as the state and the text starts at byte 1 with a capacity of width +
    // 1: a field of width 10 asks for 12 bytes.
    char *room = FMScratchAlloc(size_t(width) + 2);
    int16_t length = 0;
    XSVariableToText(variable, room + 1, width + 1, &length);
    // Blanking first pads a shorter text on the right and removes what the field held before.
    std::memset(f.value, ' ', size_t(width));
    if (room[0] == char(VAL_STATE_VALUE)) {
      std::memcpy(f.value, room + 1, size_t(std::min<int>(length, width)));
      // The marker lies directly before the value, so f.value must point at least one byte into
      // its storage.
      f.value[-1] = FM_MARK_VALUE;
    } else {
      const int n = std::min<int>(d.defaultText.length, width);
      if (n > 0) std::memcpy(f.value, d.defaultText.text, size_t(n));
      f.value[-1] = FM_MARK_DEFAULT;
    }
    FMApplyCase(d, f.value, width);
    FMBuildDisplay(f);
    FMScratchFree(room);
  }
  b->valuesLoaded = true;
}

void FMRefreshForm(FormBuffer *b) { FMLoadFieldValues(b); }

// Takes the default, the edited display or the raw value, in that order of choice. The result is
// cut to room - 1 characters by snprintf.
void FMStoreText(FieldInstance &f, int source, char *out, int room) {
  const FieldDefinition &d = *f.definition;
  const bool numberLike = kindOf(d) == kKindNumeric || kindOf(d) == kKindDate;
  std::string text;
  if (source == FM_STORE_DEFAULTS) {
    text.assign(d.defaultText.text ? d.defaultText.text : "", size_t(std::max<int16_t>(d.defaultText.length, 0)));
  } else if (f.displayText && !FMHasOption(&f, FM_OPTION_IN_STEP)) {
    // An edited display goes back into the value.
    std::vector<char> taken(size_t(FMDisplayRoom(f)) + 16);
    const int n = MSKTakeDisplay(f, taken.data(), int(taken.size()));
    text.assign(taken.data(), size_t(n));
    // Unfilled places of a date count as zeros: "2024__01" becomes "20240001".
    if (kindOf(d) == kKindDate) std::replace(text.begin(), text.end(), '_', '0');
  } else {
    text.assign(reinterpret_cast<const char *>(f.value), size_t(widthOf(d)));
    if (kindOf(d) == kKindDate) std::replace(text.begin(), text.end(), '_', '0');
  }
  // For an all-blank text the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the next line supplies the substitute.
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.empty()) text = numberLike ? "0" : " ";
  std::snprintf(out, size_t(room), "%s", text.c_str());
}

int FMStoreFieldValues(FormBuffer *b, int source, int selection, int first, int count) {
  FormRuntimeState *s = b->state;
  int walked = 0;
  // The range is clipped to the existing instances: with first 3, count 5 and 6 instances the loop
  // covers 3 to 5 and returns 3. Skipped fields count as walked.
  const int end = std::min(first + count, s->nextInstance);
  for (int i = std::max(first, 0); i < end; ++i, ++walked) {
    FieldInstance &f = *s->table[size_t(i)];
    if (!loadable(f)) continue;
    if (selection != 0 && f.category != 2) continue;
    char text[1024];
    FMStoreText(f, source, text, int(sizeof text));
    TreePoolHandle variable = variableOf(*f.definition);
    if (variable == TR_NULL_HANDLE) break;
    XSSetVariableFromText(variable, text);
    // Storing takes the field out of category 2, so a later store with a selection passes over it
    // until the category is set again.
    if (f.category == 2) f.category = 1;
  }
  return walked;
}

int FMStoreFormValues(FormBuffer *b, int source, int selection) {
  int n = FMStoreFieldValues(b, source, selection, 0, b->state->nextInstance);
  if (selection == 0) FMPublishEventInformation();
  return n;
}

int FMSameFieldBinding(const FieldInstance *a, const FieldInstance *c) {
  if (!a || !c || !a->definition || !c->definition) return 0;
  const FieldDefinition &x = *a->definition, &y = *c->definition;
  if (y.controlKind != kMenuItemKind) {
    if (x.entry != y.entry) return 0;
    // The occurrence matters only for a field bound to a variable.
    if (x.variable >= 0 && a->occurrence != c->occurrence) return 0;
    return x.variable == y.variable ? 1 : 0;
  }
  // A menu item as second field matches only a radio field of the same entry; other pairs raise
  // the error with the second field's names and give 0.
  if (x.entry == y.entry && x.controlKind == kRadioKind) return 1;
  auto trimmed = [](const FMText &t) {
    std::string s(t.text ? t.text : "", size_t(std::max<int16_t>(t.length, 0)));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  ERRPushText(2, trimmed(y.label).c_str());
  ERRPushText(3, trimmed(y.text4).c_str());
  ERRRaise(FM_ERR_RADIO_BINDING);
  return 0;
}
