// Text routines shared by the built-in functions, the edit masks, the report
// writer, the form run time and the window system: case, blank skipping,
// justification, character classes, character tests and the sound-alike code.
// Every routine works in place over (buffer, length) and never reads or
// writes past length.
#pragma once
#include <cstdint>

// Character classes of the table built by STRInitCharClasses.
enum : uint8_t {
  STR_CLASS_UPPER = 1,  // A to Z
  STR_CLASS_LOWER = 2,  // a to z
  STR_CLASS_DIGIT = 4,  // 0 to 9
};

// Builds the 256-entry class table (called at session start).
void STRInitCharClasses();
// The class bits of a byte.
uint8_t STRCharClass(uint8_t c);

// Each byte through the collating table's upper-case (lower-case) map when a
// table is loaded, else a-z to A-Z (A-Z to a-z).
void STRToUpper(uint8_t *text, int length);
void STRToLower(uint8_t *text, int length);

// Advances *text over leading blanks and returns the length left; all blank:
// 0 with *text unchanged.
int STRSkipBlanks(const uint8_t **text, int length);
// The length without trailing blanks.
int STRTrimmedLength(const uint8_t *text, int length);
// STRSkipBlanks, then STRTrimmedLength of the rest.
int STRTrim(const uint8_t **text, int length);

// Moves length bytes from from to to within one buffer (to above from for
// the right shift, below for the left) and blanks the vacated bytes.
void STRShiftRight(uint8_t *from, int length, uint8_t *to);
void STRShiftLeft(uint8_t *from, int length, uint8_t *to);

// The text after its leading blanks to the start, blanks after; the length
// of the text without its blanks (0 when all blank).
int STRLeftJustify(uint8_t *text, int length);
// The text up to its last non-blank ends at width - 1; returns width, or 0
// when all blank.
int STRRightJustify(uint8_t *text, int length, int width);
// Centres the text in width; the position just after it, 0 when empty or
// all blank.
int STRCenter(uint8_t *text, int length, int width);

// The sound-alike code in place, blank-filled to length.
void STRSoundCode(uint8_t *text, int length);

// Character tests over length bytes: 1 or 0.
int STRIsAlphabetic(const uint8_t *text, int length);
int STRIsAlphanumeric(const uint8_t *text, int length);
int STRIsUpper(const uint8_t *text, int length);
int STRIsLower(const uint8_t *text, int length);
int STRIsDigits(const uint8_t *text, int length);
// A name of the language: a letter, '$' or '_' first (the last two on their
// low seven bits), then letters, digits, '_' and '$'.
int STRIsVakName(const uint8_t *text, int length);
