// Validation of a field being left, required fields, the failure and help
// texts, and the attached code the input loop must run.
#include "forms/display/field_checks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_display.h"
#include "forms/display/field_search.h"
#include "forms/editing/field_editing.h"
#include "forms/fields/field_table.h"
#include "forms/validation/field_validation.h"
#include "forms/values/field_values.h"
#include "forms/windows/window_table.h"
#include "runtime/io/null_terminal.h"

namespace {

constexpr int kPropertyMessages = 1;
constexpr int kKeyClassAttached = 2, kKeyCategoryPlain = 1;
constexpr int kNoCursorMove = 3;  // the validation mode that leaves the cursor
constexpr int kInteractiveForeground = 8;

// A field without a definition counts as kind 0 and is turned away here, which is what lets
// FMValidateField dereference the definition later without a test of its own.
bool checksControl(const FieldInstance &f) {
  const int16_t kind = f.definition ? f.definition->controlKind : 0;
  return kind == FM_CONTROL_EDIT || kind == FM_CONTROL_COMBO;
}

FMText ruleText(const FieldDefinition &d) { return d.text4; }
FMText helpText(const FieldDefinition &d) { return d.text5; }

// The flag starts at 0, so messages stay off if the property call leaves it unwritten.
bool messagesOn() {
  long on = 0;
  WMGetWindowProperty(FMOutputWindow(), kPropertyMessages, &on);
  return on != 0;
}

void ringBell() {
  const TerminalOps &t = TRMTerminal();
  if (t.bell) t.bell();
}

// The display text is judged before the value. Only blanks are trimmed, from both ends, so "   "
// is empty while any other character makes the field filled.
bool fieldEmpty(const FieldInstance &f) {
  const uint8_t *text = f.displayText ? f.displayText : f.value;
  int length = f.displayText ? f.displayLength : f.valueLength;
  if (!text) return true;
  while (length > 0 && text[length - 1] == ' ') --length;
  while (length > 0 && text[0] == ' ') ++text, --length;
  return length == 0;
}

// A text becomes the message field's value and is drawn.
void putMessage(FieldInstance &m, const char *text, int length) {
  if (!m.value) return;
  const int room = std::max<int>(m.maxLength, 0);
  // The shortest limit wins: a text of 60 characters with a room of 40 and a display length of 30
  // is cut to 30.
  length = std::min({length, room, int(FMFieldDisplayLength(&m))});
  // The whole room is blanked first, so a short message leaves no tail of a longer one. A length
  // of 0 therefore clears the field.
  std::memset(m.value, ' ', size_t(room));
  if (length > 0) std::memcpy(m.value, text, size_t(length));
  // The order matters: case is applied to the value, the display is built from that value, and
  // only then is the field redrawn.
  FMApplyCase(*m.definition, m.value, room);
  FMBuildDisplay(m);
  FMRedisplayField(&m);
}

// The cursor back into a field that failed.
void backInto(FieldInstance &f) {
  FieldEditState &c = FMEditState();
  const int visible = FMFieldDisplayLength(&f);
  const int width = FMFieldWidth(f);
  int position = 0;
  // Numeric fields start at their last visible position, others at the first, or at the second
  // when the text is scrolled.
  if (FMFieldKind(*f.definition) == MSK_KIND_NUMERIC) position = visible - 1;
  else if (f.scroll > 0 && visible > 1) position = 1;
  // With width 10 and position 24 the cursor lands on row + 2, column + 4, and lineStart becomes
  // 20.
  c.cursorRow = f.row + position / width;
  c.cursorColumn = f.column + position % width;
  c.lineStart = position / width * width;
  c.position = position;
  c.freshEntry = true;
  FMCursorToFirstInput(f);
}

}  // namespace

int16_t FMValidateField(FieldInstance *f, int mode) {
  if (!f || !checksControl(*f)) return 0;
  // A field not showing its edit text is switched back first, with its saved scroll offset. This
  // has to precede the editable test below, because it also sets the field's own level.
  if (!FMHasOption(f, FM_OPTION_EDIT_SHOWN)) {
    FMSetOption(f, FM_OPTION_EDIT_SHOWN, true);
    FMSetOwnLevel(f, FM_LEVEL_EDITABLE);
    f->scroll = f->show.savedScroll;
    FMRedisplayField(f);
  }
  if (!FMIsEditable(f)) return 0;
  // An unchanged field is not checked twice, but one still marked invalid is, so leaving it a
  // second time cannot pass a failed value.
  if (FMHasOption(f, FM_OPTION_IN_STEP) && !FMHasInput(f, FM_INPUT_INVALID)) {
    FMSetInput(f, FM_INPUT_INVALID, false);
    return 0;
  }
  // The display back into the value.
  std::vector<char> taken(size_t(FMDisplayRoom(*f)) + 16);
  const int length = MSKTakeDisplay(*f, taken.data(), int(taken.size()));
  // The value is stored before it is validated, so a rejected text stays in the field. It is
  // padded with blanks: 3 characters in a maximum length of 8 are followed by 5 blanks.
  if (f->value && f->maxLength > 0) {
    std::memset(f->value, ' ', size_t(f->maxLength));
    std::memcpy(f->value, taken.data(), size_t(std::min<int>(length, f->maxLength)));
  }
  const FieldDefinition &d = *f->definition;
  const FMText rules = ruleText(d);
  ValidationField v;
  v.kind = FMFieldKind(d);
  // This points into the local buffer, so the view must not be kept beyond this call.
  v.value = reinterpret_cast<const uint8_t *>(taken.data());
  v.valueLength = length;
  v.minimumLength = f->attributes.minimumLength;
  v.rules = reinterpret_cast<const uint8_t *>(rules.text);
  v.rulesLength = rules.text ? std::max<int16_t>(rules.length, 0) : 0;
  // Rules and partial match are the field's attributes: the definition
  // gives them, the attribute statements change them.
  v.rulesActive = v.rulesLength > 0 && (f->attributes.options & FM_OPTION_RULES);
  v.partialMatch = (f->attributes.options & FM_OPTION_PARTIAL) != 0;
  v.invalid = FMHasInput(f, FM_INPUT_INVALID);
  const int16_t code = FMValidateFieldValue(v);
  // The invalid mark goes in through the view and is written back from it, whatever the code
  // returned.
  FMSetInput(f, FM_INPUT_INVALID, v.invalid);
  if (code != FM_VALID && mode != kNoCursorMove) backInto(*f);
  return code;
}

// Besides its result, the scan reports through the display state: it sets modified and unsetValue
// but never clears them, so earlier settings persist. With no enterable field it returns null and
// leaves both alone.
FieldInstance *FMCheckRequiredFields(int mode) {
  FormRuntimeState *s = FMLive();
  FMDisplayState &d = s->display;
  bool any = false;
  for (int i = 0; i < s->nextInstance && !any; ++i) any = FMFieldEnterable(*s->table[size_t(i)]);
  if (!any) return nullptr;
  FieldInstance *found = nullptr;
  for (int i = 0; i < s->nextInstance; ++i) {
    FieldInstance *f = s->table[size_t(i)];
    const int16_t kind = f->definition ? f->definition->controlKind : 0;
    const bool group = kind == FM_CONTROL_GROUP_KIND;
    if (!group && !((kind == FM_CONTROL_EDIT || kind == FM_CONTROL_LIST || kind == FM_CONTROL_COMBO) &&
                    FMFieldEditable(*f)))
      continue;
    if (!FMHasOption(f, FM_OPTION_IN_STEP)) {
      d.modified = true;
      // In this mode null also means a change was found; the caller tells the cases apart by the
      // modified flag.
      if (mode == FM_CHECK_MODIFIED) return nullptr;
      // The first-field mode needs both an empty required field and a change; this stop and the
      // one below end the scan once both are known, in whichever order they turn up.
      if (mode == FM_CHECK_FIRST && found) break;
    }
    // The byte just before the value holds its mark, so a value buffer must have that byte in
    // front of it.
    if (f->value && f->value[-1] != FM_MARK_VALUE) d.unsetValue = true;
    if (!(f->definition->record[CFR_FLAGS1] & FM_DEF_REQUIRED) || !fieldEmpty(*f)) continue;
    FieldInstance *hit = f;
    // A group is answered by its first enterable member in table order, matched by the member's
    // group number against the group's tabIndex. A group without one is passed over.
    if (group) {
      hit = nullptr;
      for (int k = 0; k < s->nextInstance && !hit; ++k) {
        FieldInstance *m = s->table[size_t(k)];
        if (m != f && m->definition && m->definition->group == f->definition->tabIndex && FMFieldEnterable(*m))
          hit = m;
      }
      if (!hit) continue;
    }
    if (mode == FM_CHECK_SHOW) {
      FMValidationMessage(hit, FM_MISSING_REQUIRED, 0);
      return hit;
    }
    if (mode == FM_CHECK_LAST) {
      // Each later hit overwrites the earlier one, which leaves the last.
      found = hit;
    } else if (!found) {
      found = hit;
      if (mode == FM_CHECK_FIRST && d.modified) break;
    }
  }
  return found;
}

void FMValidationMessage(FieldInstance *f, int16_t code, int row) {
  if (!messagesOn()) return;
  const char *text = FMValidationText(code);
  if (!text) return;
  if (f) ringBell();
  FormRuntimeState *s = FMLive();
  FMDisplayState &d = s->display;
  FieldInstance *message = FMInstanceAt(d.messageField);
  // The row counts only when the form has no message field.
  if (!message) {
    const int window = FMOutputWindow();
    if (row <= 0) {
      int rows = 0, columns = 0;
      WMWindowExtent(window, &rows, &columns);
      row = rows;
    }
    const int foreground = WMCurrentProgram() == WMProgram::Interactive ? kInteractiveForeground : 0;
    WMWriteText(0, row, 1, text, foreground, 0, window);
    d.messageLine = true;
  } else {
    putMessage(*message, text, int(std::strlen(text)));
  }
  // Remembering the field here keeps FMShowFieldMessage from replacing its failure text with its
  // help text.
  d.messageShown = FMInstanceIndex(f);
}

void FMShowFieldMessage(FieldInstance *f) {
  FMDisplayState &d = FMShown();
  FieldInstance *message = FMInstanceAt(d.messageField);
  if (!f || !messagesOn() || !message || FMInstanceIndex(f) == d.messageShown) return;
  FMText help = f->definition ? helpText(*f->definition) : FMText{};
  // Without a help text the message field's own default text is used; if that is missing too, the
  // message field is blanked.
  if (!help.text || help.length <= 0) help = message->definition->defaultText;
  putMessage(*message, help.text ? help.text : "", help.text ? help.length : 0);
  d.messageShown = FMInstanceIndex(f);
}

bool FMAttachedCodeWaiting(uint32_t *objectId, const FieldInstance *field, int keyClass, int keyCategory) {
  if (keyClass != kKeyClassAttached || keyCategory == kKeyCategoryPlain) return false;
  FormBuffer *b = FMTables().live;
  if (!b) return false;
  bool any = false;
  for (int i = 0; i <= b->lastUsed; ++i) {
    const UICacheEntry &e = b->slots[size_t(i)];
    if (e.state != FM_STATE_CURRENT || !e.codeAttached || !e.codeFollowUp) continue;
    // A match on the field's own form ends the search and is the only case that writes the object
    // id. For other forms the result is true with the id untouched, so the caller must set it
    // beforehand.
    if (field && field->definition && field->definition->entry == &e) {
      if (objectId) *objectId = e.object;
      return true;
    }
    any = true;
  }
  return any;
}
