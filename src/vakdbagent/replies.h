// The agent's reply messages on descriptor 0: status, rows, batched and
// session status replies, the short code-and-value answers of the direct
// requests, and the choice of reply after a command.
#pragma once
#include <cstdint>

// The socket the replies go to (descriptor 0, the client connection).
constexpr int kVSVClientSocket = 0;

// The class sent for a code and the severity of the StmtContext: for a code
// above 0, severity 0 or 1 gives 1, 2 gives 2, 3 or 4 gives 0 and any other
// value itself; a code of 0 or less sends the value as it is.
int16_t VSVContextClass(int code, int severity);

// Status reply: int16 code, int16 class, int32 rows of the current
// statement's last fetch (0 without a current statement); a batched reply
// while batched reply is set. A non-zero code becomes the last error code.
// 0, or 9265 (not built) or 9261 (not sent); a failed reply is dropped.
int16_t VSVSendStatus(int code, int cls);
// Rows reply: int16 code, int16 class and, for code 0, the row count and the
// current statement's output rows (VSVFetchedRows rows); VSVSendOneRow sends
// one row. Both record a non-zero code as the last error code.
int16_t VSVSendRows(int code, int cls);
int16_t VSVSendOneRow(int code, int cls);
// Batched reply: int16 code, int16 class, int32 size and the compiled-
// procedure handle (the open area's prefix with the procedure counter in its
// last 4 bytes, machine order); size 0 when no area is open.
int16_t VSVSendBatched(int code, int cls);
// Session status: int16 code, int16 value. Sets the final-status-sent flag
// before sending; 0, or 9255 when it cannot be built or sent.
int16_t VSVSendSessionStatus(int code, int value);
// An answer of two int16 fields (closing a statement, the compile area).
int16_t VSVSendPair(int first, int second);
// The reply of the command just run, from the StmtContext's code and
// severity: a status reply carrying the code of a failed output block when
// one failed, else in parameter mode the parameter results (a batched reply
// for a compile request), else rows (one row in a single-row reply) when the current
// statement has output host variables, else a status reply.
void VSVSendReply();
