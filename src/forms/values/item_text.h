// Item texts of menus and controls: the mnemonic letter ("&" before it) and
// the escapes "\t" and "\r"; and the form run time's scratch buffer.
#pragma once
#include <cstddef>

// Finds the mnemonic of the text (length bytes, changed in place): the
// first "&" followed by a character other than "&" names it, upper-cased;
// "&&" and any later "&" stay as they are. With escapes, "\t" becomes a
// tab and the first "\r" the byte 8 (each two characters become one). The
// mnemonic is 0 when there is none. Result: the length of the text after
// the translation.
int FMParseItemText(char *text, int length, char *mnemonic, bool escapes);

enum : size_t { FM_SCRATCH_STATIC = 512 };
// A buffer of at least size bytes: the static 512 bytes when they are free
// and enough, else one from the system allocator.
char *FMScratchAlloc(size_t size);
// Gives a buffer of FMScratchAlloc back (the static one is only marked free).
void FMScratchFree(char *buffer);
// Whether the static buffer is lent out (for tests).
bool FMScratchLent();
