// The before-image log ("log manager" yes): before a commit's copy-back
// overwrites a block of a database file, the block's current contents are
// written to the log vakbilog.vak in the database path (a database file of
// the plain path, never locked or journalled, mode 0660), so that the next
// logged commit of any agent can undo a copy-back whose process died.
//
// Block 1, the log header (little-endian):
//   offset size  field
//        0    2  1
//        2    2  0
//        4    2  mark 0xDDDD (any other value: 8904 at open)
//        6    2  state: 2 idle, 1 a logged copy-back in progress
//        8    4  transaction count of the log (0 at creation)
//       12    4  block of the begin record of the last logged transaction (-1 at creation)
//       16    2  its slot (0 at creation)
//       20    4  -1
//       24    2  0
//       28    4  restore counter: +1 for every restore (0 at creation)
//
// Record sub-file 0 holds 84-byte records (little-endian, bytes not listed 0):
//   offset size  field
//     1,2  1+2  1, mark: 0xAAAA begin, 0xBBBB before-image, 0xCCCC end
//     7,8  1+4  1, transaction count of the log
//   15,16  1+4  1, time of the begin (seconds since 1970)
//   21,22  1+2  1, event: 4 begin, 6 before-image, 8 end; 9 a restored begin
//   25,26  1+2  1, user slot of the writer
//   29,30  1+2  1, user id of the process
//   33,34  1+2  1, group id of the process
//   37,38  1+2  1, 1 (255 until the first event)
//   41,42  1+2  1, 2 (255 until the first event)
//   45,46  1+2  1, database file number
//      48    2  directory of the file (0: directory 1, as in the journal)
//   51,52  1+4  1, block number
//   59,60  1+4  1, log block holding the before-image
//   67,68  1+4  1, the file's size in blocks before the copy-back
//      82    1  1
// Begin and end records repeat the last before-image's fields 46 to 68.
//
// Locks: log lock A, the first byte of the range of (file 0, block 1) in
// vaklock.vak, held from a logged begin to its end; log lock B, of (file 0,
// block 2), held while the header is inspected.
#pragma once
#include <cstdint>

#include "storage/files/buffer_cache.h"
#include "storage/records/record_address.h"

constexpr const char *LOG_FILE_NAME = "vakbilog.vak";

enum : int {
  LOG_SESSION_START = 2,
  LOG_SESSION_END = 3,
  LOG_BEGIN = 4,
  LOG_IMAGE = 6,
  LOG_IMAGE_ALT = 7,
  LOG_END = 8,
  LOG_END_ALT = 9,
  LOG_RESTORED = 9,
};
enum : uint16_t { LOG_MARK_HEADER = 0xDDDD, LOG_MARK_BEGIN = 0xAAAA, LOG_MARK_IMAGE = 0xBBBB, LOG_MARK_END = 0xCCCC };
enum : int16_t { LOG_STATE_BUSY = 1, LOG_STATE_IDLE = 2 };
enum : int {
  LOG_RECORD_SIZE = 84,
  LOG_HEADER_BLOCK = 1,
  LOG_HEADER_SIZE = 32,
};
enum : int16_t {
  LOG_ERR_EVENT = 8900,
  LOG_ERR_NOT_BUSY = 8901,
  LOG_ERR_OPEN = 8903,
  LOG_ERR_MARK = 8904,
  LOG_ERR_OTHER_TRANSACTION = 8906,
};

struct LOGHeader {
  uint16_t mark = LOG_MARK_HEADER;
  int16_t state = LOG_STATE_IDLE;
  int32_t count = 0;
  RecordAddress begin{-1, 0};
  int32_t restores = 0;
};

struct LOGRecord {
  uint16_t mark = 0;
  int32_t count = 0;
  int32_t time = 0;
  int16_t event = 0;
  int16_t slot = 0;
  int16_t user = 0;
  int16_t group = 0;
  int16_t word38 = 255;
  int16_t word42 = 255;
  int16_t file = 0;
  int16_t dir = 0;
  int32_t block = -1;
  int32_t logBlock = -1;
  int32_t fileTop = 0;
};

// The stored bytes and back (the decoders read only the fields above).
void LOGEncodeHeader(const LOGHeader &h, uint8_t *out);  // LOG_HEADER_SIZE bytes
LOGHeader LOGDecodeHeader(const uint8_t *in);
void LOGEncodeRecord(const LOGRecord &r, uint8_t *out);  // LOG_RECORD_SIZE bytes
LOGRecord LOGDecodeRecord(const uint8_t *in);

// Opens the log of the database (created when missing) for this user slot;
// 0, 8903 or 8904 (raised with the name as argument 5).
int16_t LOGOpen(const char *name, int, int, int16_t slot);
void LOGClose();
bool LOGIsOpen();
// Creates a new log: a database file whose first block is the header.
int16_t LOGCreate(const char *name);
// Opens the log again and reads its header from disk.
int16_t LOGRefresh();

// An event (see the enum) for a block of a database file: writes
// "LogFilenum-> %d. LogBlkNum-> %ld.\n" to standard error first. 0 or the
// code raised: 2010 when the begin cannot be made (locks, a restore since the
// transaction began, a restore run now), 8900, 8901.
int16_t LOGEvent(int event, int16_t file, int32_t block, BIOBuffer *buffer);
// The before-image of buffer's block of database file (file, dir), whose size
// before the copy-back was fileTop blocks; 0 or the code.
int16_t LOGImage(int16_t file, int16_t dir, int32_t fileTop, BIOBuffer *buffer);
// Puts what was logged on disk ("deferred writes" no).
int16_t LOGSync();
// Gives up lock A of a begun log whose copy-back failed: the log stays busy,
// and the next begin of any agent undoes what was copied.
void LOGAbandon();
// Whether this process holds a begun log transaction.
bool LOGBegun();

// At a transaction's begin: the restore counter from disk.
void LOGStartTransaction();
// At a commit that logged nothing: the begin's checks (2010 when a restore
// ran since the transaction began or runs now); 0 otherwise.
int16_t LOGCommitCheck();
// Undoes the logged transaction of the header (the header is updated by the
// caller); 0, or 2010 when it cannot be completed.
int16_t LOGRestore(LOGHeader *header);
// A recovery that completes the dead user's commit from its journal: when
// the log is busy with that user's begin, its begin record becomes event 9,
// the restore counter goes up and the log is idle (the journal's complete
// after-images win over the before-images).
void LOGRecoveredUser(int16_t user);
