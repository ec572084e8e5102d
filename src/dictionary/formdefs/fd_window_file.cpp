// Writing, reading, deleting and renaming the definition records of
// windows, and loading them into a run-time window record (see
// fd_windows.h).
#include "dictionary/formdefs/fd_windows.h"

#include "dictionary/changes/outside_transaction.h"
#include <algorithm>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/os/string_utils.h"
#include "runtime/values/bytes.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"

namespace {

constexpr int kEqual = 44;
constexpr int kUnique = 1, kDuplicates = 0;
constexpr int kTextCount = 3;
// Offsets of the three text length words, in the order in which the texts are stored.
constexpr int kTextLengths[kTextCount] = {WR_TEXT1_LENGTH, WR_TEXT2_LENGTH, WR_TEXT3_LENGTH};

int16_t textLength(const uint8_t *record, int i) {
  int16_t n = int16_t(BYTGet16LE(record + kTextLengths[i]));
  // A negative length counts as no text, so it cannot shorten the sum in FDWindowLength.
  return n < 0 ? int16_t(0) : n;
}

// Trailing blanks are dropped first, so a name padded to 18 characters matches as well as a plain
// one. A null name is treated as empty.
bool isBackScreen(const char *name) {
  std::string t = name ? name : "";
  size_t end = t.find_last_not_of(' ');
  t = end == std::string::npos ? "" : t.substr(0, end + 1);
  return UTCompareNoCase(t.c_str(), int(t.size()), FD_BACKSCREEN, int(std::strlen(FD_BACKSCREEN))) == 1;
}

// Builds the record in memory, without reading the file. Apart from id, name and name length
// everything is 0. The buffer must have FD_WINDOW_ROOM bytes.
void backScreen(uint8_t *record) {
  std::memset(record, 0, FD_WINDOW_ROOM);
  BYTPut32LE(record + WR_ID, uint32_t(FD_BACKSCREEN_ID));
  FDPadName(FD_BACKSCREEN, reinterpret_cast<char *>(record + WR_NAME), 0);
  BYTPut16LE(record + WR_NAME_LENGTH, uint16_t(std::strlen(FD_BACKSCREEN)));
}

// Any failure of the search becomes 7208 with the index noted in the file structure. One entry is
// enough, as ids are unique among windows.
int16_t findKey(FDWindowFile *f, BTHandle *index, BTKey k, BTCursor *cursor) {
  int16_t rc = BTFind(index, k, kEqual, nullptr, cursor);
  if (rc == 0) return 0;
  ERRPushInt16(ERR_SLOT_DETAIL, f->index);
  return FD_ERR_NO_RECORD;
}

int16_t load(const uint8_t *record, FDRuntimeWindow *w) {
  w->id = int32_t(BYTGet32LE(record + WR_ID));
  // Other kinds of run-time window receive only the id; their definition is left alone.
  if (w->kind != FD_RUNTIME_WINDOW_KIND) return 0;
  uint8_t *to = w->definition;
  // Record and run-time definition use the same offsets, so each field is copied to where it came
  // from.
  auto copy = [&](int offset, int n) { std::memcpy(to + offset, record + offset, size_t(n)); };
  copy(WR_TAG, 2);
  copy(WR_NAME, FD_NAME_LENGTH);
  copy(WR_NAME_LENGTH, 2);
  for (int offset : {WR_HEIGHT, WR_WIDTH, WR_ROW, WR_COLUMN, WR_BORDER, WR_SHORT_MARK}) copy(offset, 2);
  for (int offset : {WR_ATTRIBUTES, WR_FOREGROUND, WR_BACKGROUND, WR_BORDER_ATTRIBUTES, WR_BORDER_FOREGROUND,
                     WR_BORDER_BACKGROUND, WR_FILL})
    copy(offset, 1);
  copy(WR_BORDER_CHARS, 8);
  // The long part is taken only if the format is 45 and the short mark is 0. Otherwise the window
  // is marked short and the long fields in the definition are not written.
  if (BYTGet16LE(record + WR_FORMAT) == FD_FORMAT_LONG && BYTGet16LE(record + WR_SHORT_MARK) == 0) {
    int end = FDWindowLength(record);
    // One copy takes the options, the text lengths and the texts, up to the record's real end.
    copy(WR_OPTION1, end - WR_OPTION1);
    w->format = FD_FORMAT_LONG;
  } else {
    w->format = FD_FORMAT_SHORT;
  }
  BYTPut32LE(to + WR_ID, uint32_t(w->id));
  return 0;
}

}  // namespace

// A format below 45 has one fixed length. Otherwise the length is the fixed part plus the three
// text lengths, limited to FD_WINDOW_ROOM, so the length words must be set before a record is
// written.
int FDWindowLength(const uint8_t *record) {
  if (int16_t(BYTGet16LE(record + WR_FORMAT)) < FD_FORMAT_LONG) return FD_WINDOW_SHORT;
  int n = FD_WINDOW_FIXED;
  for (int i = 0; i < kTextCount; ++i) n += textLength(record, i);
  return n > FD_WINDOW_ROOM ? FD_WINDOW_ROOM : n;
}

void FDSetWindowTexts(uint8_t *record, const std::string &text1, const std::string &text2, const std::string &text3,
                      bool text3Given) {
  std::string texts[kTextCount] = {text1, text2, text3};
  // Text 1 empty and text 3 not given take no room; text 2 has its NUL.
  int lengths[kTextCount];
  // Lengths include the closing NUL: texts "AB" and "" with text 3 not given are stored with
  // lengths 3, 1 and 0.
  for (int i = 0; i < kTextCount; ++i) lengths[i] = int(texts[i].size()) + 1;
  if (text1.empty()) lengths[0] = 0;
  if (!text3Given) lengths[2] = 0;
  int over = FD_WINDOW_FIXED + lengths[0] + lengths[1] + lengths[2] - FD_WINDOW_ROOM;
  // Room is taken from text 3 first, then text 2, then text 1. With lengths 4, 8 and 6 and 10
  // bytes too many, text 3 drops to 0 and text 2 gives up the remaining 4, leaving 4, 4 and 0.
  for (int i = kTextCount - 1; i >= 0 && over > 0; --i) {
    int keep = i == 1 ? 1 : 0;  // text 2 keeps at least its NUL
    int cut = std::min(over, lengths[i] - keep);
    if (cut <= 0) continue;
    lengths[i] -= cut;
    over -= cut;
  }
  uint8_t *at = record + WR_TEXTS;
  for (int i = 0; i < kTextCount; ++i) {
    BYTPut16LE(record + kTextLengths[i], uint16_t(lengths[i]));
    // A text of length 0 has no NUL either; going on would write before its start.
    if (lengths[i] == 0) continue;
    // A shortened text still ends in a NUL: a length of 4 holds three characters and the NUL.
    std::memcpy(at, texts[i].data(), std::min(texts[i].size(), size_t(lengths[i] - 1)));
    at[lengths[i] - 1] = 0;
    // The texts lie back to back, so each one's start follows from the lengths of those before it.
    at += lengths[i];
  }
}

// Works like FDOpenFile on the same database file, but with the window sub-file and two indexes.
// Both key fields are filled before an index is opened, because the key descriptors point into
// them.
int16_t FDOpenWindowFile(int mode, const char *name, const int32_t *id, FDWindowFile *f) {
  *f = FDWindowFile();
  if (id) BYTPut32LE(f->idKey, uint32_t(*id));
  FDPadName(name, f->nameKey, 0);
  char file[AR_NAME_SIZE];
  int16_t rc = FDFileName(id, file);
  if (rc == 0) rc = EIOOpen(file, FD_WINDOW_SUBFILE, mode, &f->file);
  if (rc) return rc;
  f->fileOpen = true;
  if (mode == 2 || name) {
    rc = BTOpen(file, FD_WINDOW_NAME_INDEX, FDNameKey(f->nameKey).value, mode, &f->byName);
    f->nameOpen = rc == 0;
    f->index = FD_WINDOW_NAME_INDEX;
  }
  if (rc == 0 && (mode == 2 || !name)) {
    rc = BTOpen(file, FD_WINDOW_ID_INDEX, FDIdKey(f->idKey).value, mode, &f->byId);
    f->idOpen = rc == 0;
    // The id index is opened last, so when writing it is the one noted, and findKey reports it.
    f->index = FD_WINDOW_ID_INDEX;
  }
  if (rc) FDCloseWindowFile(false, f);
  return rc;
}

// Each close runs even if an earlier step failed, and the first failure is returned. Clearing the
// flags makes a repeated call harmless.
int16_t FDCloseWindowFile(bool flush, FDWindowFile *f) {
  int16_t rc = 0;
  if (flush && f->fileOpen && f->file.pfcb) rc = XFFlush(f->file.pfcb);
  auto keep = [&rc](int16_t c) {
    if (rc == 0) rc = c;
  };
  if (f->idOpen) keep(BTClose(&f->byId));
  if (f->nameOpen) keep(BTClose(&f->byName));
  if (f->fileOpen) keep(EIOClose(&f->file));
  f->idOpen = f->nameOpen = f->fileOpen = false;
  return rc;
}

int16_t FDWriteWindow(const uint8_t *record, FDWindowFile *f) {
  RecordAddress at;
  // The record goes in first to obtain the address that both keys carry.
  int16_t rc = EIOAdd(&f->file, &at, record, FDWindowLength(record));
  if (rc) return rc;
  uint8_t id[4];
  std::memcpy(id, record + WR_ID, 4);
  BTKey k = FDIdKey(id);
  k.address = at;
  rc = BTAdd(&f->byId, k, kUnique);
  // A window with this id already exists: the new entry and the new record are both taken out, and
  // the name index has not been touched yet.
  if (rc == EC_DUPLICATE_KEY) {
    BTDelete(&f->byId, k);
    EIODelete(&f->file, at);
    return rc;
  }
  if (rc) return rc;
  char name[FD_NAME_LENGTH];
  std::memcpy(name, record + WR_NAME, FD_NAME_LENGTH);
  BTKey n = FDNameKey(name);
  n.address = at;
  // Only the id has to be unique here; the name key is added with duplicates allowed.
  return BTAdd(&f->byName, n, kDuplicates);
}

// The name must be the one the window is indexed under, because its key is built from this
// argument and not from the record.
int16_t FDDeleteWindow(const char *name, int length, int32_t id) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  FDWindowFile f;
  int16_t rc = FDOpenWindowFile(2, nullptr, &id, &f);
  if (rc) return rc;
  BTCursor cursor;
  rc = findKey(&f, &f.byId, FDIdKey(f.idKey), &cursor);
  if (rc == 0) {
    RecordAddress at = cursor.entry.address;
    BTKey k = FDIdKey(f.idKey);
    k.address = at;
    char padded[FD_NAME_LENGTH];
    FDPadName(name, padded, length);
    BTKey n = FDNameKey(padded);
    n.address = at;
    // Both keys are removed before the record they point to.
    rc = BTDelete(&f.byId, k);
    if (rc == 0) rc = BTDelete(&f.byName, n);
    if (rc == 0) rc = EIODelete(&f.file, at);
  }
  int16_t closed = FDCloseWindowFile(true, &f);
  return rc ? rc : closed;
}

int16_t FDRenameWindow(const char *oldName, int oldLength, const char *newName, int newLength, int32_t id) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  FDWindowFile f;
  int16_t rc = FDOpenWindowFile(2, nullptr, &id, &f);
  if (rc) return rc;
  BTCursor cursor;
  rc = findKey(&f, &f.byId, FDIdKey(f.idKey), &cursor);
  if (rc == 0) {
    RecordAddress at = cursor.entry.address;
    char from[FD_NAME_LENGTH], to[FD_NAME_LENGTH];
    FDPadName(oldName, from, oldLength);
    FDPadName(newName, to, newLength);
    BTKey oldKey = FDNameKey(from), newKey = FDNameKey(to);
    // The record stays where it is, so the old and new keys carry the same address.
    oldKey.address = newKey.address = at;
    // Removing the old key first allows a change of case alone: the index ignores case, so the
    // window's own entry would otherwise count as a duplicate.
    rc = BTDelete(&f.byName, oldKey);
    if (rc == 0) {
      rc = BTAdd(&f.byName, newKey, kUnique);
      if (rc) {
        // Another window has the name: the old key goes back.
        if (rc == EC_DUPLICATE_KEY) BTDelete(&f.byName, newKey);
        // rc keeps the reason for the refusal, so the record below is neither read nor changed.
        BTAdd(&f.byName, oldKey, kDuplicates);
      }
    }
    uint8_t record[FD_WINDOW_ROOM] = {};
    int n = sizeof record;
    if (rc == 0) rc = EIORead(&f.file, at, record, &n);
    if (rc == 0) {
      std::memcpy(record + WR_NAME, to, FD_NAME_LENGTH);
      BYTPut16LE(record + WR_NAME_LENGTH, uint16_t(newLength > FD_NAME_LENGTH ? FD_NAME_LENGTH : newLength));
      // Writing back with the length that was read keeps the texts behind the fixed part.
      rc = EIOUpdate(&f.file, at, record, n);
    }
  }
  int16_t closed = FDCloseWindowFile(true, &f);
  return rc ? rc : closed;
}

int16_t FDReadWindow(const char *name, const int32_t *id, uint8_t record[FD_WINDOW_ROOM]) {
  // An id, when given, decides alone; the name is looked at only without one. The back screen is
  // answered before any file is opened.
  if (id ? *id == FD_BACKSCREEN_ID : isBackScreen(name)) {
    backScreen(record);
    return 0;
  }
  // Clearing first means a shorter record leaves zeros behind its end.
  std::memset(record, 0, FD_WINDOW_ROOM);
  FDWindowFile f;
  // The name is held back when an id is given, as it would make the read open the name index.
  // Without an id the file is that of directory 1, so a search by name covers that directory only.
  int16_t rc = FDOpenWindowFile(0, id ? nullptr : name, id, &f);
  if (rc) return rc;
  BTCursor cursor;
  BTHandle *index = id ? &f.byId : &f.byName;
  BTKey k = id ? FDIdKey(f.idKey) : FDNameKey(f.nameKey);
  rc = BTFind(index, k, kEqual, nullptr, &cursor);
  // Only a name that is not found gives 7205 with the name; every other failure of the search
  // gives 7208 with the index.
  if (rc == EC_NO_INDEX_ENTRY && !id) {
    ERRPushText(ERR_SLOT_OBJECT, name ? name : "");
    rc = FD_ERR_WINDOW_NAME;
  } else if (rc) {
    ERRPushInt16(ERR_SLOT_DETAIL, f.index);
    rc = FD_ERR_NO_RECORD;
  } else {
    int n = FD_WINDOW_ROOM;
    rc = EIORead(&f.file, cursor.entry.address, record, &n);
    // A record shorter than the fixed part carries no texts, so its three lengths are set to 0.
    if (rc == 0 && n < FD_WINDOW_FIXED)
      for (int offset : kTextLengths) BYTPut16LE(record + offset, 0);
  }
  int16_t closed = FDCloseWindowFile(false, &f);
  return rc ? rc : closed;
}

// The id is written only on success. The back screen's name gives FD_BACKSCREEN_ID without a file
// being read.
int16_t FDWindowId(const char *name, int32_t *id) {
  uint8_t record[FD_WINDOW_ROOM];
  int16_t rc = FDReadWindow(name, nullptr, record);
  if (rc == 0) *id = int32_t(BYTGet32LE(record + WR_ID));
  return rc;
}

// The record is read into a local buffer first, so a failed read leaves the run-time window
// unchanged.
int16_t FDLoadWindow(const char *name, FDRuntimeWindow *window) {
  uint8_t record[FD_WINDOW_ROOM];
  int16_t rc = FDReadWindow(name, nullptr, record);
  return rc ? rc : load(record, window);
}

// Unlike the search by name, this reads from the directory given by the id's high 16 bits.
int16_t FDLoadWindowById(int32_t id, FDRuntimeWindow *window) {
  uint8_t record[FD_WINDOW_ROOM];
  int16_t rc = FDReadWindow(nullptr, &id, record);
  return rc ? rc : load(record, window);
}
