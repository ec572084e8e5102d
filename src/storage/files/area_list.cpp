// Reading area lists and looking file numbers up in them.
#include "storage/files/area_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/os/paths.h"
#include "runtime/os/string_utils.h"

// Turns the text of an area list into a table sorted by file number. ARReadAreas opens the list,
// ARReadListLine cuts it into lines, and ARAreaLine splits each into number, path and flag words
// with the word helpers, which return where they stopped so that the next call goes on from there.
// ARFindArea serves both lookup and insertion, which is what keeps the table sorted and free of
// duplicates.
static bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char *ARSkipBlanks(const char *p) {
  while (isBlank(*p)) ++p;
  return p;
}

// At the end of the line the word comes back empty, which callers use as the stop sign.
const char *ARNextWord(const char *p, std::string *word) {
  p = ARSkipBlanks(p);
  const char *start = p;
  while (*p && !isBlank(*p)) ++p;
  word->assign(start, size_t(p - start));
  return p;
}

// From 'a b' R it takes the path a b and stops before the blank. Without a closing quote the path
// runs to the end of the line.
const char *ARNextPath(const char *p, std::string *path) {
  p = ARSkipBlanks(p);
  if (*p != '\'') return ARNextWord(p, path);
  const char *start = ++p;
  while (*p && *p != '\'') ++p;
  path->assign(start, size_t(p - start));
  if (*p == '\'') ++p;
  return p;
}

void ARAddSlash(std::string *path) {
  if (path->empty()) return;
  char last = path->back();
  if (last != '/' && last != '\\') path->push_back('/');
}

bool ARParseNumber(const std::string &word, int16_t *value) {
  if (word.empty()) return false;
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(word.c_str(), &end, 10);
  // The whole word must be a number that fits 16 bits: 12x and 40000 are both refused.
  if (end == word.c_str() || *end != '\0' || errno != 0 || v < -32768 || v > 32767) return false;
  *value = int16_t(v);
  return true;
}

bool ARReadListLine(FILE *stream, std::string *line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line->size() < size_t(AR_LINE_MAX)) line->push_back(char(c));
  }
  // An empty line still counts as a line; false comes only when nothing was left to read, so a
  // last line without a newline is kept.
  if (!any) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// With numbers 10, 20 and 30, a search for 25 goes from mid 1 to mid 2 and returns 0 with position
// 2. The position pointer may be null.
int ARFindArea(const AreaTable *table, int number, int *position) {
  int lo = 0, hi = int(table->entries.size());
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int n = table->entries[size_t(mid)].number;
    if (n == number) {
      if (position) *position = mid;
      return 1;
    }
    if (n < number)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (position) *position = lo;
  return 0;
}

void ARAreaLine(AreaTable *table, const char *line) {
  const char *p = ARSkipBlanks(line);
  if (*p == '\0' || *p == '%') return;
  std::string word, path;
  int16_t number;
  p = ARNextWord(p, &word);
  if (!ARParseNumber(word, &number)) return;
  p = ARNextPath(p, &path);
  AreaEntry entry;
  entry.number = number;
  if (!path.empty() && (path[0] == ')' || path[0] == '#')) {
    // The work path or the VAK home, '/', and the rest.
    if (path[0] == ')') entry.flags |= AR_NOT_SHARED;
    char expanded[512];
    ARExpandPath(path.c_str(), 0, expanded, sizeof expanded);
    path = expanded;
  }
  ARAddSlash(&path);
  entry.path = path;
  for (int i = 0; i < 2; ++i) {
    p = ARNextWord(p, &word);
    if (word.empty()) break;
    if (UTCompareNoCaseZ(word.c_str(), "SHARED") == 1)
      entry.flags = uint8_t(entry.flags & ~AR_NOT_SHARED);
    else if (UTCompareNoCaseZ(word.c_str(), "NONSHARED") == 1)
      entry.flags |= AR_NOT_SHARED;
    else if (UTCompareNoCaseZ(word.c_str(), "RW") == 1)
      entry.flags = uint8_t(entry.flags & ~AR_READ_ONLY);
    else if (UTCompareNoCaseZ(word.c_str(), "R") == 1)
      entry.flags |= AR_READ_ONLY;
  }
  int position;
  // The position doubles as the insertion point, so the search must come right before the insert.
  if (ARFindArea(table, number, &position)) return;
  table->entries.insert(table->entries.begin() + position, std::move(entry));
}

void ARReadAreasFrom(AreaTable *table, FILE *stream) {
  std::string line;
  try {
    while (ARReadListLine(stream, &line)) ARAreaLine(table, line.c_str());
  } catch (const std::bad_alloc &) {
    // No memory: the entries read so far stay.
  }
}

void ARReadAreas(AreaTable *table, const char *directoryPath) {
  std::string name = directoryPath ? directoryPath : "";
  // Joined without a separator, so a directory path that is not empty must end in its slash.
  name += "areas.vak";
  FILE *stream = std::fopen(name.c_str(), "r");
  if (!stream) return;
  ARReadAreasFrom(table, stream);
  std::fclose(stream);
}
