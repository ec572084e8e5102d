// Stored form and ordering of record addresses.
#include "storage/records/record_address.h"

#include "runtime/values/bytes.h"

// Turns record addresses into eight little-endian bytes and back and orders them; the block passes
// through an unsigned cast, so -1 is stored as four FF bytes and reads back as -1.
void RAPut(uint8_t *p, const RecordAddress &address) {
  BYTPut32LE(p, uint32_t(address.TblockNum));
  BYTPut16LE(p + 4, uint16_t(address.TOffset));
  BYTPut16LE(p + 6, address.spare);
}

RecordAddress RAGet(const uint8_t *p) {
  RecordAddress a;
  a.TblockNum = BYTGet32LE(p);
  a.TOffset = BYTGet16LE(p + 4);
  a.spare = 0;
  return a;
}

int RACompare(const RecordAddress &a, const RecordAddress &b) {
  if (a.TblockNum != b.TblockNum) return a.TblockNum < b.TblockNum ? -1 : 1;
  if (a.TOffset != b.TOffset) return a.TOffset < b.TOffset ? -1 : 1;
  return 0;
}
