// The definition records that CREATE writes: a form's or menu's header, a
// display's header and placed forms, and a window's record (see
// fc_forms.h).
#include <cctype>
#include <cstring>

#include "dictionary/changes/outside_transaction.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/directory.h"
#include "dictionary/formdefs/fc_forms.h"
#include "dictionary/formdefs/fd_windows.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/errors/errors.h"
#include "runtime/os/break_flag.h"
#include "runtime/os/os_services.h"
#include "runtime/values/bytes.h"

namespace {

constexpr int kTime = 4, kRecordCounter = 8;  // descriptor offsets
constexpr int kOrderMax = 999;
constexpr int kNameSlot = 4;  // the message argument of a placed form's name
// Stored in the colour bytes in place of a negative code, which means no colour was given.
constexpr uint8_t kNoColour = 127;
constexpr int kStyleSwitches = 8;
// Bit 0x40 is left out because a frame uses it. The switch bits, kFrameBits and kOptionStyle must
// stay disjoint, since FCWindowRecord ORs all of them into one style word.
constexpr uint16_t kStyleBits[kStyleSwitches] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x80, 0x100};
constexpr uint16_t kFrameBits[4] = {0, 0x40, 0x200, 0x400};
constexpr uint16_t kOptionStyle = 0x800;
constexpr uint8_t kOptionStyleBit = 4;
// Both low bits are set in every long window record. The RGB flags add to them, so a window with
// both colours given stores 3 | 4 | 8 = 15.
constexpr uint8_t kRgb1Flag = 4, kRgb2Flag = 8, kFlagsStart = 3;

void putValues(uint8_t *r, const FormValues &v) {
  BYTPut16LE(r + DR_SIZE1, uint16_t(v.size1));
  BYTPut16LE(r + DR_SIZE2, uint16_t(v.size2));
  BYTPut32LE(r + DR_EXTENT1, uint32_t(v.extent1));
  BYTPut32LE(r + DR_EXTENT2, uint32_t(v.extent2));
  BYTPut16LE(r + DR_WIDTH, uint16_t(v.width));
  BYTPut16LE(r + DR_HEIGHT, uint16_t(v.height));
  BYTPut32LE(r + DR_POSITION1, uint32_t(v.position1));
  BYTPut32LE(r + DR_POSITION2, uint32_t(v.position2));
}

// The common part of every record of an object: id, name and kind.
void startRecord(uint8_t *r, DictObject *object, bool longFormat) {
  // Clears the long size even for a short record, so the caller's buffer must have that room.
  // FCCompileDisplay reuses one buffer for all its records, and without this a record would carry
  // values of the one before.
  std::memset(r, 0, FD_LONG_RECORD);
  BYTPut32LE(r + DR_ID, uint32_t(object->id));
  FDPadName(object->name, reinterpret_cast<char *>(r + DR_NAME), object->nameLength);
  r[DR_KIND] = object->kind;
  BYTPut16LE(r + DR_FORMAT, longFormat ? FD_FORMAT_LONG : FD_FORMAT_SHORT);
  // A long record starts from the default values. Callers that have real ones overwrite them
  // afterwards; a menu's header keeps the defaults.
  if (longFormat) putValues(r, FormValues());
}

// The placed form: of the display's directory, or of the one named.
DictObject *placedForm(const PlacedFormSpec &p, DictObject *directory) {
  int16_t code = 0;
  DictObject *in = directory;
  if (!p.directory.empty()) {
    // A directory name that is not found leaves no directory to search, so the result is null and
    // the caller reports a missing form.
    DirEntry *e = DDFindDirectory(p.directory.c_str(), 0, &code);
    in = e ? e->own : nullptr;
  }
  DictObject *form = in ? DIRFindByName(p.form.c_str(), in, &code) : nullptr;
  // An object of the right name but another kind counts as not found.
  return form && form->kind == DD_KIND_FORM ? form : nullptr;
}

// Checks the whole specification and reads the form's descriptor before touching the record, so a
// refused placed form leaves the buffer as it was. Returns 0 or the error code; writing the record
// is left to the caller.
int16_t placedRecord(DictObject *display, DictObject *directory, const PlacedFormSpec &p, bool longFormat,
                     uint8_t *r) {
  DictObject *form = p.form.empty() ? nullptr : placedForm(p, directory);
  if (!form) {
    ERRPushText(kNameSlot, p.form.c_str());
    return FC_ERR_NO_PLACED_FORM;
  }
  if (p.order < 0 || p.order > kOrderMax) return FC_ERR_ORDER;
  // Row and column are checked only when a position was given. Otherwise both are stored as 0,
  // which a given position can never be.
  if (p.placed && p.row <= 0) return FC_ERR_ROW;
  if (p.placed && p.column <= 0) return FC_ERR_COLUMN;
  if (p.repeat1 <= 0) return FC_ERR_REPEAT_DOWN;
  if (p.repeat2 <= 0) return FC_ERR_REPEAT_ACROSS;
  int16_t code = 0;
  DescriptorSlot *fs = DIRReadDescriptor(form, 0, &code);
  if (!fs) return code;
  // The record is keyed to the display by id and name, while the member fields below name the
  // placed form. This call clears the buffer, so it has to come before the other writes.
  startRecord(r, display, longFormat);
  FDPadName(form->name, reinterpret_cast<char *>(r + DR_MEMBER_NAME), form->nameLength);
  BYTPut32LE(r + DR_MEMBER, uint32_t(form->id));
  // The hook is optional. When installed, it is told the id of each form the display places.
  if (DDHooks().depNoteId) DDHooks().depNoteId(form->id);
  // Copies the placed form's own record count as it stands now, taken from its descriptor.
  BYTPut16LE(r + DR_VALUE_SIZE, BYTGet16LE(fs->record + kRecordCounter));
  BYTPut16LE(r + DR_ORDER, uint16_t(p.order));
  BYTPut16LE(r + DR_ROW, uint16_t(p.placed ? p.row : 0));
  BYTPut16LE(r + DR_COLUMN, uint16_t(p.placed ? p.column : 0));
  // Any letter other than C, in either case, is stored as R.
  r[DR_ARRANGE] = std::toupper(static_cast<unsigned char>(p.arrangement)) == 'C' ? 'C' : 'R';
  BYTPut16LE(r + DR_REPEAT1, uint16_t(p.repeat1));
  BYTPut16LE(r + DR_REPEAT2, uint16_t(p.repeat2));
  // Zero could pass for a real placement, so the marker is written in both formats; the long
  // format then replaces it with the values of the specification.
  BYTPut32LE(r + DR_PLACE1, uint32_t(FD_NOT_GIVEN));
  BYTPut32LE(r + DR_PLACE2, uint32_t(FD_NOT_GIVEN));
  if (longFormat) {
    BYTPut16LE(r + DR_MEMBER_VALUE, uint16_t(p.value));
    BYTPut32LE(r + DR_PLACE1, uint32_t(p.place1));
    BYTPut32LE(r + DR_PLACE2, uint32_t(p.place2));
    putValues(r, p.values);
  }
  return 0;
}

// Cuts the name to FD_NAME_LENGTH and stores the cut length. The name is not padded: the bytes
// after it keep the zeros of the cleared record.
void putName(uint8_t *r, int lengthAt, int nameAt, const std::string &name) {
  size_t n = name.size() > size_t(FD_NAME_LENGTH) ? size_t(FD_NAME_LENGTH) : name.size();
  BYTPut16LE(r + lengthAt, uint16_t(n));
  std::memcpy(r + nameAt, name.data(), n);
}

}  // namespace

void FCFormHeaderRecord(DictObject *form, const FormSpec *formDefinition, const MenuSpec *menu, bool shortForm,
                        uint8_t valueFlag, uint8_t record[FD_LONG_RECORD]) {
  startRecord(record, form, !shortForm);
  // A form's header names the form as its own member, so id and member id are equal here.
  BYTPut32LE(record + DR_MEMBER, uint32_t(form->id));
  FDPadName(form->name, reinterpret_cast<char *>(record + DR_MEMBER_NAME), form->nameLength);
  if (menu) BYTPut16LE(record + DR_ORDER, uint16_t(menu->value60));
  if (shortForm) return;
  // Reached only in the long format; a short header leaves the flag and the values at zero.
  record[DR_VALUE_FLAG] = valueFlag;
  if (formDefinition) putValues(record, formDefinition->values);
}

int16_t FCCompileDisplay(DictObject *display, DescriptorSlot *descriptor, DictObject *directory,
                         const DisplaySpec &definition, const std::vector<PlacedFormSpec> &placed) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  // The origin byte is the one DIRAddObject gave.
  uint8_t *d = descriptor->record;
  BYTPut32LE(d + kTime, uint32_t(OSTime()));
  // The count starts again for this compilation and covers placed forms only. A display with
  // widget data and three placed forms writes four records but counts 3.
  BYTPut16LE(d + kRecordCounter, 0);
  FDDefinitionFile f;
  int16_t rc = FDOpenFile(2, nullptr, &display->id, &f);
  // Nothing was opened, so this is the one error return that skips the close below.
  if (rc) return rc;
  uint8_t r[FD_LONG_RECORD];
  if (definition.widget) {
    startRecord(r, display, true);
    FDPadName(display->name, reinterpret_cast<char *>(r + DR_MEMBER_NAME), display->nameLength);
    putValues(r, definition.values);
    rc = FDWriteRecord(r, &f);
  }
  for (size_t i = 0; rc == 0 && i < placed.size(); ++i) {
    if ((rc = placedRecord(display, directory, placed[i], definition.widget, r)) != 0) break;
    rc = FDWriteRecord(r, &f);
    // A key that is there already means the same form was placed twice under one key, so the
    // general file error becomes the display's own message code.
    if (rc == EC_DUPLICATE_KEY) rc = FD_ERR_TWO_IDS;
    if (rc == 0) BYTPut16LE(d + kRecordCounter, uint16_t(BYTGet16LE(d + kRecordCounter) + 1));
  }
  if (rc == 0 && RTBreakFlag()) rc = DEF_ERR_MEMBERS_BROKEN;
  // The file is closed after an error too. The first error is returned ahead of any from closing.
  int16_t closed = FDCloseFile(true, &f);
  return rc ? rc : closed;
}

void FCWindowRecord(DictObject *window, uint8_t origin, int32_t time, const WindowSpec &w, uint8_t record[992]) {
  std::memset(record, 0, FD_WINDOW_ROOM);
  // Decides how much is filled in: a missing widget class, or class 2, ends the record after the
  // common part.
  bool longFormat = w.widgetClassGiven && w.widgetClass != 2;
  uint8_t *r = record;
  r[WR_ORIGIN] = origin;
  BYTPut32LE(r + WR_TIME, uint32_t(time));
  BYTPut16LE(r + WR_TAG, uint16_t(w.tag));
  BYTPut16LE(r + WR_HEIGHT, uint16_t(w.height));
  BYTPut16LE(r + WR_WIDTH, uint16_t(w.width));
  BYTPut16LE(r + WR_ROW, uint16_t(w.row));
  BYTPut16LE(r + WR_COLUMN, uint16_t(w.column));
  r[WR_ATTRIBUTES] = FCFieldAttributeFlags(w.attributes);
  r[WR_FOREGROUND] = w.foreground < 0 ? kNoColour : uint8_t(w.foreground);
  r[WR_BACKGROUND] = w.background < 0 ? kNoColour : uint8_t(w.background);
  BYTPut16LE(r + WR_BORDER, w.border ? 1 : 0);
  // At most eight border characters fit; positions not given stay zero.
  std::memcpy(r + WR_BORDER_CHARS, w.borderCharacters.data(), std::min<size_t>(w.borderCharacters.size(), 8));
  r[WR_BORDER_ATTRIBUTES] = FCFieldAttributeFlags(w.borderAttributes);
  r[WR_BORDER_FOREGROUND] = uint8_t(w.borderForeground);
  r[WR_BORDER_BACKGROUND] = uint8_t(w.borderBackground);
  r[WR_FILL] = uint8_t(w.fill);
  BYTPut16LE(r + WR_SHORT_MARK, longFormat ? 0 : 1);
  FDPadName(window->name, reinterpret_cast<char *>(r + WR_NAME), window->nameLength);
  BYTPut16LE(r + WR_NAME_LENGTH, uint16_t(window->nameLength));
  BYTPut32LE(r + WR_ID, uint32_t(window->id));
  BYTPut16LE(r + WR_FORMAT, longFormat ? FD_FORMAT_LONG : FD_FORMAT_SHORT);
  // The rest of a short record stays zero from the clearing above.
  if (!longFormat) return;
  r[WR_OPTION1] = uint8_t(w.option1);
  r[WR_OPTION2] = uint8_t(w.option2);
  uint16_t style = 0;
  // A switch string may be shorter than eight; the missing switches count as off. For example,
  // YNNNNNY sets 0x1 and 0x80, giving 0x81.
  for (int i = 0; i < kStyleSwitches && size_t(i) < w.switches.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(w.switches[size_t(i)])) == 'Y') style |= kStyleBits[i];
  if (w.frame >= 1 && w.frame <= 3) style |= kFrameBits[w.frame];
  // Reads the option byte back from the record, so it must follow the store of option1.
  if (r[WR_OPTION1] & kOptionStyleBit) style |= kOptionStyle;
  BYTPut16LE(r + WR_STYLE, style);
  for (int i = 0; i < 4; ++i) {
    BYTPut16LE(r + WR_SIZE1 + 2 * i, uint16_t(w.size[i]));
    BYTPut32LE(r + WR_POSITION1 + 4 * i, uint32_t(w.position[i]));
  }
  r[WR_CLASS] = uint8_t(w.widgetClass);
  r[WR_MODE_B] = uint8_t(w.modeB);
  BYTPut16LE(r + WR_COUNT, uint16_t(w.count));
  putName(r, WR_NAME_A_LENGTH, WR_NAME_A, w.nameA);
  putName(r, WR_NAME_B_LENGTH, WR_NAME_B, w.nameB);
  // An empty third name falls back to the window's own name.
  putName(r, WR_NAME_C_LENGTH, WR_NAME_C, w.nameC.empty() ? std::string(window->name) : w.nameC);
  uint8_t flags = kFlagsStart;
  // The flag bit tells a given colour of value 0 from one not given, as both leave zeros in the
  // colour field.
  if (w.rgb1Given) BYTPut32LE(r + WR_RGB1, uint32_t(w.rgb1)), flags |= kRgb1Flag;
  if (w.rgb2Given) BYTPut32LE(r + WR_RGB2, uint32_t(w.rgb2)), flags |= kRgb2Flag;
  uint16_t yes = 0;
  // Each answer has the bit of its position, so YNY gives 1 | 4 = 5.
  for (size_t i = 0; i < 3 && i < w.answers.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(w.answers[i])) == 'Y') yes |= uint16_t(1u << i);
  BYTPut16LE(r + WR_YES_FLAGS, yes);
  r[WR_FLAGS] = flags;
  r[WR_VALUE] = uint8_t(w.value);
  FDSetWindowTexts(r, w.text1, w.text2, w.text3, w.text3Given);
}
