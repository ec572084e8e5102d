// The address of a stored record: the block of the page that holds its
// first fragment and its slot in that page's slot directory. Stored in 8
// bytes (int32 block, int16 slot, 2 bytes not used) in continuation links,
// B-tree entries and dictionary records.
#pragma once
#include <cstdint>

struct RecordAddress {
  int32_t TblockNum = -1;  // page block; -1 = none
  int16_t TOffset = 0;     // slot number in the page
  uint16_t spare = 0;      // the 2 unused bytes, written as held
};

enum : int { RECORD_ADDRESS_SIZE = 8 };

// The 8 stored bytes of an address, and back (the unused bytes ignored on reading).
void RAPut(uint8_t *p, const RecordAddress &address);
RecordAddress RAGet(const uint8_t *p);
// Ordering of addresses: block first, then slot; negative, 0 or positive.
int RACompare(const RecordAddress &a, const RecordAddress &b);
