// Fuzz entry point: a byte stream from a peer, received message by message
// with MsgRecv ("JOB " lines, connect lines, lengths, closes) and read back
// with the gets.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "message_buffer.h"
#include "message_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Log lines go nowhere: VAK names a folder that does not exist.
  static bool once = (setenv("VAK", "/nonexistent/vak-fuzz", 1), true);
  (void)once;
  if (size > 65536) size = 65536;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(sv[1], data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  shutdown(sv[1], SHUT_WR);

  MessageBuffer m;
  for (int i = 0; i < 10000; ++i) {
    int32_t total = MsgRecv(sv[0], m);
    if (total < 0) break;
    if (m.length > m.capacity || m.position != 4) abort();
    int16_t op = 0, n = 0;
    int32_t v = 0;
    double d = 0;
    char text[64];
    const uint8_t *p = nullptr;
    MsgGetInt16(m, &op);
    MsgGetString(m, &n, text, sizeof text);
    MsgGetInt32(m, &v);
    MsgGetDouble(m, &d);
    if (MsgGetpChar(m, m.length - m.position, &p) && p + (m.length - (p - m.base)) != m.base + m.length) abort();
  }
  close(sv[0]);
  close(sv[1]);
  return 0;
}
