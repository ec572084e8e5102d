// The profile file ")vak.inz": named sections of key and value lines, read
// once into memory on the first look-up and never written.
#pragma once
#include <cstddef>
#include <cstdio>

struct PointerList;

// One key line of a section: the key and its value (null for a line
// without "=").
struct ProfileEntry {
  char *key;
  char *value;
};

// One section in file order: its name and its entries.
struct ProfileSection {
  char *name;
  PointerList *entries;
};

// Copies the value of the key in the section (or the default when either is
// not found) into buffer, at most size - 1 characters and a NUL; returns the
// length of the text in the buffer. A key without value answers the empty
// text. The file name is not used: the profile is always ")vak.inz".
int GetPrivateProfileString(const char *section, const char *key, const char *defaultText, char *buffer,
                            size_t size, const char *fileName);
// Reads ")vak.inz" (once: the loaded flag is set first); 1 when the file was
// read, 0 when it cannot be opened.
int LoadProfile();
// Reads profile lines from an open file into the profile in memory and
// marks it loaded.
void ProfileReadLines(std::FILE *file);
// Frees the profile and clears the loaded flag (the next look-up reads the
// file again).
void ProfileReset();
// Whether the profile has been loaded.
bool ProfileLoaded();
