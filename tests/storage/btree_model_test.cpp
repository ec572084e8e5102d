// Model-based random test of the B-tree: thousands of random adds, deletes
// and finds against a sorted multiset of (key, address), the whole tree
// checked after every batch. The seed is fixed; VAK_TEST_SEED chooses
// another and VAK_TEST_ROUNDS a longer run.
#include <cstdlib>
#include <random>
#include <set>

#include "btree_fixture.h"

namespace {

// Runs the same random adds, deletes and finds on a B-tree and on a sorted standard container, and
// compares the two. An Entry orders by key, then block, then slot, which is the order the tree
// must keep among equal keys. For each operation the expected return code is worked out from the
// model before the model changes, and after each batch the tree's entries are compared with the
// model one by one. A second, simpler run does this with longint keys at a page usage of 50.
struct Entry {
  int32_t key;
  int32_t block;
  int16_t slot;
  bool operator<(const Entry &o) const {
    if (key != o.key) return key < o.key;
    if (block != o.block) return block < o.block;
    return slot < o.slot;
  }
};

// An unset or empty variable gives the fallback; text that does not start with a number gives 0.
unsigned long envNumber(const char *name, unsigned long fallback) {
  const char *v = std::getenv(name);
  return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

class BTreeModelTest : public BTreeTest, public ::testing::WithParamInterface<int> {
 protected:
  std::set<Entry> model;
  std::mt19937 rng;

  // A char key of the given length holding the number, so nodes stay small
  // and the tree grows deep.
  int keyLength() const { return GetParam(); }
  // The zeros in front make byte order agree with number order: 7 and 12 become 00000007 and
  // 00000012, while the bare text 12 would sort before 7. The text has 8 bytes at both key
  // lengths, which is why readers of a key take its first 8.
  BTKey key(int32_t v, RecordAddress a) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08d", v);
    return text(std::string(digits), a);
  }
  static int32_t keyOf(const BTCursor &c) {
    return std::atoi(std::string(reinterpret_cast<const char *>(c.entry.value.data), 8).c_str());
  }

  // The model's answer for a find, as an iterator (end: none).
  std::set<Entry>::const_iterator expectFind(int op, int32_t k, int32_t k2) {
    // lower is the first entry with a key of at least k, upper the first with a key above k. With
    // keys 10, 20, 20, 30 and k 20 they are the first 20 and the 30, so the entry before lower
    // answers LESS and the one before upper LESS_EQUAL.
    auto lower = model.lower_bound(Entry{k, INT32_MIN, INT16_MIN});
    auto upper = model.upper_bound(Entry{k, INT32_MAX, INT16_MAX});
    switch (op) {
      case VAL_OP_LESS:
        // In an empty model begin equals end, so this test also keeps std::prev away from it.
        return lower == model.begin() ? model.end() : std::prev(lower);
      case VAL_OP_LESS_EQUAL:
        return upper == model.begin() ? model.end() : std::prev(upper);
      case VAL_OP_GREATER:
        return upper;
      case VAL_OP_GREATER_EQUAL:
        return lower;
      case VAL_OP_EQUAL:
        return lower != model.end() && lower->key == k ? lower : model.end();
      default:  // range
        return lower != model.end() && lower->key <= k2 ? lower : model.end();
    }
  }

  // Follows a find through up to six entries. The upper key is passed for every operator, but the
  // model heeds it only for a range.
  void checkFind(int op, int32_t k, int32_t k2) {
    BTCursor c;
    BTKey upperKey = key(k2, at(1));
    int16_t rc = BTFind(&h, key(k, at(1)), op, &upperKey, &c);
    auto want = expectFind(op, k, k2);
    if (want == model.end()) {
      ASSERT_EQ(rc, 2502) << "op " << op << " key " << k;
      return;
    }
    ASSERT_EQ(rc, 0) << "op " << op << " key " << k;
    const bool backward = op == VAL_OP_LESS || op == VAL_OP_LESS_EQUAL;
    // A few steps on, in the operator's direction.
    for (int step = 0; step < 6; ++step) {
      ASSERT_EQ(keyOf(c), want->key) << "op " << op << " key " << k << " step " << step;
      ASSERT_EQ(c.entry.address.TblockNum, want->block);
      ASSERT_EQ(c.entry.address.TOffset, want->slot);
      const int32_t prev = want->key;
      if (backward) {
        // Stepping back from the first entry is undefined, so end stands for having run out in
        // this direction too.
        want = want == model.begin() ? model.end() : std::prev(want);
      } else {
        ++want;
      }
      const bool stillOk = want != model.end() && (op == VAL_OP_EQUAL ? want->key == prev
                                                    : op == BT_OP_RANGE ? want->key <= k2 : true);
      // The step is also taken when nothing should follow, so that the 2502 at the end of a scan
      // is checked.
      rc = BTFindNext(&h, op, &upperKey, &c);
      if (!stillOk) {
        ASSERT_EQ(rc, 2502) << "op " << op << " key " << k << " step " << step;
        return;
      }
      ASSERT_EQ(rc, 0) << "op " << op << " key " << k << " step " << step;
    }
  }

  void checkWhole() {
    BTCheckResult r;
    ASSERT_EQ(BTCheckTree(&h, &r, true), 0);
    ASSERT_EQ(r.problem, "");
    // The counts must agree first, because the loop indexes r.ordered in step with the model. Each
    // ordered entry is the padded key with its address right behind it.
    ASSERT_EQ(size_t(r.entries), model.size());
    size_t i = 0;
    for (const Entry &e : model) {
      const std::vector<uint8_t> &got = r.ordered[i++];
      ASSERT_EQ(std::atoi(std::string(got.begin(), got.begin() + 8).c_str()), e.key);
      ASSERT_EQ(RAGet(got.data() + keyLength()).TblockNum, e.block);
      ASSERT_EQ(RAGet(got.data() + keyLength()).TOffset, e.slot);
    }
  }
};

TEST_P(BTreeModelTest, RandomOperationsAgreeWithASortedMultiset) {
  const unsigned long seed = envNumber("VAK_TEST_SEED", 20240611);
  const unsigned long rounds = envNumber("VAK_TEST_ROUNDS", 12);
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Adding the key length gives the two parameter runs different sequences from one seed.
  rng.seed(uint32_t(seed + unsigned(keyLength())));
  openIndex(VAL_CHAR, int16_t(keyLength()));
  // These ranges allow 401 * 6 * 3 = 7218 entries, few enough for repeated keys and repeated
  // entries to turn up.
  std::uniform_int_distribution<int> keys(0, 400), blocks(1, 6), slots(0, 2), pick(0, 99);
  const int ops[] = {VAL_OP_LESS, VAL_OP_LESS_EQUAL, VAL_OP_GREATER, VAL_OP_GREATER_EQUAL, VAL_OP_EQUAL, BT_OP_RANGE};
  for (unsigned long round = 0; round < rounds; ++round) {
    // Rounds alternate between growing and shrinking the tree.
    const int addShare = round % 3 == 2 ? 25 : 65;
    for (int i = 0; i < 400; ++i) {
      // Of 100 picks, a growing round spends 65 on adds, 27 on deletes and 8 on finds; a shrinking
      // one 25, 67 and 8.
      const int p = pick(rng);
      if (p < addShare) {
        Entry e{keys(rng), blocks(rng), int16_t(slots(rng))};
        const bool exists = model.count(e) > 0;
        const bool keyExists = model.lower_bound(Entry{e.key, INT32_MIN, INT16_MIN}) !=
                                   model.upper_bound(Entry{e.key, INT32_MAX, INT16_MAX});
        const int unique = pick(rng) % 2;
        int16_t rc = BTAdd(&h, key(e.key, at(e.block, e.slot)), unique);
        if (exists) {
          ASSERT_EQ(rc, 2504);
        } else {
          // 2501 reports that the key was already there, but the entry goes in all the same, so
          // the model takes it in either case.
          ASSERT_EQ(rc, keyExists && unique ? 2501 : 0) << e.key;
          model.insert(e);
        }
      } else if (p < 92) {
        // Mostly entries that exist, sometimes one that does not.
        Entry e{keys(rng), blocks(rng), int16_t(slots(rng))};
        if (!model.empty() && pick(rng) < 80) {
          auto it = model.lower_bound(e);
          if (it == model.end()) it = model.begin();
          e = *it;
        }
        const bool exists = model.count(e) > 0;
        ASSERT_EQ(BTDelete(&h, key(e.key, at(e.block, e.slot))), exists ? 0 : 2503);
        model.erase(e);
      } else {
        const int op = ops[pick(rng) % 6];
        const int32_t k = keys(rng);
        checkFind(op, k, k + pick(rng) % 40);
      }
      // A failed ASSERT in checkFind returns from that helper alone; this ends the test as well.
      if (HasFatalFailure()) return;
    }
    checkWhole();
    if (HasFatalFailure()) return;
  }
}

// Key length 8 gives 50 entries a node; 100 gives 9, so the tree grows deep.
INSTANTIATE_TEST_SUITE_P(KeyLengths, BTreeModelTest, ::testing::Values(8, 100));

TEST_F(BTreeTest, ModelRunAtHalfPageUsage) {
  std::string def = work.write("config.def", "index page usage 50\n");
  CNFReadConfigFile(def.c_str(), 0);
  // SetUp has already set the page usage, so it must be set again once the file is read, and
  // before the index is filled.
  BTSetPageUsage();
  ASSERT_EQ(BTPageUsage(), 50);
  openIndex(VAL_LONGINT, 4);
  std::mt19937 rng(uint32_t(envNumber("VAK_TEST_SEED", 7)));
  std::multiset<std::pair<int32_t, int32_t>> model;
  std::uniform_int_distribution<int> keys(0, 2000);
  for (int i = 0; i < 3000; ++i) {
    const int32_t k = keys(rng);
    // Each step has its own block number, so no add can meet an entry that is already there.
    const int32_t b = i + 1;
    // Two adds to one delete leave 1000 entries after the 3000 steps.
    if (i % 3 == 2 && !model.empty()) {
      auto it = model.lower_bound({k, INT32_MIN});
      if (it == model.end()) it = model.begin();
      ASSERT_EQ(BTDelete(&h, num(it->first, at(it->second))), 0);
      model.erase(it);
    } else {
      ASSERT_EQ(BTAdd(&h, num(k, at(b)), 0), 0);
      model.insert({k, b});
    }
    if (i % 500 == 499) {
      expectSound();
      std::vector<std::pair<int32_t, int32_t>> want(model.begin(), model.end());
      ASSERT_EQ(scanAll(), want);
    }
  }
}

}  // namespace
