// Reading the directory list and finding directories by number.
#include "storage/files/dir_list.h"

#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/os/paths.h"
#include "runtime/start/runtime_hooks.h"

namespace {

// Keeps the directories in list order, each entry with a raw pointer to an area table that the
// tables vector owns. ARReadDirsFrom rebuilds it all: it clears the state, reads the database's
// own areas, then the lines of the stream, then the built-in lines whose number the stream did not
// use. Lookups walk from the front, so the first entry with a number wins. Entry pointers and
// paths given out point into this state and hold until ARClearDirs, which a new read also runs.
std::vector<std::unique_ptr<AreaTable>> tables;  // every table, owned here
AreaTable *databaseTable = nullptr;
// List nodes do not move, so entry pointers already given out survive the insertion in ARDupDir.
std::list<DirListEntry> dirs;
ARProgram program = AR_PROGRAM_AGENT;

const char *const agentBuiltins[] = {
    "32767 0098 #services", "32766 0097 #services", "32765 0096 #services", "32764 0095 #services",
    "32763 0094 #services", "32762 0092 #winptr",   "32761 0091 #winptr",   "32760 0090 #dpserv",
    "32759 0089 #services", "32758 0086 #vof",
};
const char *const interactiveBuiltins[] = {
    "32767 0098 #services", "32766 0097 #services", "32765 0096 #services", "32764 0095 #services",
    "32763 0094 #services", "32762 0092 #vakda",    "32760 0090 #dpserv",
};

// The vector may move its unique_ptrs as it grows, but the tables stay where they are, so the raw
// pointer remains valid.
AreaTable *newTable() {
  tables.push_back(std::make_unique<AreaTable>());
  return tables.back().get();
}

// Parses one directory line into an entry; false for comments and malformed lines.
bool parseDirLine(const char *line, DirListEntry *entry) {
  const char *p = ARSkipBlanks(line);
  if (*p == '\0' || *p == '%') return false;
  std::string word, path;
  p = ARNextWord(p, &word);
  if (!ARParseNumber(word, &entry->number)) return false;
  p = ARNextWord(p, &word);
  if (!ARParseNumber(word, &entry->mainFile)) return false;
  ARNextPath(p, &path);
  // Tested before path is overwritten with its expanded form, so that inHome keeps the mark. For
  // "32759 0089 #services" the words are 32759, 0089 and #services, and inHome is true.
  entry->inHome = !path.empty() && path[0] == '#';
  if (entry->inHome) {
    char expanded[512];
    ARExpandPath(path.c_str(), 0, expanded, sizeof expanded);
    path = expanded;
  }
  // With the slash in place a file name can be appended directly, and paths written with and
  // without it compare equal in addEntry.
  ARAddSlash(&path);
  entry->path = path;
  return true;
}

// Adds an entry at the end, sharing the area table of an earlier entry of
// the same path or reading the path's own "areas.vak".
void addEntry(DirListEntry entry) {
  for (const DirListEntry &e : dirs) {
    if (e.path == entry.path) {
      entry.areas = e.areas;
      break;
    }
  }
  if (!entry.areas) {
    entry.areas = newTable();
    ARReadAreas(entry.areas, entry.path.c_str());
  }
  // The table was stored in tables first, so it keeps an owner even if this push runs out of
  // memory. Entries in the list have a non-null areas pointer.
  dirs.push_back(std::move(entry));
}

const char *hookDirPath(int d) { return ARDirPath(d, nullptr); }

}  // namespace

// Takes effect at the next ARReadDirsFrom; a list already read keeps its built-in lines.
void ARSetProgram(ARProgram p) { program = p; }
ARProgram ARCurrentProgram() { return program; }

void ARClearDirs() {
  dirs.clear();
  tables.clear();
  // Reset with the tables, since it would otherwise point at a freed one; ARDatabaseAreas then
  // gives its empty table.
  databaseTable = nullptr;
}

void ARReadDirsFrom(FILE *dirsStream) {
  ARClearDirs();
  RTHooks().dirPath = hookDirPath;
  try {
    databaseTable = newTable();
    ARReadAreas(databaseTable, "");
    std::string line;
    if (dirsStream) {
      while (ARReadListLine(dirsStream, &line)) {
        DirListEntry entry;
        if (parseDirLine(line.c_str(), &entry)) addEntry(std::move(entry));
      }
    }
    // The built-in directories are used only where the file named none of
    // the same number, and not at all with "vakicg datasize" 2.
    size_t fileEntries = dirs.size();
    if (CNFNumber(OPT_VAKICG_DATASIZE) != 2) {
      const char *const *lines = program == AR_PROGRAM_INTERACTIVE ? interactiveBuiltins : agentBuiltins;
      size_t count = program == AR_PROGRAM_INTERACTIVE ? std::size(interactiveBuiltins) : std::size(agentBuiltins);
      for (size_t i = 0; i < count; ++i) {
        DirListEntry entry;
        if (!parseDirLine(lines[i], &entry)) continue;
        bool inFile = false;
        size_t k = 0;
        // Only the first fileEntries entries are compared, because the built-in ones are appended
        // to the same list. If the file gave two entries, one of them 32767, that built-in line is
        // skipped and 32766 becomes the third entry.
        for (auto it = dirs.begin(); it != dirs.end() && k < fileEntries; ++it, ++k)
          if (it->number == entry.number) inFile = true;
        if (!inFile) addEntry(std::move(entry));
      }
    }
  } catch (const std::bad_alloc &) {
    // No memory: the entries read so far stay.
  }
  // Null here means that the very first allocation failed, so it is tried once more.
  if (!databaseTable) {
    try {
      databaseTable = newTable();
    } catch (const std::bad_alloc &) {
    }
  }
}

void ARReadDirs() {
  FILE *stream = std::fopen("dirs.vak", "r");
  // A null stream is passed on as it is: the built-in directories are still entered.
  ARReadDirsFrom(stream);
  if (stream) std::fclose(stream);
}

const AreaTable *ARDatabaseAreas() {
  static const AreaTable empty;
  return databaseTable ? databaseTable : &empty;
}

// The search compares as int, so a d outside the 16-bit range, such as 40000, matches nothing.
const DirListEntry *ARFindDir(int d) {
  for (const DirListEntry &e : dirs)
    if (e.number == d) return &e;
  return nullptr;
}

// *mainFile is left untouched when d is unknown.
const char *ARDirPath(int d, int16_t *mainFile) {
  const DirListEntry *e = ARFindDir(d);
  if (!e) return nullptr;
  if (mainFile) *mainFile = e->mainFile;
  return e->path.c_str();
}

int16_t ARDupDir(int d, int newD, int newMainFile) {
  for (auto it = dirs.begin(); it != dirs.end(); ++it) {
    if (it->number != d) continue;
    // The areas pointer is copied too, so both entries share one table and nothing is read again.
    DirListEntry copy = *it;
    copy.number = int16_t(newD);
    copy.mainFile = int16_t(newMainFile);
    dirs.insert(std::next(it), std::move(copy));
    return 0;
  }
  ERRPushInt16(ERR_SLOT_SUBJECT, int16_t(d));
  ERRRaise(EC_DIRECTORY_NOT_LISTED);
  return EC_DIRECTORY_NOT_LISTED;
}

int ARDirCount() { return int(dirs.size()); }

const DirListEntry *ARDirAt(int index) {
  // Positions start at 0; a negative index or one past the end gives null.
  int i = 0;
  for (const DirListEntry &e : dirs)
    if (i++ == index) return &e;
  return nullptr;
}
