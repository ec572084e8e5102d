// The form, display and window compilers of CREATE: a form's or menu's
// field definitions become one variable per data field and the compiled
// records of sub-file 0 of the definitions file; a display's placed forms
// become its definition records; a window's definition its WindowRecord.
//
// CompiledFormRecord header, little-endian (form 40 bytes; menu 100 bytes
// plus its text):
//    0 i32 id   4 u8 1   5 u8 1   6 i16 column extent   8 i16 row extent
//   10 i16 prompt records  12 i16 value fields  14 i16 text total
//   16 i16 total of (length + 1) over the value fields
//   form: 20 i16 name length, 22 char[18] the form's name
//   menu: 40 i16 MnuVal40, 42 i16 45, 44 i16 name length, 46 char[18] the
//   widget name or the menu's name, 64/65/66 u8, 68/70 i16, 72/76 i32 the
//   menu's values, 80 u8 attribute flags, 81/82 u8 fore- and background
//   (127 not given), 83 u8, 84/88 i32 RGB colours (0 when a component is
//   missing), 92 i16, 94 i16 text length n, 100 the text.
// CompiledFormRecord field record: 36 bytes plus texts (short form) or 180
// plus texts (long form, with widget data):
//    0 i32 variable id (-1 prompt)  4 i16 sequence  6 u8 row  7 u8 column
//    8 u8 width  9 u8 height  10 i16 number  12 i16 field length
//   14 i16 value length  16..19 u8 flag bytes  20 u8 value kind and case
//   21 u8 justification  22 u8 attribute flags  23 u8 background
//   24 u8 foreground  25 char fill  26, 28, 30, 32, 34 i16 the lengths of
//   texts 2 (label), 1 (picture), 3, 4, 5
//   long form: 36 i16 45  38 i16 control kind  40 i16 + 42 char[18] widget
//   name  72, 76, 80, 84 i32 placement values  88, 92 i32 colours
//   123 u8 colour presence (3)  143 u8  152 i16 widget switches
//   98..116, 160, 176 i16 widget text lengths (0: none are defined)
//   texts from 36 (short) or 180 (long): 1, 2, 3, 4, 5.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dict_types.h"
#include "dictionary/formdefs/form_values.h"

enum : int {
  CF_FORM_HEADER = 40,
  CF_MENU_HEADER = 100,
  CF_SHORT_FIELD = 36,
  CF_LONG_FIELD = 180,
};

// Compiled header and field record offsets.
enum : int {
  CH_ID = 0,
  CH_COLUMNS = 6,
  CH_ROWS = 8,
  CH_PROMPTS = 10,
  CH_VALUE_FIELDS = 12,
  CH_TEXT_TOTAL = 14,
  CH_VALUE_TOTAL = 16,
  CH_NAME_LENGTH = 20,
  CH_NAME = 22,
  CH_MENU_VALUE = 40,
  CH_MENU_FORMAT = 42,
  CH_MENU_NAME_LENGTH = 44,
  CH_MENU_NAME = 46,
  CH_MENU_TEXT_LENGTH = 94,
  CFR_ID = 0,
  CFR_SEQUENCE = 4,
  CFR_ROW = 6,
  CFR_COLUMN = 7,
  CFR_WIDTH = 8,
  CFR_HEIGHT = 9,
  CFR_NUMBER = 10,
  CFR_LENGTH = 12,
  CFR_VALUE_LENGTH = 14,
  CFR_FLAGS1 = 16,
  CFR_FLAGS2 = 17,
  CFR_FLAGS3 = 18,
  CFR_FLAGS4 = 19,
  CFR_KIND = 20,
  CFR_JUSTIFY = 21,
  CFR_ATTRIBUTES = 22,
  CFR_BACKGROUND = 23,
  CFR_FOREGROUND = 24,
  CFR_FILL = 25,
  CFR_LABEL_LENGTH = 26,
  CFR_PICTURE_LENGTH = 28,
  CFR_TEXT3_LENGTH = 30,
  CFR_TEXT4_LENGTH = 32,
  CFR_TEXT5_LENGTH = 34,
  CFR_LONG_MARK = 36,
  CFR_CONTROL = 38,
  CFR_WIDGET_NAME_LENGTH = 40,
  CFR_WIDGET_NAME = 42,
  CFR_PLACE1 = 72,
  CFR_COLOUR_PRESENCE = 123,
  CFR_WIDGET_143 = 143,
};

enum : int16_t {
  FC_ERR_MEMBER_DEFINED = 7863,
  FC_ERR_NO_PLACED_FORM = 7868,
  FC_ERR_REPEAT_DOWN = 7870,
  FC_ERR_ORDER = 7871,
  FC_ERR_ROW = 7872,
  FC_ERR_COLUMN = 7873,
  FC_ERR_REPEAT_ACROSS = 7874,
  FC_ERR_HALF_PLACED = 7903,
};

// Attribute letters to bits: B or L 1, H 2, R 4, U 8, I 0x10, S 0x20, G or
// T 0x40, X 0x80; N clears the bits set so far; others are ignored.
uint8_t FCFieldAttributeFlags(const std::string &letters);
// The prompt-like and role flags of a field record from its control kind
// and role letter.
void FCFieldFlags(const FormFieldSpec &field, int controlKind, uint8_t *record);
// One part of a box or line: row, column, height and width (each at least
// 1), the field length width × height, the fill character from the text at
// fillAt (blank beyond it) and the record's first text character from the
// text at charAt (blank beyond it). textAt is the record's first text.
void FCBoxPart(uint8_t *record, int row, int column, int height, int width, const std::string &text, int charAt,
               int fillAt, int textAt);

// The result of compiling a form's or menu's fields.
struct CompiledForm {
  std::vector<uint8_t> header;
  std::vector<std::vector<uint8_t>> records;
  bool shortForm = false;    // some field has no widget data: a format-40 header
  uint8_t valueFlag = 0;     // some value field has a control other than V and M
};
// Compiles the fields of a form (menu null) or menu into its compiled
// records, creating a variable (kind 13, subkind the form's kind, owned by
// it) for every data field, appended to the member list (28) of the
// structure, whose record counter (descriptor word 8) counts the records.
// 7854 for a field name used in the directory, 7863 for one the form has,
// 7903 for half-given placement values, 7896 when a break is pending.
int16_t FCCompileForm(DictObject *form, DescriptorSlot *descriptor, DescriptorSlot *structure,
                      DictObject *directory, const std::vector<FormFieldSpec> &fields, const MenuSpec *menu,
                      CompiledForm *out);
// Writes a display's definition records: a format-45 header when the
// display has widget data, then one record per placed form (in format 45
// likewise). 7868 (argument 4 the name) for a placed form that does not
// exist, 7871 for an order number outside 0 to 999, 7872 and 7873 for a
// given row or column not above 0, 7870 and 7874 for repeat counts not
// above 0, 7869 for a record that is there already.
int16_t FCCompileDisplay(DictObject *display, DescriptorSlot *descriptor, DictObject *directory,
                         const DisplaySpec &definition, const std::vector<PlacedFormSpec> &placed);
// The form's or menu's header DefinitionRecord (format 40 or 45).
void FCFormHeaderRecord(DictObject *form, const FormSpec *formDefinition, const MenuSpec *menu, bool shortForm,
                        uint8_t valueFlag, uint8_t record[FD_LONG_RECORD]);
// The WindowRecord of a window: format 45 when the definition gives a
// widget class (its set has WdgClass) other than 2, else format 40.
void FCWindowRecord(DictObject *window, uint8_t origin, int32_t time, const WindowSpec &definition,
                    uint8_t record[992]);
