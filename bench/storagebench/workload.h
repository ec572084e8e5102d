// The benchmark's workload: the records (an int32 unique key, a char(18)
// name with duplicates, a payload), the order of every phase's operations
// drawn from one seed, and the in-memory model that gives the count and the
// checksum each phase must report.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum : int {
  WL_NAME_LENGTH = 18,     // the char(18) field
  WL_PAYLOAD = 78,         // payload of a new record: 4 + 18 + 78 = 100 bytes
  WL_PAYLOAD_LONGER = 128, // payload of a rewritten record: 150 bytes
  WL_BATCH = 100,          // operations per transaction
};

struct WLRecord {
  int32_t key = 0;
  std::string name;              // exactly WL_NAME_LENGTH characters
  std::vector<uint8_t> payload;
};

// A count and an order-independent checksum of the records (or entries) met.
struct WLResult {
  int64_t count = 0;
  uint64_t sum = 0;
  bool operator==(const WLResult &o) const { return count == o.count && sum == o.sum; }
};

// Hash of one record's contents; the checksum is the sum of these.
uint64_t WLRecordHash(int32_t key, const uint8_t *name, const uint8_t *payload, size_t payloadLength);
uint64_t WLRecordHash(const WLRecord &r);
// Hash of an index entry: the key alone, or a name with its record's key.
uint64_t WLKeyHash(int32_t key);
uint64_t WLNameHash(const uint8_t *name, int32_t key);
void WLAdd(WLResult &r, uint64_t h);

// The stored image of a record: key (int32 little-endian), name, payload.
std::vector<uint8_t> WLImage(const WLRecord &r);

struct Workload {
  int n = 0;
  uint64_t seed = 0;
  std::vector<WLRecord> inserts;     // in insertion order
  std::vector<int32_t> lookups;      // n random existing keys
  int32_t rangeLow = 0, rangeHigh = 0;  // 10 % of the keys, both ends included
  std::vector<WLRecord> rewrites;    // 10 % of the records with a longer payload
  std::vector<int32_t> deletes;      // 10 % of the keys
};

Workload WLMake(int n, uint64_t seed);

// What a correct engine reports, phase by phase.
struct WLExpected {
  WLResult insert;     // count n
  WLResult lookup;
  WLResult range;
  WLResult scanAfterInsert;
  WLResult rewrite;    // count of records rewritten
  WLResult scanAfterRewrite;
  WLResult remove;     // count of records deleted
  WLResult scanAfterDelete;
  WLResult keyIndexAfterDelete;   // entries of the key index
  WLResult nameIndexAfterDelete;  // entries of the name index
};

WLExpected WLExpect(const Workload &w);
