// The fields of the Field (84 bytes) and Variable (40 bytes) descriptor
// records that the compiler reads, little-endian. Both start with the
// origin byte and the dictionary type code, and keep length, display length
// and decimals at the same offsets.
//
// Field:
// | offset | width | field                                        |
// |--------|-------|----------------------------------------------|
// | 0      | 1     | origin                                       |
// | 1      | 1     | dictionary type code (1 char .. 10 object)   |
// | 4      | 4     | creation time                                |
// | 8      | 20    | stored-record list (IdList)                  |
// | 28     | 2     | record offset                                |
// | 30     | 2     | length                                       |
// | 32     | 2     | display length                               |
// | 34     | 2     | decimals                                     |
// | 36     | 1     | null mode (1, 2, 3 read-only, 5 sequence)    |
// | 37     | 1     | index kind (1 none, 3 and 4 unique)          |
// | 38     | 2     | index number                                 |
// | 40     | 1     | virtual flag (defined by an expression)      |
// | 41     | 3     | owner user, owner group, access bits         |
// | 44     | 8     | heading text (RecordAddress)                 |
// | 52     | 8     | option text (RecordAddress)                  |
// | 60     | 12    | three selectivity factors (f32)              |
// | 72     | 2     | server column attribute bytes                |
// | 74     | 1     | server column code (signed)                  |
// | 76     | 8     | server column name (RecordAddress)           |
//
// Variable:
// | offset | width | field                                        |
// |--------|-------|----------------------------------------------|
// | 0      | 1     | origin                                       |
// | 1      | 1     | dictionary type code (1 char .. 10 object)   |
// | 4      | 4     | creation time                                |
// | 30     | 2     | length                                       |
// | 32     | 2     | display length                               |
// | 34     | 2     | decimals                                     |
// | 36     | 2     | attribute word                               |
// | 38     | 2     | occurrence count                             |
#pragma once

enum : int {
  DD_OBJ_TYPE = 1,
  DD_OBJ_LENGTH = 30,
  DD_OBJ_DISPLAY = 32,
  DD_OBJ_DECIMALS = 34,
  DD_FIELD_RECORD_OFFSET = 28,
  DD_FIELD_NULL_MODE = 36,
  DD_FIELD_INDEX_KIND = 37,
  DD_FIELD_INDEX_NUMBER = 38,
  DD_FIELD_VIRTUAL = 40,
  DD_FIELD_HEADING = 44,
  DD_FIELD_SERVER_ATTR = 72,
  DD_FIELD_SERVER_CODE = 74,
  DD_VAR_ATTRIBUTES = 36,
  DD_VAR_OCCURS = 38,
};
