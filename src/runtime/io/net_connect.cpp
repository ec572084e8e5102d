// NETConnect, NETHostName and NETSetLinger (see net_connect.h).
#include "runtime/io/net_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/start/server_config.h"
#include "runtime/io/server_log.h"

// Opens IPv4 stream sockets and answers what this machine is called. NETConnect creates the socket
// first, then fills one address structure in two steps, port before host, and connects last; a
// failure after the creation logs a line, closes the socket and returns -1. A given host goes
// through dottedAddress first and through lookUp only when it is not written in digits and dots
// alone. An empty host takes its name from NETHostName.
std::string NETHostName() {
  char name[65];
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  name[sizeof name - 1] = '\0';
  return name;
}

// With these settings a close can wait up to one second for unsent data to go out.
void NETSetLinger(int socket) {
  struct linger l {};
  l.l_onoff = 1;
  l.l_linger = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

static bool allDigits(const char *s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// A dotted decimal address: four parts of decimal digits, each at most 255.
// Returns 1 for a valid address, 0 when the text is not made of digits and
// dots only, -1 when it is but does not form an address.
static int dottedAddress(const char *s, in_addr *out) {
  for (const char *p = s; *p; ++p)
    if (!(*p == '.' || (*p >= '0' && *p <= '9'))) return 0;
  uint32_t addr = 0;
  int parts = 0;
  const char *p = s;
  while (parts < 4) {
    int digits = 0, value = 0;
    while (*p >= '0' && *p <= '9') {
      if (++digits > 3) return -1;
      value = value * 10 + (*p++ - '0');
    }
    if (digits == 0 || value > 255) return -1;
    addr = (addr << 8) | uint32_t(value);
    ++parts;
    if (parts < 4) {
      if (*p != '.') return -1;
      ++p;
    }
  }
  if (*p) return -1;
  out->s_addr = htonl(addr);
  return 1;
}

static bool lookUp(const std::string &name, in_addr *out) {
  addrinfo hints{};
  // Asking for AF_INET only is what makes the cast to sockaddr_in below valid; the first address
  // of the list is used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  *out = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr;
  ::freeaddrinfo(res);
  return true;
}

int NETConnect(const char *host, const char *port) {
  if (!host) host = "";
  if (!port) port = "";
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    NETLogErrno("Socket error=%d");
    return -1;
  }

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  if (!*port) {
    // The number of the "Port number" option: always within its range.
    addr.sin_port = htons(uint16_t(NETServerNumber(SRV_PORT_NUMBER)));
  } else if (allDigits(port) && std::strlen(port) <= 5 && std::atoi(port) <= 65535) {
    // At most five digits reach atoi, so it cannot overflow; 70000 fails the range test and is
    // looked up as a service name instead.
    addr.sin_port = htons(uint16_t(std::atoi(port)));
  } else {
    servent entry{}, *found = nullptr;
    char buf[1024];
    if (::getservbyname_r(port, "tcp", &entry, buf, sizeof buf, &found) != 0 || !found) {
      NETLog(NET_LOG_ERROR, NET_ARG_TEXT, "Server name %s not found.\n", port);
      ::close(s);
      return -1;
    }
    // s_port is already in network byte order, so it takes no htons.
    addr.sin_port = uint16_t(found->s_port);
  }

  if (!*host) {
    std::string name = NETHostName();
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.empty() || !lookUp(name, &addr.sin_addr)) {
      NETLog(NET_LOG_ERROR, NET_ARG_TEXT, "Machine name '%s' not found.\n", name.c_str());
      ::close(s);
      return -1;
    }
  } else {
    int dotted = dottedAddress(host, &addr.sin_addr);
    if (dotted < 0 || (dotted == 0 && !lookUp(host, &addr.sin_addr))) {
      NETLog(NET_LOG_ERROR, NET_ARG_TEXT, "Host Name %s not found.\n", host);
      ::close(s);
      return -1;
    }
  }

  if (::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    // Logged before the close, which could change errno.
    NETLogErrno("Connect failed. Errno=%d");
    ::close(s);
    return -1;
  }
  return s;
}
