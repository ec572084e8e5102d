// The encryption key of a new database: taken from the command line or read
// at the console (not echoed on a terminal), the default key when none is
// typed, and the fixed scramble that turns it into the stored key field.
#pragma once
#include <cstdint>
#include <cstdio>

#include "vakinit/init_state.h"

// The default encryption key, given when the answer is empty.
constexpr const char *kINIDefaultKey = "VUZOVURED";
// A typed key shorter than this is refused.
enum : int { INI_KEY_MIN = 8 };

struct INIKey {
  uint8_t bytes[INI_KEY_SIZE] = {};  // not terminated; zeros behind a shorter key
  int16_t typedLength = 0;           // every character given, also those past 13
};

// Reads a key at the console: the prompt on out, single characters from in
// up to a newline or the end of input, the first 13 kept. Echo is turned off
// while reading when in is a terminal. False when the input ended before any
// character.
bool INIReadTypedKey(std::FILE *in, std::FILE *out, INIKey *key);

// Obtains a key until one is accepted. *pendingArgument (null: none) is
// used for the first attempt and then cleared. 0, or 6101 (to be shown by the caller) when the
// input ends after a key was refused as too short.
int16_t INIObtainKey(const char **pendingArgument, std::FILE *in, std::FILE *out, INIKey *key);

// Adds to each of the 13 bytes a fixed amount of its position (modulo 256).
void INIScrambleKey(uint8_t key[INI_KEY_SIZE]);
