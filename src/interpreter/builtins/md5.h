// The MD5 message digest (RFC 1321) and its upper-case hexadecimal form.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int MD5_DIGEST_SIZE = 16;
constexpr int MD5_HEX_SIZE = 32;

// The 16 digest bytes of length bytes at data.
void MD5Digest(const uint8_t *data, size_t length, uint8_t digest[MD5_DIGEST_SIZE]);
// The digest as 32 upper-case hexadecimal digits, high nibble first (no NUL).
void MD5Hex(const uint8_t *data, size_t length, char hex[MD5_HEX_SIZE]);
