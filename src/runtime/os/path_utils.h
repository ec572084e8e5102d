// Path utilities: whether a path is a directory, a file or a pattern, joining
// and splitting paths, and iterating over the matches of a wildcard pattern.
#pragma once
#include <glob.h>

#include <cstddef>
#include <cstdint>

// True when the path can be opened as a directory.
bool CHNIsDirectory(const char *path);
// True when the path can be opened for reading.
bool CHNFileExists(const char *path);
// 32 when the path holds "?" or "*"; else 9 directory, 10 file, 18 nothing.
int CHNClassifyPath(const char *path);
// The directory, "/" when both a non-empty directory and a name are given,
// then the name, into destination (size bytes, cut and terminated).
void CHNJoinPath(char *destination, size_t size, const char *directory, const char *name);
// Skips leading white space and cuts at the last "/" or "\": the directory
// before it, the name after it; without a separator the directory is empty.
// Outputs may be null; each is cut to its size and terminated. Result 1, or 0
// without a path.
int CHNSplitPath(const char *path, char *directory, size_t directorySize, char *name, size_t nameSize);

// Iterator over the matches of a pattern. Kinds: 1 directories, 2 files, 3 both.
struct GlobIterator {
  int32_t matchCount = 0;
  int32_t current = -1;
  int32_t wantedKinds = 3;
  int32_t foundKinds = 0;
  glob_t matches{};
  bool expanded = false;
  char path[4096] = {0};  // the current match; a directory ends in "/"
};

// A new, empty iterator; null when memory runs out.
GlobIterator *CHNGlobNew();
// Expands the pattern; 1 and the first match of a wanted kind in path, else 0.
int CHNGlobFirst(GlobIterator *it, const char *pattern, int kinds);
// The next match of a wanted kind after the current one; 1 or 0.
int CHNGlobNext(GlobIterator *it);
// Frees the matches and the iterator; result 1.
int CHNGlobFree(GlobIterator *it);
