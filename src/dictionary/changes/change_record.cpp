// Building a ChangeRecord (see change_log.h for its byte table) and the date
// and time stamps it carries.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"

namespace {

// Fills the whole field with blanks first, so a short name is padded and a null one is all blanks.
// A longer name is cut at DD_NAME_MAX, and no terminator is stored.
void putName(uint8_t *at, const char *name) {
  std::memset(at, ' ', DD_NAME_MAX);
  size_t n = name ? std::strlen(name) : 0;
  if (n > size_t(DD_NAME_MAX)) n = DD_NAME_MAX;
  if (n) std::memcpy(at, name, n);
}

}  // namespace

int CRBuild(uint8_t *r, const ChangeRecordFields &f) {
  // The preset sets each presence byte to 1, so the writes below store values only and need not
  // touch those bytes.
  std::memset(r, CR_PRESENT, CR_BUFFER_SIZE);
  bool memberErased = f.kind == DD_CHANGE_MEMBER_ERASED;
  BYTPut32LE(r + CR_SEQUENCE, uint32_t(f.sequence));
  BYTPut16LE(r + CR_KIND, uint16_t(memberErased ? int(DD_CHANGE_ERASED) : int(f.kind)));
  putName(r + CR_NAME, f.name);
  BYTPut16LE(r + CR_OBJECT_KIND, uint16_t(f.objectKind));
  putName(r + CR_OWNER_NAME, f.ownerName);
  BYTPut16LE(r + CR_OWNER_KIND, uint16_t(f.ownerKind));
  putName(r + CR_DIR_NAME, f.directoryName);
  BYTPut16LE(r + CR_DIR_NUMBER, uint16_t(f.directoryNumber));
  BYTPut32LE(r + CR_OBJECT_SEQ, uint32_t(f.objectSequence));
  BYTPut32LE(r + CR_OWNER_SEQ, uint32_t(f.ownerSequence));
  BYTPut32LE(r + CR_INDEX_BLOCK, uint32_t(f.indexAddress.TblockNum));
  BYTPut16LE(r + CR_INDEX_SLOT, uint16_t(f.indexAddress.TOffset));
  BYTPut32LE(r + CR_DESC_BLOCK, uint32_t(f.descriptorAddress.TblockNum));
  BYTPut16LE(r + CR_DESC_SLOT, uint16_t(f.descriptorAddress.TOffset));
  if (f.hasFileNumber) {
    BYTPut16LE(r + CR_FILE_NUMBER, uint16_t(f.fileNumber));
  } else {
    // The presence byte lies just before its value, here at 118 - 1 = 117. The value bytes keep
    // the preset, so a reader must test presence first.
    r[CR_FILE_NUMBER - 1] = CR_NULL;
  }
  BYTPutDoubleLE(r + CR_DATE, f.date);
  std::memcpy(r + CR_TIME, f.time, 8);
  BYTPut16LE(r + CR_USER, uint16_t(f.user));
  BYTPut16LE(r + CR_GROUP, uint16_t(f.group));
  int n = memberErased ? 0 : f.textLength;
  if (n < 0) n = 0;
  // The room is 472 - 152 = 320 bytes: a text of 400 is stored as 320 and the record is then 472
  // long.
  if (n > CR_TEXT_MAX) n = CR_TEXT_MAX;
  BYTPut16LE(r + CR_TEXT_LENGTH, uint16_t(n));
  if (n) std::memcpy(r + CR_TEXT, f.text, size_t(n));
  return CR_FIXED_SIZE + n;
}

double CRToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. Year 2001, month 3, day
  // 9 gives 20010000 + 300 + 9 = 20010309.
  return double((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
}

void CRTimeNow(char out[9]) {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  std::time_t now = tv.tv_sec;
  std::tm tm{};
  localtime_r(&now, &tm);
  // Microseconds divided by 10000 give hundredths, 0 to 99. At 9:05:07 and 250000 microseconds the
  // text is " 9050725"; the loop below turns the blank into 0, giving "09050725". Size 9 leaves
  // room for the terminator.
  std::snprintf(out, 9, "%2d%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec, int(tv.tv_usec / 10000));
  for (int i = 0; i < 8; ++i)
    if (out[i] == ' ') out[i] = '0';
}
