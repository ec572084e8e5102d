// Control masks: the control text of a masked field, its edit control's
// caret, key and leave hooks, the text taken back into the value, and the
// kept caret the window system asks about.
#include "forms/masks/control_mask.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/display/field_display.h"
#include "forms/fields/field_table.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/allocator.h"
#include "windows/editbox/window_editbox.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_hooks.h"

namespace {

constexpr int kKeyCut = 24;  // refused in a date field
// The room includes the terminating zero, so at most 511 characters of a control are read back.
constexpr int kTextRoom = 512;

bool isDate(const FieldInstance &f) { return FMFieldKind(*f.definition) == MSK_KIND_DATE; }

const FMText &maskOf(const FieldInstance &f) { return f.definition->displayMask; }

// A missing mask text or a negative length counts as no mask.
int maskLength(const FieldInstance &f) {
  const FMText &m = maskOf(f);
  return m.text ? std::max<int16_t>(m.length, 0) : 0;
}

bool hasPlaceholders(const FieldInstance &f) {
  const FMText &m = maskOf(f);
  return m.text && std::memchr(m.text, MSKChar(MSK_PLACEHOLDER), size_t(maskLength(f))) != nullptr;
}

// A date control is exactly as long as its mask. A text control takes the longer of the two
// lengths: a maximum of 10 with a mask of 6 gives 10, and the last 4 positions are free input.
int controlLength(const FieldInstance &f) {
  return isDate(f) ? maskLength(f) : std::max<int>(f.maxLength, maskLength(f));
}

// Whether a control position takes input: a placeholder (the rest of a
// text control beyond its mask too), or a date letter in a date mask
// without placeholders.
bool isInput(const FieldInstance &f, int position) {
  if (position < 0 || position >= controlLength(f)) return false;
  if (position >= maskLength(f)) return !isDate(f);
  const uint8_t c = uint8_t(maskOf(f).text[position]);
  if (isDate(f) && !hasPlaceholders(f)) return MSKIsDateLetter(c);
  return c == MSKChar(MSK_PLACEHOLDER);
}

// Looks strictly after the given position, so -1 finds the first input position. The answer is -1
// when there is none.
int nextInput(const FieldInstance &f, int after) {
  for (int p = after + 1; p < controlLength(f); ++p)
    if (isInput(f, p)) return p;
  return -1;
}

// Looks strictly before the given position, so the control length finds the last input position;
// larger values are cut to that length.
int previousInput(const FieldInstance &f, int before) {
  for (int p = std::min(before, controlLength(f)) - 1; p >= 0; --p)
    if (isInput(f, p)) return p;
  return -1;
}

int trimmed(const uint8_t *text, int length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// The date's value digits into the letters of the control text.
int placeDate(const FieldInstance &f, uint8_t *text) {
  MaskField m;
  m.picture = reinterpret_cast<const uint8_t *>(maskOf(f).text);
  m.pictureLength = maskLength(f);
  MSKDateLayout(m);
  // The value is held as year, month and day in eight characters. Any other length is not placed,
  // and the mask text stays as it is.
  const int valueLength = f.value ? trimmed(f.value, f.maxLength) : 0;
  if (valueLength != 8) return -1;
  int filled = -1;
  auto place = [&](int at, int from, int digits) {
    // A negative place means that the picture lacks this part. Characters other than digits are
    // skipped, so the mask shows through where the date is incomplete.
    for (int k = 0; at >= 0 && k < digits; ++k) {
      const uint8_t c = f.value[from + k];
      if (c == '_' || !MSKIsDigit(c)) continue;
      text[at + k] = c;
      filled = std::max(filled, at + k);
    }
  };
  // With the month at 0, the day at 3 and a four-letter year at 6, the value 20240315 puts 03, 15
  // and 2024 there and answers 9, the rightmost position written. A shorter year takes only the
  // 24.
  place(m.date.monthAt, 4, 2);
  place(m.date.dayAt, 6, 2);
  if (m.date.yearLetters >= 4) place(m.date.yearAt, 0, 4);
  else place(m.date.yearAt, 2, 2);
  return filled;
}

void selectAt(WND *control, int position) {
  if (!control || position < 0) return;
  // The low word is the start and the high word the end, one further, so a single character is
  // selected: position 3 sends 0x00040003.
  SendMessage(control, EM_SETSEL, 0, long(uint32_t(position + 1) << 16 | uint32_t(position)));
}

std::string controlText(const FieldInstance &f) {
  std::string text(size_t(kTextRoom), '\0');
  if (f.show.control) SendMessage(f.show.control, WM_GETTEXT, reinterpret_cast<long>(text.data()), kTextRoom);
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

int16_t MSKBeginControlMask(FieldInstance &f) {
  FMFieldShow &s = f.show;
  // Nothing is built for a field whose mask text already stands, that has no mask, or that cannot
  // be edited; the result is 0 all the same.
  if ((FMMaskState(f) & MSK_STATE_MASK_BUILT) || maskLength(f) == 0 || !FMFieldEditable(f)) return 0;
  const bool placeholderOnly = (f.definition->record[CFR_FLAGS2] & FM_DEF_PLACEHOLDER_ONLY) != 0;
  // The display still holds the formatted picture, so the plain value is taken back from it first
  // and padded with blanks to the maximum length.
  if (placeholderOnly && (FMMaskState(f) & MSK_STATE_PICTURE_BUILT)) {
    std::vector<char> taken(size_t(FMDisplayRoom(f)) + 16);
    const int n = MSKTakeDisplay(f, taken.data(), int(taken.size()));
    std::memset(f.value, ' ', size_t(f.maxLength));
    std::memcpy(f.value, taken.data(), size_t(std::min<int>(n, f.maxLength)));
  }
  const int length = controlLength(f);
  // The control text is built in a buffer of its own: a mask widened to
  // the maximum length may find no memory.
  uint8_t *text = static_cast<uint8_t *>(MEMTryAlloc(size_t(length) + 1));
  if (!text) return EC_FORMS_NO_MEMORY;
  const uint8_t placeholder = MSKChar(MSK_PLACEHOLDER);
  // Filling before the copy leaves placeholders in the positions beyond the mask.
  std::memset(text, placeholder, size_t(length));
  std::memcpy(text, maskOf(f).text, size_t(maskLength(f)));
  s.maskFirst = int16_t(nextInput(f, -1));
  s.maskLast = int16_t(previousInput(f, length));
  s.maskCaret = s.maskFirst;
  int filled = -1;
  if (isDate(f)) {
    filled = placeDate(f, text);
  } else {
    const int valueLength = f.value ? trimmed(f.value, f.maxLength) : 0;
    if (placeholderOnly) {
      // The value holds only the typed characters, which are dealt out over the input positions.
      // Writing # for the placeholder, 555123 in the mask (###) ### goes to positions 1, 2, 3, 6,
      // 7 and 8, and filled becomes 8.
      for (int i = 0, p = s.maskFirst; i < valueLength && p >= 0; ++i, p = nextInput(f, p)) {
        text[p] = f.value[i];
        filled = p;
      }
    } else {
      // Here the value includes the mask's own characters, so it is laid over the text from
      // position 0, and the last input position inside it counts as filled.
      std::memcpy(text, f.value, size_t(std::min(valueLength, length)));
      filled = previousInput(f, valueLength);
    }
  }
  s.maskFilled = int16_t(filled);
  if (filled >= 0) s.maskCaret = int16_t(std::max(nextInput(f, filled), int(s.maskLast)));
  s.room.assign(text, text + length);
  // The room is brought to its final size before its address is taken. A later resize would leave
  // displayText pointing at released storage.
  s.room.resize(std::max(s.room.size(), size_t(FMDisplayRoom(f))), ' ');
  f.displayText = s.room.data();
  f.displayLength = int16_t(length);
  MEMFree(text);
  return 0;
}

void MSKAttachControlMask(FieldInstance &f, WND *control) {
  FMFieldShow &s = f.show;
  // The two states exclude each other: the display text is now the mask, no longer the formatted
  // picture.
  FMSetMaskState(f, uint8_t((FMMaskState(f) | MSK_STATE_MASK_BUILT) & ~MSK_STATE_PICTURE_BUILT));
  s.control = control;
  if (!control) return;
  // The display text has no terminating zero, so the control gets a terminated copy.
  const std::string text(reinterpret_cast<const char *>(f.displayText), size_t(std::max<int16_t>(f.displayLength, 0)));
  SendMessage(control, WM_SETTEXT, reinterpret_cast<long>(text.c_str()), 0);
  SendMessage(control, EM_SETHOOK, EH_FOCUSLOST, reinterpret_cast<long>(&MSKHookLeave));
  SendMessage(control, EM_SETHOOK, EH_CURSORKEY, reinterpret_cast<long>(&MSKHookCaret));
  SendMessage(control, EM_SETHOOK, EH_OTHERKEY, reinterpret_cast<long>(&MSKHookKey));
  selectAt(control, s.maskCaret);
}

int MSKControlToValue(FieldInstance &f, const char *text) {
  const FMFieldShow &s = f.show;
  const int length = int(std::strlen(text));
  std::string value;
  if (isDate(f)) {
    MaskField m;
    m.picture = reinterpret_cast<const uint8_t *>(maskOf(f).text);
    m.pictureLength = maskLength(f);
    std::vector<uint8_t> display(text, text + std::max(length, m.pictureLength));
    m.display = display.data();
    MSKDateLayout(m);
    // Missing digits become underscores and keep the other parts in place: a date without its
    // month is kept as 2024__15. If all eight are missing, the first two characters of the default
    // text are taken, or nothing.
    uint8_t parts[8];
    MSKDateParts(m, parts);
    for (uint8_t &c : parts)
      if (!MSKIsDigit(c)) c = '_';
    value.assign(reinterpret_cast<const char *>(parts), 8);
    if (value == "________") {
      const FMText &d = f.definition->defaultText;
      value = d.text && d.length >= 2 ? std::string(d.text, 2) : std::string();
    }
  } else if (f.definition->record[CFR_FLAGS2] & FM_DEF_PLACEHOLDER_ONLY) {
    // Only input positions up to the last filled one are collected, so (555) 123 gives 555123
    // again. This needs maskFirst and maskFilled as the hooks left them.
    for (int p = s.maskFirst; p >= 0 && p <= s.maskFilled && p < length; p = nextInput(f, p)) value += text[p];
  } else {
    value.assign(text, size_t(length));
    // For a text of blanks only, the search answers npos; adding 1 wraps to 0 and the whole text
    // is erased.
    value.erase(value.find_last_not_of(' ') + 1);
  }
  // What exceeds the field's maximum length is cut, and the rest of the value is blank. A result
  // of 0 tells MSKHookLeave that the field is empty.
  const int n = std::min<int>(int(value.size()), f.maxLength);
  std::memset(f.value, ' ', size_t(f.maxLength));
  std::memcpy(f.value, value.data(), size_t(n));
  return n;
}

void MSKHookCaret(FieldInstance *f, EditHookRequest *r) {
  if (!f || !r) return;
  FMFieldShow &s = f->show;
  const int first = s.maskFirst, filled = s.maskFilled, kept = r->kept;
  // The place for the next character: the input position after the last filled one, that last one
  // when no input position follows, or the first when nothing is filled.
  auto afterFilled = [&] {
    if (filled < 0) return first;
    const int next = nextInput(*f, filled);
    return next >= 0 ? next : filled;
  };
  int position = -1;
  switch (r->key) {
    case KEY_HOME: position = first; break;
    // At the first input position there is nowhere to go, so the move is refused through the -1.
    case KEY_LEFT: position = kept > first ? previousInput(*f, kept) : -1; break;
    case KEY_RIGHT:
      if (kept > filled) break;
      position = nextInput(*f, kept);
      if (position < 0) position = filled >= 0 ? filled : first;
      break;
    case KEY_END: position = afterFilled(); break;
    case 0: {
      // A position asked by a click or a selection.
      const int asked = r->position;
      // A position on a mask character moves on in the direction of travel. In (###) ### with all
      // filled, asking for 4 from 3 gives 6, and asking for 5 from 7 gives 3.
      if (asked < first) position = first;
      else if (asked > filled) position = afterFilled();
      else if (isInput(*f, asked)) position = asked;
      else position = asked >= kept ? nextInput(*f, asked) : previousInput(*f, asked);
      break;
    }
    default: break;
  }
  if (position < 0) {
    // The field's own caret is left unchanged when a move is refused.
    r->proceed = 0;
    return;
  }
  r->position = position;
  s.maskCaret = int16_t(position);
}

void MSKHookKey(FieldInstance *f, EditHookRequest *r) {
  if (!f || !r) return;
  FMFieldShow &s = f->show;
  const int key = r->key;
  // Delete is refused in each masked field, and a date field refuses backspace and cut as well.
  if (key == KEY_DELETE || (isDate(*f) && (key == KEY_BACKSPACE || key == kKeyCut))) {
    r->proceed = 0;
    return;
  }
  if (key == KEY_BACKSPACE) {
    // Backspace works only from the end of the filled text; inside it, erasing would leave a gap
    // before maskFilled.
    if (s.maskFilled < 0 || s.maskCaret < s.maskFilled) {
      r->proceed = 0;
      return;
    }
    // The last filled character becomes a placeholder again; the control
    // is written here (its own erase would move the text).
    const bool full = s.maskCaret == s.maskFilled && nextInput(*f, s.maskFilled) < 0;
    // In (###) ### with position 3 filled last and the caret at 6, position 3 is erased, the caret
    // moves to 3 and position 2 becomes the last filled.
    const int erased = full ? s.maskFilled : std::max(previousInput(*f, s.maskCaret), int(s.maskFirst));
    if (erased >= 0 && erased < f->displayLength) f->displayText[erased] = MSKChar(MSK_PLACEHOLDER);
    s.maskCaret = int16_t(erased);
    s.maskFilled = int16_t(previousInput(*f, erased));
    r->proceed = 0;
    if (s.control) {
      std::string text(reinterpret_cast<const char *>(f->displayText), size_t(f->displayLength));
      SendMessage(s.control, WM_SETTEXT, reinterpret_cast<long>(text.c_str()), 0);
      selectAt(s.control, s.maskCaret);
    }
    r->position = s.maskCaret;
    return;
  }
  if (s.maskCaret < 0) {
    r->proceed = 0;
    return;
  }
  if (s.maskCaret >= f->displayLength) {
    r->proceed = 0;  // past the last input position: the mask is full
    return;
  }
  // The typed character is stored in the display text here, while proceed is left alone for the
  // control.
  f->displayText[s.maskCaret] = uint8_t(key);
  // Typing over an earlier position does not shorten the filled part.
  s.maskFilled = std::max(s.maskFilled, s.maskCaret);
  const int next = nextInput(*f, s.maskCaret);
  // After the last input position the caret goes one further. In a control of 9 positions that
  // ends in input, typing at 8 gives 9, and the next key is refused by the length test above.
  s.maskCaret = int16_t(next >= 0 ? next : s.maskCaret + 1);
  r->position = s.maskCaret;
}

void MSKHookLeave(FieldInstance *f, EditHookRequest *) {
  if (!f || !f->definition) return;
  const std::string text = f->show.control ? controlText(*f)
                                           : std::string(reinterpret_cast<const char *>(f->displayText),
                                                         size_t(std::max<int16_t>(f->displayLength, 0)));
  // The value must be taken before the mask positions are set to -1 below, as MSKControlToValue
  // reads them. The display is rebuilt last, from the new value and with the mask state cleared.
  const int n = MSKControlToValue(*f, text.c_str());
  FMSetMaskState(*f, uint8_t(FMMaskState(*f) & ~MSK_STATE_MASK_BUILT));
  FMSetInput(f, FM_INPUT_EMPTY, n == 0);
  f->show.maskFirst = f->show.maskLast = f->show.maskCaret = f->show.maskFilled = -1;
  FMBuildDisplay(*f);
  if (f->show.control) {
    const std::string shown(reinterpret_cast<const char *>(f->displayText), size_t(std::max<int16_t>(f->displayLength, 0)));
    SendMessage(f->show.control, WM_SETTEXT, reinterpret_cast<long>(shown.c_str()), 0);
  }
}

void MSKInstallCaretHooks() {
  WindowHooks &h = WSHooks();
  // The window side uses the field's own caret only while the mask text stands; MSKHookLeave ends
  // that by clearing the state.
  h.CTLKeepsCaret = [](FieldInstance *f) { return f && (FMMaskState(*f) & MSK_STATE_MASK_BUILT) != 0; };
  h.CTLGetKeptCaret = [](FieldInstance *f) { return f ? int(f->show.maskCaret) : 0; };
  h.CTLSetKeptCaret = [](FieldInstance *f, int position) {
    if (f) f->show.maskCaret = int16_t(position);
  };
}
