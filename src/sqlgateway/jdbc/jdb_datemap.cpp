// The JDBC date map: reading "mapdate.cfg" and rewriting dates through it
// (see jdb_datemap.h).
#include "sqlgateway/jdbc/jdb_datemap.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sqlgateway/calllevel/cpi_arena.h"

namespace {

// A longer line is cut into pieces that are each parsed as a line of their own.
constexpr size_t kPieceLength = 999;  // characters of one line at most
constexpr size_t kAgentLength = 8;
// One less than the size of DateMapEntry::server, which leaves room for the ending zero.
constexpr size_t kServerLength = 12;
constexpr size_t kDateLength = 10;

std::vector<DateMapEntry> &table() {
  // Made at first use and shared by the whole process, so each new read replaces the map for all
  // connections.
  static std::vector<DateMapEntry> entries;
  return entries;
}

std::string trimmed(const std::string &s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool allOf(const std::string &s, bool hyphens) {
  // An empty text passes, which lets either part of a line be blank. The unsigned type keeps the
  // argument in the range isdigit accepts.
  for (unsigned char c : s)
    if (!std::isdigit(c) && !(hyphens && c == '-')) return false;
  return true;
}

// Digits placed from the right into "0000-00-00", the hyphens skipped.
void dateForm(const char *digits, size_t n, char out[11]) {
  // The digits overwrite the zeros of this pattern: "20240315" gives 2024-03-15 and "315" gives
  // 0000-03-15. The copy of 11 bytes includes the ending zero.
  std::memcpy(out, "0000-00-00", 11);
  int pos = int(kDateLength) - 1;
  for (size_t i = n; i > 0 && pos >= 0; --i, --pos) {
    // One step is enough, as no two hyphens stand together and none is at the front.
    if (out[pos] == '-') --pos;
    out[pos] = digits[i - 1];
  }
}

// One line without its end; false when it is faulty.
bool readLine(std::string line) {
  // The comment is cut before the semicolon is looked for, so one inside a comment does not count.
  size_t comment = line.find('%');
  if (comment != std::string::npos) line.resize(comment);
  if (trimmed(line).empty()) return true;
  size_t semi = line.find(';');
  if (semi == std::string::npos) return false;
  // Only the first semicolon separates; a second one falls into the server part and makes the line
  // faulty there.
  std::string left = trimmed(line.substr(0, semi)), right = trimmed(line.substr(semi + 1));
  if (left.size() > kAgentLength || !allOf(left, false) || !allOf(right, true)) return false;
  DateMapEntry e;
  if (left.empty()) {
    std::memcpy(e.agent, JDB_NULL_DATE, sizeof e.agent);
  } else {
    // The number form, 20240315 for "20240315", is what JDBDateMapsToNull compares with.
    e.value = std::atof(left.c_str());
    dateForm(left.data(), left.size(), e.agent);
  }
  if (right.empty()) right = JDB_NULL_DATE;
  // The entry starts zeroed, so at most 12 copied characters leave the text ended.
  std::memcpy(e.server, right.data(), std::min(right.size(), kServerLength));
  table().push_back(e);
  return true;
}

// The entry whose agent (or server) form equals the key, or null.
const DateMapEntry *lookup(const char *key, bool byServer) {
  // When several entries have the same form, the first in file order wins.
  for (const DateMapEntry &e : table())
    if (std::strcmp(byServer ? e.server : e.agent, key) == 0) return &e;
  return nullptr;
}

// Rewrites the text of a date variable through the map in one direction.
void rewrite(int32_t variable, bool toServer) {
  // For a map line "20240315 ;" the date 2024-03-15 goes to the server as the null date with
  // indicator -1. On the way back a null is looked up by its server form and becomes 2024-03-15
  // with indicator 0.
  if (table().empty()) return;
  int32_t data = CPIGet32(variable + CPI_V_DATA);
  int32_t indicator = CPIGet32(variable + CPI_V_INDICATOR);
  char *text = reinterpret_cast<char *>(CPIAt(data, int32_t(kDateLength) + 1));
  if (!text) return;
  char key[kServerLength + 1] = {};
  // An indicator of -1 means null whatever the text holds, so the key is then the null date.
  if (indicator != 0 && CPIGet16(indicator) == -1) std::memcpy(key, JDB_NULL_DATE, kDateLength);
  else std::memcpy(key, text, strnlen(text, kDateLength));
  const DateMapEntry *e = lookup(key, !toServer);
  // A date without an entry keeps both its text and its indicator.
  if (!e) return;
  const char *to = toServer ? e->server : e->agent;
  size_t n = strnlen(to, kDateLength);
  std::memcpy(text, to, n);
  text[n] = '\0';
  // The indicator follows the new text, so a mapping can turn a date into null and a null into a
  // date.
  if (indicator != 0) CPIPut16(indicator, std::strcmp(text, JDB_NULL_DATE) == 0 ? int16_t(-1) : int16_t(0));
}

}  // namespace

const std::vector<DateMapEntry> &JDBDateMap() { return table(); }

int32_t JDBParseDateMap(const char *text, size_t size) {
  table().clear();
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && end - at < kPieceLength && text[end] != '\n' && text[end] != '\r') ++end;
    std::string line(text + at, end - at);
    // A zero byte ends the line's text early; the rest of that piece is ignored.
    size_t cut = line.find('\0');
    if (cut != std::string::npos) line.resize(cut);
    if (!readLine(line)) return JDB_ERR_DATE_MAP;
    at = end;
    // A piece that stopped at its length limit is not at a line end, so the next one starts right
    // behind it: 1200 characters are read as 999 and 201.
    if (at < size && (text[at] == '\n' || text[at] == '\r')) {
      // The rest of a line after its first CR or LF up to the LF is dropped.
      while (at < size && text[at] != '\n') ++at;
      ++at;
    }
  }
  return 0;
}

int32_t JDBReadDateMap() {
  // Cleared before anything can fail, so no entries of an earlier connect remain when there is no
  // file.
  table().clear();
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return 0;
  std::string path = std::string(cwd) + "/" + JDB_DATE_MAP_FILE;
  // Binary mode leaves the line ends as they are for JDBParseDateMap to handle.
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return JDBParseDateMap(bytes.data(), bytes.size());
}

void JDBDateToServer(int32_t variable) { rewrite(variable, true); }
void JDBDateFromServer(int32_t variable) { rewrite(variable, false); }

int JDBDateLiteral(char *text, bool isNull) {
  char form[11];
  dateForm(text, strnlen(text, kAgentLength), form);
  const DateMapEntry *e = lookup(isNull ? JDB_NULL_DATE : form, false);
  const char *date = form;
  if (e) {
    if (std::strcmp(e->server, JDB_NULL_DATE) == 0) {
      // NULL is written without quotes; the five bytes include the ending zero, which the returned
      // 4 does not count.
      std::memcpy(text, "NULL", 5);
      return 4;
    }
    date = e->server;
  }
  // At most 10 characters are taken, so quotes and ending zero make 13 bytes, the room the caller
  // must give. For "20240315" without an entry the text becomes '2024-03-15' and the result is 12.
  size_t n = strnlen(date, kDateLength);
  char out[kServerLength + 1];
  out[0] = '\'';
  std::memcpy(out + 1, date, n);
  out[n + 1] = '\'';
  out[n + 2] = '\0';
  std::memcpy(text, out, n + 3);
  return int(n + 2);
}

bool JDBDateMapsToNull(double value) {
  // Every entry is tried, not just the first with this number. An entry with an empty agent part
  // has the number 0.
  for (const DateMapEntry &e : table())
    if (e.value == value && std::strcmp(e.server, JDB_NULL_DATE) == 0) return true;
  return false;
}
