// The check of a code file before any of its statements runs (layout in
// codefile/code_file.h): code files are outside input, so the header and
// every entry are checked against the file's size first, and nothing the
// run time later reads lies outside the file or its tables.
//
// Header: magic 701 or 7001; 1 <= F <= L below the file's block count; the
// entry count fills exactly L - F + 1 entry blocks (the last one possibly
// empty) and +24 is (count mod 32) x 32.
// Entries: type 0 to 21; a jump (types 3, 4, 6, 9) targets an entry inside
// the table below the count; a statement (types 15 to 21) starts inside the
// code area, its copied front page is at most 127 and front offset at most
// 4088, its bytes end before F, and its statement handle lies inside its
// bytes; a call record (types 18, 20, 21) holds a NUL-ended name and path.
#pragma once
#include <cstddef>
#include <cstdint>


// What the check found: F, L and the entry count.
struct CodeFileView {
  int32_t magic = 0;
  int32_t first = 0;
  int32_t last = 0;
  int32_t entries = 0;
};

// 0 with the view filled, or 9330 (nothing raised) for a file of blocks
// bytes that breaks a rule above. blocks is the file's size in bytes.
int16_t RTCheckCodeFile(const uint8_t *file, size_t size, CodeFileView *view);
