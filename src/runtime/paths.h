// File-name prefixes of the language ('"' current directory, '#' the VAK
// home, ')' the work path, '^' IMAGEPATH, '~' CLIPPATH) and the small path,
// directory-pattern and null-terminal routines.
#pragma once
#include <cstddef>

// Expands the prefix of a file name of the language into buffer (size bytes,
// at least 300) and returns buffer. d >= 2 naming a directory of the directory
// list (through the storage hook) puts that directory's path before a plain name.
const char *ARExpandPath(const char *name, int d, char *buffer, size_t size);
// Turns every '\' into '/'.
void ARFixSlashes(char *text);
