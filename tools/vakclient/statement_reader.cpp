// Reading vakclient's statements (see statement_reader.h).
#include "statement_reader.h"

bool SRNextStatement(std::istream &in, std::string *statement) {
  std::string line;
  statement->clear();
  bool open = false;  // the last line ended in a backslash
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested after the carriage return is gone, so continuation also works with CRLF input.
    // "SELECT a\" followed by "FROM t" gives "SELECT a FROM t".
    bool more = !line.empty() && line.back() == '\\';
    if (more) line.pop_back();
    if (open) *statement += ' ';
    *statement += line;
    open = more;
    if (more) continue;
    if (statement->find_first_not_of(" \t") == std::string::npos) {
      statement->clear();
      continue;
    }
    return true;
  }
  // Input that ends on a continued line still yields the text gathered so far.
  return open && !statement->empty();
}
