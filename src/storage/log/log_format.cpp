// The bytes of the before-image log's header and records (see log_manager.h).
#include <cstring>

#include "runtime/values/bytes.h"
#include "storage/log/log_manager.h"

namespace {

// A value of a record preceded by its byte 1.
void put16(uint8_t *out, int at, int16_t v) {
  // The flag sits just before the value: at 2 sets byte 1 to 1 and fills bytes 2 and 3.
  out[at - 1] = 1;
  BYTPut16LE(out + at, uint16_t(v));
}
void put32(uint8_t *out, int at, int32_t v) {
  out[at - 1] = 1;
  BYTPut32LE(out + at, uint32_t(v));
}

}  // namespace

void LOGEncodeHeader(const LOGHeader &h, uint8_t *out) {
  // Clearing first makes the offsets not written below read as 0.
  std::memset(out, 0, LOG_HEADER_SIZE);
  BYTPut16LE(out + 0, 1);
  BYTPut16LE(out + 4, h.mark);
  BYTPut16LE(out + 6, uint16_t(h.state));
  BYTPut32LE(out + 8, uint32_t(h.count));
  BYTPut32LE(out + 12, uint32_t(h.begin.TblockNum));
  BYTPut16LE(out + 16, uint16_t(h.begin.TOffset));
  BYTPut32LE(out + 20, uint32_t(-1));
  BYTPut32LE(out + 28, uint32_t(h.restores));
}

// Does not judge the mark; openFile compares it after decoding.
LOGHeader LOGDecodeHeader(const uint8_t *in) {
  LOGHeader h;
  h.mark = BYTGetU16LE(in + 4);
  h.state = BYTGet16LE(in + 6);
  h.count = BYTGet32LE(in + 8);
  h.begin.TblockNum = BYTGet32LE(in + 12);
  h.begin.TOffset = BYTGet16LE(in + 16);
  h.restores = BYTGet32LE(in + 28);
  return h;
}

// The offsets must match LOGDecodeRecord. The event at 22 is also patched directly in stored bytes
// by LOGRestore and LOGRecoveredUser, so moving it means changing those too.
void LOGEncodeRecord(const LOGRecord &r, uint8_t *out) {
  std::memset(out, 0, LOG_RECORD_SIZE);
  put16(out, 2, int16_t(r.mark));
  put32(out, 8, r.count);
  put32(out, 16, r.time);
  put16(out, 22, r.event);
  put16(out, 26, r.slot);
  put16(out, 30, r.user);
  put16(out, 34, r.group);
  put16(out, 38, r.word38);
  put16(out, 42, r.word42);
  put16(out, 46, r.file);
  // Stored without a leading 1, since byte 47 is already the high byte of the file number at 46.
  BYTPut16LE(out + 48, uint16_t(r.dir));
  put32(out, 52, r.block);
  put32(out, 60, r.logBlock);
  put32(out, 68, r.fileTop);
  out[82] = 1;
}

// Reads up to byte 71 without knowing the length, so callers first check that the record has
// LOG_RECORD_SIZE bytes. The leading 1 bytes are ignored.
LOGRecord LOGDecodeRecord(const uint8_t *in) {
  LOGRecord r;
  r.mark = BYTGetU16LE(in + 2);
  r.count = BYTGet32LE(in + 8);
  r.time = BYTGet32LE(in + 16);
  r.event = BYTGet16LE(in + 22);
  r.slot = BYTGet16LE(in + 26);
  r.user = BYTGet16LE(in + 30);
  r.group = BYTGet16LE(in + 34);
  r.word38 = BYTGet16LE(in + 38);
  r.word42 = BYTGet16LE(in + 42);
  r.file = BYTGet16LE(in + 46);
  r.dir = BYTGet16LE(in + 48);
  r.block = BYTGet32LE(in + 52);
  r.logBlock = BYTGet32LE(in + 60);
  r.fileTop = BYTGet32LE(in + 68);
  return r;
}
