// Dictionary coherence between agents: the shared and exclusive dictionary
// lock with the refresh of this process's caches, and the change log
// (database file 87 of directory 1) with one ChangeRecord per changed
// object.
//
// ChangeRecord, stored length 152 + n, built in a 472-byte buffer preset to
// 1. Every field follows a presence byte (1 value, 2 null); integers are
// little-endian.
//   off  type      field                         off  type      field
//     3  u8        presence                       95  u8        presence
//     4  int32     change-log sequence number     96  int32     index entry block
//     9  u8        presence                      101  u8        presence
//    10  int16     change kind                   102  int16     index entry slot
//    12  u8        presence                      107  u8        presence
//    13  char[18]  object name (blank-padded)    108  int32     descriptor block
//    31  u8        presence                      113  u8        presence
//    32  int16     object kind                   114  int16     descriptor slot
//    34  u8        presence                      117  u8        presence (2: no file)
//    35  char[18]  owner's name                  118  int16     data file number
//    53  u8        presence                      123  u8        presence
//    54  int16     owner's kind                  124  double    date yyyymmdd
//    56  u8        presence                      132  u8        presence
//    57  char[18]  directory name                133  char[8]   time hhmmsscc
//    75  u8        presence                      141  u8        presence
//    76  int16     directory number              142  int16     session user
//    79  u8        presence                      145  u8        presence
//    80  int32     object sequence (id & 0xFFFF) 146  int16     session group
//    87  u8        presence                      149  u8        presence
//    88  int32     owner sequence                150  int16     text length n
//                                                152  n bytes   captured statement text
// Index 20 of file 87 keys the records by sequence number (int32, type 5),
// index 21 by object name (18 characters, type 65).
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

enum : int {
  DD_CHANGE_CREATED = 1,
  DD_CHANGE_ERASED = 2,
  DD_CHANGE_DESCRIPTOR = 3,
  DD_CHANGE_RIGHTS = 4,
  DD_CHANGE_RENAMED_FROM = 5,
  DD_CHANGE_RENAMED_TO = 6,
  DD_CHANGE_COMPILED = 7,
  DD_CHANGE_UNCOMPILED = 8,
  DD_CHANGE_MEMBER_ERASED = 9,
  DD_CHANGE_INDEX_MADE = 10,
  DD_CHANGE_INDEX_DROPPED = 11,
};

enum : int {
  CR_BUFFER_SIZE = 472,
  CR_FIXED_SIZE = 152,
  CR_TEXT_MAX = CR_BUFFER_SIZE - CR_FIXED_SIZE,
  CR_SEQUENCE = 4,
  CR_KIND = 10,
  CR_NAME = 13,
  CR_OBJECT_KIND = 32,
  CR_OWNER_NAME = 35,
  CR_OWNER_KIND = 54,
  CR_DIR_NAME = 57,
  CR_DIR_NUMBER = 76,
  CR_OBJECT_SEQ = 80,
  CR_OWNER_SEQ = 88,
  CR_INDEX_BLOCK = 96,
  CR_INDEX_SLOT = 102,
  CR_DESC_BLOCK = 108,
  CR_DESC_SLOT = 114,
  CR_FILE_NUMBER = 118,
  CR_DATE = 124,
  CR_TIME = 133,
  CR_USER = 142,
  CR_GROUP = 146,
  CR_TEXT_LENGTH = 150,
  CR_TEXT = 152,
  CR_PRESENT = 1,
  CR_NULL = 2,
  CHANGE_LOG_FILE = 87,
  CHANGE_LOG_BY_SEQUENCE = 20,
  CHANGE_LOG_BY_NAME = 21,
};

// The values of one change record.
struct ChangeRecordFields {
  int32_t sequence = 0;
  int16_t kind = 0;
  const char *name = "";
  int16_t objectKind = 0;
  const char *ownerName = "";
  int16_t ownerKind = 0;
  const char *directoryName = "";
  int16_t directoryNumber = 0;
  int32_t objectSequence = 0;
  int32_t ownerSequence = 0;
  RecordAddress indexAddress;
  RecordAddress descriptorAddress;
  bool hasFileNumber = false;
  int16_t fileNumber = 0;
  double date = 0;       // yyyymmdd
  char time[9] = {};     // eight digits
  int16_t user = 0;
  int16_t group = 0;
  const char *text = "";
  int textLength = 0;
};

// Builds the record into the 472-byte buffer; its stored length. Change
// kind 9 is stored as 2 without text; a text longer than the buffer's room
// is cut.
int CRBuild(uint8_t *record, const ChangeRecordFields &fields);
// Today's date as yyyymmdd and the time now as eight digits hhmmsscc.
double CRToday();
void CRTimeNow(char out[9]);

// The dictionary lock. DIRLockShared takes the shared lock unless a lock is
// held; 3043 when the dictionary changed since the cache caught up (the
// lock stays held and the caller refreshes). DIRLockExclusive (a held
// shared lock is given back first) takes the exclusive lock and brings the
// cache up to date; 7780 when the object given no longer exists then.
int16_t DIRLockShared();
void DIRReleaseShared();
int16_t DIRLockExclusive(DictObject *object);
// Writes every open directory's files through and gives the exclusive
// lock back.
void DIRReleaseExclusive();
// Writes every open directory's files through (the first error).
int16_t DIRFlushDirectories();

// Writes the change record of an object (and, for change kind 1 of an
// entity set, relationship of kind 7, document, form or in-core entity
// set, one per member); the directory object may be null. Errors are
// raised; the change itself stands.
int16_t DIRLogChange(DictObject *object, DictObject *directory, int changeKind);
// Applies the change records not yet seen.
int16_t DIRRefreshFromLog();
// The open directory of a change record by its blank-padded name and its
// number (its own object), its header re-read unless it is the root; null
// with *code 3003 when it is not open.
DictObject *DIRFindDirForLog(const char *paddedName, int directoryNumber, int16_t *code);
// Clears the refreshed marks of every directory; rereads a directory's
// index and descriptors afresh once per refresh; drops the cached blocks
// of a database file of directory 1.
void DIRClearRefreshMarks();
int16_t DIRReopenIndex(DictObject *object);
int16_t DIRDropFileCache(int fileNumber);

// Fills the coherence hooks of the dictionary core (lock, change-log
// switch, logging).
void DIRInstallCoherence();
