// The profile in memory and its reader: lines of at most 80 characters,
// "[name]" section lines, "key=value" lines split at their last "=", and the
// lines before the first section kept unchanged but not used.
#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/os/paths.h"
#include "runtime/memory/pointer_list.h"
#include "runtime/os/string_utils.h"
#include "windows/screen/window_profile.h"

namespace {

constexpr int LINE_CHARS = 80;  // a longer line is read as several
constexpr int LIST_STEP = 8;

// Owns its sections, which own their names and entries; ProfileReset frees them all.
PointerList *sections = nullptr;
PointerList *leadingLines = nullptr;
// Set once a read has been tried, even if no file was found.
bool loaded = false;

// Copies text that need not end in a NUL. The copy belongs to the record or list that stores it.
char *CopyPart(const char *text, size_t length) {
  char *copy = static_cast<char *>(MEMAlloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void AddSection(const char *line) {
  const char *name = line + 1;
  // The last bracket closes the name, so "[a]b]" names the section "a]b".
  const char *close = std::strrchr(name, ']');
  size_t length = close ? size_t(close - name) : std::strlen(name);
  auto *section = static_cast<ProfileSection *>(MEMAlloc(sizeof(ProfileSection)));
  section->name = CopyPart(name, length);
  section->entries = PLCreate(LIST_STEP);
  PLPush(sections, section);
}

void AddEntry(ProfileSection *section, const char *line) {
  auto *entry = static_cast<ProfileEntry *>(MEMAlloc(sizeof(ProfileEntry)));
  // Splitting at the last sign makes "a=b=c" the key "a=b" with the value "c".
  const char *equals = std::strrchr(line, '=');
  if (equals) {
    entry->key = CopyPart(line, size_t(equals - line));
    const char *value = equals + 1;
    // Carriage returns and newlines are dropped wherever they stand.
    char *copy = static_cast<char *>(MEMAlloc(std::strlen(value) + 1));
    size_t n = 0;
    for (const char *p = value; *p; ++p) {
      if (*p != '\r' && *p != '\n') copy[n++] = *p;
    }
    copy[n] = '\0';
    entry->value = copy;
  } else {
    // Without an equals sign the line up to its last carriage return, or else its last newline, is
    // the key. The null value marks that none was given.
    const char *cut = std::strrchr(line, '\r');
    if (!cut) cut = std::strrchr(line, '\n');
    entry->key = CopyPart(line, cut ? size_t(cut - line) : std::strlen(line));
    entry->value = nullptr;
  }
  PLPush(section->entries, entry);
}

const char *FindValue(const char *sectionName, const char *key, bool *found) {
  *found = false;
  if (!sectionName || !key) return nullptr;
  for (int i = 0; i < PLCount(sections); ++i) {
    auto *section = static_cast<ProfileSection *>(PLItemAt(sections, i));
    // The comparison answers 1 for a match, unlike strcmp.
    if (UTCompareNoCaseZ(section->name, sectionName) != 1) continue;
    for (int j = 0; j < PLCount(section->entries); ++j) {
      auto *entry = static_cast<ProfileEntry *>(PLItemAt(section->entries, j));
      if (UTCompareNoCaseZ(entry->key, key) == 1) {
        *found = true;
        // A key without a value counts as found and gives an empty text, so the caller's default
        // is not used.
        return entry->value ? entry->value : "";
      }
    }
    return nullptr;  // the first section of the name answers
  }
  return nullptr;
}

}  // namespace

void ProfileReadLines(std::FILE *file) {
  // Keeps a later query from loading the default file on top of these lines. Repeated calls
  // append, and for a repeated section name the earlier section answers.
  loaded = true;
  if (!sections) sections = PLCreate(LIST_STEP);
  if (!leadingLines) leadingLines = PLCreate(LIST_STEP);
  ProfileSection *current = nullptr;
  char line[LINE_CHARS + 1];
  // fgets takes 80 characters at a time, and each further piece of a long line is judged afresh:
  // one that begins with '[' opens a section.
  while (std::fgets(line, sizeof line, file)) {
    if (line[0] == '[') {
      AddSection(line);
      // AddSection appends, so the new section is the last item.
      current = static_cast<ProfileSection *>(PLItemAt(sections, PLCount(sections) - 1));
    } else if (current) {
      AddEntry(current, line);
    } else {
      PLPush(leadingLines, CopyPart(line, std::strlen(line)));
    }
  }
}

int LoadProfile() {
  // Set before the file is opened, so a missing file is not tried again at each query.
  loaded = true;
  if (!sections) sections = PLCreate(LIST_STEP);
  char path[1024];
  ARExpandPath(")vak.inz", 0, path, sizeof path);
  std::FILE *file = std::fopen(path, "r");
  if (!file) return 0;
  ProfileReadLines(file);
  std::fclose(file);
  return 1;
}

bool ProfileLoaded() { return loaded; }

void ProfileReset() {
  for (int i = 0; i < PLCount(sections); ++i) {
    auto *section = static_cast<ProfileSection *>(PLItemAt(sections, i));
    for (int j = 0; j < PLCount(section->entries); ++j) {
      auto *entry = static_cast<ProfileEntry *>(PLItemAt(section->entries, j));
      // The strings and entries are freed before the records that lead to them.
      MEMFree(entry->key);
      MEMFree(entry->value);
      MEMFree(entry);
    }
    PLFree(section->entries);
    MEMFree(section->name);
    MEMFree(section);
  }
  PLFree(sections);
  sections = nullptr;
  for (int i = 0; i < PLCount(leadingLines); ++i) MEMFree(PLItemAt(leadingLines, i));
  PLFree(leadingLines);
  leadingLines = nullptr;
  // The next query reads the profile again.
  loaded = false;
}

// The last argument is ignored: every query is answered from the one profile in memory, which the
// first query loads if need be.
int GetPrivateProfileString(const char *section, const char *key, const char *defaultText, char *buffer,
                            size_t size, const char *) {
  if (!loaded) LoadProfile();
  bool found = false;
  const char *value = FindValue(section, key, &found);
  if (!found) value = defaultText ? defaultText : "";
  // Without a buffer the result is 0, so the length needed cannot be asked for this way.
  if (!buffer || size == 0) return 0;
  UTCopyBounded(value, buffer, size);
  // The length is that of the copied text, which may have been cut to the buffer.
  return int(std::strlen(buffer));
}
