// The record images of the painter's sets. Every field of an image is a
// state byte 1 followed by its value; numbers are decimal digits
// right-aligned in a blank-filled field (0 as "0"; in the command image a
// negative number has '-' in its first position), texts are blank-padded.
// A field whose state byte is not 1 (a null field of the language) reads as
// blanks. Offsets below are those of the values (the state byte is one
// before).
//
// Command image (52 bytes):      Settings image (57 bytes):
//   1  command letter  (1)         1  canvas row (3)      5  column (3)
//   3  name           (10)         9  width (3)          13  height (3)
//  14  status letter   (1)        17  attribute letters (6)
//  16  field number    (3)        24  first colour (2)   27  second colour (2)
//  20  form number     (3)        30  fill (1)           32  "Yes" / "No " (3)
//  24  cursor row      (3)        36  status-line attribute letters (6)
//  28  cursor column   (3)        43  status-line colours (2)  46 (2)
//  32  text           (20)        49  user text (8)
//
// Form image (34 bytes): 1 form number, 5 row, 9 column, 13 repetitions
// down, 17 across, 21 and 25 two numbers (3 each); 29 presence, 31 state
// ('1' on writing asks for the size check), 33 a letter.
// Action image (66 bytes): 1 code (5), 7 message (50), 58 flag, 60 key (6).
#pragma once
#include <cstdint>

enum : int {
  MOB_COMMAND_IMAGE = 52,
  MOB_SETTINGS_IMAGE = 57,
  MOB_FORM_IMAGE = 34,
  MOB_ACTION_IMAGE = 66,
  MOB_FIELD_IMAGE = 1460,
};

enum : int {
  MOB_CMD_LETTER = 1, MOB_CMD_NAME = 3, MOB_CMD_STATUS = 14, MOB_CMD_FIELD = 16, MOB_CMD_FORM = 20,
  MOB_CMD_ROW = 24, MOB_CMD_COLUMN = 28, MOB_CMD_TEXT = 32,
};
enum : int {
  MOB_SET_ROW = 1, MOB_SET_COLUMN = 5, MOB_SET_WIDTH = 9, MOB_SET_HEIGHT = 13, MOB_SET_ATTRIBUTES = 17,
  MOB_SET_COLOUR1 = 24, MOB_SET_COLOUR2 = 27, MOB_SET_FILL = 30, MOB_SET_OPTION = 32,
  MOB_SET_STATUS_ATTRIBUTES = 36, MOB_SET_STATUS_COLOUR1 = 43, MOB_SET_STATUS_COLOUR2 = 46, MOB_SET_USER = 49,
};
enum : int {
  MOB_FRM_NUMBER = 1, MOB_FRM_ROW = 5, MOB_FRM_COLUMN = 9, MOB_FRM_DOWN = 13, MOB_FRM_ACROSS = 17,
  MOB_FRM_NUMBER21 = 21, MOB_FRM_NUMBER25 = 25, MOB_FRM_PRESENCE = 29, MOB_FRM_STATE = 31, MOB_FRM_LETTER = 33,
};
enum : int { MOB_ACT_CODE = 1, MOB_ACT_MESSAGE = 7, MOB_ACT_FLAG = 58, MOB_ACT_KEY = 60 };
// Widths of the image fields that have none of their own above.
enum : int {
  MOB_NUMBER_WIDTH = 3, MOB_COLOUR_WIDTH = 2, MOB_ATTRIBUTE_WIDTH = 6, MOB_SETTINGS_ATTRIBUTE_LETTERS = 5,
  MOB_OPTION_WIDTH = 3, MOB_ACTION_CODE_WIDTH = 5, MOB_ACTION_MESSAGE = 50, MOB_KEY_NAME = 6,
};

// Image primitives. off is the offset of the value.
void MOBPutLetter(uint8_t *image, int off, char c);
void MOBPutText(uint8_t *image, int off, int width, const char *text, int length);
// A negative value has its '-' in the first position.
void MOBPutNumber(uint8_t *image, int off, int width, int value);
// The letter, or a blank for a field that is not stated.
char MOBGetLetter(const uint8_t *image, int off);
// The text without its trailing blanks into out (width bytes of room):
// its length; 0 for a field that is not stated.
int MOBGetText(const uint8_t *image, int off, int width, char *out);
// A number: blanks, then digits (with signed, also a '-' among the blanks
// before them); all blanks or a field not stated is 0. 0, or 1800 for any
// other byte or a value beyond 32767.
int16_t MOBGetNumber(const uint8_t *image, int off, int width, bool sign, int16_t *value);
// The attribute letters of DisplayAttributes: I R H U B G S (and O for a
// field's 'O' flag), at most the width, blank-filled; none is "N".
void MOBPutAttributes(uint8_t *image, int off, uint8_t attributes, bool oFlag);
// Reads back the first letters letters: each sets its bit ('O' sets
// *oFlag when given), N clears all.
uint8_t MOBGetAttributes(const uint8_t *image, int off, int letters, bool *oFlag);

// The images of the command, settings, form and action sets. Get writes
// the image into room bytes (a shorter room gets the image cut); the
// length given.
int MOBGetCommand(uint8_t *buffer, int room);
int MOBGetSettings(uint8_t *buffer, int room);
struct PainterForm;
int MOBGetForm(const PainterForm &form, uint8_t *buffer, int room);
// 2005 for a row outside the table.
int16_t MOBGetAction(int row, uint8_t *buffer, int *length);
// Writing a form image: with state letter '1' the size check first (the
// form's row + largest last row of its live fields x repetitions down - 1,
// likewise for columns, against the canvas): failing, only the state '1'
// is stored. Otherwise every field is taken. 0 or 1800 (nothing taken).
int16_t MOBPutForm(PainterForm *form, const uint8_t *image, int length);
// An image of length bytes in a full-size copy: the rest not stated.
void MOBImageCopy(uint8_t *to, int size, const uint8_t *image, int length);
