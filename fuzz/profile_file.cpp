// Fuzz entry point for the profile file ")vak.inz": the input is read as
// profile lines; every section and key stays within one line of 80
// characters, and a look-up never writes past its buffer.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_support.h"
#include "runtime/memory/pointer_list.h"
#include "windows/screen/window_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzQuietLog();
  FuzzTempFile file("vakfuzz_profile", data, size);
  if (!file.ok()) return 0;
  std::FILE *f = std::fopen(file.path(), "r");
  if (!f) return 0;
  ProfileReset();
  ProfileReadLines(f);
  std::fclose(f);
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  int length = GetPrivateProfileString("VAK", "Editor", "vi", buffer, 8, "VAK.INI");
  if (length < 0 || length > 7 || buffer[length] != '\0' || buffer[8] != 'x') __builtin_trap();
  GetPrivateProfileString("VAK", "Exit On Error", "", buffer, sizeof buffer, "VAK.INI");
  ProfileReset();
  return 0;
}
