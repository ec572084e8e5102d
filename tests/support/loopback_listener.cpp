// A listening socket on a loopback address (see loopback_listener.h).
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>

in_addr LoopbackAddress() {
  in_addr a{};
  a.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

LoopbackListener::LoopbackListener() : LoopbackListener(LoopbackAddress()) {}

LoopbackListener::LoopbackListener(in_addr address) {
  std::mt19937 gen(std::random_device{}());
  std::uniform_int_distribution<int> dist(20000, 32765);
  // The fd_ test ends the loop at the first port that both binds and listens. After 200 failed
  // attempts fd_ stays -1 and port_ stays 0; nothing is thrown.
  for (int attempt = 0; attempt < 200 && fd_ < 0; ++attempt) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) continue;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = address;
    a.sin_port = htons(uint16_t(dist(gen)));
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(s, 4) == 0) {
      fd_ = s;
      port_ = ntohs(a.sin_port);
    } else {
      ::close(s);
    }
  }
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
