// Sending and receiving one whole ClientMessage on a socket.
#pragma once
#include <cstdint>

#include "runtime/io/message_buffer.h"

// Largest total length a received message may announce.
constexpr int32_t kMsgMaxLength = 64 * 1024 * 1024;
// Longest "CONNECT" or "JOB " line accepted ahead of a message.
constexpr int32_t kMsgMaxLineLength = 4096;

// Stores the message's length (the bytes put so far, m.position) in its
// first 4 bytes and sends it whole, with SIGINT and SIGQUIT ignored while it
// sends. Returns the bytes sent, or -1 after "Write failed. Errno=%d" in the
// server log. A buffer without a block is sent as an empty message.
int32_t MsgSend(int socket, MessageBuffer &m);

// Receives one message into m (made or grown as needed): "JOB " lines ahead
// of it are dropped, a "CONNECT" line is rewritten into an opcode-1 request
// (result 1). Afterwards m.length holds the bytes received and m.position is
// 4, just behind the length. Returns the message's total length, 1 for a
// connect line, or -1 after its line in the server log. Nothing past the
// message is consumed.
int32_t MsgRecv(int socket, MessageBuffer &m);
