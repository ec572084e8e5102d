// The header block of a database file: building the image of a new file,
// checking a header read from disk, and the session's key field.
#include "storage/files/db_header.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"

static uint8_t sessionKey[DB_KEY_FIELD_SIZE];

void XFSetSessionKey(const uint8_t *key13) {
  if (key13)
    std::memcpy(sessionKey, key13, DB_KEY_FIELD_SIZE);
  else
    std::memset(sessionKey, 0, DB_KEY_FIELD_SIZE);
}

const uint8_t *XFSessionKey() { return sessionKey; }

void XFBuildHeader(uint8_t *block, const uint8_t *keyField) {
  std::memset(block, 0, DB_BLOCK_SIZE);
  BYTPut16LE(block + DBH_OWNER, 0xFFFF);
  BYTPut16LE(block + DBH_COUNTER, 0);
  BYTPut32LE(block + DBH_FREE_HEAD, 0xFFFFFFFFu);
  block[DBH_KIND] = DB_KIND_DATABASE;
  block[DBH_VERSION] = DB_VERSION;
  BYTPut16LE(block + DBH_BLOCK_SIZE, DB_BLOCK_SIZE);
  BYTPut32LE(block + DBH_FILE_TOP, 1);
  for (int i = 0; i < DB_SUBFILES; ++i) DBHSetFirstBlock(block, i, -1);
  for (int i = 0; i < DB_RECORD_SUBFILES; ++i) DBHSetFillPage(block, i, -1);
  BYTPut16LE(block + DBH_CRYPT_FLAG, 0);
  if (keyField) std::memcpy(block + DBH_KEY_FIELD, keyField, DB_KEY_FIELD_SIZE);
}

int16_t XFCheckHeaderImage(const uint8_t *block, int32_t *fileTop) {
  if (block[DBH_VERSION] != DB_VERSION) return EC_FILE_VERSION;
  int32_t top = BYTGet32LE(block + DBH_FILE_TOP);
  // A file always holds its header block; a smaller FileTop would make the
  // next allocation overwrite block 0.
  if (top < 1) return EC_FILE_VERSION;
  if (fileTop) *fileTop = top;
  return 0;
}

int32_t DBHFirstBlock(const uint8_t *block, int subfile) {
  return BYTGet32LE(block + DBH_FIRST_BLOCKS + 4 * subfile);
}
void DBHSetFirstBlock(uint8_t *block, int subfile, int32_t first) {
  BYTPut32LE(block + DBH_FIRST_BLOCKS + 4 * subfile, uint32_t(first));
}
int32_t DBHFillPage(const uint8_t *block, int subfile) {
  return BYTGet32LE(block + DBH_FILL_PAGES + 4 * subfile);
}
void DBHSetFillPage(uint8_t *block, int subfile, int32_t page) {
  BYTPut32LE(block + DBH_FILL_PAGES + 4 * subfile, uint32_t(page));
}
