// Fuzz entry point: arbitrary bytes read as the before-image log's header
// block and its 84-byte records; every decoded value encodes back to bytes
// that decode to the same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "storage/log/log_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size >= size_t(LOG_HEADER_SIZE)) {
    const LOGHeader h = LOGDecodeHeader(data);
    uint8_t again[LOG_HEADER_SIZE];
    LOGEncodeHeader(h, again);
    const LOGHeader back = LOGDecodeHeader(again);
    if (back.mark != h.mark || back.state != h.state || back.count != h.count || back.restores != h.restores ||
        back.begin.TblockNum != h.begin.TblockNum || back.begin.TOffset != h.begin.TOffset)
      std::abort();
  }
  for (size_t at = LOG_HEADER_SIZE; at + LOG_RECORD_SIZE <= size; at += LOG_RECORD_SIZE) {
    const LOGRecord r = LOGDecodeRecord(data + at);
    uint8_t again[LOG_RECORD_SIZE];
    LOGEncodeRecord(r, again);
    const LOGRecord back = LOGDecodeRecord(again);
    if (std::memcmp(&back.mark, &r.mark, sizeof r.mark) != 0 || back.count != r.count || back.event != r.event ||
        back.file != r.file || back.dir != r.dir || back.block != r.block || back.logBlock != r.logBlock ||
        back.fileTop != r.fileTop || back.slot != r.slot)
      std::abort();
  }
  return 0;
}
