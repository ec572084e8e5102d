// The check of a code file before it runs, over a hand-built file and each
// kind of damage: every one is refused with 9330, never read past.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/values/bytes.h"
#include "interpreter/compiled/code_check.h"
#include "compiler/nodes/call_message.h"

namespace {

// Block 0 header, block 1 one statement (page 0 bytes: the 20-byte context,
// 4 bytes, a node {56, 511} at 24), block 2 the entries: 0 start, 1 the
// statement, 2 a jump to 3, 3 end.
std::vector<uint8_t> validFile() {
  // Zero-filled, so each field not written below reads as 0; the damages then change single fields
  // of this otherwise valid file.
  std::vector<uint8_t> f(3 * 1024, 0);
  BYTPut32LE(f.data() + 16, 701);
  // L and F (at 32) are both 2: all entries fit in one block of 32 slots, and it is the file's
  // last block.
  BYTPut32LE(f.data() + 20, 2);
  // Bytes used in the last entry block, 4 entries of 32 bytes = 128; it must agree with the count
  // at 28.
  BYTPut16LE(f.data() + 24, 4 * 32);
  BYTPut32LE(f.data() + 28, 4);
  BYTPut32LE(f.data() + 32, 2);
  uint8_t *code = f.data() + 1024;
  BYTPut16LE(code + 24, 56);
  BYTPut16LE(code + 26, 511);
  // The offset means two things: a byte offset within the block for a statement, a slot number
  // within the entry block for a jump.
  auto entry = [&](int n, int type, int32_t block, int16_t offset, int16_t count) {
    uint8_t *e = f.data() + 2048 + n * 32;
    BYTPut16LE(e, uint16_t(type));
    BYTPut32LE(e + 4, uint32_t(block));
    BYTPut16LE(e + 8, uint16_t(offset));
    BYTPut16LE(e + 10, uint16_t(count));
  };
  entry(0, 1, 0, -1, -1);
  entry(1, 15, 1, 0, 0);
  // The context fills the rest of the slot: 12 bytes of entry fields and 20 of context make 32.
  uint8_t *context = f.data() + 2048 + 32 + 12;
  BYTPut16LE(context, 0);        // front page
  BYTPut16LE(context + 2, 32);   // front offset
  // A handle on page 0 counts in steps of 8 bytes, so 3 * 8 = 24; the front offset 32 lies just
  // behind that node.
  BYTPut16LE(context + 4, 3);    // the statement at page 0 offset 24
  entry(2, 4, 2, 3, -1);
  entry(3, 2, 0, -1, -1);
  return f;
}

// The fixed 2048 holds only while F is 2 and n is below 32. The pointer is into the vector's own
// storage, so resizing f would invalidate it.
uint8_t *entryAt(std::vector<uint8_t> &f, int n) { return f.data() + 2048 + n * 32; }

TEST(CodeCheckTest, AWellFormedFilePasses) {
  std::vector<uint8_t> f = validFile();
  CodeFileView v;
  ASSERT_EQ(RTCheckCodeFile(f.data(), f.size(), &v), 0);
  EXPECT_EQ(v.magic, 701);
  EXPECT_EQ(v.first, 2);
  EXPECT_EQ(v.last, 2);
  EXPECT_EQ(v.entries, 4);
}

TEST(CodeCheckTest, EachDamageIsRefused) {
  struct Damage {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> apply;
  };
  // Several cases sit right at a limit. A statement at offset 1000 of block 1 starts at 2024 and
  // its 32 bytes end at 2056, past the entries' start at 2048. Handle 4 means offset 32, which is
  // already the front offset. Type 18 wants a whole call record at 24, where only 8 bytes are
  // left.
  const Damage damages[] = {
      {"magic 0", [](auto &f) { BYTPut32LE(f.data() + 16, 0); }},
      {"F 0", [](auto &f) { BYTPut32LE(f.data() + 32, 0); }},
      {"F above L", [](auto &f) { BYTPut32LE(f.data() + 32, 3); }},
      {"L past the file", [](auto &f) { BYTPut32LE(f.data() + 20, 3); }},
      {"more entries than blocks", [](auto &f) { BYTPut32LE(f.data() + 28, 33); }},
      {"negative count", [](auto &f) { BYTPut32LE(f.data() + 28, uint32_t(-1)); }},
      {"slot end wrong", [](auto &f) { BYTPut16LE(f.data() + 24, 96); }},
      {"type 22", [](auto &f) { BYTPut16LE(entryAt(f, 3), 22); }},
      {"type -1", [](auto &f) { BYTPut16LE(entryAt(f, 0), uint16_t(-1)); }},
      {"jump past the count", [](auto &f) { BYTPut16LE(entryAt(f, 2) + 8, 9); }},
      {"jump to another block", [](auto &f) { BYTPut32LE(entryAt(f, 2) + 4, 5); }},
      {"jump slot negative", [](auto &f) { BYTPut16LE(entryAt(f, 2) + 8, uint16_t(-1)); }},
      {"statement in the header", [](auto &f) { BYTPut32LE(entryAt(f, 1) + 4, 0); }},
      {"statement in the entry table", [](auto &f) { BYTPut32LE(entryAt(f, 1) + 4, 2); }},
      {"statement offset 1024", [](auto &f) { BYTPut16LE(entryAt(f, 1) + 8, 1024); }},
      {"front page 128", [](auto &f) { BYTPut16LE(entryAt(f, 1) + 12, 128); }},
      {"front offset 4089", [](auto &f) { BYTPut16LE(entryAt(f, 1) + 14, 4089); }},
      {"statement running into the entries", [](auto &f) { BYTPut16LE(entryAt(f, 1) + 8, 1000); }},
      {"handle beyond the front page", [](auto &f) { BYTPut16LE(entryAt(f, 1) + 16, 1 << 9); }},
      {"handle past the bytes", [](auto &f) { BYTPut16LE(entryAt(f, 1) + 16, 4); }},
      {"call record cut short", [](auto &f) { BYTPut16LE(entryAt(f, 1), 18); }},
  };
  for (const Damage &d : damages) {
    // Built afresh each time so that damages never add up.
    std::vector<uint8_t> f = validFile();
    d.apply(f);
    EXPECT_EQ(RTCheckCodeFile(f.data(), f.size(), nullptr), 9330) << d.what;
  }
  // A file that is no whole number of blocks, or shorter than its header.
  std::vector<uint8_t> f = validFile();
  // 1000 bytes do not even fill block 0, while one byte off the full size leaves 3071, not a
  // multiple of 1024.
  EXPECT_EQ(RTCheckCodeFile(f.data(), 1000, nullptr), 9330);
  EXPECT_EQ(RTCheckCodeFile(f.data(), f.size() - 1, nullptr), 9330);
}

TEST(CodeCheckTest, ACallRecordWithItsNameAndPath) {
  std::vector<uint8_t> f = validFile();
  CallMessage m;
  m.code = 200;
  m.name = "Sub";
  m.path = "sub.vak";
  // The front offset set below counts exactly kSize bytes for the record, so nothing may follow
  // its fixed part.
  ASSERT_EQ(m.size(), CallMessage::kSize);
  m.encode(f.data() + 1024 + 24);
  uint8_t *e = entryAt(f, 1);
  BYTPut16LE(e, 18);
  // The front offset must grow with the record; left at 32, this would be the cut-short case
  // above.
  BYTPut16LE(e + 14, uint16_t(24 + CallMessage::kSize));
  EXPECT_EQ(RTCheckCodeFile(f.data(), f.size(), nullptr), 0);
  // The name without its terminating NUL.
  for (int i = 0; i < CallMessage::kNameField; ++i) f[1024 + 24 + CallMessage::kName + size_t(i)] = 'a';
  // The whole name field was overwritten, padding included, and nothing else changed since the
  // pass above, so the name alone causes the refusal.
  EXPECT_EQ(RTCheckCodeFile(f.data(), f.size(), nullptr), 9330);
}

}  // namespace
