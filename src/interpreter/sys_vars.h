// The storage cells of the system variables that the run time keeps up to
// date (the error status of the last statement, the transaction and break
// marks, the counts of the set statements, the SQL status and the rest),
// and the three blocks of window-dependent system variables. A cell holds
// its value 8 bytes on from its start (a little-endian integer or the
// text's bytes; a varalpha cell an int16 length and the text), and the
// state byte (0 never set, 1 value, 2 null) right before the value, where
// an assignment writes it.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"

enum : int16_t {
  SV_SET_COUNT = 100,
  SV_ERR_CODE = 101,
  SV_ERR_LEVEL = 102,
  SV_PAGE = 103,
  SV_LAST_ERR_CODE = 120,
  SV_LAST_ERR_LEVEL = 121,
  SV_LOCATED = 123,
  SV_MEMBER_COUNT = 128,
  SV_IN_TRANSACTION = 133,
  SV_BREAK_FLAG = 164,
  SV_SQL_ERR_CODE = 176,
  SV_MENU_NUM = 177,
  SV_MENU_ITEM_NUM = 178,
  SV_SQL_ERR_MSG = 194,
  SV_FORM_NUM = 117,
  SV_OBJ_ERR_CODE = 208,
  SV_OBJ_EXCEPTION = 209,
  SV_OBJ_ERR_OBJECT_TYPE = 210,
  SV_OBJ_ERR_DESCRIPTION = 211,
  SV_OBJ_ERR_HELP_FILE = 212,
  SV_OBJ_ERR_HELP_TOPIC = 213,
  SV_OBJ_ERR_PARAMETER = 215,
  SV_FIRST_ID = 100,
  SV_LAST_ID = 215,
};

enum : uint8_t { SV_NEVER_SET = 0, SV_VALUE = 1, SV_NULL = 2 };
enum : int { SV_CELL_DATA = 8, SV_CELL_ROOM = 260 };

struct alignas(8) SysVarCell {
  uint8_t unused[SV_CELL_DATA - 1] = {};
  uint8_t state = SV_NEVER_SET;
  uint8_t data[SV_CELL_ROOM] = {};
};

// The cell of a system variable id (100 to 215), or null for another id.
SysVarCell *EVSysCell(int id);
// Writers (state 1): a 32-bit or 16-bit integer, a text of length bytes; null.
void EVSetCellInt32(int id, int32_t value);
void EVSetCellInt16(int id, int16_t value);
void EVSetCellText(int id, const char *text, int length);
void EVSetCellNull(int id);
// The SQL gateway's status: $SQLErrCode and $SQLErrMsg (a varalpha of 256;
// a longer message is cut).
void EVSetSqlStatus(int32_t code, const char *message, int length);
// Readers for the tests and the owners: the value (0 when not a value).
int32_t EVCellInt32(int id);
int16_t EVCellInt16(int id);

// The three blocks of window-dependent system variables (180, 172 and 58
// bytes), every state byte null until the window manager fills them.
enum : int { SV_WINDOW_BLOCKS = 3 };
uint8_t *EVWindowBlock(int index, int *size);

// The four event records that the event handling of forms, windows and
// menus fills and the language reads by field number: fields 901 to 915,
// 921 to 938, 941 to 958 and 971 to 975. Each field of 32 bytes holds its
// value 8 bytes on from its start, room for up to 24 bytes (the longest,
// an event name, has 20), and its state byte right before the value.
// Every state byte is null after the session start.
enum : int {
  SV_EVENT_RECORDS = 4,
  SV_EVENT_FIELD_SIZE = 32,
  SV_EVENT_FIELD_STATE = 7,  // the state byte's place in the field
  SV_EVENT_FIELD_DATA = 1,   // the value's place after the state byte
  SV_EVENT_FIELD_ROOM = 24,
};
// The state byte of event field number, or null for another number (or
// before the records are allocated).
uint8_t *EVEventField(int number);

// Session start of the system-variable storage (cells, event records and
// window blocks); 0 or 6003.
int16_t EVInitSysVars();
