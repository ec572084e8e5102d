// Layout of a database file's header block 0: owner word, write counter,
// free-list head, kind and version bytes, block size, FileTop, the first
// blocks of the 220 sub-files, the fill pages of the 20 record sub-files,
// the cipher flag and the 13-byte database key field. Also the session's key
// field, which every newly created file receives.
#pragma once
#include <cstdint>

enum : int {
  DB_BLOCK_SIZE = 1024,
  DB_SUBFILES = 220,         // 0-19 record sub-files, 20-219 B-tree indexes
  DB_RECORD_SUBFILES = 20,
  DB_KEY_FIELD_SIZE = 13,
  DB_KIND_DATABASE = 2,
  DB_VERSION = 4,
};

// Byte offsets of the header fields.
enum : int {
  DBH_OWNER = 0,         // int16, -1 for the header and free blocks
  DBH_COUNTER = 2,       // int16 write counter (every block has one here)
  DBH_FREE_HEAD = 4,     // int32 first free block, -1 none (a free block's next link)
  DBH_KIND = 8,          // uint8, 2 = database file
  DBH_VERSION = 9,       // uint8 DBIO version, 4
  DBH_BLOCK_SIZE = 10,   // int16, 1024
  DBH_FILE_TOP = 12,     // int32 number of blocks in the file
  DBH_FIRST_BLOCKS = 16, // int32 x 220 first block (root) of each sub-file
  DBH_FILL_PAGES = 896,  // int32 x 20 fill page of each record sub-file
  DBH_CRYPT_FLAG = 976,  // int16, 1 = records enciphered
  DBH_KEY_FIELD = 978,   // 13 bytes copied from the session's key field
  DBH_UNUSED = 991,      // 33 bytes of zeros
};

// Fills a 1024-byte image with the header of a new, empty database file.
void XFBuildHeader(uint8_t *block, const uint8_t *keyField);
// Checks the header bytes: 0 and *fileTop when the version byte is 4 and the
// file has at least its header block, else 1029.
int16_t XFCheckHeaderImage(const uint8_t *block, int32_t *fileTop);

// The session's 13-byte key field (zeros until set), copied into the header
// of every file this process creates.
void XFSetSessionKey(const uint8_t *key13);
const uint8_t *XFSessionKey();

// Field access of a header image (little-endian).
int32_t DBHFirstBlock(const uint8_t *block, int subfile);
void DBHSetFirstBlock(uint8_t *block, int subfile, int32_t first);
int32_t DBHFillPage(const uint8_t *block, int subfile);
void DBHSetFillPage(uint8_t *block, int subfile, int32_t page);
