// The record cipher's tables and transform. The key-schedule constants below
// are frozen: records stored by every program of the system depend on them.
#include "storage/records/record_cipher.h"

namespace {

// Key schedule constants. Never change them: enciphered databases could no
// longer be read.
constexpr uint32_t kSeed = 0x6D2B79F5u;       // start of the running state
constexpr uint32_t kMixFactor = 33u;          // mixing of the key block into the state
constexpr uint32_t kMultiplier = 69069u;      // state advance per table step
constexpr uint32_t kAddend = 12345u;
constexpr uint32_t kModulus = 65521u;         // reduces the state to a 16-bit value
constexpr uint8_t kEmptyKeyBase = 0xA5;       // extension of an empty key
constexpr uint8_t kEmptyKeyStep = 29;
constexpr uint8_t kExtendFactor = 7;          // extension of a short key
constexpr uint8_t kExtendAddend = 0x3D;

struct CipherTables {
  uint8_t p[256];  // a permutation of the byte values
  uint8_t q[256];  // its inverse
  uint8_t r[256];  // a pairing: r[r[x]] == x, r[x] != x
  bool ready = false;
};

CipherTables tables;

// The key text brought to the 13-byte key block.
void keyBlock(const char *key, uint8_t block[RC_KEY_MAX]) {
  int k = 0;
  while (key && k < RC_KEY_MAX && key[k] != '\0') {
    block[k] = static_cast<uint8_t>(key[k]);
    ++k;
  }
  for (int i = k; i < RC_KEY_MAX; ++i) {
    if (k == 0)
      block[i] = static_cast<uint8_t>(kEmptyKeyBase + kEmptyKeyStep * i);
    else
      block[i] = static_cast<uint8_t>(block[i - k] * kExtendFactor + kExtendAddend + i);
  }
}

}  // namespace

void RCCipherInit(const char *key) {
  uint8_t block[RC_KEY_MAX];
  keyBlock(key, block);

  uint32_t state = kSeed;
  for (uint8_t b : block) state = state * kMixFactor ^ b;

  bool paired[256] = {};
  for (int x = 0; x < 256; ++x) tables.p[x] = static_cast<uint8_t>(x);

  for (int i = 0; i < 256; ++i) {
    state = state * kMultiplier + kAddend + block[i % RC_KEY_MAX];
    uint32_t v = state % kModulus;
    int top = 255 - i;
    int j = static_cast<int>(v & 0xFF) % (256 - i);
    uint8_t t = tables.p[top];
    tables.p[top] = tables.p[j];
    tables.p[j] = t;
    // Positions above top are all paired, so an unpaired top always finds
    // an unpaired partner below it (the unpaired count is even).
    if (!paired[top] && top > 0) {
      int span = top;  // candidates 0 .. top - 1
      int c = static_cast<int>((v >> 8) & 0xFF) % span;
      while (paired[c]) c = (c + 1) % span;
      tables.r[top] = static_cast<uint8_t>(c);
      tables.r[c] = static_cast<uint8_t>(top);
      paired[top] = paired[c] = true;
    }
  }
  for (int x = 0; x < 256; ++x) tables.q[tables.p[x]] = static_cast<uint8_t>(x);
  tables.ready = true;
}

int32_t RCCipher(uint8_t *buffer, int32_t n) {
  if (!tables.ready) RCCipherInit(nullptr);
  const uint8_t *p = tables.p, *q = tables.q, *r = tables.r;
  for (int32_t k = 0; k < n; ++k) {
    uint8_t i = static_cast<uint8_t>(k);
    uint8_t a = static_cast<uint8_t>(k >> 8);
    uint8_t x = p[static_cast<uint8_t>(i + buffer[k])];
    x = r[static_cast<uint8_t>(a + x)];
    buffer[k] = static_cast<uint8_t>(q[static_cast<uint8_t>(x - a)] - i);
  }
  return n;
}
