// Creating the control of a field by its control kind: the style bits of
// each kind, the constructor of the window system's form items, and what
// a control takes after its creation (fill character, text limit, items,
// range and steps, caption).
#include <algorithm>
#include <cstring>

#include "forms/controls/field_controls.h"
#include "forms/attributes/attribute_change.h"
#include "forms/fields/field_attributes.h"
#include "forms/fields/twip_settings.h"
#include "runtime/errors/errors.h"
#include "runtime/os/paths.h"
#include "runtime/values/bytes.h"
#include "windows/controls/window_formitems.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"

namespace {

// Turns a field's definition into a live window of the window system. CTLCreateForField picks a
// creator by control kind; the creator gathers style bits, may adjust the field's control state
// (size, flags, text buffer) and goes through make, which adds parent, position and visibility.
// Messages that set limits, items or ranges follow once a window has come back. The window ends up
// in the field's attributes, and make looks there for the parent of a member field, so a parent
// must be created before its members.
constexpr int kItemRoom = 127;             // characters an item keeps
constexpr int kPathRoom = 300;
// The data kind is the low half of the record's kind byte, so other bits must be masked off before
// comparing: 0x12 & 0x0f is 2, numeric.
constexpr uint8_t kKindNumeric = 2, kKindMask = 0x0f;
constexpr uint8_t kJustifyRight = 3, kJustifyCentre = 4;
constexpr uint8_t kStyleDropDown = 2;      // list kind 7: a drop-down combo; kind 3: a radio button
constexpr int kStylePictureFirst = 3, kStylePictureLast = 5;
// Compared as a number, not tested as a bit: a display value of 0x40 (64) is not disabled, 0x60
// (96) is.
constexpr int kShowDisabled = 96;          // a display attribute at or above: disabled

using Constructor = WND *(*)(WND *, int, const char *, int, int, int, int, uint32_t, FieldInstance *);

bool pictureStyle(int style) { return style >= kStylePictureFirst && style <= kStylePictureLast; }

uint32_t caseBits(const FieldDefinition &d) {
  const uint8_t code = d.record[CFR_KIND] & FM_CASE_MASK;
  return code == FM_CASE_UPPER ? uint32_t(WS_UPPERCASE) : code == FM_CASE_LOWER ? uint32_t(WS_LOWERCASE) : 0u;
}

// Either source is enough: the display value or the effective level. The level has to be exactly
// the disabled one.
bool disabled(const FieldInstance *f) {
  return f->display >= kShowDisabled || FMEffectiveLevel(f) == FM_LEVEL_DISABLED;
}
uint32_t disabledBit(const FieldInstance *f) { return disabled(f) ? uint32_t(WS_DISABLED) : 0u; }

// Scroll bars for a control that asks for them: with twips on, or at least
// twice a cell each way.
uint32_t scrollBits(const FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  if (d.control.scrollBars == 0) return 0;
  // Without twips a field of 10 by 1 cells gets no scroll bar although its definition asks for
  // one; 2 by 2 is the smallest that does.
  if (FMTwipSettings().dimensions || (f->ctl.width >= 2 && f->ctl.height >= 2)) return WS_OWNVSCROLL;
  return 0;
}

uint32_t justifyBits(const FieldDefinition &d) {
  const uint8_t j = d.record[CFR_JUSTIFY];
  return j == kJustifyCentre ? uint32_t(WS_CENTRED) : j == kJustifyRight ? uint32_t(WS_RIGHTALIGN) : 0u;
}

bool numeric(const FieldDefinition &d) { return (d.record[CFR_KIND] & kKindMask) == kKindNumeric; }

// A negative length becomes 0, because callers cast the result to size_t, where -1 would turn into
// a huge buffer size.
int maxLength(const FieldInstance *f) { return std::max<int>(f->maxLength, 0); }

// Message parameters are longs, so pointers travel as numbers. Callers pass pointers into local
// strings, which are good only until the calling function returns.
long asParam(const void *p) { return reinterpret_cast<long>(p); }

std::string defaultValue(const FieldDefinition &d) {
  return std::string(d.defaultText.text ? d.defaultText.text : "", size_t(std::max<int16_t>(d.defaultText.length, 0)));
}

bool sameText(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  // The cast to uint8_t matters: std::tolower is undefined for negative values, which plain char
  // can give for characters above 127.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

// The items of the definition into a list or combo control; the item equal
// to the default value becomes current.
void addItems(FieldInstance *f, WND *w, bool tabs) {
  const FieldDefinition &d = *f->definition;
  const std::string preset = defaultValue(d);
  std::vector<std::string> items = CTLSplitItems(d.control.items);
  int current = -1, count = 0;
  for (std::string &item : items) {
    // CTLSplitItems leaves a tab mark as the two characters backslash and t; list boxes get a real
    // tab here, while combos keep both characters.
    if (tabs)
      for (size_t at = item.find("\\t"); at != std::string::npos; at = item.find("\\t", at + 1)) item.replace(at, 2, "\t");
    // Cut after the tab replacement, so a tab counts as one character. With a maximum length of 5,
    // "Blueberry" is added as "Blueb".
    if (int(item.size()) > maxLength(f)) item.resize(size_t(maxLength(f)));
    FMApplyCase(d, reinterpret_cast<uint8_t *>(item.data()), int(item.size()));
    SendMessage(w, LB_ADDSTRING, 0, asParam(item.c_str()));
    // The first match wins. The default is compared with the item as cut above, so a default
    // longer than the maximum length matches nothing.
    if (current < 0 && !preset.empty() && sameText(item, preset)) current = count;
    ++count;
  }
  if (current >= 0) SendMessage(w, LB_SETCURSEL, current, 0);
  // Stays -1 when no item equals the default. CTLGetValue later asks a plain list box for the text
  // at this index, so it has to agree with the selection sent above.
  f->attributes.currentItem = current;
  f->ctl.itemCount = count;
}

WND *make(Constructor c, FieldInstance *f, const char *text, uint32_t style) {
  WND *parent = f->parent ? static_cast<WND *>(f->parent->attributes.controlWindow) : nullptr;
  // Position and size are read here, so a creator that changes them, as createScrollBar does, must
  // do it before calling make.
  const FMControlState &s = f->ctl;
  const int index = FMNextControlNumber() - 1;
  // Shown fields are visible; each control keeps what lies beneath it, so
  // that the cells come back when the control goes.
  if (!(f->display & FM_SHOW_INVISIBLE)) style |= WS_VISIBLE;
  style |= WS_SAVEBITS;
  return c(parent, index, text, s.x, s.y, s.width, s.height, style, f);
}

WND *createText(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  uint32_t style = caseBits(d) | scrollBits(f) | justifyBits(d) | disabledBit(f);
  WND *w = make(CreateFormText, f, f->attributes.label.c_str(), style);
  if (w) SendMessage(w, FI_FILLCHAR, d.record[CFR_FILL], 0);
  return w;
}

WND *createEdit(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  FMControlState &c = f->ctl;
  // One byte more than the maximum length, for the terminator: a length of 10 gives 11 zero bytes.
  // putEdit fills this buffer when a value is shown.
  c.text.assign(size_t(maxLength(f)) + 1, '\0');
  uint32_t style = caseBits(d) | scrollBits(f) | disabledBit(f);
  if (f->display & FM_SHOW_SECRET) style |= WS_PASSWORD;
  // A numeric field is right-aligned whatever justification its record asks for.
  style |= numeric(d) ? uint32_t(WS_RIGHTALIGN) : justifyBits(d);
  // A box of one row scrolls sideways; a taller one becomes multi-line, and word wrap adds
  // WS_VSCROLL to that.
  if (c.height <= 1) style |= WS_HSCROLL;
  else style |= WS_MULTILINE | (d.control.wordWrap ? uint32_t(WS_VSCROLL) : 0u);
  WND *w = make(CreateFormEditBox, f, nullptr, style);
  if (!w) return nullptr;
  SendMessage(w, FI_FILLCHAR, d.record[CFR_FILL], 0);
  // A control mask may be longer than the value (the box's own text is cut
  // to the maximum length).
  const int limit = d.displayMask.text ? std::max<int>(maxLength(f), d.displayMask.length) : maxLength(f);
  // With a maximum length of 8, a mask of 10 characters raises the limit to 10, while a mask of 6
  // leaves it at 8.
  SendMessage(w, EM_LIMITTEXT, limit, 0);
  return w;
}

// Check boxes and radio buttons share one control kind; style 2 selects the radio button.
WND *createCheck(FieldInstance *f) {
  const bool radio = f->definition->control.style == kStyleDropDown;
  return make(radio ? CreateFormRadioButton : CreateFormCheckBox, f, f->attributes.label.c_str(), disabledBit(f));
}

WND *createButton(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  uint32_t style = disabledBit(f);
  if (d.control.defaultNumber > 0) style |= CTL_STYLE_DEFAULT_BUTTON;
  // The key button bit is withheld from picture styles, even when the definition sets keyButton.
  if (d.control.keyButton && !pictureStyle(d.control.style)) style |= CTL_STYLE_KEY_BUTTON;
  WND *w = make(CreateFormButton, f, nullptr, style);
  if (!w) return nullptr;
  std::string caption = f->attributes.label;
  // A label wins over the picture file. Without a label, a picture style gets the expanded file
  // path as its caption; assigning it to the string copies it, so it outlives the local buffer.
  if (pictureStyle(d.control.style) && caption.empty() && !d.control.pictureFile.empty())
  {
    char path[kPathRoom];
    caption = ARExpandPath(d.control.pictureFile.c_str(), 0, path, sizeof path);
  }
  // The button was made without text, so the caption has to be sent separately.
  SendMessage(w, WM_SETTEXT, asParam(caption.c_str()), 0);
  return w;
}

WND *createFrame(FieldInstance *f) {
  // Set before creation, so the field counts as a group even if no window comes back.
  f->ctl.flags |= CTL_FLAG_GROUP;
  return make(CreateFormFrame, f, f->attributes.label.c_str(), scrollBits(f) | disabledBit(f));
}

WND *createList(FieldInstance *f) {
  FMControlState &c = f->ctl;
  // A list has no use for the pop-up item kind, so it falls back to plain.
  if (c.itemKind == CTL_ITEM_POPUP) c.itemKind = CTL_ITEM_PLAIN;
  c.flags |= CTL_FLAG_LIST;
  uint32_t style = disabledBit(f);
  // scrollBits gives WS_OWNVSCROLL alone; a list box that gets scroll bars takes WS_VSCROLL with
  // it.
  if (scrollBits(f)) style |= WS_OWNVSCROLL | WS_VSCROLL;
  WND *w = make(CreateFormListBox, f, f->attributes.label.c_str(), style);
  if (w) addItems(f, w, true);
  return w;
}

// Serves two control kinds: a list of style 2, which is made read-only, and a true combo, which is
// not.
WND *createCombo(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  FMControlState &c = f->ctl;
  uint32_t style = caseBits(d) | disabledBit(f);
  if (d.controlKind == CTL_KIND_LIST) style |= CTL_STYLE_COMBO | WS_READONLY;
  else if (d.control.style == kStyleDropDown) style |= CTL_STYLE_COMBO | WS_HSCROLL;
  else style |= WS_COMBOSTYLE | WS_HSCROLL;
  // Only the combo kind keeps its own text buffer. At most the maximum length is copied into a
  // zeroed buffer one byte longer, so the text stays terminated even when the default is too long.
  if (d.controlKind == CTL_KIND_COMBO) {
    const std::string preset = defaultValue(d);
    c.text.assign(size_t(maxLength(f)) + 1, '\0');
    std::memcpy(c.text.data(), preset.data(), std::min(preset.size(), size_t(maxLength(f))));
  }
  WND *w = make(CreateFormComboBox, f, f->attributes.label.c_str(), style);
  if (!w) return nullptr;
  // A control mask may be longer than the value (the box's own text is cut
  // to the maximum length).
  const int limit = d.displayMask.text ? std::max<int>(maxLength(f), d.displayMask.length) : maxLength(f);
  SendMessage(w, EM_LIMITTEXT, limit, 0);
  addItems(f, w, false);
  return w;
}

WND *createPicture(FieldInstance *f) {
  // WS_OWNVSCROLL is set here regardless of the definition's scrollBars value, unlike in the
  // creators that call scrollBits.
  uint32_t style = WS_OWNVSCROLL | disabledBit(f);
  if (f->definition->control.defaultNumber > 0) style |= CTL_STYLE_DEFAULT_BUTTON;
  return make(CreateFormButton, f, f->attributes.label.c_str(), style);
}

WND *createScrollBar(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  FieldAttributes &a = f->attributes;
  // Copied to the attributes because putScrollBar clamps values against these, not against the
  // definition.
  a.scrollMinimum = d.control.scrollMinimum;
  a.scrollMaximum = d.control.scrollMaximum;
  a.lineStep = d.control.lineStep;
  a.pageStep = d.control.pageStep;
  uint32_t style = disabledBit(f);
  // The bar is forced to one cell thick before make reads the size: a field of 20 by 3 cells with
  // orientation 1 becomes 20 by 1.
  if (d.control.orientation != 2) {
    f->ctl.height = 1;
    style |= WS_HSCROLL;
  } else {
    f->ctl.width = 1;
    style |= WS_VSCROLL;
  }
  WND *w = make(CreateFormScrollBar, f, nullptr, style);
  if (!w) return nullptr;
  SendMessage(w, SBM_SETRANGE, a.scrollMinimum, a.scrollMaximum);
  SendMessage(w, SBM_SETSTEPS, a.lineStep, a.pageStep);
  return w;
}

}  // namespace

// Splits at semicolons that have no backslash before them: "a;b\;c" gives "a" and "b;c". Empty
// text gives no items, but a trailing semicolon gives an empty last one, so "a;" yields two.
std::vector<std::string> CTLSplitItems(const std::string &text) {
  std::vector<std::string> items;
  std::string item;
  bool any = false;
  auto finish = [&]() {
    // Outer blanks go. An all-blank item becomes empty but is still added, so the items after it
    // keep their positions.
    const size_t first = item.find_first_not_of(' ');
    item = first == std::string::npos ? std::string() : item.substr(first, item.find_last_not_of(' ') - first + 1);
    if (item.size() > size_t(kItemRoom)) item.resize(kItemRoom);
    items.push_back(item);
    item.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    any = true;
    const char ch = text[i];
    // A backslash takes the next character literally and is itself dropped, except before t. As
    // the last character of the text it has nothing to escape and is kept.
    if (ch == '\\' && i + 1 < text.size()) {
      // "\t" stays as it is for the list box's tab rule.
      if (text[i + 1] == 't') item += '\\';
      item += text[++i];
    } else if (ch == ';') {
      finish();
    } else {
      item += ch;
    }
  }
  if (any) finish();
  return items;
}

// Returns 1 only when a window was made. A null field, a kind without a window and a failed
// constructor all return 0, but only the last raises an error.
int CTLCreateForField(FieldInstance *f) {
  if (!f || !f->definition) return 0;
  const FieldDefinition &d = *f->definition;
  WND *w = nullptr;
  // Tells a kind that has no window here apart from a constructor that returned null.
  bool attempted = true;
  switch (d.controlKind) {
    case CTL_KIND_TEXT: w = createText(f); break;
    case CTL_KIND_EDIT: w = createEdit(f); break;
    case CTL_KIND_CHECK: w = createCheck(f); break;
    case CTL_KIND_BUTTON: w = createButton(f); break;
    case CTL_KIND_MENU_ITEM: {
      FMControlState &c = f->ctl;
      // A pop-up needs both members and its own window geometry; otherwise the item is treated as
      // plain. One that remains a pop-up is flagged as a group.
      if ((f->children.empty() && c.itemKind == CTL_ITEM_POPUP) || !d.control.windowGeometry)
        c.itemKind = CTL_ITEM_PLAIN;
      if (c.itemKind == CTL_ITEM_POPUP) c.flags |= CTL_FLAG_GROUP;
      attempted = false;
      break;
    }
    case CTL_KIND_FRAME:
    case CTL_KIND_RADIO_GROUP: w = createFrame(f); break;
    case CTL_KIND_LIST: w = d.control.style == kStyleDropDown ? createCombo(f) : createList(f); break;
    case CTL_KIND_COMBO: w = createCombo(f); break;
    case CTL_KIND_PICTURE_BUTTON: w = createPicture(f); break;
    case CTL_KIND_GRAPHIC:
      // A graphic with a picture style gets no window, and that is not an error.
      if (pictureStyle(d.control.style)) attempted = false;
      else w = make(CreateFormGraphic, f, f->attributes.label.c_str(), disabledBit(f));
      break;
    case CTL_KIND_SCROLL_BAR: w = createScrollBar(f); break;
    default: attempted = false; break;
  }
  // Stored even when null, so that no earlier window pointer stays behind after a failed creation.
  f->attributes.controlWindow = w;
  if (!w) {
    if (attempted) ERRRaise(CTL_ERR_CONSTRUCTOR);
    return 0;
  }
  // A field created hidden must not appear just because its parent is shown; CTLShowWithParent
  // reads this flag.
  if (f->display & FM_SHOW_INVISIBLE) f->ctl.flags &= uint16_t(~CTL_FLAG_SHOW_WITH_PARENT);
  else f->ctl.flags |= CTL_FLAG_SHOW_WITH_PARENT;
  return 1;
}
