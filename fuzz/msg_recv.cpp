// Fuzz entry point: a byte stream from a peer, received message by message
// with MsgRecv ("JOB " lines, connect lines, lengths, closes) and read back
// with the gets.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzQuietLog();
  int sv[2];
  if (!FuzzFeedSocket(data, size, sv)) return 0;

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
