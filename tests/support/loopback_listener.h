// A listening TCP socket of a test on a loopback address (127.0.0.1 unless
// another is given), at a port in the range of the "Port number" option.
#pragma once
#include <netinet/in.h>

class LoopbackListener {
 public:
  LoopbackListener();
  explicit LoopbackListener(in_addr address);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener &) = delete;
  LoopbackListener &operator=(const LoopbackListener &) = delete;

  // The listening socket, -1 when none could be made.
  int fd() const { return fd_; }
  int port() const { return port_; }
  // Closes the socket: nothing listens at the port afterwards.
  void close();

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The address 127.0.0.1.
in_addr LoopbackAddress();
