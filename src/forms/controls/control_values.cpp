// Values between a field and its control: the value shown in the control
// (edit text, check state, list selection, scroll position, menu check
// mark), the value taken back from it, and the check state computed from
// the value and the definition's on-value.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "forms/controls/field_controls.h"
#include "forms/display/field_display.h"
#include "forms/fields/field_attributes.h"
#include "forms/masks/control_mask.h"
#include "forms/masks/display_masks.h"
#include "forms/menus/language_menus.h"
#include "windows/controls/window_listbox.h"
#include "windows/editbox/window_editbox.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"

namespace {

// Moves values both ways between a field's buffer and its control. CTLPutValue trims the buffer's
// text and hands it to the helper for the control kind; CTLGetValue reads the control and writes
// back through setValue, which pads and justifies. Check states come from comparing the value with
// the definition's on-text, and the parent's checkedMembers list follows them. An edit box under a
// control mask leaves this path in both directions, as the mask functions fill it and take its
// value. CTLPutValues and CTLGetValues do the same for the whole instance table.
constexpr uint8_t kKindNumeric = 2, kKindMask = 0x0f;
// List styles: a drop-down combo, the directory list and the file list.
constexpr uint8_t kStyleDropDown = 2, kStyleDirectories = 4, kStyleFiles = 5;
// Least room for text read from a control, which can be longer than the field's maximum length.
constexpr int kTextRoom = 256;

long asParam(const void *p) { return reinterpret_cast<long>(p); }
WND *windowOf(const FieldInstance *f) { return static_cast<WND *>(f->attributes.controlWindow); }
bool numeric(const FieldDefinition &d) { return (d.record[CFR_KIND] & kKindMask) == kKindNumeric; }
int maxLength(const FieldInstance *f) { return std::max<int>(f->maxLength, 0); }

std::string textOf(const FMText &t) { return std::string(t.text ? t.text : "", size_t(std::max<int16_t>(t.length, 0))); }
std::string trimmed(std::string s) {
  // For an all-blank or empty string the search gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
bool sameText(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

// The value as the control shows it: a number's right-aligned part of its
// buffer (the last value-length characters of the maximum length), any
// other value without its trailing blanks.
std::string valueText(const FieldInstance *f) {
  if (!f->value) return std::string();
  if (numeric(*f->definition)) {
    // The clamp keeps the start offset below from going negative. With a maximum length of 8 and a
    // value length of 3, the text is read from offset 5.
    const int length = std::clamp<int>(f->valueLength, 0, maxLength(f));
    std::string s(reinterpret_cast<const char *>(f->value) + (maxLength(f) - length), size_t(length));
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : trimmed(s.substr(first));
  }
  return trimmed(std::string(reinterpret_cast<const char *>(f->value), size_t(std::max<int16_t>(f->valueLength, 0))));
}

// Writes text as the field's value: blank-padded to the maximum length,
// justified (numbers to the right), the empty flag following its length.
void setValue(FieldInstance *f, const std::string &text) {
  if (!f->value) return;
  const int room = maxLength(f);
  std::memset(f->value, ' ', size_t(room));
  std::memcpy(f->value, text.data(), std::min(text.size(), size_t(room)));
  // Trailing blanks do not count here, so a text of blanks alone has length 0 and sets the empty
  // flag below.
  int length = int(std::min(trimmed(text).size(), size_t(room)));
  if (numeric(*f->definition)) {
    MaskField m;
    m.kind = MSK_KIND_NUMERIC;
    m.framed = true;
    // A number is justified over the whole buffer: the full room goes in, and FMJustifyText
    // changes the length through the pointer.
    length = room;
    FMJustifyText(m, f->value, &length);
  }
  // Other kinds keep the full room as their length, padding included: "AB" in a room of 5 is
  // stored with length 5, though the empty flag is judged by the 2 real characters.
  f->valueLength = int16_t(numeric(*f->definition) ? length : room);
  FMSetInput(f, FM_INPUT_EMPTY, length == 0);
}

// The item kind that means a radio button depends on the control: CTL_ITEM_CHECK on a check
// control, CTL_ITEM_RADIO on a menu item.
bool isRadio(const FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  return (d.controlKind == CTL_KIND_CHECK && d.itemKind == CTL_ITEM_CHECK) ||
         (d.controlKind == CTL_KIND_MENU_ITEM && d.itemKind == CTL_ITEM_RADIO);
}

void putEdit(FieldInstance *f, const std::string &text) {
  FMControlState &c = f->ctl;
  // The buffer is made anew only when it is too short, so the terminator written below has room
  // after a text of maximum length.
  if (c.text.size() < size_t(maxLength(f)) + 1) c.text.assign(size_t(maxLength(f)) + 1, '\0');
  const size_t n = std::min(text.size(), size_t(maxLength(f)));
  std::memcpy(c.text.data(), text.data(), n);
  c.text[n] = '\0';
  SendMessage(windowOf(f), WM_SETTEXT, asParam(c.text.data()), 0);
}

void putList(FieldInstance *f, const std::string &text) {
  WND *w = windowOf(f);
  const uint8_t style = f->definition->control.style;
  // For these two styles the value is not an item to find but the argument of a directory listing,
  // so the list is emptied and refilled and currentItem is left alone.
  if (style == kStyleFiles || style == kStyleDirectories) {
    SendMessage(w, TM_CLEAR, 0, 0);
    SendMessage(w, LB_DIR, style == kStyleFiles ? LD_FILES : LD_DIRECTORIES, asParam(text.c_str()));
    return;
  }
  const long found = SendMessage(w, LB_FINDEXACT, 0, asParam(text.c_str()));
  // Without a match this becomes negative, while the selection in the window stays as it was.
  f->attributes.currentItem = int32_t(found);
  if (found >= 0) SendMessage(w, LB_SETCURSEL, found, 0);
}

void putCombo(FieldInstance *f, const std::string &text) {
  WND *w = windowOf(f);
  const FieldDefinition &d = *f->definition;
  const long found = SendMessage(w, LB_FINDEXACT, 0, asParam(text.c_str()));
  // The text is set even when no item matches, so a value outside the list still shows.
  SendMessage(w, WM_SETTEXT, asParam(text.c_str()), 0);
  // A hidden field must not be brought to the screen by a change of value.
  if (!(f->display & FM_SHOW_INVISIBLE)) SendMessage(w, WM_SHOWCLIPPED, 0, 0);
  if (d.controlKind == CTL_KIND_LIST) f->attributes.currentItem = int32_t(found);
  // The combo's own buffer has to follow the new text; putEdit copies it there and sets the window
  // text from the buffer.
  if (d.controlKind == CTL_KIND_COMBO && d.control.style <= kStyleDropDown) {
    f->attributes.currentItem = int32_t(found);
    putEdit(f, text);
  }
  if (found >= 0) SendMessage(w, LB_SETCURSEL, found, 0);
}

void putScrollBar(FieldInstance *f, const std::string &text) {
  const FieldAttributes &a = f->attributes;
  // Text that does not begin with a number gives 0, which is then brought into the range.
  long value = std::strtol(text.c_str(), nullptr, 10);
  // The upper bound is never below the minimum, since std::clamp requires ordered bounds. In a
  // range of 0 to 100, "250" becomes 100.
  value = std::clamp<long>(value, a.scrollMinimum, std::max(a.scrollMinimum, a.scrollMaximum));
  int32_t position = 0;
  SendMessage(windowOf(f), SBM_GETPOS, asParam(&position), 0);
  if (position != value) SendMessage(windowOf(f), SBM_SETPOS, value, 1);
}

void putRadioGroup(FieldInstance *f, const std::string &value) {
  FieldAttributes &a = f->attributes;
  // The list is rebuilt from nothing, so members checked for the old value drop out.
  a.checkedMembers.clear();
  for (FieldInstance *child : f->creation) {
    if (!child->definition || child->definition->controlKind != CTL_KIND_CHECK) continue;
    const std::string on = trimmed(textOf(child->definition->text4));
    // A member with a blank on-value is never checked. For the value "B", the member whose
    // on-value is "b" gets state 1, as case is ignored.
    int state = 0;
    if (!on.empty() && sameText(on, value)) state = 1;
    else if (value.empty() && child->definition->control.thirdState) state = 2;
    child->attributes.checkState = uint8_t(state);
    if (state == 1) a.checkedMembers.push_back(child);
    // The window must have the new state before CTLGetValue below, which reads it back and stores
    // the member's on- or off-text as its value.
    if (WND *w = windowOf(child)) SendMessage(w, child->definition->control.style > 2 ? BM_SETCHECK2 : BM_SETCHECK, state, 0);
    CTLGetValue(child);
  }
}

}  // namespace

// Returns and stores 0 for off, 1 for on, or 2 when the value is empty and the definition allows a
// third state. Reads the field's value, not the window.
int CTLComputeCheck(FieldInstance *f) {
  if (!f || !f->definition) return 0;
  const FieldDefinition &d = *f->definition;
  const std::string value = valueText(f);
  const std::string on = trimmed(textOf(d.text4));
  int state = 0;
  if (!on.empty() && sameText(value, on)) state = 1;
  else if (value.empty() && d.control.thirdState) state = 2;
  f->attributes.checkState = uint8_t(state);
  if (isRadio(f) && f->parent) {
    auto &list = f->parent->attributes.checkedMembers;
    // Removed first and added again only when on, so a field stands in its parent's list at most
    // once however often this runs.
    list.erase(std::remove(list.begin(), list.end(), f), list.end());
    if (state == 1) list.push_back(f);
  }
  return state;
}

namespace {

// The box shows the plain value again: the mask's hooks go.
void dropControlMask(FieldInstance *f, WND *w) {
  // Nothing to undo unless the mask is attached to this very window.
  if (f->show.control != w) return;
  f->show.control = nullptr;
  FMSetMaskState(*f, uint8_t(FMMaskState(*f) & ~MSK_STATE_MASK_BUILT));
  for (long slot : {EH_FOCUSLOST, EH_CURSORKEY, EH_OTHERKEY}) SendMessage(w, EM_SETHOOK, slot, 0);
}

}  // namespace

// A control mask needs an edit box, a display mask that is not empty and a field open to editing;
// otherwise the box shows the plain value.
bool CTLTakesControlMask(const FieldInstance *f) {
  return f && f->definition && f->definition->controlKind == CTL_KIND_EDIT && f->definition->displayMask.text &&
         f->definition->displayMask.length > 0 && FMFieldEditable(*f);
}

void CTLPutValue(FieldInstance *f) {
  if (!f || !f->definition) return;
  const FieldDefinition &d = *f->definition;
  const std::string text = valueText(f);
  switch (d.controlKind) {
    case CTL_KIND_EDIT:
      if (!windowOf(f)) return;
      if (CTLTakesControlMask(f)) {
        // The new value makes the mask's text again; without memory for it
        // the box shows the plain value.
        FMSetMaskState(*f, uint8_t(FMMaskState(*f) & ~MSK_STATE_MASK_BUILT));
        // A result of 0 means the mask is ready. Any other falls through to the plain text below,
        // after the mask's hooks have been removed.
        if (MSKBeginControlMask(*f) == 0) {
          MSKAttachControlMask(*f, windowOf(f));
          return;
        }
      }
      dropControlMask(f, windowOf(f));
      putEdit(f, text);
      return;
    case CTL_KIND_CHECK:
      if (!windowOf(f)) return;
      // Members of a radio group got their state from putRadioGroup, which compares with the
      // group's value; computing it here from the member's own value could overwrite it.
      if (!(f->parent && f->parent->definition && f->parent->definition->controlKind == CTL_KIND_RADIO_GROUP))
        CTLComputeCheck(f);
      SendMessage(windowOf(f), d.control.style > 2 ? BM_SETCHECK2 : BM_SETCHECK, f->attributes.checkState, 0);
      return;
    case CTL_KIND_MENU_ITEM:
      if (d.itemKind == CTL_ITEM_CHECK || d.itemKind == CTL_ITEM_RADIO) {
        // State 2 counts as unchecked in a menu.
        f->attributes.checked = int16_t(CTLComputeCheck(f) == 1);
        // Without a current menu the attribute alone is updated, and CTLGetValue reads the
        // attribute for menu items.
        if (Menu *m = MNUCurrentMenu()) CheckMenuItem(m, d.tabIndex, f->attributes.checked);
      }
      return;
    case CTL_KIND_LIST:
      if (!windowOf(f)) return;
      if (d.control.style == kStyleDropDown) putCombo(f, text);
      else putList(f, text);
      return;
    case CTL_KIND_COMBO:
      if (windowOf(f)) putCombo(f, text);
      return;
    case CTL_KIND_RADIO_GROUP:
      if (windowOf(f)) putRadioGroup(f, text);
      return;
    case CTL_KIND_SCROLL_BAR:
      if (windowOf(f)) putScrollBar(f, text);
      return;
    default:
      return;
  }
}

int CTLGetValue(FieldInstance *f) {
  if (!f || !f->definition || (f->ctl.flags & CTL_FLAG_NOT_FROM_CONTROL)) return 0;
  const FieldDefinition &d = *f->definition;
  WND *w = windowOf(f);
  // Holds the longer of the maximum length and 256, plus a terminator: 257 bytes for a field of
  // 10, 401 for one of 400. Zeroed, so it reads as empty text if nothing is written.
  std::vector<char> buffer(size_t(std::max(maxLength(f), kTextRoom)) + 1, '\0');
  std::string text;
  switch (d.controlKind) {
    case CTL_KIND_EDIT:
    case CTL_KIND_COMBO:
      if (!w) return 0;
      SendMessage(w, WM_GETTEXT, asParam(buffer.data()), long(buffer.size()));
      text = buffer.data();
      // With a mask attached, the window text includes the mask's own characters, so it must not
      // reach setValue. Once the built bit is cleared, the field's value stays as it is.
      if (f->show.control == w) {
        // A control mask: its input positions give the value (already
        // taken when the box lost the focus).
        if (FMMaskState(*f) & MSK_STATE_MASK_BUILT) MSKControlToValue(*f, text.c_str());
        return 1;
      }
      // One byte is held back for the terminator, so longer text is cut in the control's own
      // buffer.
      if (f->ctl.text.size() > 0) {
        const size_t n = std::min(text.size(), f->ctl.text.size() - 1);
        std::memcpy(f->ctl.text.data(), text.data(), n);
        f->ctl.text[n] = '\0';
      }
      break;
    case CTL_KIND_CHECK: {
      if (!w) return 0;
      const long state = SendMessage(w, d.control.style > 2 ? BM_GETCHECK2 : BM_GETCHECK, 0, 0);
      // State 1 gives the on-text, state 2 the third value and any other state the off-text.
      text = state == 1 ? textOf(d.text4) : state == 2 ? d.control.thirdValue : textOf(d.text5);
      break;
    }
    case CTL_KIND_MENU_ITEM:
      text = f->attributes.checked ? textOf(d.text4) : textOf(d.text5);
      break;
    case CTL_KIND_LIST:
      if (!w) return 0;
      // A drop-down gives its window text; a plain list gives the item at currentItem, so that
      // index must be up to date before this call.
      if (d.control.style == kStyleDropDown) SendMessage(w, WM_GETTEXT, asParam(buffer.data()), long(buffer.size()));
      else SendMessage(w, LB_GETTEXT, asParam(buffer.data()), f->attributes.currentItem);
      text = buffer.data();
      break;
    case CTL_KIND_SCROLL_BAR: {
      if (!w) return 0;
      int32_t position = 0;
      SendMessage(w, SBM_GETPOS, asParam(&position), 0);
      // Room enough for any 32-bit number: -2147483648 takes 11 characters and a terminator.
      char number[16];
      std::snprintf(number, sizeof number, "%d", position);
      text = number;
      break;
    }
    default:
      // A radio group also ends here: its own value is not read from its window.
      return 0;
  }
  setValue(f, text);
  return 1;
}

void CTLPutValues() {
  FormRuntimeState *s = FMLive();
  if (!s) return;
  // Slots below nextInstance can be empty, hence the null test.
  for (int i = 0; i < s->nextInstance; ++i) {
    FieldInstance *f = s->table[size_t(i)];
    if (!f) continue;
    CTLPutValue(f);
    // The control shows its new value at once.
    if (WND *w = windowOf(f)) SendMessage(w, WM_PAINT, 0, 0);
  }
}

// Fields for which CTLGetValue returns 0, such as an edit box without a window, keep the value
// they had.
void CTLGetValues() {
  FormRuntimeState *s = FMLive();
  if (!s) return;
  for (int i = 0; i < s->nextInstance; ++i)
    if (FieldInstance *f = s->table[size_t(i)]) CTLGetValue(f);
}
