// Fuzz entry point for the language-file reader: the input is written to a
// temporary file named by VAKLANG and read over the built-in tables; every
// text is then read back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "runtime/errors/language_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzTempFile file("vakfuzz_lang", data, size);
  if (!file.ok()) return 0;
  setenv("VAKLANG", file.path(), 1);
  LNGResetBuiltIn();
  LNGLoadFile();
  size_t sum = 0;
  for (int i = 0; i < LNG_TEXT_COUNT; ++i) sum += std::strlen(LNGText(LngText(i)));
  int len = 0, days = 0;
  for (int d = 0; d < 7; ++d) sum += std::string(LNGDayName(d, &len), size_t(len)).size();
  for (int m = 0; m < 13; ++m) sum += std::string(LNGMonthName(m, &len, &days), size_t(len)).size();
  sum += std::strlen(LNGMaskCharacters()) + std::strlen(LNGVersion());
  // The checked texts are safe to use as formats with their own arguments.
  char out[512];
  std::snprintf(out, sizeof out, LNGText(LNG_SELECTED), 1L);
  std::snprintf(out, sizeof out, LNGText(LNG_UNABLE_TO_OPEN), "x");
  std::snprintf(out, sizeof out, LNGText(LNG_ERROR_CODE_WAS), 1);
  unsetenv("VAKLANG");
  return sum > 0 ? 0 : 0;
}
