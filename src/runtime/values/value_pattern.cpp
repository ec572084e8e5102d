// LIKE pattern matching: "%" any run of characters, "_" one character, a
// backslash makes the next pattern character literal, trailing blanks of the
// value never matter. The matcher keeps one resume point (the last "%"), so
// its time stays proportional to the product of the two lengths whatever the
// pattern holds.
#include <string>

#include "runtime/values/collate.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

// The length a non-text value takes as text.
static int displayLength(uint8_t type) {
  switch (valBaseType(type)) {
    case VAL_INT:
    case VAL_DATE:
      return 8;
    case VAL_LONGINT:
      return 12;
    default:  // numeric text, vastint, double, packed and date-time
      return 17;
  }
}

int VALLikeMatch(const uint8_t *valueStart, const uint8_t *valueEnd, const uint8_t *patternStart,
                 const uint8_t *patternEnd, int ignoreCase) {
  auto weight = [ignoreCase](uint8_t c) { return VALCharWeight(c, ignoreCase != 0, true); };
  const int blank = weight(' ');
  // Everything from restBlank on is blanks.
  const uint8_t *restBlank = valueEnd;
  while (restBlank > valueStart && weight(restBlank[-1]) == blank) --restBlank;

  const uint8_t *v = valueStart, *p = patternStart;
  const uint8_t *resumePattern = nullptr, *resumeValue = nullptr;
  for (;;) {
    if (p < patternEnd && *p == '\\' && p + 1 == patternEnd) p = patternEnd;  // a backslash with nothing after it
    if (p == patternEnd) {
      if (v >= restBlank) return 0;
    } else if (*p == '%') {
      ++p;
      resumePattern = p;
      resumeValue = v;
      continue;
    } else if (v < valueEnd) {
      if (*p == '_') {
        ++v;
        ++p;
        continue;
      }
      const uint8_t literal = *p == '\\' ? p[1] : *p;
      const uint8_t *next = *p == '\\' ? p + 2 : p + 1;
      if (weight(literal) == weight(*v)) {
        ++v;
        p = next;
        continue;
      }
    }
    // No match here: let the last "%" take one more character.
    if (!resumePattern || resumeValue >= valueEnd) return 1;
    v = ++resumeValue;
    p = resumePattern;
  }
}

// An operand as text: texts as they are, other values as a char text of
// their display length with their decimals. False when it has no value.
static bool likeText(const ValueDescriptor *d, std::string *buffer, const uint8_t **text, int *length) {
  if (valIsText(d->type)) {
    valTextOf(d, text, length);
    return true;
  }
  int n = displayLength(d->type);
  buffer->assign(size_t(n), ' ');
  ValueDescriptor target{VAL_CHAR, VAL_STATE_VALUE, -1, int16_t(n), reinterpret_cast<uint8_t *>(buffer->data())};
  VALConvert(d, &target);
  *text = target.data;
  *length = n;
  return target.state == VAL_STATE_VALUE;
}

int VALLike(const ValueDescriptor *value, const ValueDescriptor *pattern, int ignoreCase) {
  std::string valueBuffer, patternBuffer;
  const uint8_t *v, *p;
  int vn, pn;
  if (!likeText(value, &valueBuffer, &v, &vn) || !likeText(pattern, &patternBuffer, &p, &pn)) return 1;
  return VALLikeMatch(v, v + vn, p, p + pn, ignoreCase);
}
