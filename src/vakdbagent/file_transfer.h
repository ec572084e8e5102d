// File transfer requests: a client copies a file to the agent's machine
// (opcode 20, then 22 as often as needed) and files from it (opcode 21, then
// 23 until the end), in text ('A') or binary mode, inside the folders its
// names resolve into (transfer_paths.h).
//
// Items of upload requests and download replies, each beginning with an
// int16 (big-endian):
//   n > 0  a chunk of n bytes follows (a text line without its newline)
//   0      an empty chunk (an empty line)
//   -1     the rest comes in the next message
//   -2     end of the current file
//   -3     start of a file (download): int16 length with the NUL, the path, NUL
//   -4     no more files (download)
//
// Requests (after the opcode) and replies:
//   20  int16 n + n bytes client name, int16 n + n bytes target, int16
//       directory, 1 byte mode, items up to -1 or -2   -> int16 result, int16 ok
//   22  items up to -1 or -2                           -> int16 0, int16 1
//   21  int16 n + n bytes source or pattern, int16 n + n bytes client name,
//       int16 directory, 1 byte mode                   -> int16 0, int16 1, int16 -1
//   23  nothing                                        -> int16 result, int16 ok, items
// Result 0 with ok 1 is success; 9270 a file that cannot be opened (or a
// pattern without a match), 9277 a name that may not be transferred, 9979 a
// session without a user, 8019 a text line too long, -9999 a request that
// cannot be read; each with ok 0.
#pragma once

struct MessageBuffer;

void VSVUploadStart(MessageBuffer &request);       // opcode 20
void VSVUploadContinue(MessageBuffer &request);    // opcode 22
void VSVDownloadStart(MessageBuffer &request);     // opcode 21
void VSVDownloadContinue();                        // opcode 23
// Abandons a running transfer (at the end of the session): an unfinished
// upload's temporary file is removed, the target left as it was.
void VSVEndTransfers();
