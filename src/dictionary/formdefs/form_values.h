// The definitions of forms, form fields, menus, displays, placed forms and
// windows as CREATE reads them from the dictionary's own sets (forms,
// formfields, menus, displays, displayforms, windows): the value structs
// the form, display and window compilers take. A value not given takes the
// default written beside it; letters and words keep their field's width.
#pragma once
#include <cstdint>
#include <string>

#include "dictionary/formdefs/fd_definitions.h"

constexpr int16_t FS_NO_COLOUR = -1;  // a colour code not given

// The values of a form's, display's or placed form's format-45 record.
struct FormValues {
  int16_t size1 = 0, size2 = 0;                          // offsets 88, 90
  int32_t extent1 = 0, extent2 = 0;                      // 92, 96
  int16_t width = -1, height = -1;                       // 100, 102
  int32_t position1 = FD_NOT_GIVEN, position2 = FD_NOT_GIVEN;  // 104, 108
};

struct FormSpec {
  FormValues values;
};

struct FormFieldSpec {
  int16_t sequence = 0;
  std::string name;            // up to its first blank; empty: none
  int16_t length = 0;
  bool placed = false;         // row and column both given
  int16_t row = 0, column = 0;
  bool sized = false;          // width and height both given
  int16_t width = 0, height = 0;
  char dataType = ' ', control = ' ', role = ' ';
  std::string attributes;      // the attribute letters
  int16_t foreground = FS_NO_COLOUR, background = FS_NO_COLOUR;
  char switches[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  char caseLetter = ' ', justification = ' ', fill = ' ';
  int16_t number = 0;
  std::string picture, label, text3, text4, text5;
  // The widget group: present when the set has WdgId and the record
  // gives it.
  bool widget = false;
  std::string widgetName;      // WdgId
  int16_t widgetValue = 0;
  bool placeGiven[4] = {false, false, false, false};
  int32_t place[4] = {FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN};
};

struct MenuSpec {
  int16_t value60 = 0, value40 = 0;
  bool widgetNameGiven = false;
  std::string widgetName;
  uint8_t b64 = 0, b65 = 0, b66 = 0, b83 = 0;
  int16_t w68 = 0, w70 = 0, w92 = 0;
  int32_t l72 = 0, l76 = 0;
  std::string attributes;
  int16_t foreground = FS_NO_COLOUR, background = FS_NO_COLOUR;
  int16_t rgb1[3] = {-1, -1, -1}, rgb2[3] = {-1, -1, -1};  // -1 a component not given
  std::string text;
};

struct DisplaySpec {
  bool widget = false;  // WdgWdth given: a format-45 header
  FormValues values;
};

struct PlacedFormSpec {
  std::string form;       // up to its first blank
  std::string directory;  // empty: the display's own
  int16_t order = 0;
  bool placed = false;    // row and column both given
  int16_t row = 0, column = 0;
  char arrangement = 'R';
  int16_t repeat1 = 1, repeat2 = 1;
  int16_t value = 0;                                  // offset 112
  int32_t place1 = FD_NOT_GIVEN, place2 = FD_NOT_GIVEN;  // 80, 84
  FormValues values;
};

struct WindowSpec {
  int16_t tag = 0, height = 0, width = 0, row = 0, column = 0;
  std::string attributes, borderAttributes;
  int16_t foreground = FS_NO_COLOUR, background = FS_NO_COLOUR;
  int16_t borderForeground = 0, borderBackground = 0;
  bool border = false;              // WinBorder "yes"
  std::string borderCharacters;     // 8 bytes; empty: none given
  char fill = ' ';
  // Format 45: the widget class given (and not 2), with its values.
  bool widgetClassGiven = false;
  int16_t widgetClass = 2, modeB = 1, option1 = 0, option2 = 0, frame = 0, count = 8, value = 0;
  std::string switches;             // Y for each style bit in order
  int16_t size[4] = {0, 0, 0, 0};
  int32_t position[4] = {FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN};
  std::string nameA, nameB, nameC;  // nameC empty: the window's own name
  bool rgb1Given = false, rgb2Given = false;
  int32_t rgb1 = 0, rgb2 = 0;
  std::string answers;              // three letters, "Y" sets 1, 2, 4
  std::string text1, text2, text3;
  bool text3Given = false;
};
