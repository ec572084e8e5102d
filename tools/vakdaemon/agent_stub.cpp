// vakagentstub: a small program that stands in for the agent in the
// daemon's tests. It speaks the framing of the agent on descriptor 0: it
// sends the session status (0, 1) first, then answers
//   opcode 1  connect request: nothing
//   opcode 2  end of session: sends the exit notice to the daemon and ends
//   opcode 3  echo: int16 0, int16 0, then the request's payload
//   opcode 4  environment: counted name -> int16 0, int16 0, int16 found, counted value
//   opcode 5  process id: int16 0, int16 0, int32 pid
//   any other: int16 -9999, int16 0
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "vakdbagent/daemon_notice.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "runtime/start/server_config.h"

static bool reply(MessageBuffer &out, int16_t code) {
  return MsgPutInt16(out, code) && MsgPutInt16(out, 0);
}

int main() {
  NETReadServerConfig();
  // The session status: code 0, value 1.
  MessageBuffer out;
  if (!MsgPutInt16(out, 0) || !MsgPutInt16(out, 1) || MsgSend(0, out) < 0) return 1;

  MessageBuffer in;
  while (MsgRecv(0, in) >= 0) {
    int16_t opcode;
    if (!MsgGetInt16(in, &opcode)) continue;
    if (opcode == 1) continue;
    if (opcode == 2) break;
    MsgReset(out);
    bool ok = true;
    if (opcode == 3) {
      ok = reply(out, 0) && MsgPutChar(out, in.base + in.position, in.length - in.position);
    } else if (opcode == 4) {
      char name[256];
      int16_t n = 0;
      if (MsgGetString(in, &n, name, sizeof name - 1)) {
        name[n] = '\0';
        const char *value = std::getenv(name);
        std::string v = value ? value : "";
        ok = reply(out, 0) && MsgPutInt16(out, value ? 1 : 0) && MsgPutString(out, v.data(), int16_t(v.size()));
      } else {
        ok = reply(out, -9999);
      }
    } else if (opcode == 5) {
      ok = reply(out, 0) && MsgPutInt32(out, int32_t(::getpid()));
    } else {
      ok = reply(out, -9999);
    }
    if (!ok || MsgSend(0, out) < 0) break;
  }
  VSVNotifyDaemon();
  NETFreeServerConfig();
  return 0;
}
