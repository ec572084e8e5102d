// The LOGIN of vakclient (see client_login.h).
#include "client_login.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

bool plainText(const std::string &s) { return s.find_first_of("\"\\\r\n") == std::string::npos; }

// Repeats after a short write or an interrupted call. Any other error ends it silently: the text
// is only the prompt, and the password can be read without it.
void writeAll(int fd, const std::string &text) {
  const char *p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}

}  // namespace

bool CLReadPassword(const std::string &user, std::string *password, std::string *reason) {
  // Opened for reading and writing because the prompt goes out on the same descriptor. With
  // statements piped into standard input, /dev/tty keeps the password from being taken out of
  // them.
  int fd = ::isatty(0) ? 0 : ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *reason = "--login needs a terminal to read the password from (--login-file reads it from a file)";
    return false;
  }
  termios saved{};
  bool quiet = ::tcgetattr(fd, &saved) == 0;
  if (quiet) {
    termios t = saved;
    // Line editing stays on, so backspace still works while typing. ECHONL lets the Enter key
    // alone show, which moves the cursor off the prompt line.
    t.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK));
    t.c_lflag |= ECHONL;
    // From here quiet means that the settings were really changed, which decides whether saved is
    // put back below. TCSAFLUSH drops what was typed before the change.
    quiet = ::tcsetattr(fd, TCSAFLUSH, &t) == 0;
  }
  writeAll(fd, "Password for " + user + ": ");
  password->clear();
  bool ended = false;
  for (;;) {
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    if (c == '\n') break;
    *password += c;
  }
  if (quiet) ::tcsetattr(fd, TCSAFLUSH, &saved);
  if (fd != 0) ::close(fd);
  // Enter alone gives an empty password and succeeds; only an end or error before the first
  // character fails.
  if (ended && password->empty()) {
    *reason = "the terminal ended before a password was typed";
    return false;
  }
  if (!password->empty() && password->back() == '\r') password->pop_back();
  return true;
}

bool CLReadLoginFile(const std::string &path, std::string *user, std::string *password, std::string *reason) {
  std::ifstream in(path);
  if (!in || !std::getline(in, *user)) {
    *reason = "cannot read the login file " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  // A file with one line is accepted: the password is then empty and CLLoginStatement leaves it
  // out.
  if (!std::getline(in, *password)) password->clear();
  for (std::string *s : {user, password})
    if (!s->empty() && s->back() == '\r') s->pop_back();
  return true;
}

bool CLLoginStatement(const std::string &user, const std::string &password, std::string *statement,
                      std::string *reason) {
  if (user.empty() || !plainText(user) || !plainText(password)) {
    *reason = "a user name or password for --login may not be empty (the name) or hold a quote, a backslash "
              "or a line end";
    return false;
  }
  *statement = "LOGIN \"" + user + "\"" + (password.empty() ? "" : " \"" + password + "\"");
  return true;
}
