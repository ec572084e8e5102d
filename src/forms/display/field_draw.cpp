// Drawing one field: its definition's levels and sizes, its display room,
// its mask view, the display built from its value, the fill buffer, the
// text written into the window's cells with the scroll marks, and the
// redraw from its buffers.
#include <algorithm>
#include <cstring>
#include <string>

#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_display.h"
#include "forms/display/field_search.h"
#include "forms/fields/field_table.h"
#include "forms/windows/window_table.h"
#include "interpreter/builtins/str_routines.h"
#include "runtime/values/bytes.h"

namespace {

constexpr uint8_t kKindMask = 0x0f;
// A field colour of 127 counts as not set, and FMDisplayField passes 0 to the window in its place.
constexpr uint8_t kDefaultColourNone = 127;
constexpr uint8_t kCellAttributeBits = 0x0f;  // blink, bold, reverse, underline
constexpr uint8_t kJustifyMask = 0x0f, kJustifyCentre = 4;
constexpr int kDefaultWindowWidth = 80;

bool framed() {
  const FormRuntimeState *s = FMLive();
  return s && s->windowed;
}

// Counts back over blanks without touching the text, so a text of nothing but blanks gives 0.
// FMMaskView relies on this to treat a blank value as empty.
int trimmed(const uint8_t *text, int length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

}  // namespace

// The mask routines' bits of how the display was built, kept in the
// attributes' state byte.
uint8_t FMMaskState(const FieldInstance &f) {
  return uint8_t((f.attributes.state & FM_STATE_PICTURE ? MSK_STATE_PICTURE_BUILT : 0) |
                 (f.attributes.state & FM_STATE_MASK ? MSK_STATE_MASK_BUILT : 0));
}
void FMSetMaskState(FieldInstance &f, uint8_t bits) {
  uint8_t &state = f.attributes.state;
  // Both bits are cleared first, so a bit missing from bits ends up off while the other bits of
  // the state byte keep their values.
  state = uint8_t(state & ~(FM_STATE_PICTURE | FM_STATE_MASK));
  if (bits & MSK_STATE_PICTURE_BUILT) state |= FM_STATE_PICTURE;
  if (bits & MSK_STATE_MASK_BUILT) state |= FM_STATE_MASK;
}


FMDisplayState &FMShown() {
  // With no live form, callers share this one stand-alone state. The reference can be used at
  // once, but whatever is written to it stays for the next caller that has no form.
  static FMDisplayState none;
  FormRuntimeState *s = FMLive();
  return s ? s->display : none;
}

// Index 0 is both the form-level instance and the answer for no field: null, a pointer outside the
// live array and the first element all give 0. Callers cannot tell these cases apart.
int FMInstanceIndex(const FieldInstance *f) {
  const FormRuntimeState *s = FMLive();
  if (!f || !s || s->instances.empty()) return 0;
  const FieldInstance *first = s->instances.data();
  if (f <= first || f >= first + s->instances.size()) return 0;
  return int(f - first);
}

FieldInstance *FMInstanceAt(int index) {
  FormRuntimeState *s = FMLive();
  // Entry 0 is refused, so valid indexes run from 1 up to and including nextInstance. The table in
  // tab order counts from 0 instead, and the two kinds of index must not be mixed.
  if (!s || index <= 0 || index > s->nextInstance) return nullptr;
  return &s->instances[size_t(index)];
}

uint8_t FMFieldKind(const FieldDefinition &d) { return d.record[CFR_KIND] & kKindMask; }

// A field without display text counts as display-only whatever its flags say. That covers prompts,
// which FMPrepareDisplays gives no room, and it keeps the editing paths away from a null
// displayText.
bool FMIsDisplayField(const FieldInstance &f) {
  return !f.definition || (f.definition->record[CFR_FLAGS1] & FM_DEF_DISPLAY_ONLY) || !f.displayText;
}

bool FMFieldEditable(const FieldInstance &f) { return !FMIsDisplayField(f) && FMIsEditable(&f); }

bool FMFieldEnterable(const FieldInstance &f) { return !FMIsDisplayField(f) && FMIsEnterable(&f); }

// A width of 0 in the definition falls back to maxLength, and the result is at least 1. writeRuns
// and cursorTo divide by it, so it must not become 0.
int FMFieldWidth(const FieldInstance &f) {
  const int width = f.definition ? f.definition->record[CFR_WIDTH] : 0;
  return width > 0 ? width : std::max<int>(1, f.maxLength);
}

int FMFieldHeight(const FieldInstance &f) {
  return f.definition ? std::max<int>(1, f.definition->record[CFR_HEIGHT]) : 1;
}

// The number of cells the field shows at once. A framed window takes maxLength; otherwise it is
// the cell area, so a field 20 wide and 3 high shows 60.
int16_t FMFieldDisplayLength(const FieldInstance *f) {
  if (!f || !f->definition) return 0;
  if (framed()) return f->maxLength;
  return int16_t(FMFieldWidth(*f) * FMFieldHeight(*f));
}

// The room has to hold whichever is largest: with a picture of 10, a width of 6 on one row and a
// maxLength of 8 it is 10 bytes. It covers the whole visible length because a number is drawn and
// read back over all of its cells.
int FMDisplayRoom(const FieldInstance &f) {
  const int picture = f.definition ? std::max<int16_t>(f.definition->picture.length, 0) : 0;
  return std::max({picture, FMFieldWidth(f) * FMFieldHeight(f), int(f.maxLength), 1});
}

// Must run before FMSortFields, which compares the tabKey values set here. If several fields carry
// the message flag, the last instance wins.
void FMPrepareDisplays() {
  FormRuntimeState *s = FMLive();
  s->display.messageField = 0;
  for (int i = 1; i <= s->nextInstance; ++i) {
    FieldInstance &f = s->instances[size_t(i)];
    if (!f.definition) continue;
    const FieldDefinition &d = *f.definition;
    f.show = FMFieldShow{};
    f.tabKey = FMTabOrderKey(&f);
    if (d.record[CFR_FLAGS3] & FM_DEF_MESSAGE_FIELD) s->display.messageField = i;
    if (d.valueOffset < 0) continue;  // a prompt shows its value
    f.show.room.assign(size_t(FMDisplayRoom(f)), ' ');
    // displayText points into the room owned by show, so replacing or resizing that vector means
    // setting this pointer again.
    f.displayText = f.show.room.data();
    f.displayLength = 0;
    FMSetInput(&f, FM_INPUT_EMPTY, true);
  }
}

// The view shares the field's value and display memory but holds copies of its lengths and flags.
// Text written through m.display reaches the field at once, while changed lengths and flags need
// FMMaskBack. The definition must not be null.
MaskField FMMaskView(FieldInstance &f) {
  const FieldDefinition &d = *f.definition;
  MaskField m;
  m.kind = FMFieldKind(d);
  m.picture = reinterpret_cast<const uint8_t *>(d.picture.text);
  m.pictureLength = d.picture.text ? std::max<int16_t>(d.picture.length, 0) : 0;
  m.fill = d.record[CFR_FILL] ? d.record[CFR_FILL] : ' ';
  m.placeholderOnly = (d.record[CFR_FLAGS2] & FM_DEF_PLACEHOLDER_ONLY) != 0;
  m.calculator = (d.record[CFR_FLAGS2] & FM_DEF_CALCULATOR) != 0;
  m.framed = framed();
  m.autoskip = (d.record[CFR_FLAGS1] & FM_DEF_AUTOSKIP) != 0;
  m.invalid = FMHasInput(&f, FM_INPUT_INVALID);
  m.empty = FMHasInput(&f, FM_INPUT_EMPTY);
  m.state = FMMaskState(f);
  m.value = f.value;
  m.valueLength = f.value ? trimmed(f.value, f.valueLength) : 0;
  m.maxLength = f.maxLength;
  m.display = f.displayText;
  m.displayLength = f.displayLength;
  m.width = FMFieldWidth(f);
  m.height = FMFieldHeight(f);
  m.visibleLength = FMFieldDisplayLength(&f);
  m.justification = d.record[CFR_JUSTIFY] & kJustifyMask;
  return m;
}

void FMMaskBack(FieldInstance &f, const MaskField &m) {
  f.displayLength = int16_t(m.displayLength);
  FMSetMaskState(f, m.state);
  FMSetInput(&f, FM_INPUT_INVALID, m.invalid);
  FMSetInput(&f, FM_INPUT_EMPTY, m.empty);
}

// Rebuilds the display text from the value, through the picture or as a plain copy, and hands the
// resulting lengths and flags back to the field. Fields without a display or a value are left
// alone with result 0.
int16_t FMBuildDisplay(FieldInstance &f) {
  if (!f.displayText || !f.value) return 0;
  MaskField m = FMMaskView(f);
  // The plain copy below writes valueLength bytes into the display room, so the length is cut to
  // the room first.
  m.valueLength = std::min<int>(m.valueLength, int(f.show.room.size()));
  int16_t rc = 0;
  // The bit is dropped before building because MSKTakeDisplay chooses by it how to read the text
  // back; a plainly copied display must not be taken for one built by the picture.
  m.state &= uint8_t(~MSK_STATE_PICTURE_BUILT);
  // The value stays as loaded: the conversions work on a copy of it.
  std::vector<uint8_t> value(f.value, f.value + std::max<int16_t>(f.maxLength, f.valueLength));
  m.value = value.data();
  if (m.kind == MSK_KIND_NUMERIC) MSKLocaliseDecimalPoint(value.data(), m.valueLength);
  // Blanks the whole room, so a shorter value leaves nothing of the longer one before it.
  std::fill(f.show.room.begin(), f.show.room.end(), uint8_t(' '));
  // An empty value in a field whose own level is above 0 bypasses the picture and takes the plain
  // branch, as does a field that has no picture.
  if (m.pictureLength > 0 && !(FMOwnLevel(&f) > 0 && m.valueLength == 0)) {
    rc = MSKValueToDisplay(m);
  } else {
    std::memcpy(m.display, value.data(), size_t(m.valueLength));
    int length = m.valueLength;
    if (m.kind == MSK_KIND_NUMERIC) {
      // Right-aligned in the visible length.
      const int width = std::min<int>(m.visibleLength, int(f.show.room.size()));
      length = std::min(length, width);
      // With a visible length of 8, "125" is first copied to cells 0 to 2, then moved to 5 to 7,
      // and cells 0 to 4 are blanked. The ranges can overlap, hence memmove. displayLength stays 3
      // although the digits end at cell 8, which the drawing and the reading back allow for.
      std::memmove(m.display + width - length, m.display, size_t(length));
      std::memset(m.display, ' ', size_t(width - length));
    } else {
      // A justification not given leaves the text as it is; one given
      // works over the whole field.
      if (m.justification != 0 && m.justification != FM_JUSTIFY_NONE) {
        // The length is widened to maxLength within the room, so that the justification has the
        // trailing blanks to move the text into.
        length = std::min<int>(std::max<int>(m.maxLength, length), int(f.show.room.size()));
        FMJustifyText(m, m.display, &length);
      }
    }
    m.displayLength = length;
  }
  // Emptiness follows the value and not the display: a picture can show separators for a field
  // that has no input.
  m.empty = m.valueLength == 0;
  FMMaskBack(f, m);
  FMSetOption(&f, FM_OPTION_IN_STEP, true);
  FMSetOption(&f, FM_OPTION_EDIT_SHOWN, true);
  return rc;
}

void FMBuildDisplays() {
  FormRuntimeState *s = FMLive();
  for (int i = 1; s && i <= s->nextInstance; ++i) FMBuildDisplay(s->instances[size_t(i)]);
}

int FMReflowText(FieldInstance &f, uint8_t *text, int *length) {
  const MaskField m = FMMaskView(f);
  return FMReflowText(m, text, length);
}

// Reads the shown text back as a zero-terminated value and returns its length without the zero.
// The text comes from the stored value if there is no display, through the mask conversion if a
// picture has to be undone, or else straight from the cells. Longer text is cut to room - 1
// characters, so out needs at least one byte.
int MSKTakeDisplay(FieldInstance &f, char *out, int room) {
  MaskField m = FMMaskView(f);
  std::vector<uint8_t> value(size_t(std::max<int>(f.maxLength, m.pictureLength) + 8), ' ');
  m.value = value.data();
  m.maxLength = int(value.size());
  const bool pictureBuilt = (m.state & MSK_STATE_PICTURE_BUILT) != 0;
  int length = 0;
  if (!f.displayText) {
    length = f.value ? trimmed(f.value, f.valueLength) : 0;
    std::memcpy(value.data(), f.value, size_t(std::min<int>(length, int(value.size()))));
  } else if (pictureBuilt && (m.placeholderOnly || m.kind == MSK_KIND_NUMERIC || m.kind == MSK_KIND_DATE)) {
    // A number or a date takes its digits back: a copy of the picture's
    // separators would not be a value of the field's type.
    if (m.kind == MSK_KIND_NUMERIC) {
      // The probe works on a blank display of its own, so preparing the numeric settings cannot
      // overwrite what the field shows. Just those settings are taken over.
      MaskField probe = m;
      std::vector<uint8_t> scratch(size_t(FMDisplayRoom(f)), ' ');
      probe.display = scratch.data();
      MSKPrepareNumeric(probe);
      m.numeric = probe.numeric;
    }
    MSKDisplayToValue(m);
    length = m.valueLength;
    // A picture-built date that yields no characters is marked invalid as well as empty.
    if (m.kind == MSK_KIND_DATE && length == 0) FMSetInput(&f, FM_INPUT_INVALID, true);
  } else {
    const uint8_t *from = f.displayText;
    length = trimmed(from, f.displayLength);
    if (m.kind == MSK_KIND_NUMERIC) {
      // A number being entered stands right-aligned in the visible length,
      // one typed over the display from its first cell: the digits are
      // what stands between the spaces of the cells.
      int span = std::max<int>(m.visibleLength, f.displayLength);
      if (!f.show.room.empty() && f.displayText == f.show.room.data()) span = std::min(span, int(f.show.room.size()));
      length = trimmed(from, span);
      while (length > 0 && *from == ' ') ++from, --length;
    }
    std::memcpy(value.data(), from, size_t(std::min<int>(length, int(value.size()))));
  }
  FMSetInput(&f, FM_INPUT_EMPTY, length == 0);
  const int n = std::min(length, room - 1);
  std::memcpy(out, value.data(), size_t(std::max(n, 0)));
  out[std::max(n, 0)] = 0;
  return n;
}

// The text is kept between calls and rebuilt when the character changes or the window is wider
// than the text. The returned pointer holds until such a rebuild, so FMDisplayField copies from
// it. The width is at least 80, even for a narrower window.
const char *FMFillBuffer(uint8_t character) {
  static std::string buffer;
  static uint8_t holds = 0;
  int rows = 0, columns = 0;
  WMWindowExtent(FMOutputWindow(), &rows, &columns);
  const size_t width = size_t(std::max(columns, kDefaultWindowWidth));
  if (holds != character || buffer.size() < width) {
    buffer.assign(width, char(character));
    holds = character;
  }
  return buffer.c_str();
}

namespace {

// Writes count cells of text from visible position at, line by line.
void writeRuns(const FieldInstance &f, int at, const char *text, int count, int attribute, int foreground,
               int background) {
  const int width = FMFieldWidth(f);
  const int window = FMOutputWindow();
  std::string run;
  while (count > 0) {
    // In a field 10 wide, 5 cells from position 8 become two writes: 2 cells at column offset 8 of
    // the first line and 3 at the start of the second.
    const int line = at / width, column = at % width;
    const int n = std::min(count, width - column);
    run.assign(text, size_t(n));
    WMWriteText(attribute, f.row + line, f.column + column, run.c_str(), foreground, background, window);
    text += n;
    at += n;
    count -= n;
  }
}

}  // namespace

// Draws from visible position start, reading the text from that same offset, then fills up to
// limit. For a number the text must be readable up to limit even when length is smaller. Nothing
// is drawn without a definition.
void FMDisplayField(FieldInstance *f, int start, const uint8_t *text, int length, int limit, int count) {
  if (!f || !f->definition) return;
  const FieldDefinition &d = *f->definition;
  const bool invisible = (f->display & FM_SHOW_INVISIBLE) != 0;
  const bool secret = (f->display & FM_SHOW_SECRET) != 0;
  int foreground = 0, background = 0, attribute = 0;
  if (!invisible) {
    foreground = f->foreground == kDefaultColourNone ? 0 : f->foreground;
    background = f->background == kDefaultColourNone ? 0 : f->background;
    attribute = (d.record[CFR_ATTRIBUTES] | f->display) & kCellAttributeBits;
  }
  const int visible = FMFieldDisplayLength(f);
  if (visible <= 0) return;
  // An invisible field is overwritten with blanks over its full visible length, whatever start and
  // limit say, so nothing drawn earlier remains.
  if (invisible) {
    writeRuns(*f, 0, std::string(size_t(visible), ' ').c_str(), visible, 0, 0, 0);
    return;
  }
  int n;
  // A number is written up to limit and not up to its length: with length 3 and limit 8 all 8
  // cells go out, leading blanks included. Other text stops at its length, or takes count when its
  // length equals limit.
  if (FMFieldKind(d) == MSK_KIND_NUMERIC) n = limit - start;
  else if (length == limit) n = count;
  else n = length - start;
  n = std::max(0, std::min(n, visible - start));
  std::string cells;
  if (n > 0) cells.assign(secret ? std::string(size_t(n), ' ') : std::string(reinterpret_cast<const char *>(text) + start, size_t(n)));
  // The scroll marks stand only in the cells written now.
  const bool editable = FMFieldEditable(*f);
  // With maxLength 30 and 10 visible cells, scroll 5 leaves text room to the right and the mark
  // replaces cell 9. At scroll 20 the end is in view and the character itself stays.
  if (editable && visible < f->maxLength && f->scroll + visible < f->maxLength && start + n == visible && n > 0)
    cells[size_t(n - 1)] = char(MSKChar(MSK_RIGHT_MARK));
  if (editable && f->scroll > 0 && start == 0 && n > 0) cells[0] = char(MSKChar(MSK_LEFT_MARK));
  if (n > 0) writeRuns(*f, start, cells.c_str(), n, attribute, foreground, background);
  // The fill character up to the smaller of limit and the visible length.
  const int fillTo = std::min(limit, visible);
  const int from = start + n;
  // With 4 characters drawn from the start and 10 cells visible, cells 4 to 9 get the fill
  // character if limit is at least 10.
  if (fillTo > from) {
    const uint8_t fill = d.record[CFR_FILL] ? d.record[CFR_FILL] : ' ';
    const char *buffer = FMFillBuffer(fill);
    std::string filled(buffer, std::min(std::strlen(buffer), size_t(fillTo - from)));
    filled.resize(size_t(fillTo - from), char(fill));  // a field wider than the window
    writeRuns(*f, from, filled.c_str(), fillTo - from, attribute, foreground, background);
  }
}

FieldInstance *FMRedisplayField(FieldInstance *f) {
  if (!f || !f->definition) return f;
  const int visible = FMFieldDisplayLength(f);
  if (FMIsDisplayField(*f)) {
    const FieldDefinition &d = *f->definition;
    const int width = std::max(visible, int(f->valueLength));
    // Justification works on this blank-padded copy, so the field's own value keeps its layout.
    std::vector<uint8_t> copy(size_t(std::max(width, 1)), ' ');
    const int length = f->value ? std::min<int>(f->valueLength, width) : 0;
    if (length > 0) std::memcpy(copy.data(), f->value, size_t(length));
    const uint8_t justify = d.record[CFR_JUSTIFY] & kJustifyMask;
    int shown = length;
    if (justify == FM_JUSTIFY_RIGHT || justify == kJustifyCentre) {
      if (justify == FM_JUSTIFY_RIGHT) STRRightJustify(copy.data(), width, width);
      else STRCenter(copy.data(), width, width);
      // A justified text counts as full width, its padding being part of it: "Total"
      // right-justified in 10 cells is drawn as 5 blanks and the word, and no cell is left for the
      // fill character. Unjustified text keeps its own length and is filled.
      shown = width;
    }
    FMDisplayField(f, 0, copy.data(), shown, visible, shown);
  } else if (FMFieldKind(*f->definition) == MSK_KIND_NUMERIC) {
    // The number stands right-aligned in blanks: drawn from the first cell,
    // a shorter number leaves no digits of the longer one it replaces.
    FMDisplayField(f, 0, f->displayText, f->displayLength, visible, f->displayLength);
  } else {
    // The part left of the scroll position is skipped: 25 characters at scroll 20 leave 5 to draw.
    // A scroll beyond the end gives 0, and the field shows just its fill.
    const int length = std::max(0, f->displayLength - f->scroll);
    FMDisplayField(f, 0, f->displayText + f->scroll, length, visible, length);
  }
  // Category 1 marks the field as shown, so a pending request to draw it counts as done.
  f->category = 1;
  return f;
}
