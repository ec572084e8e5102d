// Text preparation, host types and dates of the agent-to-agent back end
// (see agt_backend.h).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "sqlgateway/agent/agt_backend.h"
#include "sqlgateway/client/cli_library.h"

namespace {

// Works on plain C strings and raw value buffers and keeps no state between calls. The two
// statement rewrites look for their key word outside quoted literals and change the text in place.
// The type functions unpack a CPI type code to its bare type first and choose the host type, the
// scale or the finishing of a fetched value from that.
bool isBlank(char c) { return c == ' '; }

// The index just after the literal whose opening quote is at i: the next
// quote not preceded by a backslash ends it (or the text does).
size_t literalEnd(const char *t, size_t i) {
  // An empty literal ends at once: for '' at i the result is i + 2.
  for (size_t j = i + 1; t[j]; ++j)
    if (t[j] == '\'' && t[j - 1] != '\\') return j + 1;
  return std::strlen(t);
}

// The place of " WHERE " outside literals (a quote toggles), or null.
char *findWhere(char *t) {
  bool quoted = false;
  for (char *p = t; *p; ++p) {
    if (*p == '\'') quoted = !quoted;
    else if (!quoted && std::strncmp(p, " WHERE ", 7) == 0) return p;
  }
  return nullptr;
}

}  // namespace

// A match counts only at the start of a word with a blank or the end after it, so "format" stays.
// "select a from t for update" becomes "select a from t ", with the blank before the clause kept.
void AGTStripForClause(char *t) {
  size_t i = 0;
  while (t[i]) {
    if (isBlank(t[i])) {
      ++i;
      continue;
    }
    if (strncasecmp(t + i, "for", 3) == 0 && (t[i + 3] == '\0' || isBlank(t[i + 3]))) {
      t[i] = '\0';
      return;
    }
    while (t[i] && !isBlank(t[i])) i = t[i] == '\'' ? literalEnd(t, i) : i + 1;
  }
}

// Nothing is written until the whole chain has passed its checks, so false leaves the text as it
// was. "((c=? OR c=?) OR c=?)" has two opening brackets and two "or" groups and becomes "c IN
// (!1,!2,!3)".
bool AGTRewriteInList(char *t) {
  char *where = findWhere(t);
  if (!where) return false;
  char *p = std::strchr(where + 7, '(');
  if (!p) return false;
  int k = 0;
  while (*p == '(') ++p, ++k;
  const char *name = p;
  while (*p && *p != '=') ++p;
  size_t nameLength = size_t(p - name);
  if (*p != '=' || nameLength == 0 || nameLength > AGT_MAX_COLUMN_NAME || p[1] != '?') return false;
  p += 2;
  int groups = 0;
  // Each turn takes one "or col=?)" group, and the chain must run up to the NUL: another condition
  // or even a trailing blank gives false.
  while (*p) {
    while (isBlank(*p)) ++p;
    if (strncasecmp(p, "or", 2) != 0) return false;
    p += 2;
    while (isBlank(*p)) ++p;
    if (std::strncmp(p, name, nameLength) != 0 || p[nameLength] != '=' || p[nameLength + 1] != '?' ||
        p[nameLength + 2] != ')')
      return false;
    p += nameLength + 3;
    ++groups;
  }
  if (groups != k) return false;
  std::string out(name, nameLength);
  out += " IN (";
  int n = k + 1;
  char marker[16];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(marker, sizeof marker, i < n ? "!%d," : "!%d)", i);
    out += marker;
  }
  // The IN list is never longer than the chain it replaces.
  std::memcpy(where + 7, out.c_str(), out.size() + 1);
  return true;
}

int AGTDecodeType(int32_t code) {
  if (code <= CPI_TYPE_SCALE) return code;
  // A remainder of 999 stands for scale -1, which has borrowed one from the type part, so one is
  // added back: with a CPI_TYPE_SCALE of 1000, 13999 is type 14.
  if (code % CPI_TYPE_SCALE == 999) return (code - 999) / CPI_TYPE_SCALE + 1;
  return code / CPI_TYPE_SCALE;
}

int16_t AGTHostType(int32_t code) {
  int t = AGTDecodeType(code);
  if (t < 0) return AGT_NO_HOST_TYPE;
  if (t <= 3) return HOST_CHAR;
  if (t <= 7) return HOST_VARCHAR;
  if (t <= 9) return HOST_INT16;
  if (t <= 11) return HOST_INT32;
  if (t <= 13) return AGT_NO_HOST_TYPE;
  if (t <= 15) return HOST_VASTINT;
  if (t <= 17) return HOST_DATE;
  if (t <= 27) return AGT_NO_HOST_TYPE;
  if (t <= 31) return HOST_ALPHA;
  if (t <= 33) return HOST_VARALPHA;
  return AGT_NO_HOST_TYPE;
}

namespace {
int16_t codeScale(int32_t code) {
  int32_t s = code % CPI_TYPE_SCALE;
  return s == 999 ? int16_t(-1) : int16_t(s);
}
}  // namespace

int16_t AGTOutputScale(int32_t code) {
  int t = AGTDecodeType(code);
  if (t != 14 && t != 15) return 0;
  return code > CPI_TYPE_SCALE ? codeScale(code) : int16_t(-1);
}

int16_t AGTInputScale(int32_t code, const int16_t *indicator, const void *data) {
  int t = AGTDecodeType(code);
  if (t < 12 || t > 15 || (indicator && *indicator != 0)) return 0;
  if (code > CPI_TYPE_SCALE) return codeScale(code);
  double value = 0;
  if (data) std::memcpy(&value, data, sizeof value);
  double magnitude = std::fabs(value);
  // A plain code carries no scale, so it is taken from the value to keep about 14 digits: 123.45
  // has exponent 2 and gets 11, and from 1e13 up it is 0. The negated test also catches NaN.
  if (!(magnitude >= 1)) return 14;
  double exponent = std::floor(std::log10(magnitude));
  return exponent < 14 ? int16_t(13 - exponent) : int16_t(0);
}

void AGTDateTextToNumber(uint8_t *data) {
  auto digit = [&](int i) { return data[i] >= '0' && data[i] <= '9' ? data[i] - '0' : 0; };
  auto number = [&](int from, int count) {
    int v = 0;
    for (int i = from; i < from + count; ++i) v = v * 10 + digit(i);
    return v;
  };
  // All digits are read before the eight bytes of the double overwrite them; "2024-03-07" gives
  // 20240307.
  double value = double(number(0, 4)) * 10000 + number(5, 2) * 100 + number(8, 2);
  std::memcpy(data, &value, sizeof value);
}

void AGTDateNumberToText(uint8_t *data) {
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  long n = std::lround(value);
  if (n < 0) n = 0;
  char text[32];
  // The remainders hold the text at ten characters, so with its NUL it takes 11 bytes where the
  // double took 8; the buffer needs that room.
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", (n / 10000) % 10000, (n / 100) % 100, n % 100);
  std::memcpy(data, text, 11);
}

void AGTFinishOutput(int32_t code, int16_t length, uint8_t *data, const int16_t *indicator) {
  if (!data || (indicator && *indicator != 0)) return;
  int t = AGTDecodeType(code);
  bool fixed = (t >= 0 && t < 4) || (t >= 28 && t <= 31);
  // The NUL goes just past the declared length, so the buffer must hold length + 1 bytes.
  if (fixed && length >= 0) {
    data[length] = '\0';
    if (t == 2 || t == 3 || t == 30 || t == 31)
      for (int i = length - 1; i >= 0 && (data[i] == ' ' || data[i] == '\0'); --i) data[i] = '\0';
  } else if (t == 16 || t == 17) {
    AGTDateNumberToText(data);
  }
}
