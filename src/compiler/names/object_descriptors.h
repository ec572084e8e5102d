// The fields of the Field (84 bytes) and Variable (40 bytes) descriptor
// records that the compiler reads. The layouts are the dictionary's
// (creators.h holds their byte tables); both start with the origin byte and
// the dictionary type code and keep length, display length and decimals at
// the same offsets, so the compiler reads either kind with one set of names.
#pragma once
#include "dictionary/definitions/creators.h"

enum : int {
  DD_OBJ_TYPE = FD_TYPE,
  DD_OBJ_LENGTH = FD_LENGTH,
  DD_OBJ_DISPLAY = FD_DISPLAY,
  DD_OBJ_DECIMALS = FD_DECIMALS,
  DD_FIELD_RECORD_OFFSET = FD_OFFSET,
  DD_FIELD_NULL_MODE = FD_NULL_MODE,
  DD_FIELD_INDEX_KIND = FD_INDEX_KIND,
  DD_FIELD_INDEX_NUMBER = FD_INDEX_NUMBER,
  DD_FIELD_VIRTUAL = FD_VIRTUAL,
  DD_FIELD_HEADING = FD_HEAD_TEXT,
  DD_FIELD_SERVER_ATTR = 72,  // two server column attribute bytes
  DD_FIELD_SERVER_CODE = 74,  // signed server column code
  DD_VAR_ATTRIBUTES = VD_ATTRIBUTES,
  DD_VAR_OCCURS = VD_OCCURS,
};
static_assert(int(VD_TYPE) == int(FD_TYPE) && int(VD_LENGTH) == int(FD_LENGTH) &&
                  int(VD_DISPLAY) == int(FD_DISPLAY) && int(VD_DECIMALS) == int(FD_DECIMALS),
              "fields and variables keep type, length, display length and decimals alike");
