// Building the control of a field: protection from its parent group,
// colours, text attribute bits, geometry in cells (from the cells or the
// twips of its definition), label and mnemonic; then the creation by kind.
// Also the build of a whole framed form over its creation lists.
#include <cstring>

#include "forms/controls/field_controls.h"
#include "forms/attributes/attribute_change.h"
#include "forms/fields/field_attributes.h"
#include "forms/fields/twip_settings.h"
#include "forms/values/item_text.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/windows/window_table.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "windows/controls/window_formitems.h"
#include "windows/screen/window_device.h"

namespace {

constexpr int kColourNone = 127;  // a definition's colour code: none, inherit
constexpr int kLevelProtected = 64, kLevelDisabled = 96;  // level byte values

bool given(int32_t twips) { return twips != FD_NOT_GIVEN && twips != FM_TWIP_UNSET && twips != FM_TWIP_NONE; }

// The definition's twip placement: 0 row, 1 column, 2 height, 3 width.
int32_t twipPlace(const FieldDefinition &d, int i) {
  return d.extended ? int32_t(BYTGetU32LE(d.record + CFR_PLACE1 + 4 * i)) : FD_NOT_GIVEN;
}

// Twips to cells, more than half a cell left over counting as a whole one.
int toCells(int32_t twips, int per, int half) {
  if (per <= 0) return 0;
  const int whole = twips / per;
  return whole + (twips % per > half ? 1 : 0);
}

void inheritProtection(FieldInstance *f) {
  const FieldInstance *p = f->parent;
  if (!p) return;
  const int level = p->attributes.level, inherited = p->attributes.inherited & FM_INHERITED_MASK;
  int mine = 0;
  if (level >= kLevelDisabled || inherited == FM_LEVEL_DISABLED) mine = FM_LEVEL_DISABLED;
  else if (level >= kLevelProtected || inherited > FM_LEVEL_READ_ONLY) mine = FM_LEVEL_PROTECTED;
  else if (inherited == FM_LEVEL_READ_ONLY || level / 32 == FM_LEVEL_READ_ONLY) mine = FM_LEVEL_READ_ONLY;
  f->attributes.inherited = uint8_t((f->attributes.inherited & ~FM_INHERITED_MASK) | mine);
}

// One colour: the RGB value when RGB colours are in use (or the code says
// none) and the definition gives one; none and inherit for code 127;
// a system colour for 1 to 126; for 0 the push button's slot, else inherit.
void colour(FieldInstance *f, uint8_t &code, int32_t rgb, int buttonSlot, int32_t &out, uint16_t inheritFlag) {
  FMControlState &c = f->ctl;
  c.flags &= uint16_t(~inheritFlag);
  if ((WSUseRgbColours() || code == kColourNone) && rgb >= 0) {
    out = RgbToColorIndex(rgb);
    code = 0;
  } else if (code == kColourNone || (code == 0 && buttonSlot < 0)) {
    out = FM_COLOUR_NONE;
    c.flags |= inheritFlag;
  } else {
    out = GetSysColor(code != 0 ? code : buttonSlot);
  }
}

void colours(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  const bool button = d.controlKind == CTL_KIND_BUTTON;
  colour(f, f->foreground, d.control.rgbForeground, button ? FM_BUTTON_FOREGROUND_SLOT : -1,
         f->attributes.foreground, CTL_FLAG_INHERIT_FOREGROUND);
  colour(f, f->background, d.control.rgbBackground, button ? FM_BUTTON_BACKGROUND_SLOT : -1,
         f->attributes.background, CTL_FLAG_INHERIT_BACKGROUND);
}

uint8_t textBits(const FieldInstance *f) {
  if (f->display & FM_SHOW_PLAIN) return 0;
  uint8_t bits = 0;
  if (f->display & FM_SHOW_HIGHLIGHT) bits |= FM_TEXT_HIGHLIGHT;
  if (f->display & FM_SHOW_BLINK) bits |= FM_TEXT_BLINK;
  if (f->display & FM_SHOW_UNDERLINE) bits |= FM_TEXT_UNDERLINE;
  if (f->display & FM_SHOW_GRAPHICS) bits |= FM_TEXT_GRAPHICS;
  return bits;
}

bool oneRow(const FieldDefinition &d) {
  const int k = d.controlKind;
  return k == CTL_KIND_CHECK || ((k == CTL_KIND_TEXT || k == CTL_KIND_EDIT) && d.record[CFR_HEIGHT] <= 1);
}

// Whether the field is placed and sized by twips.
bool usesTwips(const FieldDefinition &d, const FMTwips &t) {
  const int32_t row = twipPlace(d, 0), column = twipPlace(d, 1);
  const bool position = given(row) && given(column);
  const int cellRow = d.record[CFR_ROW], cellColumn = d.record[CFR_COLUMN];
  if (position && t.dimensions) return true;
  if (cellRow == 0 || cellColumn == 0) return true;
  if (d.record[CFR_WIDTH] <= 1 && d.record[CFR_HEIGHT] <= 1) {
    const int32_t height = twipPlace(d, 2), width = twipPlace(d, 3);
    return (position && (row > t.perRow || column > t.perColumn)) || (given(height) && height > t.perRow) ||
           (given(width) && width > t.perColumn);
  }
  return false;
}

void geometry(FieldInstance *f, bool formLevel) {
  FMControlState &c = f->ctl;
  if (formLevel) {
    c.x = c.y = c.width = c.height = 0;
    return;
  }
  const FieldDefinition &d = *f->definition;
  const FMTwips &t = FMTwipSettings();
  const int32_t twipRow = twipPlace(d, 0), twipColumn = twipPlace(d, 1);
  const bool position = given(twipRow) && given(twipColumn);
  const bool cellMissing = d.record[CFR_ROW] == 0 || d.record[CFR_COLUMN] == 0;
  const bool twips = usesTwips(d, t);
  if ((t.dimensions || cellMissing) && position) {
    c.x = int16_t(toCells(twipColumn, t.perColumn, t.halfColumn));
    c.y = int16_t(toCells(twipRow, t.perRow, t.halfRow));
  } else if (cellMissing) {
    c.x = c.y = 1;
    ERRRaise(FM_ERR_NO_CELLS);
  } else {
    c.x = int16_t(f->column - 1);
    c.y = int16_t(f->row - 1);
  }
  if (!d.control.windowGeometry && twips) {
    if (given(f->attributes.twipColumn)) c.x = int16_t(c.x + toCells(f->attributes.twipColumn, t.perColumn, t.halfColumn));
    if (given(f->attributes.twipRow)) c.y = int16_t(c.y + toCells(f->attributes.twipRow, t.perRow, t.halfRow));
  }
  const int width = d.record[CFR_WIDTH], height = d.record[CFR_HEIGHT];
  const bool cellSize = width > 0 && height > 0;
  if ((!t.dimensions && cellSize) || !position) {
    if (!d.extended) {
      c.width = int16_t(width);
      c.height = int16_t(height);
    } else if (!cellSize) {
      c.width = 8;
      c.height = 1;
      ERRRaise(FM_ERR_NO_CELLS);
    } else {
      c.width = int16_t(width);
      c.height = int16_t(oneRow(d) ? 1 : height);
    }
  } else {
    const int32_t twipHeight = twipPlace(d, 2), twipWidth = twipPlace(d, 3);
    c.width = int16_t((given(twipWidth) ? twipWidth : 0) / t.perColumn + 1);
    c.height = int16_t(oneRow(d) ? 1 : (given(twipHeight) ? twipHeight : 0) / t.perRow + 1);
  }
}

void label(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  FieldAttributes &a = f->attributes;
  if (!a.labelOwn) a.label.assign(d.label.text ? d.label.text : "", size_t(std::max<int16_t>(d.label.length, 0)));
  a.mnemonic = 0;
  if (a.label.empty()) return;
  std::vector<char> text(a.label.begin(), a.label.end());
  const int length = FMParseItemText(text.data(), int(text.size()), &a.mnemonic, d.controlKind == CTL_KIND_MENU_ITEM);
  a.label.assign(text.data(), size_t(length));
}

// The parent of every control of a framed form: the output window's
// platform window.
WND *outputPlatform() {
  WND *w = nullptr;
  WMGetPlatformWindow(FMOutputWindow(), &w);
  return w;
}

void buildTree(FieldInstance *f) {
  CTLBuildControl(f);
  for (auto it = f->creation.rbegin(); it != f->creation.rend(); ++it) buildTree(*it);
}

}  // namespace

bool &CTLMenuBarClosing() {
  static bool closing = false;
  return closing;
}

void CTLBuildControl(FieldInstance *f) {
  if (!f || !f->definition) return;
  FieldAttributes &a = f->attributes;
  FMControlState &c = f->ctl;
  const FieldDefinition &d = *f->definition;
  const bool formLevel = f->parent == nullptr;
  a.controlWindow = nullptr;
  a.mnemonic = 0;
  a.textBits = 0;
  c.x = c.y = c.width = c.height = 0;
  c.flags &= uint16_t(~(CTL_FLAG_GROUP | CTL_FLAG_LIST | CTL_FLAG_MASKED));
  c.itemKind = d.itemKind;
  inheritProtection(f);
  FormRuntimeState *s = FMLive();
  if (s && !formLevel && !(f->display & FM_SHOW_INVISIBLE) && FMEffectiveLevel(f) < FM_LEVEL_PROTECTED &&
      d.controlKind != CTL_KIND_FRAME && d.controlKind != CTL_KIND_RADIO_GROUP)
    ++s->enterable;
  if (d.controlKind != CTL_KIND_MENU_ITEM) {
    colours(f);
    c.look = d.control.look;
    a.textBits = textBits(f);
    geometry(f, formLevel);
  }
  if (d.controlKind != CTL_KIND_GROUP) label(f);
  if (s && s->menu && !formLevel && d.controlKind != CTL_KIND_MENU_ITEM) {
    // A menu's pop-up group takes its title from its label; no window.
    label(f);
    return;
  }
  if (formLevel) {
    // The form-level instance holds no window of its own: its controls
    // live in the output window's platform window.
    c.flags |= CTL_FLAG_GROUP;
    a.controlWindow = outputPlatform();
    return;
  }
  CTLCreateForField(f);
}

void CTLFreeFormTable() {
  if (WND *platform = outputPlatform()) FreeFormItemTable(platform);
}

void CTLBuildForm(FieldInstance *top) {
  FormRuntimeState *s = FMLive();
  if (!s || !top) return;
  // Without the output window's platform window there is nothing to hold
  // the controls.
  WND *platform = outputPlatform();
  if (!platform) return;
  FMResetControlCounter();
  FreeFormItemTable(platform);
  CreateFormItemTable(platform, s->nextInstance);
  buildTree(top);
  CTLPutValues();
}
