// Fuzz entry point for the value conversions that outside text reaches: the
// input is read as char, counted, numeric, date-time and packed source values
// and converted into every target type with a scale taken from its first
// byte (scales outside the table included); it is also split at its first
// NUL into a value and a LIKE pattern.
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 32000) return 0;
  VALSetStrictConversion(0);
  VALSetDateCheck(data[0] & 1);
  const int16_t scale = int16_t(int8_t(data[0]) / 4);  // -32 to 31
  const uint8_t *text = data + 1;
  const int16_t length = int16_t(size - 1);

  std::vector<uint8_t> counted(size + 2);
  BYTPut16LE(counted.data(), uint16_t(length));
  if (length) std::memcpy(counted.data() + 2, text, size_t(length));
  std::vector<uint8_t> plain(text, text + length);
  plain.push_back(0);

  ValueDescriptor sources[] = {
      {VAL_CHAR, VAL_STATE_VALUE, 0, length, plain.data()},
      {VAL_VARALPHA, VAL_STATE_VALUE, 0, length, counted.data()},
      {VAL_NUMTEXT, VAL_STATE_VALUE, scale, length, plain.data()},
      {VAL_DATETIME, VAL_STATE_VALUE, 0, length, plain.data()},
      {VAL_PACKED, VAL_STATE_VALUE, scale, length, plain.data()},
  };
  const uint8_t targets[] = {VAL_CHAR,   VAL_ALPHA,  VAL_VARCHAR, VAL_NUMTEXT, VAL_INT,      VAL_LONGINT,
                             VAL_VASTINT, VAL_DOUBLE, VAL_DATE,    VAL_PACKED,  VAL_DATETIME, VAL_OBJECT};
  const int16_t lengths[] = {0, 1, 5, 17, 20, 25};
  for (ValueDescriptor &source : sources) {
    for (uint8_t type : targets) {
      for (int16_t targetLength : lengths) {
        for (int16_t targetScale : {int16_t(-1), int16_t(0), int16_t(2), scale, int16_t(255)}) {
          uint8_t out[64];
          ValueDescriptor target{type, 0, targetScale, targetLength, out};
          if (type == VAL_INT) target.length = 2;
          if (type == VAL_LONGINT) target.length = 4;
          if (type == VAL_VASTINT || type == VAL_DOUBLE || type == VAL_DATE) target.length = 8;
          VALConvert(&source, &target);
        }
      }
    }
    uint8_t number[8];
    ValueDescriptor parsed{VAL_DOUBLE, 0, 0, 8, number};
    VALParseNumber(&source, &parsed, 0);
  }

  const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(text, 0, size_t(length)));
  if (nul) {
    VALLikeMatch(text, nul, nul + 1, text + length, 0);
    VALLikeMatch(text, nul, nul + 1, text + length, 1);
  }
  uint8_t truth[2];
  ValueDescriptor result{0, 0, 0, 0, truth};
  VALCompare(VAL_OP_LESS, &result, &sources[0], &sources[2]);
  VALCompare(VAL_OP_LIKE, &result, &sources[1], &sources[0]);
  return 0;
}
