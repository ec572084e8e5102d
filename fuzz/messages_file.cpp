// Fuzz entry point for the messages-file reader and the message formatter:
// the input is read as errors.vak (scanned for a few codes, the index filled
// on the way), each line found is composed with arguments taken from the
// input's first bytes as an argument buffer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/errors/message_file.h"
#include "runtime/start/runtime_hooks.h"

static void quietOutput(const char *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  RTHooks().messageOutput = quietOutput;
  // The first up to 252 bytes double as argument entries.
  ErrArgRef args[ERR_MAX_ARGS];
  int last = 0;
  int used = size < size_t(ERR_ARG_ROOM) ? int(size) : int(ERR_ARG_ROOM);
  ERRParseArgs(args, &last, data, used);

  std::FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (!f) return 0;
  int32_t index[100] = {};
  const int codes[] = {0, 1, 1011, 2001, 5099, 9998, 9999};
  for (int code : codes) {
    long start = index[code / 100];
    if (std::fseek(f, start, SEEK_SET) != 0) break;
    std::string line;
    if (ERRScanMessages(f, code, index, line) == ERR_SCAN_FOUND) {
      int16_t severity = 0;
      ERRShowMessage(line.c_str(), line.size() > 7 ? line.c_str() + 7 : "", args, last, &severity);
    }
  }
  std::fclose(f);
  // Every line of the input through the formatter as well.
  std::string text(reinterpret_cast<const char *>(data), size);
  char piece[300];
  const char *p = text.c_str();
  int guard = 0;
  while (guard++ < 1000) {
    size_t rest = std::strlen(p);
    if (rest >= sizeof piece) p += rest - (sizeof piece - 1);
    int n = ERRNextPiece(piece, p);
    if (n == 0) break;
    p += n > 0 ? n : 3;
  }
  RTHooks().messageOutput = nullptr;
  return 0;
}
