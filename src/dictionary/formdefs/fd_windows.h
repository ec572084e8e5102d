// The definition records of windows: one WindowRecord per window in
// sub-file 3 of database file 99 of its directory (directory 1 without an
// id), with index 24 on the name (18 characters, type 81, no case) and
// index 25 on the id (int32, type 17, unique). The back screen "BACKSCREEN"
// (id 66536) is built in and has no record.
//
// WindowRecord, little-endian; 88 bytes in format 40 (it ends after the
// id), 220 + the three text lengths in format 45; bytes not listed are 0:
//     1 u8  origin (1 system, 2 user)    4 i32 creation time
//    10 i16 window tag                  14, 18, 22, 26 i16 height, width,
//                                          row, column (0 not given)
//    29 u8  attribute flags   31 u8 foreground, 33 u8 background (127 not given)
//    36 i16 1 for a border ("yes")      39 8 bytes border characters
//    48 u8  border attribute flags      50, 52 u8 border colours  54 u8 fill
//    56 i16 1 in format 40, 0 in 45     59 char[18] name (key 24)
//    78 i16 name length                 84 i32 window id (key 25)
//    88 u8, 89 u8 option bytes          90 i16 style bits
//    92..98 i16 size values 1-4         100 u8 widget class (mode A, 2 not
//   given)  101 u8 mode B (1 not given) 104..116 i32 position values 1-4
//   (0x80000001 not given)              120 i16 count (8 not given)
//   122 i16 + 124 char[18] name A       142 i16 + 144 char[18] name B
//   164 i32 RGB colour 1 (flag 4)       168 i32 RGB colour 2 (flag 8)
//   172 i16 yes-flags 1, 2, 4           174, 176, 178 i16 text lengths with
//   their NULs (1 and 3: 0 when empty; 2: at least 1)   180 i16 format 45/40
//   196 i16 + 198 char[18] name C (the window's name by default)
//   216 u8 flags: 3, plus 4 and 8 for the RGB colours   217 u8 a value
//   218 texts 1, 2 and 3, each with its NUL, then two spare bytes.
#pragma once
#include <cstdint>
#include <string>

#include "dictionary/formdefs/fd_definitions.h"

enum : int {
  FD_WINDOW_SUBFILE = 3,
  FD_WINDOW_NAME_INDEX = 24,
  FD_WINDOW_ID_INDEX = 25,
  FD_WINDOW_SHORT = 88,
  FD_WINDOW_FIXED = 220,
  FD_WINDOW_ROOM = 992,
  FD_BACKSCREEN_ID = 66536,
  FD_RUNTIME_WINDOW_KIND = 220,  // the kind word of a run-time window record
};
constexpr const char *FD_BACKSCREEN = "BACKSCREEN";

// WindowRecord offsets.
enum : int {
  WR_ORIGIN = 1,
  WR_TIME = 4,
  WR_TAG = 10,
  WR_HEIGHT = 14,
  WR_WIDTH = 18,
  WR_ROW = 22,
  WR_COLUMN = 26,
  WR_ATTRIBUTES = 29,
  WR_FOREGROUND = 31,
  WR_BACKGROUND = 33,
  WR_BORDER = 36,
  WR_BORDER_CHARS = 39,
  WR_BORDER_ATTRIBUTES = 48,
  WR_BORDER_FOREGROUND = 50,
  WR_BORDER_BACKGROUND = 52,
  WR_FILL = 54,
  WR_SHORT_MARK = 56,
  WR_NAME = 59,
  WR_NAME_LENGTH = 78,
  WR_ID = 84,
  WR_OPTION1 = 88,
  WR_OPTION2 = 89,
  WR_STYLE = 90,
  WR_SIZE1 = 92,
  WR_CLASS = 100,
  WR_MODE_B = 101,
  WR_POSITION1 = 104,
  WR_COUNT = 120,
  WR_NAME_A_LENGTH = 122,
  WR_NAME_A = 124,
  WR_NAME_B_LENGTH = 142,
  WR_NAME_B = 144,
  WR_RGB1 = 164,
  WR_RGB2 = 168,
  WR_YES_FLAGS = 172,
  WR_TEXT1_LENGTH = 174,
  WR_TEXT2_LENGTH = 176,
  WR_TEXT3_LENGTH = 178,
  WR_FORMAT = 180,
  WR_NAME_C_LENGTH = 196,
  WR_NAME_C = 198,
  WR_FLAGS = 216,
  WR_VALUE = 217,
  WR_TEXTS = 218,
};

// The open window file: sub-file 3 and the indexes opened.
struct FDWindowFile {
  ESFILE file;
  BTHandle byName, byId;
  bool nameOpen = false, idOpen = false, fileOpen = false;
  int16_t index = 0;
  uint8_t idKey[4] = {};
  char nameKey[FD_NAME_LENGTH] = {};
};

// The length a record is stored with: 88 below format 45, else 220 + the
// three text lengths.
int FDWindowLength(const uint8_t *record);
// Lays the three texts out behind offset 218 with their lengths, each cut
// (text 3 first, then 2, then 1) so that the record stays within 992 bytes.
void FDSetWindowTexts(uint8_t *record, const std::string &text1, const std::string &text2, const std::string &text3,
                      bool text3Given);

// Mode 0 reads through index 24 by the name when one is given, else index
// 25 by the id; mode 2 opens both.
int16_t FDOpenWindowFile(int mode, const char *name, const int32_t *id, FDWindowFile *f);
int16_t FDCloseWindowFile(bool flush, FDWindowFile *f);
// Adds the record with its keys; 2501 (nothing added) for an id that has one.
int16_t FDWriteWindow(const uint8_t *record, FDWindowFile *f);
// Removes the window's record; 7208 (argument 6 the index) when missing.
int16_t FDDeleteWindow(const char *name, int length, int32_t id);
// Moves the record to the new name; 2501 (nothing changed) when another
// window has it, 7208 when missing.
int16_t FDRenameWindow(const char *oldName, int oldLength, const char *newName, int newLength, int32_t id);
// The record (room 992, zeros past what was read) of the window named or
// given by id; "BACKSCREEN" (any case) or id 66536 is answered without the
// file with only its id, name and name length. A record shorter than 220
// bytes reads with text lengths 0. 7205 (argument 3 the name) for no
// window of that name, 7208 (argument 6) for another failure.
int16_t FDReadWindow(const char *name, const int32_t *id, uint8_t record[FD_WINDOW_ROOM]);
int16_t FDWindowId(const char *name, int32_t *id);

// The run-time window record the window run time opens a window from: its
// kind word (220 for a window record), the definition's format word and
// id, and the definition's values at their WindowRecord offsets.
struct FDRuntimeWindow {
  int16_t kind = FD_RUNTIME_WINDOW_KIND;
  int16_t format = FD_FORMAT_LONG;
  int32_t id = 0;
  uint8_t definition[FD_WINDOW_ROOM] = {};
};
// Read the window and, into a window record, copy the values at 10, the
// name and its length, 14 to 26, 29, 31, 33, 36, the eight bytes at 39, 48
// to 56 and, in format 45, the bytes from 88 to the end of the texts; a
// format-40 definition sets the format word to 40. The id is always set.
int16_t FDLoadWindow(const char *name, FDRuntimeWindow *window);
int16_t FDLoadWindowById(int32_t id, FDRuntimeWindow *window);
