// Path classification, joining, splitting and wildcard iteration.
#include "runtime/os/path_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <new>

#include "runtime/os/string_utils.h"

// Classifies, joins and splits paths and walks the matches of a wildcard pattern. Existence is
// tested by opening, so a path the process may not open counts as absent. An iterator from
// CHNGlobNew is filled by CHNGlobFirst, advanced by CHNGlobNext and ended by CHNGlobFree;
// CHNGlobFirst may be called again, as it releases the old matches first.
bool CHNIsDirectory(const char *path) {
  if (!path) return false;
  DIR *d = opendir(path);
  if (!d) return false;
  closedir(d);
  return true;
}

bool CHNFileExists(const char *path) {
  if (!path) return false;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

int CHNClassifyPath(const char *path) {
  if (!path) return 18;
  // Tested before the disk is looked at, so an existing file with "*" in its name still gives 32.
  if (std::strpbrk(path, "?*")) return 32;
  if (CHNIsDirectory(path)) return 9;
  if (CHNFileExists(path)) return 10;
  return 18;
}

void CHNJoinPath(char *destination, size_t size, const char *directory, const char *name) {
  if (size == 0) return;
  size_t used = 0;
  auto append = [&](const char *text) {
    // Keeps one byte for the NUL: with size 4, "ab" and "cd" give "ab/".
    for (; *text && used + 1 < size; ++text) destination[used++] = *text;
  };
  if (directory) append(directory);
  if (directory && *directory && name) append("/");
  if (name) append(name);
  destination[used] = '\0';
}

static void copyPart(const char *from, size_t length, char *out, size_t outSize) {
  if (!out || outSize == 0) return;
  if (length > outSize - 1) length = outSize - 1;
  std::memcpy(out, from, length);
  out[length] = '\0';
}

int CHNSplitPath(const char *path, char *directory, size_t directorySize, char *name, size_t nameSize) {
  if (!path) return 0;
  while (*path && std::isspace(static_cast<unsigned char>(*path))) ++path;
  const char *cut = nullptr;
  // The last separator of either kind wins: "a/b/" gives the directory "a/b" and an empty name.
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\') cut = p;
  if (cut) {
    copyPart(path, size_t(cut - path), directory, directorySize);
    copyPart(cut + 1, std::strlen(cut + 1), name, nameSize);
  } else {
    copyPart(path, 0, directory, directorySize);
    copyPart(path, std::strlen(path), name, nameSize);
  }
  return 1;
}

GlobIterator *CHNGlobNew() { return new (std::nothrow) GlobIterator(); }

static void releaseMatches(GlobIterator *it) {
  // The flag guards globfree, so a new or already released iterator has nothing freed.
  if (it->expanded) globfree(&it->matches);
  it->expanded = false;
  it->matchCount = 0;
  it->current = -1;
  it->path[0] = '\0';
}

// Walks on from the match after the current one to the next of a wanted kind.
static int findFrom(GlobIterator *it, int32_t start) {
  for (int32_t i = start; i < it->matchCount; ++i) {
    const char *m = it->matches.gl_pathv[i];
    size_t n = std::strlen(m);
    // GLOB_MARK ends directories in "/", so the last character tells the kind without another
    // system call. Kinds are bits, so a wanted 3 accepts both.
    int kind = (n > 0 && m[n - 1] == '/') ? 1 : 2;
    if (it->wantedKinds & kind) {
      it->current = i;
      UTCopyBounded(m, it->path, sizeof it->path);
      return 1;
    }
  }
  // Parks the position past the last match, so that later CHNGlobNext calls return 0 at once.
  it->current = it->matchCount;
  it->path[0] = '\0';
  return 0;
}

int CHNGlobFirst(GlobIterator *it, const char *pattern, int kinds) {
  releaseMatches(it);
  it->wantedKinds = kinds;
  std::memset(&it->matches, 0, sizeof it->matches);
  if (glob(pattern, GLOB_MARK, nullptr, &it->matches) == 0) {
    it->expanded = true;
    it->matchCount = int32_t(it->matches.gl_pathc);
  } else {
    // A failed glob can leave partial results; they are freed here because expanded stays false
    // and releaseMatches would skip them.
    globfree(&it->matches);
  }
  int found = findFrom(it, 0);
  if (found && it->foundKinds == 0) it->foundKinds = kinds;
  return found;
}

int CHNGlobNext(GlobIterator *it) {
  if (!it->expanded || it->current >= it->matchCount) return 0;
  return findFrom(it, it->current + 1);
}

int CHNGlobFree(GlobIterator *it) {
  if (it) {
    releaseMatches(it);
    delete it;
  }
  return 1;
}
