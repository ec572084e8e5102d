// Validation of a field's value against its definition: the numeric text
// test, the minimum length, the date test, the pattern rules of text
// fields and the value rules of numeric and date fields, and the texts a
// failure shows. Works on a value and a field description alone.
//
// Failure codes: 0 valid, 1 the data fails validation, 2 shorter than the
// minimum length, 3 a required field without value.
#pragma once
#include <cstdint>

#include "forms/masks/display_masks.h"

enum : int16_t {
  FM_VALID = 0,
  FM_INVALID_DATA = 1,
  FM_BELOW_MINIMUM = 2,
  FM_MISSING_REQUIRED = 3,
};

struct ValidationField {
  uint8_t kind = MSK_KIND_TEXT;   // MaskFieldKind
  const uint8_t *value = nullptr;
  int valueLength = 0;
  int minimumLength = 0;
  const uint8_t *rules = nullptr;  // the definition's rule text
  int rulesLength = 0;
  bool rulesActive = false;
  bool partialMatch = false;
  bool invalid = false;  // set by FMValidateFieldValue on a failure
};

// Whether text is a number: blanks, at most one sign before the first
// digit, digits with at most one decimal point in one unbroken run, blanks.
bool FMIsNumericText(const uint8_t *text, int length);
// Whether value (trailing blanks dropped) matches one of the "|"-separated
// patterns; partial lets the value stop before its alternative ends.
bool FMMatchPattern(const uint8_t *rules, int rulesLength, const uint8_t *value, int valueLength, bool partial);
// Whether the number in value lies in one of the "|"-separated values or
// ranges.
bool FMMatchValueRule(const uint8_t *rules, int rulesLength, const uint8_t *value, int valueLength);
// A rule number: digits, one point ("." or the mask point), a leading "-"
// negates, "+" and blanks are ignored, any other character gives 0.
double FMReadRuleNumber(const uint8_t *text, int length);

// The checks in order; the failure code.
int16_t FMValidateValue(const ValidationField &field);
// FMValidateValue for a field left with a value or a minimum length; the
// field's invalid mark follows the result. An empty field without minimum
// length keeps an invalid mark it has (1) and passes otherwise.
int16_t FMValidateFieldValue(ValidationField &field);
// The text of a failure code (the language file's; null for 0).
const char *FMValidationText(int16_t code);
