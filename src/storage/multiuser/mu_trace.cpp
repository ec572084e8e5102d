// The user trace, the per-slot lock trace and the running B-tree operation.
#include "storage/multiuser/mu_trace.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_counters.h"
#include "storage/multiuser/mu_state.h"
#include "runtime/os/os_services.h"

namespace {

// Collects what the trace lines need in one process-wide record and appends the lines to two text
// files. The request and note functions only store values; MUTraceLine later formats them together
// with the live state in MU(), so each must be called before the line it describes. The user trace
// is opened and closed for each line, while the lock trace stays open between MUOpenLockTrace and
// MUCloseLockTrace. A trace that cannot be opened is skipped without an error.
struct TraceState {
  int mode = -1;                // last request
  int file = -1;
  int32_t block = -1;
  int16_t opCode = 0;           // running B-tree operation
  double beginTime = 0;         // transaction begin, seconds
  int32_t counterAtBegin = 0;   // counter 2 at the begin of the transaction
  int32_t counterAtEnd = 0;     // counter 2 after the end line's increment
  int32_t counterAtFailure = 0; // counter 2 read at the end when a reason was set
  int32_t heldAtEnd = 0;
  int32_t endingTransaction = 0;
  int32_t counterAtStart = -1;  // counter 2 when the layer started
  FILE *lockTrace = nullptr;
};
TraceState trace;

double now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

// Packs local time into decimal digits: 14:07:09 becomes 140709 and 09:05:00 becomes 90500. Both
// values come from one clock reading, so they cannot straddle midnight.
void dateAndTime(int *date, int *timeOfDay) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  *date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  *timeOfDay = tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
}

// Opens a trace for appending; a new file gets mode 0660.
FILE *openAppend(const char *name) {
  int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, "a");
  // Once fdopen succeeds the stream owns the descriptor, so it is closed here only on failure.
  if (!f) close(fd);
  return f;
}

}  // namespace

void MUTraceOperation(int16_t code) { trace.opCode = code; }
int16_t MUCurrentOperation() { return trace.opCode; }

void MUUserTrace(int end) {
  int32_t counter = 0;
  // If the counter cannot be read, an end line repeats the value from the start and a start line
  // shows -1.
  if (MUCounter(MU_COUNTER_READ, MU_COUNTER_TRACE, &counter) != 0) counter = end ? trace.counterAtStart : -1;
  if (end == 0) trace.counterAtStart = counter;
  FILE *f = openAppend("vusertrc.vak");
  if (!f) return;
  int date = 0, timeOfDay = 0;
  dateAndTime(&date, &timeOfDay);
  std::fprintf(f, "%3d %1d %4d %4d %8d %6d %s\n", MU().slot, end, trace.counterAtStart, end ? counter : -1, date,
               timeOfDay, OSWorkPath());
  std::fclose(f);
}

void MUOpenLockTrace() {
  MUCloseLockTrace();
  // The name carries the slot number, so the slot must be assigned before this is called.
  std::string name = "vlocktrc." + std::to_string(MU().slot);
  trace.lockTrace = openAppend(name.c_str());
  trace.mode = trace.file = -1;
  trace.block = -1;
  trace.opCode = 0;
}

void MUCloseLockTrace() {
  if (trace.lockTrace) std::fclose(trace.lockTrace);
  trace.lockTrace = nullptr;
}

void MUTraceRequest(int mode, int f, int32_t b) {
  trace.mode = mode;
  trace.file = f;
  trace.block = b;
}

void MUTraceNoteBegin() {
  int32_t counter = 0;
  if (MUCounter(MU_COUNTER_READ, MU_COUNTER_TRACE, &counter) == 0) trace.counterAtBegin = counter;
  trace.beginTime = now();
}

// MUFinishTransaction sets the current transaction to 0 before a commit's records and releases the
// locks before the end line is written. The number and lock count are therefore copied here first.
void MUTraceNoteEnd(int32_t transaction) {
  trace.endingTransaction = transaction;
  trace.heldAtEnd = MU().heldLocks;
  int32_t counter = 0;
  if (MU().lockReason != 0 && MUCounter(MU_COUNTER_READ, MU_COUNTER_TRACE, &counter) == 0)
    trace.counterAtFailure = counter;
}

void MUTraceLine(int code) {
  if (!trace.lockTrace) return;
  const MUState &s = MU();
  if (code == 2) {
    int32_t counter = 0;
    // The end line advances the shared counter, whereas begin and failure only read it. If this
    // fails, the previous value is printed again.
    if (MUCounter(MU_COUNTER_INCREMENT, MU_COUNTER_TRACE, &counter) == 0) trace.counterAtEnd = counter;
    int date = 0, timeOfDay = 0;
    dateAndTime(&date, &timeOfDay);
    // Hundredths of a second: 1.25 s gives 125.
    int elapsed = int((now() - trace.beginTime) * 100.0);
    std::fprintf(trace.lockTrace, "%2d %3d %2d %3d %3d %2d %3d %1d %2d %2d\n", s.slot, trace.endingTransaction,
                 trace.counterAtBegin, trace.counterAtEnd, trace.counterAtFailure, trace.heldAtEnd, elapsed, timeOfDay,
                 s.lockReason, -1);
  } else {
    // A busy try adds 10 to the mode, so a request of mode 1 shows as 11.
    std::fprintf(trace.lockTrace, "%2d %3d %2d %3d %3d %2d %1d %1d %2d %2d\n", s.slot, s.transNumber,
                 trace.mode + (code == EC_LOCK_HELD ? 10 : 0), trace.file, int(trace.block), int(s.heldLocks), 0, 0,
                 s.lockReason, trace.opCode);
  }
  // Flushed after each line, so that lines already written are not lost in the stream's buffer if
  // the process is killed.
  std::fflush(trace.lockTrace);
}
