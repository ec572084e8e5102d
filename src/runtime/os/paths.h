// File-name prefixes of the language: '"' the current directory, '#' the VAK
// home, ')' the work path, '^' IMAGEPATH, '~' CLIPPATH; a plain name may be
// placed in a directory of the directory list.
#pragma once
#include <cstddef>

// Expands the prefix of a file name of the language into buffer (size bytes,
// at least 300) and returns buffer. d >= 2 naming a directory of the directory
// list (through the storage hook) puts that directory's path before a plain
// name. A result that would be too long raises 1804 and leaves the base path.
const char *ARExpandPath(const char *name, int d, char *buffer, size_t size);
// Turns every '\' into '/'.
void ARFixSlashes(char *text);
