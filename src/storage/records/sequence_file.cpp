// The sequence file: opening it, the locked read-modify-write of one slot,
// and the statement that switches slots on and off or sets their values.
#include "storage/records/sequence_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/multiuser/mu_retry.h"
#include "runtime/start/options.h"
#include "runtime/values/values.h"

namespace {

constexpr const char *kFileName = "sequence.vak";

int seqFd = -1;
// Off flags of slots 0 to 9,998: every slot is on at process start.
bool disabled[SEQ_USABLE_SLOTS];
double lastValue = 0;

int fail(int slot, const char *reason) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", slot);
  ERRPushText(ERR_SLOT_SUBJECT, number);
  ERRPushText(ERR_SLOT_CAUSE, reason);
  ERRRaise(EC_SEQUENCE_ACCESS);
  lastValue = 0;
  return 0;
}

void reportRefusal(int error) { std::fprintf(stderr, "errno=%d\n", error); }

bool positionAt(off_t at) { return lseek(seqFd, at, SEEK_SET) == at; }

// Locks the slot's 8 bytes. The wait is the multi-user lock time-out: with
// a negative "timeout" the kernel waits (a deadlock it reports is tried
// again after the retry pause); otherwise the lock is tried with retry
// pauses until "timeout" seconds have passed (0: one try). True when held.
bool lockSlot(off_t at) {
  const int timeout = CNFNumber(OPT_TIMEOUT);
  int retry = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout < 0 ? 0 : timeout);
  for (;;) {
    if (!positionAt(at)) {
      reportRefusal(errno);
      return false;
    }
    if (lockf(seqFd, timeout < 0 ? F_LOCK : F_TLOCK, SEQ_SLOT_SIZE) == 0) return true;
    const int e = errno;
    if (e == EINTR) continue;
    if (e == EDEADLK) {
      reportRefusal(e);
    } else if (timeout >= 0 && (e == EACCES || e == EAGAIN)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        reportRefusal(e);
        return false;
      }
    } else {
      reportRefusal(e);
      return false;
    }
    MURetryPause(retry++);
  }
}

bool unlockSlot(off_t at) {
  if (!positionAt(at) || lockf(seqFd, F_ULOCK, SEQ_SLOT_SIZE) != 0) {
    reportRefusal(errno);
    return false;
  }
  return true;
}

bool readSlot(off_t at, double *v) {
  uint8_t bytes[SEQ_SLOT_SIZE];
  if (FIOReadAt(seqFd, bytes, sizeof bytes, at) != ssize_t(sizeof bytes)) return false;
  *v = BYTGetDoubleLE(bytes);
  return true;
}

bool writeSlot(off_t at, double v) {
  uint8_t bytes[SEQ_SLOT_SIZE];
  BYTPutDoubleLE(bytes, v);
  return FIOWriteAt(seqFd, bytes, sizeof bytes, at);
}

bool usable(int slot) { return slot >= 0 && slot < SEQ_USABLE_SLOTS; }

// The text of a text value without trailing blanks; false for other types.
bool textOf(const ValueDescriptor &v, const uint8_t **text, int *n) {
  if (v.type & VAL_COUNTED_BIT) {
    if (v.data == nullptr || v.length < 0) return false;
    int count = BYTGet16LE(v.data);
    if (count < 0) count = 0;
    if (count > v.length) count = v.length;
    *text = v.data + 2;
    *n = count;
  } else if ((v.type & ~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT)) == VAL_CHAR && v.data != nullptr) {
    *text = v.data;
    *n = v.length;
  } else {
    return false;
  }
  while (*n > 0 && (*text)[*n - 1] == ' ') --*n;
  return true;
}

bool isWord(const uint8_t *text, int n, const char *word) {
  if (size_t(n) != std::strlen(word)) return false;
  for (int i = 0; i < n; ++i)
    if (std::tolower(text[i]) != word[i]) return false;
  return true;
}

}  // namespace

int16_t SEQOpen() {
  SEQClose();
  int fd = FIOOpen(kFileName, O_RDWR);
  if (fd < 0 && errno == ENOENT) {
    fd = FIOOpen(kFileName, O_RDWR | O_CREAT | O_EXCL, 0660);
    if (fd >= 0) {
      // A new file is all zeros: writing its last slot makes it full length.
      uint8_t zeros[SEQ_SLOT_SIZE] = {};
      if (!FIOWriteAt(fd, zeros, sizeof zeros, SEQ_FILE_SIZE - SEQ_SLOT_SIZE)) {
        FIOClose(fd);
        unlink(kFileName);
        fd = -1;
      }
    } else if (errno == EEXIST) {
      // Another agent created it in the meantime.
      fd = FIOOpen(kFileName, O_RDWR);
    }
  }
  for (bool &d : disabled) d = false;
  if (fd < 0) {
    ERRPushText(ERR_SLOT_SUBJECT, kFileName);
    ERRRaise(EC_SEQUENCE_FILE);
    return EC_SEQUENCE_FILE;
  }
  seqFd = fd;
  return 0;
}

void SEQClose() {
  if (seqFd >= 0) FIOClose(seqFd);
  seqFd = -1;
}

int SEQAccess(int mode, int slot, double *value) {
  lastValue = 0;
  if (mode < SEQ_NEXT || mode > SEQ_READ) return fail(slot, "an invalid access");
  if (!usable(slot)) return fail(slot, "an invalid slot number");
  if (mode == SEQ_TEST) return disabled[slot] ? -1 : 1;
  if (mode == SEQ_NEXT && disabled[slot]) return -1;
  if (seqFd < 0) return fail(slot, "file \"sequence.vak\" not found");

  const off_t at = off_t(slot) * SEQ_SLOT_SIZE;
  if (!lockSlot(at)) return fail(slot, "a lock error");

  const char *reason = nullptr;
  double v = mode == SEQ_WRITE ? *value : 0;
  if (mode == SEQ_NEXT || mode == SEQ_READ) {
    if (!readSlot(at, &v))
      reason = "a read error";
    else if (mode == SEQ_NEXT && !(v > 0 && std::isfinite(v) && v + 1 > v))
      // Not above 0, or so large that adding 1 would hand it out again.
      reason = "not properly initialized";
  }
  if (!reason && (mode == SEQ_NEXT || mode == SEQ_WRITE) && !writeSlot(at, mode == SEQ_NEXT ? v + 1 : v))
    reason = "a write error";

  if (reason) {
    unlockSlot(at);
    return fail(slot, reason);
  }
  if (!unlockSlot(at)) return fail(slot, "an unlock error");
  *value = v;
  lastValue = v;
  return 1;
}

int16_t SEQCheckSlot(int slot) {
  if (slot == -1 || usable(slot)) return 0;
  fail(slot, "an invalid slot number");
  return EC_SEQUENCE_ACCESS;
}

int16_t SEQSetSlots(int slot, const ValueDescriptor &given) {
  const bool all = slot == -1;
  if (int16_t rc = SEQCheckSlot(slot)) return rc;
  ValueDescriptor v = given;

  const uint8_t *text;
  int n;
  if (v.state == VAL_STATE_VALUE && textOf(v, &text, &n)) {
    if (isWord(text, n, "on")) {
      lastValue = 0;
      if (all) {
        for (bool &d : disabled) d = false;
        return 0;
      }
      disabled[slot] = false;
      double current = 0;
      return SEQAccess(SEQ_READ, slot, &current) ? 0 : 8285;
    }
    if (isWord(text, n, "off")) {
      lastValue = 0;
      if (all)
        for (bool &d : disabled) d = true;
      else
        disabled[slot] = true;
      return 0;
    }
    // Another text gives no value to write.
    ERRRaise(EC_BAD_SEQUENCE_VALUE);
    return EC_BAD_SEQUENCE_VALUE;
  }

  uint8_t number[8];
  ValueDescriptor target{VAL_DOUBLE, VAL_STATE_NULL, -1, 8, number};
  if (v.state == VAL_STATE_VALUE) VALConvert(&v, &target);
  double value = target.state == VAL_STATE_VALUE ? BYTGetDoubleLE(number) : 0;
  if (target.state != VAL_STATE_VALUE || !(value > 0)) {
    ERRRaise(EC_BAD_SEQUENCE_VALUE);
    return EC_BAD_SEQUENCE_VALUE;
  }
  for (int s = all ? 0 : slot; s <= (all ? SEQ_USABLE_SLOTS - 1 : slot); ++s) {
    double w = value;
    if (!SEQAccess(SEQ_WRITE, s, &w)) return EC_SEQUENCE_ACCESS;
  }
  return 0;
}

double SEQLastValue() { return lastValue; }
