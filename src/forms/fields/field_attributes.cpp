// Protection levels, the attributes a definition gives, visibility, secret
// and colours of a field instance (see field_attributes.h).
#include "forms/fields/field_attributes.h"

#include "forms/fields/field_table.h"
#include "runtime/values/bytes.h"
#include "windows/screen/window_device.h"

namespace {

// Definition bytes and bits that feed the attributes.
enum : uint8_t {
  // Keeps the run-time attributes of a field instance: its protection level, option and input
  // bits, visibility and colours. FMInitFieldAttributes builds them from the compiled definition,
  // and the setters change them later, marking the field for repaint where its look changes. A
  // field has its own level and one inherited from its group, and the higher of the two counts. A
  // group passes a changed effective level down to its members, so levels should be changed
  // through FMSetOwnLevel or FMSetLevel and not in the attribute byte.
  kFirstDisplayField = 0x01, kFirstTransmit = 0x02, kFirstProtected = 0x04, kFirstRequired = 0x08,
  kFirstAutoskip = 0x10, kFirstClearOnType = 0x20, kFirstDisabled = 0x40,
  kSecondReadOnly = 0x01, kSecondOption1 = 0x02, kSecondPartial = 0x04, kSecondRules = 0x08,
  kThirdKeepsProtection = 0x02,
  kControlOption2 = 0x10, kControlOption3 = 0x20,
};
enum : uint16_t { kNotifyChange = 1, kNotifyFocus = 2, kNotifyDoubleClick = 4, kNotifyOption4 = 8, kNotifyOption5 = 16 };
// Where a long (widget) record keeps its control flags byte and its
// notification word.
enum : int { kControlFlagsAt = CFR_WIDGET_143, kNotificationsAt = 152 };
// Control kinds whose level never changes, and those of this file.
enum : int16_t { kKindText = 1, kKindButton = 4, kKindMenuItem = 5, kKindGroupBox = 11, kKindImage = 12 };

void markRepaint(FieldInstance *f) { f->attributes.control |= FM_CONTROL_REPAINT; }

int effectiveOf(const FieldInstance *f) {
  const int own = FMOwnLevel(f), inherited = FMInheritedLevel(f);
  return own > inherited ? own : inherited;
}

}  // namespace

// The shift alone drops the notification and menu bits that share this byte, so no flag may be
// placed above the level.
int FMOwnLevel(const FieldInstance *f) { return f->attributes.level >> FM_LEVEL_SHIFT; }
int FMInheritedLevel(const FieldInstance *f) { return f->attributes.inherited & FM_INHERITED_MASK; }
int FMEffectiveLevel(const FieldInstance *f) { return effectiveOf(f); }
bool FMIsEditable(const FieldInstance *f) { return FMOwnLevel(f) == 0 && FMInheritedLevel(f) == 0; }
bool FMIsEnterable(const FieldInstance *f) {
  return FMOwnLevel(f) <= FM_LEVEL_READ_ONLY && FMInheritedLevel(f) <= FM_LEVEL_READ_ONLY;
}

// The strongest flag wins: a first flags byte of 0x44 has both the disabled and the protected bit
// and gives the disabled level.
int FMDefinitionLevel(const FieldDefinition &d) {
  if (d.record[CFR_FLAGS1] & kFirstDisabled) return FM_LEVEL_DISABLED;
  if (d.record[CFR_FLAGS1] & kFirstProtected) return FM_LEVEL_PROTECTED;
  if (d.record[CFR_FLAGS2] & kSecondReadOnly) return FM_LEVEL_READ_ONLY;
  return FM_LEVEL_EDITABLE;
}
bool FMDefinitionNotEditable(const FieldDefinition &d) { return FMDefinitionLevel(d) != FM_LEVEL_EDITABLE; }
bool FMIsDisplayField(const FieldDefinition &d) { return d.record[CFR_FLAGS1] & kFirstDisplayField; }
bool FMDefinitionKeepsProtection(const FieldDefinition &d) { return d.record[CFR_FLAGS3] & kThirdKeepsProtection; }

void FMSetOwnLevel(FieldInstance *f, int level) {
  const int16_t kind = f->definition ? f->definition->controlKind : 0;
  // These kinds keep their own level, but FMInheritLevel can still change what they inherit.
  if (kind == kKindText || kind == kKindGroupBox || kind == kKindImage) return;
  if (level == FMOwnLevel(f)) return;
  // Effective levels are compared, not own ones. If a field inherits the protected level, making
  // its own level read only changes nothing that counts, so neither its members nor its repaint
  // mark are touched.
  const int before = effectiveOf(f);
  FieldAttributes &a = f->attributes;
  a.level = uint8_t((a.level & ~FM_LEVEL_MASK) | (level << FM_LEVEL_SHIFT));
  const int after = effectiveOf(f);
  if (before != after && f->groupFlag) FMInheritLevel(f);
  // Only a step into or out of the disabled level asks for a repaint; a change from editable to
  // read only does not.
  if ((before == FM_LEVEL_DISABLED) != (after == FM_LEVEL_DISABLED)) markRepaint(f);
}

// The flags are ranked, not combined: protect and readOnly together give the protected level, and
// disable overrides both.
void FMSetLevel(FieldInstance *f, bool protect, bool readOnly, bool disable) {
  FMSetOwnLevel(f, disable ? FM_LEVEL_DISABLED
                   : protect ? FM_LEVEL_PROTECTED
                   : readOnly ? FM_LEVEL_READ_ONLY
                              : FM_LEVEL_EDITABLE);
}

// Writes the group's effective level into the inherited bits of its members and goes down into
// nested groups. The members' own levels stay untouched, so when the group becomes editable again
// each member falls back to its own level.
void FMInheritLevel(FieldInstance *group) {
  const int level = effectiveOf(group);
  for (FieldInstance *m : group->children) {
    // The list may hold the group itself; without this test it would inherit its own level and
    // could not be lowered again.
    if (!m || m == group) continue;
    const int before = effectiveOf(m);
    m->attributes.inherited = uint8_t((m->attributes.inherited & ~FM_INHERITED_MASK) | level);
    const int after = effectiveOf(m);
    if ((before == FM_LEVEL_DISABLED) != (after == FM_LEVEL_DISABLED)) markRepaint(m);
    // The descent stops at a nested group whose effective level did not move, since its members
    // would inherit the same value as before.
    if (before != after && m->groupFlag) FMInheritLevel(m);
  }
}

void FMAttrsFromDefinition(FieldInstance *f) {
  const FieldDefinition *d = f->definition;
  if (!d || d->controlKind == 0) return;
  FieldAttributes &a = f->attributes;
  const uint8_t first = d->record[CFR_FLAGS1], second = d->record[CFR_FLAGS2];
  // A short record has no widget bytes, so zero is used for both and the bits fed from them are
  // cleared.
  const uint8_t control = d->extended ? d->record[kControlFlagsAt] : 0;
  const uint16_t notify = d->extended ? BYTGetU16LE(d->record + kNotificationsAt) : 0;
  // Clears as well as sets, so a repeated call returns these bits to the definition's values and
  // drops what FMSetOption or FMSetInput changed in them.
  auto bit = [](uint8_t &byte, uint8_t b, bool on) { byte = on ? uint8_t(byte | b) : uint8_t(byte & ~b); };
  bit(a.options, FM_OPTION_1, second & kSecondOption1);
  bit(a.options, FM_OPTION_PARTIAL, second & kSecondPartial);
  // The rules option is also set without its flag when the definition has a fourth text that is
  // not empty.
  bit(a.options, FM_OPTION_RULES, (second & kSecondRules) || (d->text4.text && d->text4.length > 0));
  bit(a.options, FM_OPTION_2, control & kControlOption2);
  bit(a.options, FM_OPTION_3, control & kControlOption3);
  bit(a.options, FM_OPTION_FOCUS, notify & kNotifyFocus);
  bit(a.input, FM_INPUT_TRANSMIT, first & kFirstTransmit);
  bit(a.input, FM_INPUT_REQUIRED, first & kFirstRequired);
  bit(a.input, FM_INPUT_AUTOSKIP, first & kFirstAutoskip);
  bit(a.input, FM_INPUT_CLEAR_ON_TYPE, first & kFirstClearOnType);
  bit(a.level, FM_LEVEL_DOUBLE_CLICK, notify & kNotifyDoubleClick);
  bit(a.level, FM_LEVEL_CHANGE, notify & kNotifyChange);
  bit(a.level, FM_LEVEL_OPTION_4, notify & kNotifyOption4);
  bit(a.level, FM_LEVEL_OPTION_5, notify & kNotifyOption5);
  // The compiled records carry no minimum length of their own.
  a.minimumLength = 0;
  f->scroll = 0;
}

void FMInitFieldAttributes(FieldInstance *f) {
  f->attributes = FieldAttributes{};
  FieldAttributes &a = f->attributes;
  a.state = FM_STATE_CREATED;
  if (!f->definition) return;
  const FieldDefinition &d = *f->definition;
  f->display = d.record[CFR_ATTRIBUTES];
  // This assigns the whole byte, so it must come before the menu bar bit and the notification bits
  // are added to it.
  a.level = uint8_t(FMDefinitionLevel(d) << FM_LEVEL_SHIFT);
  if (d.controlKind == kKindMenuItem) a.level |= FM_LEVEL_MENU_BAR;
  if (!FMIsDisplayField(d)) a.control |= FM_CONTROL_INPUT;
  // A field without a value counts as blank and starts as empty.
  if (FMValueIsBlank(f)) a.input |= FM_INPUT_EMPTY;
  if (f->foreground == 0) a.state |= FM_STATE_FG_DEFAULT;
  if (f->background == 0) a.control |= FM_CONTROL_BG_DEFAULT;
  a.foreground = f->foreground ? GetSysColor(f->foreground) : FM_COLOUR_NONE;
  if (d.label.text && d.label.length > 0) a.label.assign(d.label.text, size_t(d.label.length));
  FMAttrsFromDefinition(f);
  // A new instance shows its edit text, in step with its value.
  a.options |= FM_OPTION_IN_STEP | FM_OPTION_EDIT_SHOWN;
  if (!(f->display & FM_SHOW_INVISIBLE)) a.control |= FM_CONTROL_SHOWN;
}

void FMSetVisible(FieldInstance *f, bool visible) {
  FieldAttributes &a = f->attributes;
  const bool shown = !(f->display & FM_SHOW_INVISIBLE);
  // The display bit decides whether there is anything to do; the shown bit in control mirrors it,
  // so the two must change together.
  if (shown == visible) return;
  if (visible) {
    f->display &= uint8_t(~FM_SHOW_INVISIBLE);
    a.control |= FM_CONTROL_SHOWN;
  } else {
    f->display |= FM_SHOW_INVISIBLE;
    a.control &= uint8_t(~FM_CONTROL_SHOWN);
  }
  markRepaint(f);
}

void FMSetSecret(FieldInstance *f, bool on) {
  const bool secret = f->display & FM_SHOW_SECRET;
  if (secret == on) return;
  f->display = on ? uint8_t(f->display | FM_SHOW_SECRET) : uint8_t(f->display & ~FM_SHOW_SECRET);
  markRepaint(f);
}

namespace {

// The colour code a field takes (a push button given 0 its slot instead of
// the window's default) with its default bit; -1 when nothing changes.
int takeColour(FieldInstance *f, int code, uint8_t &flags, uint8_t defaultBit, uint8_t current, int buttonSlot) {
  const bool isDefault = flags & defaultBit;
  // Nothing changes when the default is asked for and already set, or when the same explicit code
  // is given again: with current 4 and no default bit, code 4 returns -1 while code 0 goes on.
  if ((code == 0 && isDefault) || (code != 0 && !isDefault && code == current)) return -1;
  // A hidden field is not marked here; FMSetVisible marks it when it is shown again.
  if (!(f->display & FM_SHOW_INVISIBLE)) markRepaint(f);
  const bool button = f->definition && f->definition->controlKind == kKindButton;
  if (button && code == 0) code = buttonSlot;
  // The default bit follows the code after the button's slot has replaced 0, so a button that got
  // a slot other than 0 no longer counts as default.
  flags = code == 0 ? uint8_t(flags | defaultBit) : uint8_t(flags & ~defaultBit);
  return code;
}

}  // namespace

void FMSetForeground(FieldInstance *f, int code) {
  FieldAttributes &a = f->attributes;
  code = takeColour(f, code, a.state, FM_STATE_FG_DEFAULT, f->foreground, FM_BUTTON_FOREGROUND_SLOT);
  if (code < 0) return;
  f->foreground = uint8_t(code);
  a.foreground = code ? GetSysColor(code) : FM_COLOUR_NONE;
}

void FMSetBackground(FieldInstance *f, int code) {
  FieldAttributes &a = f->attributes;
  code = takeColour(f, code, a.control, FM_CONTROL_BG_DEFAULT, f->background, FM_BUTTON_BACKGROUND_SLOT);
  if (code < 0) return;
  f->background = uint8_t(code);
  // The control's background colour is kept only in framed windows.
  const FormRuntimeState *s = FMLive();
  // The default bit tested here is the one takeColour has just updated through its reference.
  if (s && s->windowed && !(a.control & FM_CONTROL_BG_DEFAULT)) a.background = GetSysColor(code);
}

bool FMValueIsBlank(const FieldInstance *f) {
  // A null value or a length of 0 skips the loop and counts as blank. Only spaces are blank: a tab
  // or a zero byte makes the value count as filled.
  for (int i = 0; f->value && i < f->valueLength; ++i)
    if (f->value[i] != ' ') return false;
  return true;
}

// If bit holds several flags, one of them being set is enough.
bool FMHasInput(const FieldInstance *f, uint8_t bit) { return f->attributes.input & bit; }
bool FMHasOption(const FieldInstance *f, uint8_t bit) { return f->attributes.options & bit; }
void FMSetInput(FieldInstance *f, uint8_t bit, bool on) {
  f->attributes.input = on ? uint8_t(f->attributes.input | bit) : uint8_t(f->attributes.input & ~bit);
}
void FMSetOption(FieldInstance *f, uint8_t bit, bool on) {
  f->attributes.options = on ? uint8_t(f->attributes.options | bit) : uint8_t(f->attributes.options & ~bit);
}
