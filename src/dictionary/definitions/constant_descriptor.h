// The 24-byte descriptor record of a Constant (kind 18), little-endian:
//
// | offset | width | field                                                   |
// |--------|-------|---------------------------------------------------------|
// | 0      | 1     | origin (1 system, 2 user)                                |
// | 1      | 1     | type (1 text, 2 numeric)                                 |
// | 2      | 2     | not used                                                 |
// | 4      | 4     | creation time                                            |
// | 8      | 4     | int32 value (the leading digits of the value text)       |
// | 12     | 8     | RecordAddress of the value text (auxiliary record, NUL)  |
// | 20     | 4     | not used                                                 |
#pragma once

enum : int {
  DD_CONST_SIZE = 24,
  DD_CONST_ORIGIN = 0,
  DD_CONST_TYPE = 1,
  DD_CONST_TIME = 4,
  DD_CONST_VALUE = 8,
  DD_CONST_TEXT = 12,
};

enum : unsigned char { DD_CONST_TEXT_TYPE = 1, DD_CONST_NUMERIC_TYPE = 2 };
