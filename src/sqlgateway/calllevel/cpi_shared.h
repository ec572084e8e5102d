// vakrun's link to server access programs: the call-level interface's arena
// in a System V shared-memory segment (vakrun's layout, see cpi_arena.h),
// one server access program per connection, started from the SQLCPI folder
// ("." when unset) by its path, never through PATH, and one System V message
// queue per connection that carries each operation to the program and its
// answer back. Segment and queues are made with mode 0600: the arena holds
// the connect texts with their passwords and the fetched rows, and vakrun
// and its programs run as one user.
//
// ServerProgramMessage (the text behind the long type, 12 bytes,
// little-endian):
//   +0 int32 operation (the start-up answer of a new program: 1000)
//   +4 int32 argument 1 (connect: the connect descriptor's offset)
//   +8 int32 argument 2
// Type 1 is a request of vakrun, type 2 the program's reply. A program is
// started with the arguments: its path, the queue id twice, the cursor count
// and the segment id (decimal); it answers 1000, then every request with one
// reply on the same queue, and ends after its answer to operation 4.
//
// Invariants:
//  1. Exactly one side works on the arena at a time: a program writes it
//     only between a request and its reply, while vakrun waits.
//  2. Every queue of the connection table belongs to an entry whose program
//     was forked; a connect that fails removes its queue, ends its program
//     and gives the entry back, so nothing of it outlives the failure.
//  3. The segment exists from CPIInitShared to CPIDisconnectAllShared;
//     references inside it are offsets, never addresses of one process.
#pragma once
#include <sys/types.h>

#include <cstdint>

#include "sqlgateway/calllevel/cpi_operations.h"

enum : int {
  CPI_SHARED_CURSORS = 64,      // cursor count of vakrun's CONNECT
  CPI_MESSAGE_TEXT = 12,        // bytes of a message behind its type
  CPI_MESSAGE_REQUEST = 1,
  CPI_MESSAGE_REPLY = 2,
  CPI_PROGRAM_READY = 1000,     // a program's first answer
  CPI_CONNECTION_NAME_MAX = 18,
  CPI_PROGRAM_NAME_MAX = 8,
  CPI_IPC_MODE = 0600,
};

struct ServerProgramMessage {
  long type = 0;
  int32_t operation = 0;
  int32_t argument1 = 0;
  int32_t argument2 = 0;
};

// The system calls that make the segment and the queues (the tests' seam:
// a test that replaces one puts back CPISharedSeams{} when it ends).
struct CPISharedSeams {
  int (*makeSegment)(key_t key, size_t size, int flags);
  int (*makeQueue)(key_t key, int flags);
  CPISharedSeams();
};
CPISharedSeams &CPITestSeams();

// One message on a queue: send (IPC_NOWAIT when nowait) and receive of a
// type (MSG_NOERROR, IPC_NOWAIT when nowait); false on failure with errno
// set.
bool CPISendMessage(int queue, const ServerProgramMessage &m, bool nowait);
bool CPIReceiveMessage(int queue, long type, ServerProgramMessage *m, bool nowait = false);

// Starts the link: a private segment of capacity bytes attached where the
// system chooses, 2000 at byte 8, the status block at 12 (cleared) and the
// statement area from 284, the cursor tables of the cursor count, the 16
// connection entries empty. 0; -100001 started already; -100002 a cursor
// count of 0 (or above 64); -100004 no segment or memory (nothing is left).
// *status gets the status block (null on failure).
int32_t CPIInitShared(int cursors, int32_t capacity, uint8_t **status);
// Whether the link is started, and its segment (-1 none).
bool CPISharedStarted();
int CPISharedSegment();
// Connects through a server access program: the connection index, or -1
// with the status set (-100005 gives the open entry's index).
int32_t CPIConnectProgram(const char *name, const char *program, int32_t descriptor);
// Disconnects a connection: the status code (0 on success).
int32_t CPIDisconnectProgram(int connection);
// One operation to a connection's program and its answer: 0 when the answer
// came (the operation's own outcome is in the status block), else the
// transport's code (-100017, -100018; -100025 or -100006 for an index
// without a program). A deadlock answer rolls back every other open
// connection and ends the server transaction.
int32_t CPIQueueDispatch(int connection, int operation, int32_t argument1, int32_t argument2);
// Ends the link: every open connection from the highest index down (the
// first failure stops it and leaves the segment), then the cursor tables,
// the segment detached and removed. The status code (0 when nothing was
// started).
int32_t CPIDisconnectAllShared();

// The program side: serves the queue of one connection on the segment
// (arguments as a program receives them: path, queue, queue, cursors,
// segment) with the back end that the server name selects, until operation
// 4 has been answered or the queue is gone. The exit status: 0, or 1 when
// the arguments or the segment are not usable.
int CPIServeProgram(int argc, char **argv, const char *server);
