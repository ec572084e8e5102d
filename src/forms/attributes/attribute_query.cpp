// The attribute query of the evaluator, the check, radio and menu items,
// and the control counter (see attribute_change.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "forms/attributes/attribute_change.h"
#include "forms/cache/form_buffer.h"
#include "forms/fields/field_table.h"
#include "forms/form_statements.h"
#include "forms/statements/field_refs.h"
#include "forms/windows/window_statements.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"

namespace {

enum : uint8_t { kThirdOption2Alone = 0x20, kCategoryRedisplay = 3, kCategoryTransfer = 2 };
enum : int16_t { kKindCheck = 3, kKindMenuItem = 5, kKindRadioGroup = 9 };
enum : int16_t { kItemRadio = 3 };

const char *flag(bool on) { return on ? "1" : "0"; }

struct FirstOf {
  FieldInstance *field = nullptr;
};

// The text of an on-text or off-text of a check item (its fourth and
// fifth texts).
std::string itemText(const FieldInstance *f, bool on) {
  const FMText &t = on ? f->definition->text4 : f->definition->text5;
  return std::string(t.text ? t.text : "", size_t(std::max<int16_t>(t.length, 0)));
}

void setValueText(FieldInstance *f, const std::string &text) {
  // A field without value storage is left untouched, its in-step bit included. Otherwise the text
  // is blank-padded or cut: "Yes" in a value of 5 gets two blanks, in a value of 2 it becomes
  // "Ye".
  if (!f->value || f->valueLength <= 0) return;
  std::memset(f->value, ' ', size_t(f->valueLength));
  std::memcpy(f->value, text.data(), std::min(text.size(), size_t(f->valueLength)));
  f->attributes.options &= uint8_t(~FM_OPTION_IN_STEP);
}

}  // namespace

// Returns 0 for a number it does not know and leaves text as it was; FMQueryAttribute has blanked
// it beforehand. For a known number all 256 characters are written, so the buffer must hold that
// many, and there is no terminating zero.
int FMGetAttribute(const FieldInstance *f, int number, char *text) {
  const FieldAttributes &a = f->attributes;
  const uint8_t d = f->display;
  std::string answer;
  switch (number) {
    case 6: answer = flag(d & FM_SHOW_SECRET); break;
    case 10: answer = flag(a.input & FM_INPUT_CLEAR_ON_TYPE); break;
    case 11: answer = flag(a.input & FM_INPUT_AUTOSKIP); break;
    case 13: case 45: answer = flag(d & FM_SHOW_BLINK); break;
    case 28: answer = flag(d & FM_SHOW_INVISIBLE); break;
    // Compares by rank, so a level above protected answers 1 as well, and it is enough that either
    // the field itself or what it inherits has it. Number 48 asks for exactly the disabled level.
    case 32: answer = flag(FMOwnLevel(f) >= FM_LEVEL_PROTECTED || FMInheritedLevel(f) >= FM_LEVEL_PROTECTED); break;
    case 33: answer = flag(a.input & FM_INPUT_REQUIRED); break;
    case 35: answer = flag(d & FM_SHOW_REVERSE); break;
    case 36: answer = flag(a.input & FM_INPUT_TRANSMIT); break;
    case 37: answer = flag(FMIsEditable(f)); break;
    case 46: case 49: answer = flag(d & FM_SHOW_GRAPHICS); break;
    case 47: case 51: answer = flag(d & FM_SHOW_HIGHLIGHT); break;
    case 48: answer = flag(FMOwnLevel(f) == FM_LEVEL_DISABLED || FMInheritedLevel(f) == FM_LEVEL_DISABLED); break;
    case 50: answer = flag(d & FM_SHOW_UNDERLINE); break;
    case 55: answer = std::to_string(f->background); break;
    case 56: answer = std::to_string(f->foreground); break;
    case 57: answer = flag(a.options & FM_OPTION_3); break;
    case 59: {
      const bool alone = f->definition && (f->definition->record[CFR_FLAGS3] & kThirdOption2Alone);
      // Option 2 counts only together with transmit, unless the definition's bit lets it stand
      // alone: option on, transmit off and no such bit gives 0.
      answer = flag((a.options & FM_OPTION_2) && (alone || (a.input & FM_INPUT_TRANSMIT)));
      break;
    }
    case 61: answer = a.label.empty() ? " " : a.label; break;
    case 62: answer = flag(a.level & FM_LEVEL_CHANGE); break;
    case 63: answer = flag(a.options & FM_OPTION_FOCUS); break;
    case 64: answer = flag(a.level & FM_LEVEL_DOUBLE_CLICK); break;
    case 70: answer = flag(a.level & FM_LEVEL_OPTION_4); break;
    case 87: answer = flag(FMEffectiveLevel(f) == FM_LEVEL_READ_ONLY); break;
    case 92: answer = flag(a.options & FM_OPTION_1); break;
    case 93: answer = flag(a.options & FM_OPTION_PARTIAL); break;
    case 94: answer = flag(a.options & FM_OPTION_RULES); break;
    case 95: answer = flag(a.checked); break;
    default: return 0;
  }
  std::memset(text, ' ', FM_ATTRIBUTE_TEXT);
  std::memcpy(text, answer.data(), std::min(answer.size(), size_t(FM_ATTRIBUTE_TEXT)));
  return 1;
}

// Returns 0 both for a failed reference and for an unknown attribute number; only *error tells
// them apart.
int FMQueryAttribute(TreePoolHandle list, int number, char *text, int16_t *error) {
  *error = 0;
  std::memset(text, ' ', FM_ATTRIBUTE_TEXT);
  // The walk gives every selected field; the first of the list counts.
  FirstOf first;
  // The callback type is a plain function pointer, so the lambda cannot capture and gets its state
  // through data.
  auto take = [](void *data, FieldInstance *f, int) {
    FirstOf *o = static_cast<FirstOf *>(data);
    if (!o->field) o->field = f;
  };
  *error = FMForEachField(list, take, &first, false);
  // The walk covers the whole list, so a later node that selects nothing fails the query even
  // though an earlier node found a field.
  if (*error) return 0;
  // The walk also returns 0 without a field when a component reference matches nothing, when there
  // was no field to look at or when no display is live. Those cases become the same error here.
  if (!first.field) {
    *error = FM_ERR_NO_FIELD;
    return 0;
  }
  return FMGetAttribute(first.field, number, text);
}

// The answer behind FMQueryFieldAttribute (its reference checked): a
// reference that selects no field raises 3508.
int FMQueryAttribute(TreePoolHandle reference, int number, char *text) {
  int16_t error = 0;
  const int answered = FMQueryAttribute(reference, number, text, &error);
  // Raised here and not in the longer overload, whose callers get the code back to deal with
  // themselves.
  if (error) ERRRaise(error);
  return answered;
}

void FMMenuCheckState(FieldInstance *f, bool on) {
  if (!f || !f->definition) return;
  // A plain check item toggles in FMSelectCheckItem without a direction, so one already in the
  // wanted state must stop here, or a second "on" would switch it off.
  if ((f->attributes.checked != 0) == on) return;
  FMSelectCheckItem(f);
  // Comes after the selection, because writing the value text there takes this bit off.
  f->attributes.options |= FM_OPTION_IN_STEP;
  f->category = kCategoryTransfer;
}

void FMSelectCheckItem(FieldInstance *f) {
  // Any level other than 0, the field's own or an inherited one, leaves the item as it is.
  if (!f || !f->definition || FMOwnLevel(f) != 0 || FMInheritedLevel(f) != 0) return;
  FieldDefinition &d = *f->definition;
  FieldAttributes &a = f->attributes;
  if (d.controlKind == kKindCheck && d.itemKind != kItemRadio) {
    // This kind keeps its state in checkState and not in checked, and no value text is written
    // here. Any state other than 0 goes back to 0.
    a.checkState = uint8_t(a.checkState == 0 ? 1 : 0);
    a.options &= uint8_t(~FM_OPTION_IN_STEP);
    return;
  }
  const bool radio = d.itemKind == kItemRadio || (d.controlKind == kKindMenuItem && d.itemKind == kItemRadio);
  if (!radio) {
    // A check item toggles.
    a.checked = int16_t(a.checked ? 0 : 1);
    setValueText(f, itemText(f, a.checked));
    return;
  }
  // A radio item: the other checked members of its group are unchecked.
  FieldInstance *group = f->parent;
  FormRuntimeState *s = FMLive();
  for (int i = 0; s && i < s->nextInstance; ++i) {
    FieldInstance *o = s->table[size_t(i)];
    // Membership is an equal parent, so radio items without a parent form one group among
    // themselves. The new item is skipped and gets its state after the loop.
    if (!o || o == f || !o->definition || o->parent != group || !o->attributes.checked) continue;
    if (o->definition->itemKind != kItemRadio) continue;
    o->attributes.checked = 0;
    setValueText(o, itemText(o, false));
    if (group) {
      auto &list = group->attributes.checkedMembers;
      // Keeps the group's list to members that are still checked; the new one is added once the
      // others are out.
      list.erase(std::remove(list.begin(), list.end(), o), list.end());
    }
  }
  if (group) group->attributes.checkedMembers.push_back(f);
  a.checked = 1;
  setValueText(f, itemText(f, true));
  // A radio group control takes the on-text of the chosen item as its own value.
  if (group && group->definition && group->definition->controlKind == kKindRadioGroup)
    setValueText(group, itemText(f, true));
}

// Here data is the change itself, not the wrapper applyOne expects. Set flags come before clear
// flags, so disable together with a clear of protect ends editable.
void FMMenuItemCallback(void *data, FieldInstance *f, int) {
  const AttributeChange &c = *static_cast<const AttributeChange *>(data);
  if (!f || !f->definition) return;
  const FieldDefinition &d = *f->definition;
  if (c.set & FM_ATTR_RESET) {
    // A reset does not end the call: the remaining flags are applied on top of the definition's
    // state.
    FMSetOwnLevel(f, (d.record[CFR_FLAGS1] & 0x40) ? FM_LEVEL_DISABLED : FM_LEVEL_EDITABLE);
    FMSetSecret(f, d.record[CFR_ATTRIBUTES] & FM_SHOW_SECRET);
    f->attributes.label.assign(d.label.text ? d.label.text : "", size_t(std::max<int16_t>(d.label.length, 0)));
  }
  if ((c.set & FM_ATTR_ALL_OFF) && !(c.set & FM_ATTR_SECRET)) FMSetSecret(f, false);
  if (c.set & FM_ATTR_SECRET) FMSetSecret(f, true);
  if (c.set & FM_ATTR_DISABLE) FMSetOwnLevel(f, FM_LEVEL_DISABLED);
  if (c.set & FM_ATTR_CHECKED) FMMenuCheckState(f, true);
  // Tested before the clear word is handled, so a label that comes with a clear of the secret is
  // still judged by the old display bit.
  if (c.set & FM_ATTR_LABEL && !(f->display & FM_SHOW_SECRET)) {
    f->attributes.label = WMEvalText(c.label);
    f->attributes.labelOwn = true;
  }
  if (c.clear & FM_ATTR_PROTECT) FMSetOwnLevel(f, FM_LEVEL_EDITABLE);
  if (c.clear & FM_ATTR_SECRET) FMSetSecret(f, false);
  if (c.clear & FM_ATTR_CHECKED) FMMenuCheckState(f, false);
}

void FMMarkRedisplayFromStart(void *, FieldInstance *f, int) {
  // No null test is needed in the walk, which passes on only fields that exist and have a
  // definition.
  f->scroll = 0;
  f->category = kCategoryRedisplay;
}

void FMResetControlCounter() {
  if (FormRuntimeState *s = FMLive()) s->controlCounter = 0;
}
int16_t FMNextControlNumber() {
  FormRuntimeState *s = FMLive();
  // The first number after a reset is 1, so 0 tells the caller that no display is live.
  return s ? int16_t(++s->controlCounter) : int16_t(0);
}
