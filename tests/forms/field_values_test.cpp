// Item texts and their mnemonics, the scratch buffer, and the texts a store
// writes into the fields' variables.
#include <gtest/gtest.h>

#include <string>

#include "forms/values/field_values.h"
#include "forms/values/item_text.h"
#include "runtime/values/bytes.h"

namespace {

TEST(ItemTextTest, TheFirstSingleAmpersandNamesTheMnemonic) {
  struct Case {
    std::string in;
    bool escapes;
    char mnemonic;
    std::string out;
  } cases[] = {
      {"E&xit", false, 'X', "E&xit"},
      {"Save && &quit", false, 'Q', "Save && &quit"},
      {"A&&B&&", false, 0, "A&&B&&"},
      {"&a&b", false, 'A', "&a&b"},
      {"Tab\\there\\r\\r", true, 0, "Tab\there\b\\r"},
      {"Tab\\t", false, 0, "Tab\\t"},
      {"end&", false, 0, "end&"},
  };
  for (const Case &c : cases) {
    std::string text = c.in;
    char mnemonic = '?';
    int n = FMParseItemText(text.data(), int(text.size()), &mnemonic, c.escapes);
    EXPECT_EQ(mnemonic, c.mnemonic) << c.in;
    EXPECT_EQ(text.substr(0, size_t(n)), c.out) << c.in;
  }
}

TEST(ScratchBufferTest, TheStaticBytesAreLentOnce) {
  char *a = FMScratchAlloc(512);
  EXPECT_TRUE(FMScratchLent());
  char *b = FMScratchAlloc(10);  // lent already: from the heap
  char *c = nullptr;
  EXPECT_NE(a, b);
  FMScratchFree(a);
  EXPECT_FALSE(FMScratchLent());
  c = FMScratchAlloc(513);       // beyond the static bytes
  EXPECT_NE(c, a);
  EXPECT_FALSE(FMScratchLent());
  char *d = FMScratchAlloc(1);
  EXPECT_EQ(d, a);
  FMScratchFree(d);
  FMScratchFree(b);
  FMScratchFree(c);
}

TEST(StoreTextTest, DefaultsOfNumbersAndDatesAreZero) {
  struct Case {
    uint8_t kind;
    std::string defaultText, value;
    int source;
    std::string stored;
  } cases[] = {
      {2, "", "    ", FM_STORE_DEFAULTS, "0"},
      {3, "", "    ", FM_STORE_DEFAULTS, "0"},
      {1, "", "abc ", FM_STORE_DEFAULTS, " "},
      {1, "Ann", "Bob ", FM_STORE_DEFAULTS, "Ann"},
      {1, "Ann", "Bob ", FM_STORE_VALUES, "Bob"},
      {2, "", "    ", FM_STORE_VALUES, "0"},
      {3, "", "1_/_", FM_STORE_VALUES, "10/0"},
  };
  for (const Case &c : cases) {
    FieldDefinition d;
    d.record[CFR_KIND] = c.kind;
    BYTPut16LE(d.record + CFR_LENGTH, 4);
    d.defaultText = {c.defaultText.c_str(), int16_t(c.defaultText.size())};
    std::string value = c.value;
    FieldInstance f;
    f.definition = &d;
    f.value = reinterpret_cast<uint8_t *>(value.data());
    char out[32];
    FMStoreText(f, c.source, out, int(sizeof out));
    EXPECT_EQ(std::string(out), c.stored) << int(c.kind) << " " << c.value;
  }
}

}  // namespace
