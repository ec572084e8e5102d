// Justifying a field's display text: numbers to the right, other fields
// by their justification code, word-wrapped fields re-flowed into their
// lines.
#include <cstring>

#include "forms/display/word_wrap.h"
#include "forms/masks/display_masks.h"
#include "interpreter/builtins/str_routines.h"

int FMReflowText(const MaskField &f, uint8_t *text, int *length) {
  const int size = f.width * f.height;
  if (size <= 0) return 0;
  // The rest is blanked first so that the wrap works on defined characters in every line. The
  // buffer therefore needs width x height bytes.
  if (*length < size) std::memset(text + *length, ' ', size_t(size - *length));
  bool changed = false;
  *length = FMWordWrap(text, f.height, f.width, &changed);
  // Rounds up to whole lines: 45 characters at width 20 take 3.
  return (*length + f.width - 1) / f.width;
}

void FMJustifyText(const MaskField &f, uint8_t *text, int *length) {
  if (f.kind == MSK_KIND_NUMERIC) {
    // The length shrinks to the number itself: "12.50" with three trailing blanks goes from 8 to
    // 5. Without a blank the scan ends at -1 and the length is unchanged.
    STRRightJustify(text, *length, *length);
    int last = *length - 1;
    while (last >= 0 && text[last] != ' ') last--;
    *length = *length - 1 - last;
    return;
  }
  if (f.framed) return;
  switch (f.justification) {
    case FM_JUSTIFY_NONE: return;
    case FM_JUSTIFY_LEFT: STRLeftJustify(text, *length); return;
    case FM_JUSTIFY_RIGHT: STRRightJustify(text, *length, *length); return;
    case FM_JUSTIFY_WRAP:
      // Wrapping applies only when the field's maximum length exactly fills its box.
      if (f.maxLength == f.width * f.height) FMReflowText(f, text, length);
      return;
    default: STRCenter(text, *length, *length); return;
  }
}
