// Fuzz entry point for the installation script of vakinit: the input is
// counted as vakinit.dat in a temporary init folder, then each line as the
// runner reads it (127 characters at a time) is trimmed and parsed. Nothing
// is run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vakinit/init_script.h"
#include "vakinit/init_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/vakfuzz_init.XXXXXX";
  if (!mkdtemp(dir.data())) return 0;
  std::string path = dir + "/vakinit.dat";
  if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  INI().initDir = dir + "/";
  (void)INICountScript();
  unlink(path.c_str());
  rmdir(dir.c_str());

  std::string text(reinterpret_cast<const char *>(data), size);
  size_t at = 0;
  while (at < text.size()) {
    // A line ends at a newline or after 127 characters, as fgets reads it.
    size_t end = text.find('\n', at);
    size_t length = end == std::string::npos ? text.size() - at : end - at + 1;
    if (length > size_t(INI_SCRIPT_LINE_READ)) length = INI_SCRIPT_LINE_READ;
    std::string chunk = text.substr(at, length);
    at += length;
    chunk = chunk.c_str();  // the reader sees text up to a NUL byte
    char *line = INITrim(chunk.data());
    INIScriptLine parsed;
    if (*line && INIParseScriptLine(line, &parsed) && parsed.name.size() > size_t(INI_SCRIPT_NAME_MAX)) std::abort();
  }
  return 0;
}
