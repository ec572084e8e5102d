// The record cipher: a one-rotor transform with reflection, keyed once per
// process with the session's database key. Each byte depends only on its
// value and its position in the buffer, and the transform is its own
// inverse: the same call enciphers and deciphers. The key is a secret: it is
// never logged or shown.
#pragma once
#include <cstdint>

constexpr int RC_KEY_MAX = 13;  // characters of the key that count

// Builds the process-wide cipher tables from the key text (at most 13
// characters; the text ends at its first zero byte). Null is the empty key.
void RCCipherInit(const char *key);
// Transforms n bytes in place, position 0 at the start of the buffer; n.
int32_t RCCipher(uint8_t *buffer, int32_t n);
