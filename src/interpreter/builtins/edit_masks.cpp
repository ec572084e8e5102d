// Edit masks: numeric mask analysis and application, sign characters, the
// character and date masks, the compiled masks of report items and $mask,
// and the form run time's numeric field formatting.
#include "interpreter/builtins/edit_masks.h"

#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/language_file.h"

// Places in the language file's mask characters.
constexpr int MASK_SEPARATOR = 3;
constexpr int MASK_DECIMAL_POINT = 4;
constexpr int MASK_CURRENCY = 7;
// The longest numeric text a mask converts to.
constexpr int MASK_NUMBER_MAX = 17;

static uint8_t maskChar(int place) { return uint8_t(LNGMaskCharacters()[place]); }

// The currency symbol counts as a sign here, but ')' does not, since this only looks for a symbol
// left of a floating run.
static bool isSign(uint8_t c) { return c == '$' || c == '-' || c == '+' || c == '('; }

// Works in three steps: count the symbols, settle the floating run and the two ends, then count
// the places the number's text needs. The info keeps pointers into mask, so the mask must stay in
// place, and MSKApplyNumericMask must be given that same buffer.
void MSKCompileNumeric(NumericMaskInfo *info, uint8_t *mask, int n) {
  *info = NumericMaskInfo{0, 0, 0, 0, mask + n, mask + n, 0, 0, 0, 1};
  int minus = 0, plus = 0, dollar = 0, paren = 0;
  int leftMinus = 0, leftPlus = 0, leftDollar = 0, leftParen = 0;
  // Going from right to left, the last assignment wins, which leaves each pointer and index at the
  // leftmost occurrence.
  for (int i = n - 1; i >= 0; --i) {
    switch (mask[i]) {
      case '-': ++minus, leftMinus = i; break;
      case '+': ++plus, leftPlus = i; break;
      case '$': ++dollar, leftDollar = i; break;
      case '(': ++paren, leftParen = i; break;
      case '9':
        info->firstForced = mask + i;
        info->blankWhenZero = 0;
        break;
      case '*':
        info->blankWhenZero = 0;
        info->fillCharacter = '*';
        info->firstFill = mask + i;
        break;
      case 'z':
        mask[i] = 'Z';
        [[fallthrough]];
      case 'Z':
        info->fillCharacter = ' ';
        info->firstFill = mask + i;
        break;
      default:
        break;
    }
  }
  int runStart = -1;
  // A symbol floats when it occurs at least twice, tried in the order '-', '+', '$', '('. In
  // "-$$$9" the '$' floats and the '-' before it becomes the fixed symbol.
  if (minus >= 2) info->floatingSymbol = '-', runStart = leftMinus;
  else if (plus >= 2) info->floatingSymbol = '+', runStart = leftPlus;
  else if (dollar >= 2) info->floatingSymbol = '$', runStart = leftDollar;
  else if (paren >= 2) info->floatingSymbol = '(', runStart = leftParen;
  if (runStart > 0 && isSign(mask[runStart - 1])) info->fixedSymbol = mask[runStart - 1];

  int end = n;
  // A trailing '-' or '+' is a suffix only when it is the sole one in the mask; otherwise it
  // belongs to the floating run.
  if (n > 0 && ((mask[n - 1] == '-' && minus == 1) || (mask[n - 1] == '+' && plus == 1) || mask[n - 1] == ')')) {
    info->suffixCount = 1;
  } else if (n > 1 && ((mask[n - 2] == 'C' && mask[n - 1] == 'R') || (mask[n - 2] == 'D' && mask[n - 1] == 'B'))) {
    info->suffixCount = 2;
  }
  end -= info->suffixCount;

  bool signPosition = false;
  int start = 0;
  // Without a floating run, a sign and a '$' at the left end stay in place, in either order. They
  // are left out of the count below, and only the sign gets a position back.
  if (!info->floatingSymbol && end > 0) {
    uint8_t first = mask[0];
    if (first == '(' || first == '+' || first == '-') {
      info->prefixCount = 1;
      signPosition = true;
      if (end > 1 && mask[1] == '$') info->prefixCount = 2;
    } else if (first == '$') {
      info->prefixCount = 1;
      if (end > 1 && (mask[1] == '-' || mask[1] == '+' || mask[1] == '(')) {
        info->prefixCount = 2;
        signPosition = true;
      }
    }
    start = info->prefixCount;
  }
  bool prefixSign = signPosition;

  int positions = 0;
  for (int i = end - 1; i >= start; --i) {
    switch (mask[i]) {
      case '(':
      case '+':
      case '-':
        signPosition = true;
        ++positions;
        break;
      case '.':
        info->decimals = int16_t(positions);
        // A point at the very end has no decimals after it, so the number's text will hold no
        // point to make room for.
        if (i != end - 1) ++positions;
        break;
      case '$':
      case '*':
      case '9':
      case 'Z':
        ++positions;
        break;
      default:
        break;
    }
  }
  if (prefixSign) ++positions;
  // The text needs room for its minus even when the mask shows the sign only at the right:
  // "ZZ9.99-" counts 6 places and one more, enough for "-123.45".
  if (info->suffixCount && !signPosition) ++positions;
  // One place goes to the currency symbol itself and not to a digit: "$$,$$9.99" has 8 places but
  // takes a text of 7, such as "1234.56".
  if (dollar && info->floatingSymbol) --positions;
  info->positions = int16_t(positions);
}

// '+' shows the sign either way, while the other sign characters appear only for a negative number
// and are blanked otherwise. A character that matches no case leaves the target byte as it was.
void MSKSignChars(int count, const uint8_t *maskEnd, uint8_t *targetEnd, bool negative) {
  for (int i = 1; i <= count; ++i) {
    uint8_t c = maskEnd[-i];
    uint8_t *t = targetEnd - i;
    if (c == '$') {
      *t = maskChar(MASK_CURRENCY);
    } else if (c == '+') {
      *t = negative ? '-' : '+';
    } else if (c == '(' || c == ')' || c == '-' || c == 'B' || c == 'C' || c == 'D' || c == 'R') {
      *t = negative ? c : ' ';
    }
  }
}

void MSKApplyNumericMask(const ValueDescriptor *value, uint8_t *output, const uint8_t *mask, int length,
                         const NumericMaskInfo *info, int *digitsLeft) {
  std::memset(output, ' ', size_t(length));
  *digitsLeft = 0;
  int width = info->positions < MASK_NUMBER_MAX ? info->positions : MASK_NUMBER_MAX;
  uint8_t text[MASK_NUMBER_MAX + 1];
  uint8_t number[8];
  ValueDescriptor asDouble{VAL_DOUBLE, VAL_STATE_VALUE, -1, 8, number};
  VALConvert(value, &asDouble);
  double v = BYTGetDoubleLE(number);
  // Clears what the conversion may have left, so that the test below reports the formatting alone.
  VALClearStatus();
  ValueDescriptor numeric{VAL_CHAR, VAL_STATE_VALUE, info->decimals, int16_t(width), text};
  VALFormatNumber(v, &numeric);
  if (VALLastError() != 0) {
    // The failure shows only as asterisks: *digitsLeft stays 0, so MSKMaskNumber raises nothing
    // for it.
    std::memset(output, '*', size_t(length));
    return;
  }
  if (v == 0 && info->blankWhenZero) return;
  *digitsLeft = 1;
  const bool negative = v < 0;
  MSKSignChars(info->suffixCount, mask + length, output + length, negative);
  MSKSignChars(info->prefixCount, mask + info->prefixCount, output + info->prefixCount, negative);

  const uint8_t point = maskChar(MASK_DECIMAL_POINT);
  int k = width;  // characters of the numeric text not yet taken are [0, k)
  // The text is right-justified, so a blank or the minus to the left means that no digits remain.
  // The minus is never copied from the text; signs come from MSKSignChars.
  auto usedUp = [&]() { return k <= 0 || text[k - 1] == ' ' || text[k - 1] == '-'; };
  if (usedUp()) *digitsLeft = 0;
  int i = length - info->suffixCount - 1;
  const int first = info->prefixCount;
  // Fills the mask from the right while digits remain. With "ZZ,ZZ9.99" and 1234.5 the text is "
  // 1234.50"; the loop stops after placing the 1, and the rest is left to the second loop.
  for (; i >= first && *digitsLeft; --i) {
    uint8_t c = mask[i];
    switch (c) {
      case '.':
        output[i] = point;
        if (k > 0 && text[k - 1] == '.') {
          --k;
          if (usedUp()) *digitsLeft = 0;
        }
        break;
      case '$':
      case '(':
      case '*':
      case '+':
      case '-':
      case '9':
      case 'Z':
        output[i] = text[k - 1];
        --k;
        if (usedUp()) *digitsLeft = 0;
        break;
      case ',':
        output[i] = maskChar(MASK_SEPARATOR);
        break;
      default:
        output[i] = c;
        break;
    }
  }
  if (*digitsLeft) return;
  // The digits are used up and i stands at the next open place. Right of the leftmost '9' the
  // mask's own characters stay, so 5 under "999,999" gives "000,005"; further left, as far as the
  // leftmost 'Z' or '*', the fill character replaces them, so "*,**9" gives "****5".
  for (; i >= first; --i) {
    uint8_t c = mask[i];
    const uint8_t *at = mask + i;
    if (c == '9') {
      output[i] = '0';
    } else if (c == 'Z') {
      output[i] = ' ';
    } else if (c == '*' || at > info->firstForced) {
      output[i] = c;
    } else if (at > info->firstFill) {
      output[i] = info->fillCharacter;
    } else {
      // The first place left of all these takes the floating symbol, and the fixed one goes before
      // it if there is room. 5 under "$$,$$9.99" puts the currency symbol right before "5.00"; -5
      // under "-$$$9" puts '-' and the symbol before the 5. What lies further left keeps its
      // blanks.
      if (info->floatingSymbol) {
        uint8_t signs[2] = {info->fixedSymbol, info->floatingSymbol};
        int count = info->fixedSymbol && i > 0 ? 2 : 1;
        MSKSignChars(count, signs + 2, output + i + 1, negative);
      }
      break;
    }
  }
}

void MSKMaskNumber(const ValueDescriptor *value, const uint8_t *mask, int length, const NumericMaskInfo *info,
                   uint8_t *target) {
  int left = 0;
  MSKApplyNumericMask(value, target, mask, length, info, &left);
  if (!left) return;
  std::memset(target, '*', size_t(length));
  // The argument is the row of asterisks just written, not the number.
  ERRPushArg(target, 5, ERR_ARG_TEXT, length);
  ERRRaise(MSK_ERR_DIGITS_LEFT);
}

void MSKApplyCharMask(const ValueDescriptor *value, const uint8_t *mask, int length, uint8_t *target) {
  const uint8_t *text = value->data;
  int left = value->length;
  // A counted text holds its length in its first two bytes.
  if (value->type & VAL_COUNTED_BIT) {
    left = BYTGet16LE(value->data);
    text = value->data + 2;
  }
  std::memset(target, ' ', size_t(length));
  int out = 0;
  for (int i = 0; i < length && out < length; ++i) {
    uint8_t c = mask[i];
    if (c == '\\' && i + 1 < length) {
      target[out++] = mask[++i];
    } else if (c == '?') {
      if (left > 0) {
        target[out++] = *text++;
        --left;
      }
    } else {
      target[out++] = c;
    }
  }
}

static uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; }

void MSKApplyDateMask(const ValueDescriptor *value, const uint8_t *mask, int length, uint8_t *target) {
  uint8_t number[8];
  ValueDescriptor date{VAL_DATE, VAL_STATE_VALUE, 0, 8, number};
  VALConvert(value, &date);
  int32_t v = int32_t(BYTGetDoubleLE(number));
  uint8_t digits[9];
  // Always eight digits with leading zeros: year at 0 to 3, month at 4 and 5, day at 6 and 7.
  for (int i = 7; i >= 0; --i, v /= 10) digits[i] = uint8_t('0' + (v < 0 ? -(v % 10) : v % 10));
  std::memset(target, ' ', size_t(length));
  int out = 0;
  auto put = [&](const uint8_t *from, int n) {
    for (int j = 0; j < n && out < length; ++j) target[out++] = from[j];
  };
  for (int i = 0; i < length && out < length;) {
    uint8_t c = lower(mask[i]);
    auto run = [&](uint8_t letter) {
      int n = 0;
      while (i + n < length && lower(mask[i + n]) == letter) ++n;
      return n;
    };
    if (mask[i] == '\\' && i + 1 < length) {
      put(mask + i + 1, 1);
      i += 2;
    } else if ((c == 'd' || c == 'm') && run(c) >= 2) {
      put(digits + (c == 'd' ? 6 : 4), 2);
      i += 2;
    } else if (c == 'y' && run('y') >= 4) {
      put(digits, 4);
      i += 4;
    } else if (c == 'y' && run('y') >= 2) {
      put(digits + 2, 2);
      i += 2;
    } else {
      put(mask + i, 1);
      ++i;
    }
  }
}

bool MSKIsNumericValue(const ValueDescriptor *value) {
  // Drops the flag bits so that only the base type is compared.
  uint8_t base = value->type & uint8_t(~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT | VAL_COUNTED_BIT));
  return base != VAL_CHAR && base != VAL_DATE;
}

int16_t MSKPrepareItemMask(const ValueDescriptor *value, uint8_t *mask, int length, TreePoolHandle *handle) {
  bool numeric = MSKIsNumericValue(value);
  int32_t size = length + (numeric ? int32_t(sizeof(NumericMaskInfo)) : 0);
  *handle = TRAllocCopy(nullptr, size);
  // A full pool is reported through the handle itself, so it must be tested before MSKInfo turns
  // it into a pointer.
  if (*handle == MSK_ERR_POOL_FULL) return MSK_ERR_POOL_FULL;
  // The compiled info points into the caller's mask, not into the pool, so that mask must live as
  // long as the handle is used.
  if (numeric) MSKCompileNumeric(MSKInfo(*handle), mask, length);
  return 0;
}

NumericMaskInfo *MSKInfo(TreePoolHandle handle) { return static_cast<NumericMaskInfo *>(TRHandleToPtr(handle)); }

// numeric must be the same answer MSKPrepareItemMask got for the value, or the area starts at the
// wrong offset.
uint8_t *MSKOutputArea(TreePoolHandle handle, bool numeric) {
  return static_cast<uint8_t *>(TRHandleToPtr(handle)) + (numeric ? sizeof(NumericMaskInfo) : 0);
}

// The plain copy of a field text with the language's separator and point.
static int plainCopy(const uint8_t *text, int fieldLength, int significant, uint8_t *target) {
  // Copies the whole field, though the count returned covers only the significant characters.
  for (int i = 0; i < fieldLength; ++i) {
    uint8_t c = text[i];
    target[i] = c == ',' ? maskChar(MASK_SEPARATOR) : c == '.' ? maskChar(MASK_DECIMAL_POINT) : c;
  }
  return significant;
}

int16_t MSKFormatNumeric(const uint8_t *text, int significant, const uint8_t *mask, int maskLength,
                         uint8_t *target, int *count, int fieldLength) {
  if (maskLength != fieldLength) {
    *count = plainCopy(text, fieldLength, significant, target);
    return 0;
  }
  uint8_t *work = nullptr;
  try {
    // One block holds the working mask, the output and a copy of the digits, so a single MEMFree
    // releases all three.
    work = static_cast<uint8_t *>(MEMAlloc(size_t(maskLength) * 2 + size_t(significant) + 2));
  } catch (const MEMRecoveryUnwind &) {
    *count = plainCopy(text, fieldLength, significant, target);
    return EC_FORMS_NO_MEMORY;
  }
  uint8_t *working = work;
  uint8_t *output = work + maskLength;
  uint8_t *digits = output + maskLength;
  const uint8_t *number = text + fieldLength - significant;
  const bool marked = maskLength > 1 && ((mask[maskLength - 2] == 'C' && mask[maskLength - 1] == 'R') ||
                                         (mask[maskLength - 2] == 'D' && mask[maskLength - 1] == 'B'));
  const bool negative = significant > 0 && number[0] == '-';
  int workLength;
  if (!negative) {
    // A number that is not negative drops "CR" or "DB" from the working mask; the two places are
    // blanked in the target further down.
    workLength = marked ? maskLength - 2 : maskLength;
    std::memcpy(working, mask, size_t(workLength));
  } else if (marked) {
    workLength = maskLength;
    std::memcpy(working, mask, size_t(workLength));
  } else {
    // The minus takes the first mask place, and a separator right after it goes too, so "Z,ZZ9"
    // becomes "-ZZ9" and not "-,ZZ9".
    int skip = maskLength > 1 && mask[1] == ',' ? 2 : 1;
    working[0] = '-';
    std::memcpy(working + 1, mask + skip, size_t(maskLength - skip));
    workLength = maskLength - skip + 1;
    int passed = 0;
    int i = workLength - 1;
    // Passes as many digit places as the number has characters after its minus, then turns the
    // places left over into a floating minus: "-5" under "ZZZ9" gives the working mask "---9",
    // which prints the minus next to the 5. A '$' ends the search and leaves the mask as it is.
    for (; i >= 1 && passed < significant - 1; --i) {
      if (working[i] == '$') break;
      if (working[i] == 'Z' || working[i] == 'z' || working[i] == '9') ++passed;
    }
    if (i >= 1 && working[i] != '$')
      for (; i >= 1; --i) working[i] = '-';
  }
  NumericMaskInfo info;
  MSKCompileNumeric(&info, working, workLength);
  std::memcpy(digits, number, size_t(significant));
  ValueDescriptor value{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(significant), digits};
  int strict = VALStrictConversion();
  // Strict conversion is a shared setting, so it is switched off just for this call and put back
  // right after.
  VALSetStrictConversion(0);
  int left = 0;
  MSKApplyNumericMask(&value, output, working, workLength, &info, &left);
  VALSetStrictConversion(strict);
  // An asterisk in front that the mask did not ask for as fill means the number could not be
  // formatted, and the plain text is shown instead.
  if (VALLastOverflow() || (workLength > 0 && output[0] == '*' && info.fillCharacter != '*')) {
    MEMFree(work);
    *count = plainCopy(text, fieldLength, significant, target);
    return 0;
  }
  std::memset(target, ' ', size_t(fieldLength));
  int written = 0;
  int end = workLength;
  if (marked) {
    target[fieldLength - 2] = negative ? mask[maskLength - 2] : ' ';
    target[fieldLength - 1] = negative ? mask[maskLength - 1] : ' ';
    written = 2;
    // A negative number's output already ends in the mark, which was written to the target above,
    // so the copy starts before it.
    if (negative) end -= 2;
  }
  bool minusCopied = false;
  int t = fieldLength - written;
  for (int i = end - 1; i >= 0 && t > 0; --i) {
    // The first blank from the right ends the number, so leading blanks are not counted as
    // written.
    if (output[i] == ' ') break;
    if (output[i] == '-') minusCopied = true;
    target[--t] = output[i];
    ++written;
  }
  if (working[0] == '-' && !minusCopied && t > 0) {
    target[--t] = '-';
    ++written;
  }
  MEMFree(work);
  *count = written;
  return 0;
}
