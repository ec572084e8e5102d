// The data manager's directives and the one-shot system override (see
// dm_directives.h).
#include "dictionary/directory/dm_directives.h"

#include <cstdio>

#include "dictionary/changes/change_log.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"

namespace {

// Reports and changes the counters in the root directory's header, and keeps the one-shot override
// flag. Both setters hand their change to underLock, which takes the lock if needed, applies the
// change in memory, writes the header if the change returns true and unlocks. The override is
// separate from this and touches no directory.
constexpr int16_t kLowestFileNumber = 1, kHighestFileNumber = 9999;
bool sysOverride = false;

// Runs change under the exclusive dictionary lock when the dictionary is
// shared between agents (the cache is brought up to date first), then
// writes the system record.
template <class Change>
int16_t underLock(Change change) {
  DirTable &t = DIRTable();
  DictObject *root = t.rootObject;
  if (!root || !DIRRootEntry()) return EC_DIRECTORY_NOT_OPEN;
  bool locked = false;
  if (t.multiUserCreate) {
    int16_t rc = DIRLockExclusive(root);
    if (rc != 0) return rc;
    locked = true;
  }
  bool write = change(*DIRRootEntry(), t);
  // The header is written while the lock is still held, and the lock is released even when writing
  // fails.
  int16_t rc = write ? DIRWriteHeader(root) : int16_t(0);
  if (locked) DIRReleaseExclusive();
  return rc;
}

}  // namespace

void DMChkSys() {
  DirEntry *root = DIRRootEntry();
  if (!root) return;
  std::fprintf(stderr, "*** DMChkSys ***\n   Next User FileNumber %d, allocated %s.\n", root->header.nextFileNumber,
               DIRTable().allocationDirection == 1 ? "Ascending" : "Descending");
  std::fflush(stderr);
}

int16_t DMSetSys(int16_t number, char letter) {
  return underLock([&](DirEntry &root, DirTable &t) {
    DMChkSys();
    std::fprintf(stderr, "\n*** DMSetSys ***\n");
    // A number outside the range leaves the counter alone, but the direction is still set and the
    // header written: 12000 with 'd' only turns the direction to descending.
    if (number >= kLowestFileNumber && number <= kHighestFileNumber) root.header.nextFileNumber = number;
    t.allocationDirection = letter == 'd' ? -1 : 1;
    DMChkSys();
    return true;
  });
}

int16_t DMSetLogSeqNo(long number) {
  return underLock([&](DirEntry &root, DirTable &t) {
    long old = t.cachedSequence;
    // The upper bound is tested on the long, before the casts to 32 bits. With 500 as the old
    // number, 400 changes nothing and returns false, so no header is written.
    bool higher = number > old && number <= INT32_MAX;
    long now = higher ? number : old;
    std::fprintf(stderr, "\n*** DMSetLogSeqNo ***\n   Old Log Sequence No. %ld, New Log Sequence No. %ld.\n", old, now);
    std::fflush(stderr);
    if (higher) {
      // The session's copy and the header move together, as the next call compares against the
      // copy.
      t.cachedSequence = int32_t(number);
      root.header.changeLogSequence = int32_t(number);
    }
    return higher;
  });
}

void DIRSetSysOverride(int on) { sysOverride = on != 0; }

bool DIRSysOverride() { return sysOverride; }

bool DIRTakeSysOverride() {
  bool was = sysOverride;
  sysOverride = false;
  return was;
}
