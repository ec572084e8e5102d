// The user's journal vaktrans.<slot>: a database file whose blocks other
// than block 0 hold shadow copies and whose record sub-file 0 holds the
// 28-byte journal records of the commits (begin, one per shadowed block,
// end). Also the journal records themselves, their bytes and their writing.
//
// A journal record, 28 bytes, little-endian:
//   offset size  field
//        0    2  mark: AAAA begin, BBBB block, CCCC committed end, DDDD pending end
//        2    2  zeros
//        4    4  user id ("audit updates"), else 0
//        8    4  time, seconds since 1970, taken at the begin record
//       12    4  commit number
//       16    2  database file number (2 in begin and end records)
//       18    2  directory of the file (0: directory 1)
//       20    4  block records: the database block
//       24    4  block records: the journal block that holds the shadow copy
#pragma once
#include <cstdint>

#include "storage/records/record_store.h"

enum : uint16_t {
  MU_MARK_BEGIN = 0xAAAA,
  MU_MARK_BLOCK = 0xBBBB,
  MU_MARK_COMMITTED = 0xCCCC,  // end of a completed commit
  MU_MARK_PENDING = 0xDDDD,    // end of a commit whose copy-back is pending
};
enum : int {
  MU_JOURNAL_RECORD = 28,
  MUJ_MARK = 0,
  MUJ_USER = 4,
  MUJ_TIME = 8,
  MUJ_COMMIT = 12,
  MUJ_FILE = 16,
  MUJ_DIR = 18,
  MUJ_BLOCK = 20,
  MUJ_LOCATION = 24,
};

struct MUJournalRecord {
  uint16_t mark = 0;
  int32_t user = 0;         // user id with "audit updates", else 0
  int32_t time = 0;         // seconds since 1970, taken at the begin record
  int32_t commit = 0;       // commit number
  int16_t file = 2;         // database file number; 2 in begin and end records
  int16_t dir = 0;          // directory of the file: 0 directory 1, else its number
  int32_t block = 0;        // block records: the database block
  int32_t location = 0;     // block records: the journal block of the shadow copy
};

// The 28 bytes of a record (little-endian) and back.
void MUEncodeJournalRecord(const MUJournalRecord &r, uint8_t *out);
MUJournalRecord MUDecodeJournalRecord(const uint8_t *in);

// Opens the journal of slot into *es: create 1 makes a fresh one (mode
// 0660), 2 opens an existing one or creates it, 0 opens an existing one
// only. 0, 8828 (name too long) or 8824 (raised with "AUDIT" and the path).
int16_t MUOpenJournal(int slot, int create, ESFILE *es);
void MUCloseJournal(ESFILE *es);
// Writes the journal's dirty buffers (and with "deferred writes" no, forces
// them to disk). 0 or the write's code.
int16_t MUSyncJournal(ESFILE *es);

// Reads the next record of a scan: 0, 2003 at the end, 8840 for a record
// that is not 28 bytes long, or the read's code.
int16_t MUReadJournalRecord(ESFILE *es, MUJournalRecord *r, RecordAddress *address);

// Writes the commit records of the lock list's shadow copies into the
// active journal: begin (counter 0 incremented into *commit), one block
// record per shadow copy, the end (0xDDDD with "automatic recovery", else
// 0xCCCC); flushes the journal. *begin and *end get the addresses (TblockNum
// -1 when not written). 0, 8831 (commit number at its maximum) or 8812.
int16_t MUWriteCommitRecords(RecordAddress *begin, RecordAddress *end, int32_t *commit);
// Rewrites the end record at end with the mark 0xCCCC and flushes; 0 or 8812.
int16_t MUMarkCommitted(ESFILE *es, const RecordAddress &end);
