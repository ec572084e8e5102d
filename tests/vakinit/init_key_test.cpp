// The key dialogue: the command-line key, the typed key, the default key,
// the refusal of short keys, the end of input, and the scramble.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vakinit/init_key.h"
#include "stream_fixture.h"

namespace {

// All that INIObtainKey writes is compared byte for byte, so these two texts carry their exact
// line ends: the prompt ends without one, the refusal with two.
const std::string kPrompt =
    "\nPlease enter Encryption Key (minimum 8 characters)\n"
    "    or press RETURN for the default Encryption Key (\"VUZOVURED\"): ";
const std::string kTooShort = "VAKINIT:  *** ERROR *** The Encryption Key is less than 8 Characters.\n\n";

std::string bytesOf(const INIKey &k) { return std::string(reinterpret_cast<const char *>(k.bytes), INI_KEY_SIZE); }
// Thirteen zero bytes are appended before the cut, so a short text is filled up and a long one
// loses its tail.
std::string padded(const std::string &s) { return (s + std::string(INI_KEY_SIZE, '\0')).substr(0, INI_KEY_SIZE); }

TEST(InitKey, DialogueCases) {
  struct Case {
    const char *what;
    const char *argument;  // null: none
    std::string typed;
    int16_t result;
    std::string key;      // 13 bytes expected
    // The count is taken before a typed key is cut (20 typed, 13 kept), while an argument of 16
    // characters counts 13 and the default key counts 0.
    int16_t typedLength;
    std::string written;
  } cases[] = {
      {"argument of 13 or more characters", "ABCDEFGHIJKLMNOP", "", 0, "ABCDEFGHIJKLM", 13, ""},
      {"argument of exactly 8", "12345678", "", 0, padded("12345678"), 8, ""},
      {"short argument, then a typed key", "short", "longenough\n", 0, padded("longenough"), 10,
       kTooShort + kPrompt},
      {"empty argument gives the default", "", "", 0, padded("VUZOVURED"), 0, ""},
      {"RETURN gives the default", nullptr, "\n", 0, padded("VUZOVURED"), 0, kPrompt},
      {"end of input at once gives the default", nullptr, "", 0, padded("VUZOVURED"), 0, kPrompt},
      {"typed key of 20 keeps 13 and counts 20", nullptr, "0123456789abcdefghij\n", 0, "0123456789abc", 20, kPrompt},
      {"typed short key, then a good one", nullptr, "abc\nabcdefgh\n", 0, padded("abcdefgh"), 8,
       kPrompt + kTooShort + kPrompt},
      {"typed key of 8 without newline", nullptr, "abcdefgh", 0, padded("abcdefgh"), 8, kPrompt},
      {"short argument and no further input fails", "abc", "", 6101, "", 0, kTooShort + kPrompt},
      {"short argument and only RETURN after it takes the default", "abc", "\n", 0, padded("VUZOVURED"), 0,
       kTooShort + kPrompt},
      {"typed short key and the end of input fails", nullptr, "abc\n", 6101, "", 0, kPrompt + kTooShort + kPrompt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Streams s(c.typed);
    INIKey key;
    // INIObtainKey gets the address of the pointer because it uses the argument up: a short one is
    // refused once, the pointer becomes null, and the next round asks the user instead.
    const char *pending = c.argument;
    int16_t rc = INIObtainKey(&pending, s.in(), s.out(), &key);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(pending, nullptr);
    // On 6101 the key is not compared, but the dialogue written up to the failure still is. End of
    // input fails only after a refused key; without one it gives the default.
    if (rc == 0) {
      EXPECT_EQ(bytesOf(key), c.key);
      EXPECT_EQ(key.typedLength, c.typedLength);
    }
    EXPECT_EQ(s.written(), c.written);
  }
}

TEST(InitKey, ScrambleAddsFixedAmountsPerPosition) {
  // The stored key field of "abcdefgh": the amounts are part of every
  // database made so far and must never change.
  uint8_t key[INI_KEY_SIZE] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // The five bytes after 'h' start as zero, so the values expected there are the added amounts
  // themselves.
  INIScrambleKey(key);
  const uint8_t expected[INI_KEY_SIZE] = {0x9c, 0x73, 0xd0, 0x8b, 0xbe, 0x6b, 0xe6,
                                          0xab, 0x1d, 0x61, 0x37, 0x0b, 0x4f};
  EXPECT_EQ(0, std::memcmp(key, expected, INI_KEY_SIZE));
}

TEST(InitKey, ScrambleNeverTurnsACharacterIntoAZeroByte) {
  // A zero byte would end the key text that keys the record cipher.
  for (int c = 0; c < 128; ++c) {
    // Filling all 13 positions with the same character brings each amount together with each value
    // from 0 to 127. A byte sum can wrap to zero here only if an amount is 0 (with c = 0) or at
    // least 129 (127 + 129 = 256).
    uint8_t key[INI_KEY_SIZE];
    std::memset(key, c, sizeof key);
    INIScrambleKey(key);
    for (int i = 0; i < INI_KEY_SIZE; ++i) EXPECT_NE(key[i], 0) << "character " << c << " at " << i;
  }
}

}  // namespace
