// Word wrap of a multi-line field's text. The text is one buffer of exactly
// lines x width characters, line after line, padded with blanks (" " is the
// only blank). FMWordWrap rearranges it in place: a word that would be cut
// at a line end moves to the next line when the blanks after it can take
// the move, and a run of surplus blanks in front of a word shrinks.
//
// Invariants kept by every call:
//   1. The buffer keeps its size; only characters and blanks move.
//   2. The non-blank characters keep their order and none is lost.
//   3. A word no longer than a line is not left cut at a line end when a
//      gap of blanks after it can take the move.
//   4. changed is set exactly when some character moved.
#pragma once
#include <cstdint>

// Re-wraps text (lines x width characters). Returns the length of the text
// up to its last non-blank character, 1 for an all-blank buffer.
int FMWordWrap(uint8_t *text, int lines, int width, bool *changed);

// Punctuation marks end the significant part of a word; sentence ends are
// the same marks without ",".
bool FMIsPunctuation(uint8_t c);
bool FMIsSentenceEnd(uint8_t c);
