// The server log: formatting, time stamp, severity tag, process prefix and
// the append of one whole line per event (see server_log.h).
#include "runtime/os/file_io.h"
#include "runtime/io/server_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

static std::string &prefixText() {
  static std::string prefix = "[Vak] ";
  return prefix;
}

void NETSetLogPrefix(const char *text) { prefixText() = text ? text : ""; }
const std::string &NETLogPrefix() { return prefixText(); }

std::string NETLogPath() {
  const char *home = std::getenv("VAK");
  if (!home) return "vaksvlog.vak";
  return std::string(home) + "/vaksvlog.vak";
}

const char *NETSeverityTag(int type) {
  switch (type) {
    case -1: return "E  ";
    case -2: return "W  ";
    case -3: return "I  ";
    case -4: return "EE ";
    case -5: return "WE ";
    case -6: return "IE ";
    default: return "?? ";
  }
}

// snprintf into a string of whatever size the result needs. The conversion
// specs handed in are built by NETFormat from a checked subset only.
template <typename T>
static void appendFormatted(std::string &out, const std::string &spec, T value) {
  int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n <= 0) return;
  std::vector<char> buf(size_t(n) + 1);
  std::snprintf(buf.data(), buf.size(), spec.c_str(), value);
  out.append(buf.data(), size_t(n));
}

std::string NETFormat(int argKind, const char *format, const void *arg) {
  if (!format) return {};
  if (argKind != NET_ARG_TEXT && argKind != NET_ARG_INT32 && argKind != NET_ARG_INT32_ALT) return format;
  const char *text = argKind == NET_ARG_TEXT && arg ? static_cast<const char *>(arg) : "";
  int32_t number = 0;
  if (argKind != NET_ARG_TEXT && arg) std::memcpy(&number, arg, sizeof number);

  std::string out;
  bool used = false;
  for (const char *p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    // One conversion: flags, width, precision, length modifiers, letter.
    // The length modifiers of the format are dropped; the argument is
    // passed with a type of our own choice, so no format can misread it.
    const char *q = p + 1;
    std::string spec = "%";
    while (*q && std::strchr("-+ #0", *q)) spec += *q++;
    for (int i = 0; std::isdigit(static_cast<unsigned char>(*q)); ++i, ++q)
      if (i < 3) spec += *q;
    if (*q == '.') {
      spec += *q++;
      for (int i = 0; std::isdigit(static_cast<unsigned char>(*q)); ++i, ++q)
        if (i < 3) spec += *q;
    }
    while (*q && std::strchr("hlLqjzt", *q)) ++q;
    char conv = *q;
    if (!conv) {
      out.append(p);
      break;
    }
    bool isInt = std::strchr("diouxX", conv) != nullptr;
    if (used || (!isInt && conv != 's')) {
      out.append(p, size_t(q + 1 - p));
      p = q;
      continue;
    }
    used = true;
    if (argKind == NET_ARG_TEXT) {
      appendFormatted(out, spec + "s", text);
    } else if (isInt) {
      appendFormatted(out, spec + "l" + conv, long(number));
    } else {
      appendFormatted(out, spec + "ld", long(number));
    }
    p = q;
  }
  return out;
}

static std::string timeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  size_t n = std::strftime(buf, sizeof buf, "%Y%m%d %H:%M:%S", &local);
  return std::string(buf, n);
}

void NETLog(int type, int argKind, const char *format, const void *arg) {
  int savedErrno = errno;
  std::string text = NETFormat(argKind, format, arg);
  // Every entry ends with exactly one newline, so entries never run together.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  text += '\n';
  std::string line = timeStamp() + " " + NETSeverityTag(type) + prefixText() + text;

  int fd = FIOOpen(NETLogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT, 0660);
  if (fd >= 0) {
    // One write per line: lines of several agents appending at once stay whole.
    FIOWrite(fd, line.data(), line.size());
    FIOClose(fd);
  }
  errno = savedErrno;
}

void NETLogErrno(const char *format) {
  int32_t err = errno;
  std::string f = format ? format : "";
  f += " Msg=";
  f += std::strerror(err);
  f += "\n";
  if (f.size() > 1023) f.resize(1023);
  NETLog(NET_LOG_ERROR, NET_ARG_INT32, f.c_str(), &err);
  errno = err;
}

void NETLogMessage(const char *text, int messageClass) {
  if (!text) return;
  const char *space = " \t\r\n\v\f";
  std::string t = text;
  size_t first = t.find_first_not_of(space);
  if (first == std::string::npos) return;
  size_t last = t.find_last_not_of(space);
  t = t.substr(first, last - first + 1);
  int type;
  switch (messageClass) {
    case 1: type = NET_LOG_MSG_INFO; break;
    case 2: type = NET_LOG_MSG_WARNING; break;
    case 3:
    case 4: type = NET_LOG_MSG_ERROR; break;
    default: type = messageClass; break;
  }
  NETLog(type, NET_ARG_TEXT, "%s\n", t.c_str());
}
