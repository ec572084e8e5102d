// The dialect file reader: lines, fields, flags and the whole file (see
// srv_dialect.h for the format).
#include <cstring>

#include "sqlgateway/servers/srv_dialect.h"

namespace {

// A whole field as an integer: optional blanks, an optional sign, digits,
// optional blanks. False for anything else.
bool integerField(const std::string &field, long *value) {
  // For " -2 " the scan starts at the sign, reads the digit 2, accepts the trailing blank and
  // gives -2.
  size_t at = field.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  bool negative = false;
  if (field[at] == '-' || field[at] == '+') negative = field[at++] == '-';
  long v = 0;
  size_t digits = 0;
  while (at < field.size() && field[at] >= '0' && field[at] <= '9') {
    v = v * 10 + (field[at++] - '0');
    // Capping after each digit keeps the next step at 999999 or less, so a long run of digits
    // cannot overflow.
    if (v > 99999) v = 99999;
    ++digits;
  }
  // A sign alone has no digits, and "12x" has text after them; both fail and leave *value
  // untouched.
  if (digits == 0 || field.find_first_not_of(' ', at) != std::string::npos) return false;
  *value = negative ? -v : v;
  return true;
}

// All fields of a line; false when one is too long.
bool fieldsOf(const std::string &line, std::vector<std::string> *fields) {
  size_t pos = 0;
  // The first pass runs even for an empty line, so success gives at least one field and f[0]
  // exists. A line "a|" gives two fields, the second empty.
  while (pos != std::string::npos) {
    std::string field;
    if (!SRVNextDialectField(line, &pos, &field)) return false;
    fields->push_back(std::move(field));
  }
  return true;
}

// The next line that is not a comment: 1, or 0 at the end.
int contentLine(std::FILE *file, std::string *line) {
  while (SRVReadDialectLine(file, line))
    if (line->empty() || (*line)[0] != '#') return 1;
  return 0;
}

}  // namespace

int SRVReadDialectLine(std::FILE *file, std::string *line) {
  line->clear();
  int c = std::fgetc(file);
  // Only an end of file before the first character counts as the end; a last line without LF is
  // still returned.
  if (c == EOF) return 0;
  for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
    if (c == '\r') continue;
    // The 1024th character fits and the next one stops the reading. Dropped CRs do not count, and
    // the rest of the line stays unread.
    if (line->size() >= size_t(DIALECT_LINE_MAX)) return 0;
    line->push_back(char(c));
  }
  return 1;
}

bool SRVNextDialectField(const std::string &line, size_t *pos, std::string *field) {
  field->clear();
  size_t at = *pos;
  while (at < line.size() && line[at] != '|') {
    if (line[at] == '\\') {
      // The escaped character skips the separator test, so "a\|b" is the single field "a|b". A
      // backslash at the very end of the line is dropped.
      ++at;
      if (at >= line.size()) break;
    }
    if (field->size() >= size_t(DIALECT_FIELD_MAX)) return false;
    field->push_back(line[at++]);
  }
  *pos = at < line.size() ? at + 1 : std::string::npos;
  return true;
}

bool SRVDialectFlag(const std::string &field) {
  return field.size() == 1 && (field[0] == 'Y' || field[0] == 'T' || field[0] == '1');
}

int16_t SRVReadDialectFile(std::FILE *file, DialectFile *out) {
  *out = DialectFile();
  std::string line;
  std::vector<std::string> f;
  if (!contentLine(file, &line) || !fieldsOf(line, &f)) return DIALECT_ERR_UNREADABLE;
  out->serverField = f[0];

  f.clear();
  // An empty second line has just one field and fails here; fields after the seventh are ignored.
  if (!contentLine(file, &line) || !fieldsOf(line, &f) || f.size() < size_t(DIALECT_HEADER_FIELDS))
    return DIALECT_ERR_UNREADABLE;
  if (f[2].size() > size_t(DIALECT_HEADER_TEXT_MAX) || f[3].size() > size_t(DIALECT_HEADER_TEXT_MAX))
    return DIALECT_ERR_UNREADABLE;
  DialectHeader &h = out->header;
  h.flag1 = SRVDialectFlag(f[0]);
  h.flag2 = SRVDialectFlag(f[1]);
  h.text1 = f[2];
  h.text2 = f[3];
  h.flag3 = SRVDialectFlag(f[4]);
  h.flag4 = SRVDialectFlag(f[5]);
  h.flag5 = SRVDialectFlag(f[6]);

  // The end of the file, an overlong line and an empty line all finish the mappings successfully;
  // what follows them is not read.
  while (contentLine(file, &line) && !line.empty()) {
    f.clear();
    long kind = 0, cls = 0;
    if (!fieldsOf(line, &f) || f.size() < size_t(DIALECT_MAPPING_FIELDS) || !integerField(f[0], &kind) ||
        kind < 0 || kind >= DIALECT_ENTRIES || !integerField(f[1], &cls))
      return DIALECT_ERR_UNREADABLE;
    // The kind was range-checked above, so it fits int16 and is a valid index for SRVFillDialect.
    DialectMapping m;
    m.kind = int16_t(kind);
    m.cls = int16_t(cls);
    m.exact = SRVDialectFlag(f[2]);
    m.translatable = SRVDialectFlag(f[3]);
    if (m.translatable) m.text = f[4];
    out->mappings.push_back(std::move(m));
  }
  return 0;
}
