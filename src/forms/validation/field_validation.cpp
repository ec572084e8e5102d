// The validation rules of a field value: numeric texts, minimum length,
// dates, pattern rules and value rules, and the failure texts.
#include "forms/validation/field_validation.h"

#include <cctype>

#include "interpreter/builtins/date_functions.h"
#include "runtime/errors/language_file.h"
#include "runtime/values/collate.h"

namespace {

// Both marks count as the same point wherever numbers are read, so when the mask point is a comma,
// "1.2,3" has two points and is not numeric.
bool IsPoint(uint8_t c) { return c == '.' || c == MSKChar(MSK_POINT); }

// Character classes: with a collating table a letter is a character whose
// case maps differ; without one the run time's classes decide.
bool IsLetter(uint8_t c) {
  if (VALCollatingTable() != nullptr) return VALToLower(c) != VALToUpper(c);
  return std::isalpha(c) != 0;
}

// With a collating table, two different bytes with equal weight are the same character; otherwise
// the bytes must be identical.
bool SameCharacter(uint8_t a, uint8_t b) {
  if (VALCollatingTable() != nullptr) return VALCharWeight(a, false, true) == VALCharWeight(b, false, true);
  return a == b;
}

int Weight(uint8_t c) { return VALCollatingTable() != nullptr ? VALCharWeight(c, false, true) : c; }

// A set of characters and ranges from rules[at] up to its closing mark
// (length close); *end gets the position after it. Whether c is in it.
bool MatchSet(const uint8_t *rules, int length, int at, const char *close, int closeLength, uint8_t c, int *end) {
  // The scan goes on after a hit, because the caller needs the position behind the closing mark
  // whether or not c is in the set.
  bool found = false;
  int i = at;
  auto closes = [&](int k) {
    for (int j = 0; j < closeLength; ++j)
      if (k + j >= length || rules[k + j] != uint8_t(close[j])) return false;
    return true;
  };
  while (i < length && !closes(i)) {
    uint8_t low = rules[i];
    // A "-" right before the closing mark forms no range: "[A-]" holds the two characters "A" and
    // "-". Range ends are compared by weight, so the collating table decides what lies between
    // them.
    if (i + 2 < length && rules[i + 1] == '-' && !closes(i + 2)) {
      uint8_t high = rules[i + 2];
      if (Weight(c) >= Weight(low) && Weight(c) <= Weight(high)) found = true;
      i += 3;
    } else {
      if (SameCharacter(c, low)) found = true;
      i += 1;
    }
  }
  *end = i < length ? i + closeLength : length;
  // A set without its closing mark runs to the end of the alternative, and *end is then that end.
  return found;
}

// One element of a pattern at rules[*at] against c; *at moves past it.
bool MatchElement(const uint8_t *rules, int length, int *at, uint8_t c) {
  uint8_t p = rules[*at];
  // A backslash as the last character has nothing to escape and falls through to the switch, where
  // it stands for itself.
  if (p == '\\' && *at + 1 < length) {
    *at += 2;
    return SameCharacter(c, rules[*at - 1]);
  }
  if (p == '[') return MatchSet(rules, length, *at + 1, "]", 1, c, at);
  if (p == '(' && *at + 1 < length && rules[*at + 1] == ':') return MatchSet(rules, length, *at + 2, ":)", 2, c, at);
  *at += 1;
  switch (p) {
    case '?': return true;
    case 'A': return IsLetter(c);
    case 'X': return IsLetter(c) || MSKIsDigit(c);
    case '9': return MSKIsDigit(c);
    case 'Z': return MSKIsDigit(c) || c == ' ';
    default: return SameCharacter(c, p);
  }
}

// The end of the alternative that starts at from (the next "|" not
// escaped and not inside a set, or the end of the rules).
int AlternativeEnd(const uint8_t *rules, int length, int from) {
  int i = from;
  while (i < length && rules[i] != '|') {
    // An escaped "|" is skipped here, so it stays part of its alternative.
    if (rules[i] == '\\') i += 2;
    else if (rules[i] == '[') {
      while (i < length && rules[i] != ']') i++;
      i++;
    } else if (rules[i] == '(' && i + 1 < length && rules[i + 1] == ':') {
      i += 2;
      while (i + 1 < length && !(rules[i] == ':' && rules[i + 1] == ')')) i++;
      i += 2;
    } else {
      i++;
    }
  }
  // The skips above can step past the end, for example after a trailing backslash or an unclosed
  // set, so the result is cut back to length.
  return i < length ? i : length;
}

bool MatchAlternative(const uint8_t *rules, int end, const uint8_t *value, int valueLength, bool partial) {
  int at = 0;
  for (int k = 0; k < valueLength; ++k) {
    // Each value character uses up exactly one element, so a value longer than its pattern fails
    // even with partial set.
    if (at >= end) return false;
    if (!MatchElement(rules, end, &at, value[k])) return false;
  }
  // Elements left over are accepted only for a partial match: "12" against "999" passes with
  // partial and fails without.
  return at >= end || partial;
}

}  // namespace

bool FMIsNumericText(const uint8_t *text, int length) {
  int i = 0;
  while (i < length && text[i] == ' ') i++;
  if (i < length && (text[i] == '+' || text[i] == '-')) i++;
  bool points = false, any = false;
  for (; i < length && (MSKIsDigit(text[i]) || IsPoint(text[i])); ++i) {
    if (IsPoint(text[i])) {
      if (points) return false;
      points = true;
    }
    any = true;
  }
  while (i < length && text[i] == ' ') i++;
  // Blank text fails because any stays false; "12 3" and "12-" fail because characters remain
  // after the number.
  return any && i == length;
}

bool FMMatchPattern(const uint8_t *rules, int rulesLength, const uint8_t *value, int valueLength, bool partial) {
  while (valueLength > 0 && value[valueLength - 1] == ' ') valueLength--;
  int from = 0;
  // The "<=" lets empty rules, or an empty alternative after a final "|", be tried once; it
  // matches an empty value. After the last alternative, from is rulesLength + 1 and the loop ends.
  while (from <= rulesLength) {
    int end = AlternativeEnd(rules, rulesLength, from);
    if (MatchAlternative(rules + from, end - from, value, valueLength, partial)) return true;
    from = end + 1;
  }
  return false;
}

double FMReadRuleNumber(const uint8_t *text, int length) {
  double number = 0, scale = 0;
  bool negative = false, point = false;
  for (int i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (c == ' ' || c == '+') continue;
    if (c == '-' && !negative && number == 0 && !point) {
      negative = true;
    } else if (IsPoint(c) && !point) {
      point = true;
      scale = 1;
    } else if (MSKIsDigit(c)) {
      // Digits after the point are added with a shrinking scale: "12.5" gives 12, then scale 0.1
      // and 12 + 5 * 0.1 = 12.5.
      if (point) {
        scale /= 10;
        number += (c - '0') * scale;
      } else {
        number = number * 10 + (c - '0');
      }
    } else {
      return 0;
    }
  }
  return negative ? -number : number;
}

bool FMMatchValueRule(const uint8_t *rules, int rulesLength, const uint8_t *value, int valueLength) {
  const double v = FMReadRuleNumber(value, valueLength);
  int from = 0;
  while (from <= rulesLength) {
    int end = from;
    while (end < rulesLength && rules[end] != '|') end++;
    const uint8_t *alt = rules + from;
    int n = end - from;
    int dash = -1;
    // The search starts at 1 so that a "-" in first place stays a sign: "-5-10" splits at index 2
    // into -5 and 10, and "-10--5" at index 3 into -10 and -5.
    for (int k = 1; k < n; ++k)
      if (alt[k] == '-') {
        dash = k;
        break;
      }
    // An empty or blank alternative would be read as 0 and so accept the value 0; it is skipped
    // instead.
    bool blank = true;
    for (int k = 0; k < n; ++k) blank = blank && alt[k] == ' ';
    if (n > 0 && !blank) {
      if (dash > 0) {
        double low = FMReadRuleNumber(alt, dash), high = FMReadRuleNumber(alt + dash + 1, n - dash - 1);
        // Both bounds belong to the range.
        if (low <= v && v <= high) return true;
      } else if (FMReadRuleNumber(alt, n) == v) {
        return true;
      }
    }
    from = end + 1;
  }
  return false;
}

int16_t FMValidateValue(const ValidationField &f) {
  // This comes before the length test, so an empty numeric value gives FM_INVALID_DATA and not
  // FM_BELOW_MINIMUM.
  if (f.kind == MSK_KIND_NUMERIC && !FMIsNumericText(f.value, f.valueLength)) return FM_INVALID_DATA;
  if (f.valueLength < f.minimumLength) return FM_BELOW_MINIMUM;
  if (f.kind == MSK_KIND_DATE) {
    int32_t date = 0;
    for (int i = 0; i < f.valueLength; ++i) {
      if (f.value[i] == '_' || !MSKIsDigit(f.value[i])) return FM_INVALID_DATA;
      date = date * 10 + (f.value[i] - '0');
    }
    if (f.valueLength != 8 || !EVIsValidDate(date)) return FM_INVALID_DATA;
  }
  if (f.rulesActive && f.rulesLength > 0) {
    // Numeric and date kinds use value rules. A date is compared as its eight-digit number, so
    // "20240101-20241231" covers the days of that year. partialMatch matters for text and title
    // fields only.
    bool text = f.kind == MSK_KIND_TEXT || f.kind == MSK_KIND_TITLE;
    bool ok = text ? FMMatchPattern(f.rules, f.rulesLength, f.value, f.valueLength, f.partialMatch)
                   : FMMatchValueRule(f.rules, f.rulesLength, f.value, f.valueLength);
    if (!ok) return FM_INVALID_DATA;
  }
  return FM_VALID;
}

int16_t FMValidateFieldValue(ValidationField &f) {
  if (f.valueLength > 0 || f.minimumLength > 0) {
    int16_t code = FMValidateValue(f);
    // A passing value also clears a mark left by an earlier failure.
    f.invalid = code != FM_VALID;
    return code;
  }
  // The mark is not changed here, so an empty field that failed before keeps failing until a check
  // above passes or the caller resets it.
  return f.invalid ? FM_INVALID_DATA : FM_VALID;
}

const char *FMValidationText(int16_t code) {
  switch (code) {
    case FM_VALID: return nullptr;
    case FM_BELOW_MINIMUM: return LNGText(LNG_LENGTH_BELOW_MINIMUM);
    case FM_MISSING_REQUIRED: return LNGText(LNG_MISSING_REQUIRED);
    default: return LNGText(LNG_VALIDATION_FAILS);
  }
}
