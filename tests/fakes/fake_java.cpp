// A stand-in for "java" in the JDBC back end's tests, found first on PATH.
// It records into $FAKE_JAVA_RECORD its arguments ("arg X"), its open
// descriptors ("fd N"), the line on its standard input ("stdin X"), then
// plays $FAKE_JAVA_MODE against the port of its last argument:
//   exit       ends at once (status 3)
//   silent     never connects (sleeps)
//   intruder   first connects with a wrong token and records the bytes it
//              gets back ("intruder N") once the agent closes it, then as ok
//   greet3     greets with code 3, state "", message "greeting refused"
//   rows2      answers the connect with row count 2
//   noreply    reads the connect request and never answers
//   error      answers the connect with code 1, "23505" and 300 bytes
//   ok         answers the connect with row count 1, then records every
//              request ("msg HEX") and answers commit (14) with code 0,
//              or with $FAKE_JAVA_COMMIT_CODE and state "40001"; ends at 2.
//              The statement requests (5, 6, 7, 9, 10, 11, 12, 18, 26) are
//              answered by the lines of $FAKE_JAVA_SCRIPT in turn: a line of
//              hexadecimal digits is a reply's body (after its length),
//              "close" closes the connection, "none" answers nothing;
//              without a line left, a status reply of code 0.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

FILE *record = nullptr;

void put16(std::string &m, int v) {
  m.push_back(char((v >> 8) & 0xff));
  m.push_back(char(v & 0xff));
}
void put32(std::string &m, int v) {
  put16(m, v >> 16);
  put16(m, v);
}
void putText(std::string &m, const std::string &s) {
  put16(m, int(s.size()));
  m += s;
}
bool sendMessage(int s, std::string body) {
  std::string m;
  put32(m, int(body.size() + 4));
  m += body;
  return ::write(s, m.data(), m.size()) == ssize_t(m.size());
}
bool readAll(int s, char *p, size_t n) {
  while (n > 0) {
    ssize_t r = ::read(s, p, n);
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}
// One message without its length word; false at the end.
bool readMessage(int s, std::string &body) {
  unsigned char len[4];
  if (!readAll(s, reinterpret_cast<char *>(len), 4)) return false;
  size_t n = (size_t(len[0]) << 24 | size_t(len[1]) << 16 | size_t(len[2]) << 8 | len[3]);
  if (n < 4 || n > (1 << 20)) return false;
  body.assign(n - 4, '\0');
  return readAll(s, body.data(), n - 4);
}
std::string hex(const std::string &bytes, size_t lengthWord) {
  std::string out;
  char b[4];
  for (int i = 3; i >= 0; --i) {
    std::snprintf(b, sizeof b, "%02X", unsigned((lengthWord >> (8 * i)) & 0xff));
    out += b;
  }
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}
int connectTo(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return -1;
  return s;
}
std::string greeting(int code, const std::string &token) {
  std::string g;
  put16(g, code);
  put32(g, 0);
  putText(g, token);
  if (code != 0) {
    putText(g, "");
    putText(g, "greeting refused");
  }
  return g;
}
std::string status(int code, int rows, const std::string &state = "", const std::string &message = "") {
  std::string m;
  put16(m, code);
  put32(m, rows);
  if (code != 0) {
    putText(m, state);
    putText(m, message);
  }
  return m;
}

std::string unhex(const std::string &h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// The script's lines, in order.
std::vector<std::string> scriptLines() {
  std::vector<std::string> lines;
  const char *path = std::getenv("FAKE_JAVA_SCRIPT");
  FILE *f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return lines;
  char buf[70000];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string l = buf;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (!l.empty()) lines.push_back(l);
  }
  std::fclose(f);
  return lines;
}

bool isStatementRequest(int op) {
  return op == 5 || op == 6 || op == 7 || op == 9 || op == 10 || op == 11 || op == 12 || op == 18 || op == 26;
}

}  // namespace

int main(int argc, char **argv) {
  const char *path = std::getenv("FAKE_JAVA_RECORD");
  const char *modeText = std::getenv("FAKE_JAVA_MODE");
  std::string mode = modeText ? modeText : "ok";
  record = std::fopen(path ? path : "/dev/null", "a");
  if (!record) return 2;
  setvbuf(record, nullptr, _IOLBF, 0);
  std::fprintf(record, "pid %d\n", int(::getpid()));
  for (int i = 1; i < argc; ++i) std::fprintf(record, "arg %s\n", argv[i]);
  std::vector<int> fds;
  if (DIR *d = ::opendir("/proc/self/fd")) {
    int own = ::dirfd(d);
    while (dirent *e = ::readdir(d))
      if (e->d_name[0] != '.' && std::atoi(e->d_name) != own && std::atoi(e->d_name) != ::fileno(record))
        std::fprintf(record, "fd %s\n", e->d_name);
    ::closedir(d);
  }
  char line[256] = {};
  if (!std::fgets(line, sizeof line, stdin)) line[0] = '\0';
  line[std::strcspn(line, "\n")] = '\0';
  std::fprintf(record, "stdin %s\n", line);
  std::string token = line;
  if (mode == "exit") return 3;
  if (mode == "silent") {
    ::sleep(120);
    return 0;
  }
  int port = argc > 1 ? std::atoi(argv[argc - 1]) : 0;
  if (mode == "intruder") {
    int bad = connectTo(port);
    sendMessage(bad, greeting(0, std::string(32, '0')));
    char buf[64];
    ssize_t got = 0, r;
    while ((r = ::read(bad, buf, sizeof buf)) > 0) got += r;
    std::fprintf(record, "intruder %zd\n", got);
    ::close(bad);
    mode = "ok";
  }
  int s = connectTo(port);
  if (s < 0) return 4;
  sendMessage(s, greeting(mode == "greet3" ? 3 : 0, token));
  if (mode == "greet3") {
    ::sleep(5);
    return 0;
  }
  std::string body;
  if (!readMessage(s, body)) return 5;
  std::fprintf(record, "msg %s\n", hex(body, body.size() + 4).c_str());
  if (mode == "noreply") {
    ::sleep(120);
    return 0;
  }
  if (mode == "rows2") sendMessage(s, status(0, 2));
  else if (mode == "error") sendMessage(s, status(1, 0, "23505", std::string(300, 'x')));
  else sendMessage(s, status(0, 1));
  std::vector<std::string> script = scriptLines();
  size_t next = 0;
  while (readMessage(s, body)) {
    std::fprintf(record, "msg %s\n", hex(body, body.size() + 4).c_str());
    int op = body.size() >= 2 ? (uint8_t(body[0]) << 8 | uint8_t(body[1])) : 0;
    if (op == 14) {
      const char *c = std::getenv("FAKE_JAVA_COMMIT_CODE");
      int code = c ? std::atoi(c) : 0;
      sendMessage(s, code ? status(code, 0, "40001", "commit refused") : status(0, 0));
    }
    if (isStatementRequest(op)) {
      std::string line = next < script.size() ? script[next++] : "";
      if (line == "close") break;
      if (line == "none") continue;
      sendMessage(s, line.empty() ? status(0, 0) : unhex(line));
    }
    if (op == 2) break;
  }
  std::fprintf(record, "end\n");
  return 0;
}
