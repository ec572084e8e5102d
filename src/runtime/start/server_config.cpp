// Reading zivaroro.cfg into the three server options (see server_config.h).
#include "runtime/start/server_config.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

// Decides how readLine treats a value: a KIND_NUMBER value is range-checked before it is stored, a
// KIND_TEXT value is stored as it stands.
enum OptionKind { KIND_TEXT = 1, KIND_NUMBER = 2 };

// A row of the option table. The minimum and maximum are consulted for KIND_NUMBER rows only, and
// set tells whether value holds anything to hand out.
struct ServerOption {
  const char *pattern;
  const char *defaultText;
  int kind;
  int minimum;
  int maximum;
  std::string value;
  bool set;
};

// The rows must stay in the order of ServerOptionNumber, because the accessors index this table
// with those numbers. With set false at first, NETServerValue gives null until a read has run.
ServerOption options[SRV_OPTION_COUNT] = {
    {"server command %", "vakdbagent", KIND_TEXT, 0, 0, {}, false},
    {"Port number %", "5001", KIND_NUMBER, 1024, 32765, {}, false},
    {"Blocking Factor %", "1", KIND_NUMBER, 1, 32765, {}, false},
};

constexpr size_t kMaxLine = 255;
constexpr size_t kMaxValue = 63;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Matches the line (leading blanks skipped) against the pattern's words up
// to its '%': letters without regard to case, any run of blanks against any
// run of blanks. On a match, *value is the rest of the line as the pattern
// takes it: "%s" the whole rest, any other '%' up to the first blank.
bool matchPattern(const std::string &line, const char *pattern, std::string *value) {
  size_t i = 0;
  const char *p = pattern;
  while (*p && *p != '%') {
    if (isBlank(*p)) {
      // A blank in the pattern demands at least one in the line, so "Port number5001" does not
      // match while "PORT   number 5001" does.
      if (i >= line.size() || !isBlank(line[i])) return false;
      while (i < line.size() && isBlank(line[i])) ++i;
      while (isBlank(*p)) ++p;
      continue;
    }
    if (i >= line.size() ||
        std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(*p)))
      return false;
    ++i;
    ++p;
  }
  if (*p != '%') return false;
  std::string rest = line.substr(i);
  // No pattern in the table uses "%s", so a value ends at its first blank: "server command abc -x"
  // yields "abc".
  if (p[1] != 's') {
    size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    rest.resize(end);
  }
  if (rest.size() > kMaxValue) rest.resize(kMaxValue);
  *value = rest;
  return true;
}

void setDefaults() {
  for (ServerOption &o : options) {
    o.value = o.defaultText;
    o.set = true;
  }
}

void readLine(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // The file is opened in binary mode, so a line ending in CR LF still carries its CR here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  line.erase(0, start);
  // Empty lines and lines whose first non-blank character is '%' set nothing.
  if (line.empty() || line[0] == '%') return;
  for (ServerOption &o : options) {
    std::string value;
    if (!matchPattern(line, o.pattern, &value)) continue;
    if (o.kind == KIND_NUMBER) {
      int n = NETDecimal(value.c_str());
      // The default is accepted even if it lies outside the range. Port 80 is below 1024, so
      // "5001" is stored instead; text without digits reads as 0 and falls back the same way.
      bool accepted = (n >= o.minimum && n <= o.maximum) || n == NETDecimal(o.defaultText);
      o.value = accepted ? value : o.defaultText;
    } else {
      o.value = value;
    }
    // The first matching row takes the line. When two lines name the same option, the later one
    // overwrites the earlier.
    return;
  }
}

}  // namespace

int NETDecimal(const char *text) {
  if (!text) return 0;
  const char *p = text;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Pinning v one above INT_MAX keeps the next multiplication by ten far from overflow, however
    // many digits follow, and still lets a negative number reach INT_MIN exactly.
    if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

bool NETReadServerConfigFile(const char *path) {
  // Defaults go in before the file is opened, so a failed open or an option the file omits leaves
  // a usable value, and nothing lingers from an earlier read.
  setDefaults();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) readLine(line);
  return true;
}

std::string NETReadServerConfig() {
  if (NETReadServerConfigFile(kServerConfigName)) return kServerConfigName;
  const char *home = std::getenv("VAK");
  std::string path = (home ? std::string(home) + "/" : std::string("./")) + kServerConfigName;
  return NETReadServerConfigFile(path.c_str()) ? path : std::string();
}

void NETFreeServerConfig() {
  for (ServerOption &o : options) {
    o.value.clear();
    o.value.shrink_to_fit();
    o.set = false;
  }
}

// The pointer refers to the table's own string, so a later read or NETFreeServerConfig can
// invalidate it; copy the text to keep it.
const char *NETServerValue(int option) {
  if (option < 0 || option >= SRV_OPTION_COUNT || !options[option].set) return nullptr;
  return options[option].value.c_str();
}

int NETServerNumber(int option) {
  if (option < 0 || option >= SRV_OPTION_COUNT) return 0;
  const ServerOption &o = options[option];
  return NETDecimal(o.set ? o.value.c_str() : o.defaultText);
}
