// Reading collate.vak and storing the collating table (see init_collate.h).
#include "vakinit/init_collate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "vakinit/init_main.h"
#include "vakinit/init_state.h"
#include "storage/records/record_store.h"

void INICollatingStartValues(uint8_t table[INI_COLLATING_TABLE_SIZE]) {
  for (int c = 0; c < 256; ++c) {
    table[c] = uint8_t(c);
    table[256 + c] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
    table[512 + c] = uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void skipBlanks(const char *&p) {
  while (*p == ' ' || *p == '\t') ++p;
}

// One item at p: a character, or a backslash and two hexadecimal digits.
// Item 1 (first) also takes a backslash and any other character as that
// character. False when the item gives no value (p is moved past it).
bool readItem(const char *&p, bool first, uint8_t *value) {
  if (*p != '\\') {
    *value = uint8_t(*p++);
    return true;
  }
  int high = hexDigit(p[1]);
  int low = high >= 0 ? hexDigit(p[2]) : -1;
  if (high >= 0 && low >= 0) {
    *value = uint8_t(high * 16 + low);
    p += 3;
    return true;
  }
  if (first && p[1] != '\0' && high < 0) {
    // "\x" names the character x (a way to name a blank or a tab).
    *value = uint8_t(p[1]);
    p += 2;
    return true;
  }
  // A backslash without two hexadecimal digits gives no value: the entry is
  // left as it is (for item 1: the line changes nothing).
  p += (p[1] != '\0') ? 2 : 1;
  return false;
}

}  // namespace

void INIApplyCollatingLine(uint8_t table[INI_COLLATING_TABLE_SIZE], const char *line) {
  const char *p = line;
  skipBlanks(p);
  if (!*p) return;
  uint8_t c = 0;
  if (!readItem(p, true, &c)) return;
  for (int item = 0; item < 3; ++item) {
    skipBlanks(p);
    if (!*p) return;
    uint8_t value = 0;
    if (readItem(p, false, &value)) table[item * 256 + c] = value;
  }
}

std::string INICollatingFilePath() {
  const char *vak = std::getenv("VAK");
  std::string path = std::string(vak ? vak : "") + "/collate.vak";
  if (path.size() > size_t(INI_COLLATE_PATH_MAX)) return {};
  return path;
}

int16_t INIReadCollatingFile(int16_t *readFlag) {
  *readFlag = 0;
  INI().collatingTable.clear();
  std::string path = INICollatingFilePath();
  std::FILE *f = path.empty() ? nullptr : std::fopen(path.c_str(), "r");
  if (!f) return 0;
  try {
    INI().collatingTable.resize(INI_COLLATING_TABLE_SIZE);
  } catch (const std::bad_alloc &) {
    std::fclose(f);
    return EC_INIT_NO_COLLATING_MEMORY;
  }
  uint8_t *table = INI().collatingTable.data();
  INICollatingStartValues(table);
  std::fprintf(stderr, "Reading Collating Sequence File from %s.\n", path.c_str());
  std::fflush(stderr);
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
      line[--n] = '\0';
      if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    }
    INIApplyCollatingLine(table, line);
  }
  std::fclose(f);
  *readFlag = 1;
  return 0;
}

void INIWriteCollatingTable() {
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, 99, 1);
  ESFILE definitions;
  if (rc == 0) rc = EIOOpen(name, 2, 2, &definitions);
  if (rc != 0) INIFatalStage(966, rc);
  RecordAddress address;
  rc = EIOAdd(&definitions, &address, INI().collatingTable.data(), INI_COLLATING_TABLE_SIZE);
  if (rc != 0) INIFatalStage(967, rc);
  rc = EIOClose(&definitions);
  if (rc != 0) INIFatalStage(968, rc);
}
