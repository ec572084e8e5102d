// The set work file: the members of the session's named sets, written one
// after another into a database file of 1024-byte blocks of its own
// ("vaksett" with a per-process suffix in the work path; the name never
// ends in four digits, so it takes no part in locking and its blocks take
// the plain path inside transactions too). Blocks 1 and up hold members
// only. A set's members have one size, never span two blocks, and the
// first one starts at a multiple of the member size. A member, in the file
// and in the buffers given here, is per item:
//   0 server number | 1 state (1 a record, 2 none) | 2, 3 reserved |
//   4 the item's address (address length bytes; a record: int32 block,
//   int16 slot, 2 reserved)
#pragma once
#include <cstdint>

#include "interpreter/sets/set_table.h"

enum : int { XS_SET_BLOCK = 1024, XS_ITEM_HEADER = 4 };
enum : int16_t { XS_ERR_END_OF_SET = 8001 };

// Creates the file (header block only), opens it and allocates block 1;
// the write position goes to block 1 offset 0. On failure the file name is
// argument 5 and the error is returned (not raised).
int16_t XSSetFileCreate();
// Closes the file and, with remove set (and no earlier failure to renew
// it), deletes it; safe to call twice.
void XSSetFileRelease(bool remove = true);
// The file's name ("" when none) and its open slot (null when none).
const char *XSSetFileName();
struct XFILE;
XFILE *XSSetFile();
// The write position.
int32_t XSSetWriteBlock();
int16_t XSSetWriteOffset();

// Fills a kind-1 template for a set about to be written and loads the
// write block; 0 or the block's error.
int16_t XSSetBeginWrite(SetEntry *t, const char *name, int nameLength, int itemCount, const int16_t *fileNumbers,
                        const int16_t *recordLengths, const int16_t *addressLengths, const uint8_t *servers);
// Appends one member (memberSize bytes, layout above) at the write
// position; 0 or a block error. The writer adds 1 to t->lastMember after it.
int16_t XSSetAppendMember(SetEntry *t, const uint8_t *member);
// After a writer's last member: the current block is written back unless
// it is the newest.
void XSSetReleaseBlock();

// Where a reader of a set stands.
struct SetReadCursor {
  int32_t block = 0;
  int16_t offset = 0;
  int32_t index = -1;
};
// Opens the set for reading from its current member; 7029 (name pushed)
// when its item count is not the expected one.
int16_t XSSetOpenRead(SetEntry *e, int expectedItems, SetReadCursor *cursor);
// Reads the next member into member (memberSize bytes); 0, 8001 at the
// end, or a block-read error.
int16_t XSSetNextMember(SetEntry *e, SetReadCursor *cursor, uint8_t *member);
