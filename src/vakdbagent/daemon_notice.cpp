// VSVNotifyDaemon: tells the server daemon that this agent process ends
// (see daemon_notice.h).
#include "vakdbagent/daemon_notice.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "runtime/io/net_connect.h"
#include "runtime/io/server_log.h"

static bool daemonNotified = false;

bool VSVIsDaemonNotified() { return daemonNotified; }

void VSVNotifyDaemon() {
  daemonNotified = true;
  int s = NETConnect("", "");
  bool sent = false;
  if (s >= 0) {
    MessageBuffer m;
    if (MsgPutInt16(m, 2) && MsgPutInt32(m, int32_t(::getpid())) && MsgSend(s, m) > 0) {
      sent = true;
      // A daemon that never answers must not keep the agent from ending.
      timeval tv{};
      tv.tv_sec = kDaemonReplySeconds;
      ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      MessageBuffer reply;
      MsgRecv(s, reply);
    }
    ::close(s);
  }
  if (!sent) NETLog(NET_LOG_INFO, NET_ARG_TEXT, "%s\n", "Server Process has terminated.");
}
