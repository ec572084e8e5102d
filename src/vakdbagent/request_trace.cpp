// Request tracing with secrets masked (see request_trace.h).
#include "vakdbagent/request_trace.h"

#include <cctype>
#include <cstring>

#include "runtime/start/options.h"
#include "runtime/io/server_log.h"
#include "runtime/os/string_utils.h"

// Writes request text to the server log with its secrets masked, while the tracing flag is on.
// VSVTraceText checks the flag, then passes the text through VSVMaskSecrets, which copies it word
// by word and replaces the rest of a line once a keyword calls for it.
static bool tracing = false;

void VSVSetRequestTracing() { tracing = CNFYes(OPT_SERVER_REQUEST_TRACING); }
void VSVSetRequestTracingFlag(bool on) { tracing = on; }
bool VSVIsRequestTracing() { return tracing; }

static bool isWordChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as letters, so a keyword joined to a non-ASCII character is part of a
  // longer word and does not match.
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

static bool isSecretKeyword(const std::string &word) {
  return UTCompareNoCaseZ(word.c_str(), "login") == 1 || UTCompareNoCaseZ(word.c_str(), "password") == 1;
}

std::string VSVMaskSecrets(const char *text) {
  std::string out;
  if (!text) return out;
  size_t len = std::strlen(text);
  size_t i = 0;
  while (i < len) {
    if (!isWordChar(text[i])) {
      out += text[i++];
      continue;
    }
    size_t start = i;
    while (i < len && isWordChar(text[i])) ++i;
    std::string word(text + start, i - start);
    out += word;
    if (UTCompareNoCaseZ(word.c_str(), "connect") == 1) {
      // A CONNECT's texts after USING hold the password.
      size_t lineEnd = i;
      while (lineEnd < len && text[lineEnd] != '\n') ++lineEnd;
      size_t at = i;
      bool found = false;
      while (at < lineEnd && !found) {
        if (!isWordChar(text[at])) {
          ++at;
          continue;
        }
        size_t w = at;
        while (at < lineEnd && isWordChar(text[at])) ++at;
        found = UTCompareNoCaseZ(std::string(text + w, at - w).c_str(), "using") == 1;
      }
      // Without USING, i still stands just after CONNECT, so the rest of the line is scanned for
      // LOGIN and PASSWORD.
      if (!found) continue;
      out.append(text + i, at - i);
      i = at;
    } else if (!isSecretKeyword(word)) {
      continue;
    }
    out += " ****";
    // Skip the rest of the line and of the lines it continues into.
    for (;;) {
      size_t end = i;
      while (end < len && text[end] != '\n') ++end;
      size_t last = end;
      while (last > i && (text[last - 1] == '\r' || text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
      // "password a\", "b", "run" on three lines becomes "password ****", "run". A backslash
      // ending the whole text has no next line to continue into.
      bool continues = last > i && text[last - 1] == '\\' && end < len;
      // Stops on the line feed, which the outer loop then copies, so the next line stays separate.
      i = end;
      if (!continues) break;
      ++i;  // the line feed of a continued line goes with the secret
    }
  }
  return out;
}

void VSVTraceText(const char *format, const char *text) {
  if (!tracing) return;
  std::string masked = VSVMaskSecrets(text);
  NETLog(NET_LOG_INFO, NET_ARG_TEXT, format, masked.c_str());
}
