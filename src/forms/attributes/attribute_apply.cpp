// Applying an attribute change to a field and to a list, and the
// current-field highlight (see attribute_change.h). What the attributes
// mean to the controls of a framed window is the control layer's: here
// the control is only marked for repaint.
#include <cstring>

#include "forms/attributes/attribute_change.h"
#include "forms/attributes/field_statements.h"
#include "forms/cache/form_buffer.h"
#include "forms/fields/field_table.h"
#include "forms/windows/window_statements.h"
#include "forms/windows/window_table.h"

namespace {

// Definition bytes this file reads.
enum : uint8_t { kThirdMessageField = 0x01 };
// Control kinds whose protection a clear leaves alone.
enum : int16_t { kKindGroupBox = 11, kKindFrame = 14, kKindMenuItem = 5 };
enum : uint8_t { kCategoryRedraw = 4 };

bool windowed() {
  const FormRuntimeState *s = FMLive();
  return s && s->windowed;
}

// Either text is enough and a length of 0 counts as absent, so a field without a definition is not
// masked.
bool masked(const FieldInstance *f) {
  const FieldDefinition *d = f->definition;
  return d && (d->picture.length > 0 || d->displayMask.length > 0);
}

bool isEmpty(const FieldInstance *f) { return f->attributes.input & FM_INPUT_EMPTY; }

// Drops both state bits together with the characters, so that the state does not claim a picture
// the display no longer shows. The callers reach it only for an empty field, where no entered
// value can be wiped.
void blankDisplay(FieldInstance *f) {
  if (f->displayText && f->displayLength > 0) std::memset(f->displayText, ' ', size_t(f->displayLength));
  f->attributes.state &= uint8_t(~(FM_STATE_PICTURE | FM_STATE_MASK));
}

// A field that is not editable and empty shows its empty picture.
void emptyPicture(FieldInstance *f) {
  const FieldDefinition *d = f->definition;
  if (f->displayText && f->displayLength > 0 && d && d->picture.text) {
    std::memset(f->displayText, ' ', size_t(f->displayLength));
    // The shorter length wins: a picture of 8 in a display of 10 gives 8 characters and 2 blanks,
    // a picture of 12 is cut at 10.
    const int n = d->picture.length < f->displayLength ? d->picture.length : f->displayLength;
    std::memcpy(f->displayText, d->picture.text, size_t(n));
  }
  f->attributes.state |= FM_STATE_PICTURE;
  f->category = kCategoryRedraw;
}

void setBit(uint8_t &byte, uint8_t bit, bool on) { byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit); }

// The bits of the table that a set or clear word switches on or off.
struct Switch {
  uint32_t flag;
  // A member pointer, so that one loop can reach the input, options and level bytes alike.
  uint8_t FieldAttributes::*byte;
  uint8_t bit;
};
// An entry here is served by both the set loop and the clear loop of FMSetAttributes. Flags that
// do more than switch one bit, such as FM_ATTR_PARTIAL with its minimum length, have steps of
// their own there.
constexpr Switch kSwitches[] = {
    {FM_ATTR_TRANSMIT, &FieldAttributes::input, FM_INPUT_TRANSMIT},
    {FM_ATTR_AUTOSKIP, &FieldAttributes::input, FM_INPUT_AUTOSKIP},
    {FM_ATTR_REQUIRED, &FieldAttributes::input, FM_INPUT_REQUIRED},
    {FM_ATTR_CLEAR_ON_TYPE, &FieldAttributes::input, FM_INPUT_CLEAR_ON_TYPE},
    {FM_ATTR_OPTION_1, &FieldAttributes::options, FM_OPTION_1},
    {FM_ATTR_OPTION_2, &FieldAttributes::options, FM_OPTION_2},
    {FM_ATTR_OPTION_3, &FieldAttributes::options, FM_OPTION_3},
    {FM_ATTR_FOCUS_NOTIFY, &FieldAttributes::options, FM_OPTION_FOCUS},
    {FM_ATTR_CHANGE_NOTIFY, &FieldAttributes::level, FM_LEVEL_CHANGE},
    {FM_ATTR_DOUBLE_CLICK, &FieldAttributes::level, FM_LEVEL_DOUBLE_CLICK},
};
// The display bits of character mode (set word → display attribute byte).
struct DisplayBit {
  uint32_t flag;
  // The same attribute in two bytes: show is its bit in the field's display byte, text its bit in
  // textBits.
  uint8_t show, text;
};
constexpr DisplayBit kDisplayBits[] = {
    {FM_ATTR_UNDERLINE, FM_SHOW_UNDERLINE, FM_TEXT_UNDERLINE},
    {FM_ATTR_HIGHLIGHT, FM_SHOW_HIGHLIGHT, FM_TEXT_HIGHLIGHT},
    {FM_ATTR_GRAPHICS, FM_SHOW_GRAPHICS, FM_TEXT_GRAPHICS},
    {FM_ATTR_BLINK, FM_SHOW_BLINK, FM_TEXT_BLINK},
};

void resetFromDefinition(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  FieldAttributes &a = f->attributes;
  // These tests need the level the field had before the reset, so they must stay ahead of
  // FMSetOwnLevel. An empty field about to lose its editable level is blanked; one that was not
  // editable gets its picture.
  if ((a.state & (FM_STATE_PICTURE | FM_STATE_MASK)) || (d.picture.length > 0 && !windowed())) {
    if (FMDefinitionNotEditable(d) && isEmpty(f) && FMIsEditable(f)) blankDisplay(f);
    else if (!FMIsEditable(f) && isEmpty(f)) emptyPicture(f);
  }
  FMSetOwnLevel(f, FMDefinitionLevel(d));
  FMAttrsFromDefinition(f);
  FMSetBackground(f, d.record[CFR_BACKGROUND]);
  FMSetForeground(f, d.record[CFR_FOREGROUND]);
  // Emptiness follows from the value and not from the definition, so it is worked out anew.
  setBit(a.input, FM_INPUT_EMPTY, FMValueIsBlank(f));
  FMSetVisible(f, !(d.record[CFR_ATTRIBUTES] & FM_SHOW_INVISIBLE));
  FMSetSecret(f, d.record[CFR_ATTRIBUTES] & FM_SHOW_SECRET);
  f->display = d.record[CFR_ATTRIBUTES];
  a.control |= FM_CONTROL_REPAINT;
}

// The text attribute bits of a framed window's control, mirrored into the
// display attribute byte.
void framedTextBits(const AttributeChange &c, FieldInstance *f) {
  FieldAttributes &a = f->attributes;
  uint8_t bits = a.textBits;
  // All-off comes before the single flags: all-off with underline leaves underline alone. Within
  // the loop clear follows set, so a flag in both words ends off.
  if (c.set & FM_ATTR_ALL_OFF) bits = 0;
  for (const DisplayBit &b : kDisplayBits) {
    if (c.set & b.flag) bits |= b.text;
    if (c.clear & b.flag) bits &= uint8_t(~b.text);
  }
  // Unchanged bits cost no repaint, and the display byte is then left as it is too.
  if (bits == a.textBits) return;
  a.textBits = bits;
  for (const DisplayBit &b : kDisplayBits) setBit(f->display, b.show, bits & b.text);
  a.control |= FM_CONTROL_REPAINT;
}

void recountEnterable() {
  FormRuntimeState *s = FMLive();
  int n = 0;
  // Counts the whole table again instead of adjusting the old number, so a field that a list
  // selects twice cannot distort the result.
  for (int i = 0; i < s->nextInstance; ++i)
    if (FieldInstance *f = s->table[size_t(i)]; f && f->definition && !FMIsDisplayField(*f->definition) &&
                                                FMIsEnterable(f))
      ++n;
  s->enterable = n;
}

// The field's own attributes saved, or given back.
void saveOwn(FormRuntimeState *s, const FieldInstance *f) {
  // There is one slot, for one field at a time. It must be filled before the highlight goes on, or
  // the highlight would be saved as the field's own look.
  s->savedAttributes = f->attributes;
  s->display.savedDisplay = f->display;
  s->display.savedForeground = f->foreground;
  s->display.savedBackground = f->background;
}
void restoreOwn(const FormRuntimeState *s, FieldInstance *f) {
  // The whole attribute set goes back, not just what the highlight touched. A change meant to
  // outlast the highlight therefore has to be made between restoreOwn and saveOwn, as applyOne
  // does.
  f->attributes = s->savedAttributes;
  f->display = s->display.savedDisplay;
  f->foreground = s->display.savedForeground;
  f->background = s->display.savedBackground;
}

// The table index of a field (-1 when not in the table).
int tableIndexOf(const FormRuntimeState *s, const FieldInstance *f) {
  for (int i = 0; i < s->nextInstance; ++i)
    if (s->table[size_t(i)] == f) return i;
  return -1;
}

// The field that carries the active highlight (null when none).
FieldInstance *carrierOf(const FormRuntimeState *s) {
  // The highlighted member holds what FMInstanceIndex gave, with 0 stored for no carrier. Code
  // that needs the position in the table asks tableIndexOf.
  return s->display.highlightActive ? FMInstanceAt(s->display.highlighted) : nullptr;
}

AttributeChange highlightRecord(const FormRuntimeState *s) {
  // The list, label and scroll handles keep their null defaults, since only the two flag words and
  // the two colours of the highlight are stored.
  AttributeChange c;
  c.code = 118;
  c.set = s->highlightSet;
  c.clear = s->highlightClear;
  c.background = s->display.highlightBackground;
  c.foreground = s->display.highlightForeground;
  return c;
}

struct Applying {
  const AttributeChange *change;
};

void applyOne(void *data, FieldInstance *f, int index) {
  const AttributeChange &c = *static_cast<Applying *>(data)->change;
  FormRuntimeState *s = FMLive();
  // Example in character mode: the highlight is reverse and the change sets underline. The saved
  // display byte then gains underline only, while the field shows both; when the highlight moves
  // on, underline stays and reverse goes.
  if (f == carrierOf(s)) {
    // The highlighted field: its own attributes take the change, and the
    // highlight goes on top again.
    restoreOwn(s, f);
    FMSetAttributes(c, f, index);
    saveOwn(s, f);
    FMSetAttributes(highlightRecord(s), f, index);
    return;
  }
  FMSetAttributes(c, f, index);
}

}  // namespace

// Works on a copy of the change, because flags are added and dropped on the way. Reset comes
// first, then all-off, then the set word, then the clear word, so a switch flag present in both
// words ends off. Level tests are made before the level is altered.
void FMSetAttributes(const AttributeChange &change, FieldInstance *f, int index) {
  if (!f || !f->definition) return;
  AttributeChange c = change;
  FieldAttributes &a = f->attributes;
  const FieldDefinition &d = *f->definition;
  const bool framed = windowed();
  // The interactive program knows no disabled level: 0x40000000 adds
  // nothing there.
  if (WMCurrentProgram() == WMProgram::Interactive) c.set &= ~FM_ATTR_DISABLE;
  // 0x40000000 becomes 0x40000040, so the protect step below serves both and only picks a
  // different level. This follows the interactive test, or that program would still get the
  // protection.
  if (c.set & FM_ATTR_DISABLE) c.set |= FM_ATTR_PROTECT;
  if (c.set & FM_ATTR_RESET) {
    resetFromDefinition(f);
    // A reset on its own ends the two flag words here, and the clear flags beside it go no further
    // than the text bits of a framed window. Combined with other set flags, the reset is only the
    // starting point and both words are applied on top.
    if (c.set == FM_ATTR_RESET) {
      if (framed) framedTextBits(c, f);
      c.set = 0;
      c.clear = 0;
    }
  }
  if (c.set & FM_ATTR_ALL_OFF) {
    if (framed) {
      // A flag that is also in the set word is left alone, so it is not switched off just to be
      // switched on again. In character mode everything goes off and the later steps bring back
      // what is set.
      if (!(c.set & FM_ATTR_REVERSE)) f->display &= uint8_t(~FM_SHOW_REVERSE);
      if (!(c.set & FM_ATTR_INVISIBLE)) FMSetVisible(f, true);
      if (!(c.set & FM_ATTR_SECRET)) FMSetSecret(f, false);
    } else {
      FMSetVisible(f, true);
      FMSetSecret(f, false);
      f->display = 0;
    }
  }
  if (framed) {
    framedTextBits(c, f);
  } else {
    for (const DisplayBit &b : kDisplayBits)
      if ((c.set & b.flag) && !(f->display & b.show)) {
        f->display |= b.show;
        a.control |= FM_CONTROL_REPAINT;
      }
  }
  if (c.set & FM_ATTR_REVERSE) f->display |= FM_SHOW_REVERSE;
  if (c.set & FM_ATTR_INVISIBLE) FMSetVisible(f, false);
  if (c.set & FM_ATTR_SECRET) FMSetSecret(f, true);
  if (c.set & FM_ATTR_BACKGROUND) FMSetBackground(f, c.background);
  if (c.set & FM_ATTR_FOREGROUND) FMSetForeground(f, c.foreground);
  if (c.set & FM_ATTR_PROTECT) {
    // Must come before FMSetOwnLevel: afterwards the field no longer counts as editable and its
    // picture would stay on display.
    if (masked(f) && isEmpty(f) && FMIsEditable(f)) blankDisplay(f);
    FMSetOwnLevel(f, (c.set & FM_ATTR_DISABLE) ? FM_LEVEL_DISABLED : FM_LEVEL_PROTECTED);
  }
  if (c.set & FM_ATTR_READ_ONLY) {
    if (masked(f) && isEmpty(f) && FMIsEditable(f)) {
      blankDisplay(f);
      f->category = kCategoryRedraw;
    }
    // Runs after the protect step, so read-only is the level that remains when both flags are set.
    FMSetOwnLevel(f, FM_LEVEL_READ_ONLY);
  }
  bool cursorAgain = false;
  if (c.set & FM_ATTR_CURSOR) {
    FMRequestField(f, index);
    // The request above saw the field at its old level. When the same change also takes the
    // protection off, it is repeated once the field is editable.
    cursorAgain = c.clear & FM_ATTR_PROTECT;
  }
  if (c.set & FM_ATTR_PARTIAL) {
    a.options |= FM_OPTION_PARTIAL;
    a.minimumLength = 0;
  }
  // Setting restores what the definition says, so this can also switch the rules off when the
  // definition's bit is not set.
  if (c.set & FM_ATTR_VALIDATION) setBit(a.options, FM_OPTION_RULES, d.record[CFR_FLAGS2] & 0x08);
  for (const Switch &s : kSwitches)
    if (c.set & s.flag) a.*s.byte |= s.bit;
  if (c.set & FM_ATTR_CHECKED) FMMenuCheckState(f, true);
  if (c.set & FM_ATTR_LABEL) {
    a.label = c.label == TR_NULL_HANDLE ? std::string(d.label.text ? d.label.text : "", size_t(d.label.length > 0 ? d.label.length : 0))
                                         : WMEvalText(c.label);
    // Without an expression the definition's label comes back and the field no longer counts as
    // having its own.
    a.labelOwn = c.label != TR_NULL_HANDLE;
    a.control |= FM_CONTROL_REPAINT;
  }
  if (c.set & FM_ATTR_SCROLL_VALUES) {
    int32_t v = 0;
    // Each limit is replaced only when its expression gave a value, so a statement can change the
    // maximum alone.
    if (FMEvalInteger(c.minimum, &v)) a.scrollMinimum = v;
    if (FMEvalInteger(c.maximum, &v)) a.scrollMaximum = v;
    if (FMEvalInteger(c.lineStep, &v)) a.lineStep = v;
    if (FMEvalInteger(c.pageStep, &v)) a.pageStep = v;
  }
  if (c.extraSet & FM_EXTRA_OPTION_4) a.level |= FM_LEVEL_OPTION_4;
  if (c.extraClear & FM_EXTRA_OPTION_4) a.level &= uint8_t(~FM_LEVEL_OPTION_4);
  if ((c.clear & FM_ATTR_PROTECT) && !(d.record[CFR_FLAGS3] & kThirdMessageField) &&
      !FMDefinitionKeepsProtection(d) && d.controlKind != kKindGroupBox && d.controlKind != kKindFrame) {
    if (masked(f) && !framed) a.state |= FM_STATE_PICTURE;
    // The picture is laid out while the field still counts as not editable; after the next line
    // this test would fail.
    if (!FMIsEditable(f) && isEmpty(f)) emptyPicture(f);
    FMSetOwnLevel(f, FM_LEVEL_EDITABLE);
    if (cursorAgain) FMRequestField(f, index);
  }
  if (c.clear & FM_ATTR_SECRET) FMSetSecret(f, false);
  if (c.clear & FM_ATTR_REVERSE) f->display &= uint8_t(~FM_SHOW_REVERSE);
  // Framed windows had their clear flags handled in framedTextBits already.
  if (!framed)
    for (const DisplayBit &b : kDisplayBits)
      if (c.clear & b.flag) f->display &= uint8_t(~b.show);
  if (c.clear & FM_ATTR_INVISIBLE) FMSetVisible(f, true);
  if (c.clear & FM_ATTR_PARTIAL) a.options &= uint8_t(~FM_OPTION_PARTIAL);
  if (c.clear & FM_ATTR_VALIDATION) {
    a.options &= uint8_t(~FM_OPTION_RULES);
    a.input &= uint8_t(~FM_INPUT_INVALID);
    a.minimumLength = 0;
  }
  for (const Switch &s : kSwitches)
    if (c.clear & s.flag) a.*s.byte &= uint8_t(~s.bit);
  if (c.clear & FM_ATTR_CHECKED) FMMenuCheckState(f, false);
  if ((c.clear & FM_ATTR_SCROLL_VALUES) && d.entry) {
    UICacheEntry *e = d.entry;
    if (e->codeAttached) e->codeFollowUp = 0;
  }
  // The control's repaint is the control layer's; its mark is cleared here.
  if (framed && (a.control & FM_CONTROL_SHOWN)) a.control &= uint8_t(~FM_CONTROL_REPAINT);
}

int16_t FMApplyAttributeChange(const AttributeChange &change) {
  Applying data{&change};
  const int16_t rc = FMForEachField(change.list, applyOne, &data, windowed());
  // Looks at the flags that can alter a field's level, and does so whatever rc is: nodes ahead of
  // the one that failed have already changed their fields.
  if ((change.set | change.clear) & FM_ATTR_PROTECT || change.set & (FM_ATTR_DISABLE | FM_ATTR_READ_ONLY | FM_ATTR_RESET))
    recountEnterable();
  return rc;
}

void FMSetCurrentFieldAttributes(const AttributeChange &change) {
  FormRuntimeState *s = FMLive();
  if (!s) return;
  const bool reset = change.set & FM_ATTR_RESET;
  if (!reset) {
    s->highlightSet = change.set;
    s->highlightClear = change.clear;
    s->display.highlightBackground = change.background;
    s->display.highlightForeground = change.foreground;
  }
  // The display bits of the record, for the field display's move of the
  // highlight.
  uint8_t show = change.set & FM_ATTR_REVERSE ? uint8_t(FM_SHOW_REVERSE) : uint8_t(0);
  for (const DisplayBit &b : kDisplayBits)
    if (change.set & b.flag) show |= b.show;
  s->display.highlightDisplay = reset ? uint8_t(0) : show;
  // Has to be read before highlightActive and highlighted are written below, since it depends on
  // both.
  FieldInstance *carrier = carrierOf(s);
  if (carrier) {
    // The new record goes onto the field's own attributes and not onto the old highlight, whose
    // bits would otherwise pile up.
    restoreOwn(s, carrier);
    if (!reset) FMSetAttributes(highlightRecord(s), carrier, tableIndexOf(s, carrier));
    carrier->attributes.control |= FM_CONTROL_REPAINT;
    carrier->category = kCategoryRedraw;
  }
  // Without a carrier the highlight is active but waits for FMMoveHighlight to give it a field.
  if (reset || !carrier) s->display.highlighted = 0;
  s->display.highlightActive = !reset;
}

void FMMoveHighlight(int index) {
  FormRuntimeState *s = FMLive();
  if (!s || !s->display.highlightActive) return;
  FieldInstance *f = index >= 0 && index < s->nextInstance ? s->table[size_t(index)] : nullptr;
  FieldInstance *old = carrierOf(s);
  // Going on with the same field would be a wasted round. With neither a new nor an old field
  // there is nothing to do either.
  if (f == old) return;
  if (old) {
    // Restoring comes before saveOwn below, which overwrites the only slot.
    restoreOwn(s, old);
    old->category = kCategoryRedraw;
  }
  s->display.highlighted = 0;
  // An index outside the table, such as -1, ends here: the highlight stays active without a
  // carrier.
  if (!f) return;
  saveOwn(s, f);
  FMSetAttributes(highlightRecord(s), f, index);
  f->category = kCategoryRedraw;
  s->display.highlighted = FMInstanceIndex(f);
}
