// SRVLoadAliases and SRVReadAliases: the server table from the built-ins
// and the alias file vakalias.vak of the home (see srv_table.h).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "sqlgateway/servers/srv_internal.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

// The line's tokens: "%", CR and LF end it; tokens are split at blanks.
std::vector<std::string> tokensOf(const char *line) {
  std::vector<std::string> tokens;
  size_t end = std::strcspn(line, "%\r\n");
  std::string text(line, end);
  size_t at = 0;
  while (at < text.size()) {
    size_t first = text.find_first_not_of(' ', at);
    if (first == std::string::npos) break;
    size_t last = text.find(' ', first);
    if (last == std::string::npos) last = text.size();
    tokens.push_back(text.substr(first, last - first));
    at = last;
  }
  return tokens;
}

// The leading digits of a token as a number (saturating; 0 when none).
long leadingNumber(const std::string &token) {
  long value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 99999) value = 99999;
  }
  return value;
}

int16_t refuse(const std::string &token) {
  ERRPushText(1, token.c_str());
  ERRRaise(SRV_ERR_BAD_ALIAS_LINE);
  return SRV_ERR_BAD_ALIAS_LINE;
}

// One line of the alias file: 0 (added or skipped) or 8229 (raised).
int16_t aliasLine(const char *line) {
  std::vector<std::string> t = tokensOf(line);
  if (t.empty()) return 0;
  long number = leadingNumber(t[0]);
  if (number < SRV_NUMBER_MIN || number > SRV_NUMBER_MAX || SRVFindServer(int(number)) >= 0) return refuse(t[0]);
  if (t.size() < 3) return 0;
  const ServerEntry *server = t[1].size() <= size_t(SRV_NAME_MAX) ? SRVFindServerNamed(t[1].c_str()) : nullptr;
  if (server == nullptr) return refuse(t[1]);
  if (t[2].size() > size_t(SRV_NAME_MAX) || SRVFindAliasNamed(t[2].c_str()) != nullptr) return refuse(t[2]);
  // The server name is taken as the table spells it: it names the dialect file.
  std::string serverName = server->server;
  SRVAddEntry(int(number), serverName.c_str(), t[2].c_str());
  return 0;
}

}  // namespace

std::string SRVHomeDirectory() {
  const char *value = std::getenv("VAK");
  std::string home = value ? value : "";
  size_t first = home.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = home.find_last_not_of(' ');
  return home.substr(first, last - first + 1);
}

int16_t SRVReadAliases(std::FILE *file) {
  char line[SRV_ALIAS_LINE_MAX + 1];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    int16_t rc = aliasLine(line);
    if (rc != 0) return rc;
  }
  return 0;
}

int16_t SRVLoadAliases() {
  SRVAddBuiltins();
  std::string home = SRVHomeDirectory();
  if (home.empty()) return 0;
  std::string path = home + "/" + SRV_ALIAS_FILE;
  std::FILE *file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  int16_t rc = SRVReadAliases(file);
  std::fclose(file);
  return rc;
}
