// The workload drawn from the seed and the model's expected results.
#include "workload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/values/bytes.h"

namespace {

// splitmix64: a small, well-mixed generator that gives the same numbers on
// every machine (the standard library's distributions do not).
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t s) : state(s) {}
  // The state moves on before it is mixed, so a seed of 0 works like any other.
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in 0..bound-1 (bound > 0); the tiny modulo bias does not matter here.
  uint64_t below(uint64_t bound) { return next() % bound; }
};

uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Takes the running hash and returns it, so calls chain over several fields; with n of 0 it
// returns h unchanged.
uint64_t fnv(uint64_t h, const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;

std::vector<uint8_t> payload(uint64_t seed, int32_t key, int version, int length) {
  // The stream depends only on seed, key and version, not on earlier draws. The shift keeps the
  // low byte for the version: key 3 with version 1 contributes 0x301.
  Rng r(seed ^ (uint64_t(uint32_t(key)) << 8) ^ uint64_t(version));
  std::vector<uint8_t> p(static_cast<size_t>(length));
  // Printable bytes, so that neither engine gains from runs of zeros.
  for (auto &b : p) b = uint8_t(' ' + r.below(95));
  return p;
}

template <class T>
void shuffle(std::vector<T> &v, Rng &r) {
  // Swaps from the end down, each place with one at or below it; empty and single-element vectors
  // draw nothing.
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(r.below(i))]);
}

}  // namespace

// The name must have WL_NAME_LENGTH readable bytes, as no terminator is looked for.
uint64_t WLRecordHash(int32_t key, const uint8_t *name, const uint8_t *data, size_t n) {
  uint8_t k[4];
  BYTPut32LE(k, uint32_t(key));
  uint64_t h = fnv(kFnvBasis, k, 4);
  h = fnv(h, name, WL_NAME_LENGTH);
  h = fnv(h, data, n);
  return mix(h ^ n);
}

uint64_t WLRecordHash(const WLRecord &r) {
  return WLRecordHash(r.key, reinterpret_cast<const uint8_t *>(r.name.data()), r.payload.data(), r.payload.size());
}

// Adding 1 keeps key 0 from hashing to 0, which mix returns for 0.
uint64_t WLKeyHash(int32_t key) { return mix(uint64_t(uint32_t(key)) * 0x9E3779B97F4A7C15ull + 1); }

uint64_t WLNameHash(const uint8_t *name, int32_t key) {
  // The key goes in so that records sharing a name give different entries.
  return mix(fnv(kFnvBasis, name, WL_NAME_LENGTH) ^ uint64_t(uint32_t(key)));
}

void WLAdd(WLResult &r, uint64_t h) {
  ++r.count;
  // Wraps modulo 2^64, so order does not matter, and a record met twice changes the sum, where an
  // XOR would cancel it.
  r.sum += h;
}

std::vector<uint8_t> WLImage(const WLRecord &r) {
  std::vector<uint8_t> img(4 + WL_NAME_LENGTH + r.payload.size());
  BYTPut32LE(img.data(), uint32_t(r.key));
  std::memcpy(img.data() + 4, r.name.data(), WL_NAME_LENGTH);
  if (!r.payload.empty()) std::memcpy(img.data() + 4 + WL_NAME_LENGTH, r.payload.data(), r.payload.size());
  return img;
}

// Needs n of at least 1, and 3 * n must fit an int. One generator serves all the draws in turn, so
// adding or moving a draw changes everything after it.
Workload WLMake(int n, uint64_t seed) {
  Workload w;
  w.n = n;
  w.seed = seed;
  Rng r(seed);
  const int tenth = std::max(1, n / 10);
  const int groups = std::max(1, n / 10);  // about ten records per name

  // Keys 3, 6, 9 ... leave room between them; inserted in random order.
  std::vector<int32_t> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) keys[size_t(i)] = int32_t(3 * (i + 1));
  std::vector<int32_t> order = keys;
  shuffle(order, r);
  w.inserts.reserve(size_t(n));
  for (int32_t k : order) {
    WLRecord rec;
    rec.key = k;
    char name[WL_NAME_LENGTH + 1];
    // The group is below 2^31, so 14 digits always hold it (the modulo says so to the format check).
    unsigned long long group = r.below(uint64_t(groups)) % 100000000000000ULL;
    // Four characters and 14 zero-padded digits fill the 18 exactly.
    std::snprintf(name, sizeof name, "grp-%014llu", group);
    rec.name = name;
    rec.payload = payload(seed, k, 0, WL_PAYLOAD);
    w.inserts.push_back(std::move(rec));
  }

  w.lookups.reserve(size_t(n));
  // Drawn with replacement, so a key may come up several times.
  for (int i = 0; i < n; ++i) w.lookups.push_back(keys[size_t(r.below(uint64_t(n)))]);

  // With n = 100, tenth is 10 and start is 0 to 90; a start of 90 gives keys 273 to 300.
  const int start = int(r.below(uint64_t(n - tenth + 1)));
  w.rangeLow = keys[size_t(start)];
  w.rangeHigh = keys[size_t(start + tenth - 1)];

  std::vector<const WLRecord *> byKey(static_cast<size_t>(n));
  // Key 3 maps to index 0, key 6 to 1. The pointers hold because inserts no longer grows.
  for (const WLRecord &rec : w.inserts) byKey[size_t(rec.key / 3 - 1)] = &rec;
  std::vector<int32_t> pick = keys;
  shuffle(pick, r);
  for (int i = 0; i < tenth; ++i) {
    // The copy keeps key and name, so a rewrite changes only the payload.
    WLRecord rec = *byKey[size_t(pick[size_t(i)] / 3 - 1)];
    rec.payload = payload(seed, rec.key, 1, WL_PAYLOAD_LONGER);
    w.rewrites.push_back(std::move(rec));
  }

  // A fresh shuffle of all keys: deletes are distinct, but may include rewritten records.
  pick = keys;
  shuffle(pick, r);
  w.deletes.assign(pick.begin(), pick.begin() + tenth);
  return w;
}

// Replays the phases on an ordered map; each scan must run before the next phase changes it.
WLExpected WLExpect(const Workload &w) {
  WLExpected e;
  std::map<int32_t, WLRecord> live;
  for (const WLRecord &rec : w.inserts) live[rec.key] = rec;
  auto scan = [&live]() {
    WLResult s;
    for (const auto &[k, rec] : live) WLAdd(s, WLRecordHash(rec));
    return s;
  };

  // Insert, rewrite and remove carry a count only; their sum stays 0.
  e.insert.count = int64_t(w.inserts.size());
  // Repeated keys count each time, and at() throws for a key never inserted.
  for (int32_t k : w.lookups) WLAdd(e.lookup, WLRecordHash(live.at(k)));
  for (auto it = live.lower_bound(w.rangeLow); it != live.end() && it->first <= w.rangeHigh; ++it)
    WLAdd(e.range, WLRecordHash(it->second));
  e.scanAfterInsert = scan();

  for (const WLRecord &rec : w.rewrites) live[rec.key] = rec;
  e.rewrite.count = int64_t(w.rewrites.size());
  e.scanAfterRewrite = scan();

  for (int32_t k : w.deletes) live.erase(k);
  e.remove.count = int64_t(w.deletes.size());
  e.scanAfterDelete = scan();
  for (const auto &[k, rec] : live) {
    WLAdd(e.keyIndexAfterDelete, WLKeyHash(k));
    WLAdd(e.nameIndexAfterDelete, WLNameHash(reinterpret_cast<const uint8_t *>(rec.name.data()), k));
  }
  return e;
}
