// Reading the definition records of forms, displays and menus for the
// forms run time: a display member completed from its form's header, the
// compiled size of a form, the size and id of a named form or display, and
// the chain of run-time nodes of one object (see fd_definitions.h).
#include <cstring>

#include "dictionary/dictionary_hooks.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/definitions/fd_records.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"

namespace {

constexpr int kEqual = 44;
constexpr int kFormKind = 11, kDisplayKind = 14, kMenuKind = 19;
// Offsets of the compiled header record (sub-file 0).
constexpr int kCompiledColumns = 6, kCompiledRows = 8;

// One record of a definition read with room for the longer format; a
// shorter one is format 40 and reads its later values as not given.
struct Definition {
  uint8_t bytes[FD_LONG_RECORD] = {};
  int length = 0;
  // The format is judged by the length read, not by the format word, which a shorter record does
  // not contain.
  bool longFormat() const { return length >= FD_LONG_RECORD; }
  int16_t word(int offset) const { return int16_t(BYTGet16LE(bytes + offset)); }
  int32_t value(int offset) const { return int32_t(BYTGet32LE(bytes + offset)); }
  int kind() const { return bytes[DR_KIND]; }
  int32_t id() const { return value(DR_ID); }
  int32_t member() const { return value(DR_MEMBER); }
};

int16_t readAt(FDDefinitionFile *f, RecordAddress at, Definition *d) {
  // The same Definition is reused from record to record. Without clearing, an 80-byte record read
  // after a 116-byte one would show the earlier record's bytes 80 to 115.
  std::memset(d->bytes, 0, sizeof d->bytes);
  // The length goes in as the room available and comes back as the length of the record.
  d->length = sizeof d->bytes;
  return EIORead(&f->file, at, d->bytes, &d->length);
}

// An empty string counts as blank as well.
bool blank(const std::string &name) { return name.find_first_not_of(' ') == std::string::npos; }

// The records under a name or an id, read one after another.
struct KeyScan {
  // The scan keeps its own open file and cursor, so several scans can run side by side; FDLoadForm
  // relies on this when it calls FDReadHeaderById in its loop. The call to open comes before the
  // first next.
  FDDefinitionFile file;
  BTCursor cursor;
  bool byName = false;
  bool started = false;

  int16_t open(const char *name, const int32_t *id) {
    byName = !id;
    // An id takes precedence over a name. The name is then passed as null, because FDOpenFile
    // opens the name index for reading whenever it gets a name.
    return FDOpenFile(0, byName ? name : nullptr, id, &file);
  }
  BTHandle *index() { return byName ? &file.byName : &file.byId; }
  BTKey key() { return byName ? FDNameKey(file.nameKey) : FDIdKey(file.idKey); }
  // 0 with the next record, 2502 at the end, else the failure.
  int16_t next(Definition *d) {
    // The first call positions the cursor by key; later calls go on from there among the equal
    // entries.
    int16_t rc = started ? BTFindNext(index(), kEqual, nullptr, &cursor) : BTFind(index(), key(), kEqual, nullptr, &cursor);
    started = true;
    return rc ? rc : readAt(&file, cursor.entry.address, d);
  }
  // Closing here covers every early return of the functions that hold a scan. After a failed open
  // the flags are false and nothing is closed.
  ~KeyScan() { FDCloseFile(false, &file); }
};

// The failure of finding the first record: by name 7207 (or 7206 for
// FDFormInfo) with the name, otherwise 7208 with the index.
int16_t notFound(int16_t rc, const KeyScan &scan, const char *name, int16_t byNameCode) {
  // Only a missing entry in a search by name gets the caller's name code. Any other failure
  // becomes 7208, whatever its own code was.
  if (rc == EC_NO_INDEX_ENTRY && scan.byName) {
    ERRPushText(ERR_SLOT_OBJECT, name);
    return byNameCode;
  }
  ERRPushInt16(ERR_SLOT_DETAIL, scan.file.index);
  return FD_ERR_NO_RECORD;
}

// A new node for the record, linked after the last one.
int16_t addNode(const Definition &d, bool header, TreePoolHandle *first, TreePoolHandle *last) {
  uint8_t n[FN_SIZE] = {};
  bool isLong = d.longFormat();
  // A header node carries the object's own id, a member node the id of the form it places.
  BYTPut32LE(n + FN_ID, uint32_t(header ? d.id() : d.member()));
  // A form has the flag value 1, other kinds the word at 60. Member order numbers up to 999 leave
  // the top bit free for the format mark: order 5 in format 45 gives 0x8005.
  int16_t flags = d.kind() == kFormKind ? int16_t(1) : d.word(DR_ORDER);
  if (isLong) flags = int16_t(flags | FN_LONG_FLAG);
  BYTPut16LE(n + FN_FLAGS, uint16_t(flags));
  BYTPut16LE(n + FN_VALUE_SIZE, uint16_t(d.word(DR_VALUE_SIZE)));
  if (header) {
    bool framed = DDHooks().outputFramed && DDHooks().outputFramed();
    // Row and column start at 0 only if the output is not framed, the record is long and its width
    // is zero or negative, such as -1 for not given. In every other case they start at 1. A
    // missing hook counts as not framed.
    int16_t at = !framed && isLong && d.word(DR_WIDTH) <= 0 ? 0 : 1;
    BYTPut16LE(n + FN_ROW, uint16_t(at));
    BYTPut16LE(n + FN_COLUMN, uint16_t(at));
    BYTPut16LE(n + FN_REPEAT1, 1);
    BYTPut16LE(n + FN_REPEAT2, 1);
  } else {
    BYTPut16LE(n + FN_ROW, uint16_t(d.word(DR_ROW)));
    BYTPut16LE(n + FN_COLUMN, uint16_t(d.word(DR_COLUMN)));
    BYTPut16LE(n + FN_REPEAT1, uint16_t(d.word(DR_REPEAT1)));
    BYTPut16LE(n + FN_REPEAT2, uint16_t(d.word(DR_REPEAT2)));
    BYTPut32LE(n + FN_PLACE1, uint32_t(d.value(DR_PLACE1)));
    BYTPut32LE(n + FN_PLACE2, uint32_t(d.value(DR_PLACE2)));
    BYTPut16LE(n + FN_MEMBER_VALUE, uint16_t(d.word(DR_MEMBER_VALUE)));
  }
  n[FN_ARRANGE] = d.bytes[DR_ARRANGE];
  BYTPut16LE(n + FN_HANDLE, TR_NULL_HANDLE);
  BYTPut16LE(n + FN_NEXT, TR_NULL_HANDLE);
  // For a short record these node fields stay zero. The format bit in the flags tells a reader
  // whether they carry anything.
  if (isLong) {
    BYTPut16LE(n + FN_SIZE1, uint16_t(d.word(DR_SIZE1)));
    BYTPut16LE(n + FN_SIZE2, uint16_t(d.word(DR_SIZE2)));
    BYTPut32LE(n + FN_EXTENT1, uint32_t(d.value(DR_EXTENT1)));
    BYTPut32LE(n + FN_EXTENT2, uint32_t(d.value(DR_EXTENT2)));
    BYTPut16LE(n + FN_WIDTH, uint16_t(d.word(DR_WIDTH)));
    BYTPut16LE(n + FN_HEIGHT, uint16_t(d.word(DR_HEIGHT)));
    BYTPut32LE(n + FN_POSITION1, uint32_t(d.value(DR_POSITION1)));
    BYTPut32LE(n + FN_POSITION2, uint32_t(d.value(DR_POSITION2)));
    n[FN_BYTE0] = d.bytes[DR_VALUE_FLAG];
  }
  TreePoolHandle node = TRAllocCopy(n, FN_SIZE);
  if (node == TR_NULL_HANDLE) return FD_ERR_NO_NODE_ROOM;
  if (*last == TR_NULL_HANDLE) {
    *first = node;
  } else {
    // The previous node is looked up through its handle after the allocation, so no pointer into
    // the pool is held across it.
    auto *previous = static_cast<uint8_t *>(TRHandleToPtr(*last));
    if (!previous) return FD_ERR_NO_NODE_ROOM;
    BYTPut16LE(previous + FN_NEXT, node);
  }
  *last = node;
  return 0;
}

}  // namespace

// Takes the placed form's id from the record's member field and changes only the value size and
// byte 0 of that record.
int16_t FDReadHeaderById(uint8_t *record) {
  int32_t placed = int32_t(BYTGet32LE(record + DR_MEMBER));
  KeyScan scan;
  int16_t rc = scan.open(nullptr, &placed);
  if (rc) return rc;
  Definition d;
  // The form's header is its record whose member id is its own id.
  while ((rc = scan.next(&d)) == 0) {
    // The id may also be that of a display, whose records do not carry their own id as member id;
    // they are all passed over and the result is 7208.
    if (d.member() != placed) continue;
    BYTPut16LE(record + DR_VALUE_SIZE, uint16_t(d.word(DR_VALUE_SIZE)));
    record[DR_VALUE_FLAG] = d.bytes[DR_VALUE_FLAG];
    return 0;
  }
  ERRPushInt16(ERR_SLOT_DETAIL, FD_ID_INDEX);
  return FD_ERR_NO_RECORD;
}

int16_t FDReadFormSize(int32_t id, int16_t *rows, int16_t *columns) {
  FDRecords r;
  int16_t rc = FDOpenById(0, id, &r);
  BTCursor cursor;
  if (rc == 0) {
    BTKey low = FDKeyOf(r.first), high = FDKeyOf(r.last);
    // The range runs from the first to the last key that FDOpenById prepared; only the first entry
    // found in it is read.
    rc = BTFind(&r.index, low, BT_OP_RANGE, &high, &cursor);
  }
  uint8_t header[FD_LONG_RECORD] = {};
  if (rc == 0) {
    int length = sizeof header;
    rc = EIORead(&r.file, cursor.entry.address, header, &length);
    // The rows take bytes 8 and 9, so a record of 9 bytes is too short and one of 10 is enough.
    if (rc == 0 && length <= kCompiledRows + 1) rc = FD_ERR_NO_SIZE;
  }
  FDCloseById(false, &r);
  if (rc) {
    ERRPushInt16(ERR_SLOT_DETAIL, FD_RECORD_INDEX);
    // Only a missing entry is turned into 7208; other codes are raised as they are.
    rc = rc == EC_NO_INDEX_ENTRY ? int16_t(FD_ERR_NO_RECORD) : rc;
    ERRRaise(rc);
    return rc;
  }
  *rows = int16_t(BYTGet16LE(header + kCompiledRows));
  *columns = int16_t(BYTGet16LE(header + kCompiledColumns));
  return 0;
}

// The size comes from one of three places: the header of a long record, the compiled form for a
// short form record, or, for a short display, the furthest row and column its members reach.
int16_t FDFormInfo(const char *name, const int32_t *id, int16_t *rows, int16_t *columns, int *found,
                   int32_t *positionA, int32_t *positionB) {
  *found = 1;
  if (positionA) *positionA = FD_NOT_GIVEN;
  if (positionB) *positionB = FD_NOT_GIVEN;
  std::string text = name ? name : "";
  // The blank test applies only without an id; with one, the name plays no part in the search.
  if (!id && blank(text)) {
    *found = 0;
    return 0;
  }
  KeyScan scan;
  int16_t rc = scan.open(text.c_str(), id);
  Definition d;
  if (rc == 0) rc = scan.next(&d);
  if (rc) {
    *found = 0;
    rc = notFound(rc, scan, text.c_str(), FD_ERR_FORM_NAME);
    if (rc == FD_ERR_FORM_NAME) ERRRaise(rc);
    return rc;
  }
  int32_t first = d.id();
  int16_t most[2] = {0, 0};
  bool sized = false;
  // The first record has already been read, so the loop handles it before asking for the next.
  for (; rc == 0; rc = scan.next(&d)) {
    if (d.kind() != kFormKind && d.kind() != kDisplayKind) return EC_NOT_FORM_OR_DISPLAY;
    if (d.longFormat()) {
      // In the long format a display's size stands in its header, the record with member id 0; its
      // other records are skipped.
      if (d.kind() == kDisplayKind && d.member() != 0) continue;
      *rows = d.word(DR_HEIGHT);
      *columns = d.word(DR_WIDTH);
      // The two positions cross over: A comes from the second stored value, B from the first.
      if (positionA) *positionA = d.value(DR_POSITION2);
      if (positionB) *positionB = d.value(DR_POSITION1);
      return 0;
    }
    int16_t r = 0, c = 0;
    if (d.kind() == kFormKind) {
      if ((rc = FDReadFormSize(d.id(), &r, &c)) != 0) return rc;
      *rows = r;
      *columns = c;
      return 0;
    }
    // A search by name can reach records of different objects, and their members must not be
    // combined into one size.
    if (d.id() != first) return FD_ERR_TWO_IDS;
    if ((rc = FDReadFormSize(d.member(), &r, &c)) != 0) return rc;
    // The last row covered is the start row plus all repeats, less one. A form of 5 rows placed at
    // row 3 and repeated twice ends at 3 + 2 * 5 - 1 = 12. Columns work the same way with the
    // second repeat count.
    int16_t down = int16_t(d.word(DR_ROW) + d.word(DR_REPEAT1) * r - 1);
    int16_t across = int16_t(d.word(DR_COLUMN) + d.word(DR_REPEAT2) * c - 1);
    if (down > most[0]) most[0] = down;
    if (across > most[1]) most[1] = across;
    sized = true;
  }
  if (rc != EC_NO_INDEX_ENTRY) return rc;
  // Reached without a size when no short display member was seen, for example when every record
  // was a long member.
  if (!sized) return FD_ERR_NO_SIZE;
  *rows = most[0];
  *columns = most[1];
  return 0;
}

int16_t FDFormId(const char *name, int32_t *id) {
  // Only a null or empty name is refused here; a name of blanks is searched for like any other.
  // The kind of the record found is not checked, so a display's name yields the display's id.
  if (!name || !*name) return FD_ERR_NO_FORM;
  KeyScan scan;
  int16_t rc = scan.open(name, nullptr);
  Definition d;
  if (rc == 0) rc = scan.next(&d);
  if (rc) return notFound(rc, scan, name, FD_ERR_NO_FORM);
  *id = d.id();
  return 0;
}

int16_t FDLoadForm(FDRuntimeForm *form, const int32_t *id) {
  // The chain and count are reset at once, while the id and value size change only on success.
  form->first = TR_NULL_HANDLE;
  form->count = 0;
  if (!id && form->name.empty()) return FD_ERR_NO_FORM;
  KeyScan scan;
  int16_t rc = scan.open(form->name.c_str(), id);
  Definition d;
  if (rc == 0) rc = scan.next(&d);
  if (rc) return notFound(rc, scan, form->name.c_str(), FD_ERR_NO_FORM);
  int32_t object = d.id();
  bool longFormat = d.longFormat();
  TreePoolHandle first = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
  int16_t count = 0;
  int32_t total = 0;
  for (; rc == 0; rc = scan.next(&d)) {
    // The first record's format is applied to all records of the object, because addNode decides
    // by the length which fields to copy.
    d.length = longFormat ? FD_LONG_RECORD : FD_SHORT_RECORD;
    if (d.kind() == kFormKind || d.kind() == kMenuKind) {
      if ((rc = addNode(d, true, &first, &last)) != 0) return rc;
      count = 1;
      total = d.word(DR_VALUE_SIZE);
      // A form or menu has a single record, so the loop stops with rc still 0.
      break;
    }
    if (d.member() == 0) continue;  // a display's header
    if (d.id() != object) return FD_ERR_TWO_IDS;
    // This must come before addNode, which copies the value size and byte 0 that are filled in
    // here.
    if ((rc = FDReadHeaderById(d.bytes)) != 0) return rc;
    if ((rc = addNode(d, false, &first, &last)) != 0) return rc;
    ++count;
    // Each member counts once per repetition: a value size of 20 repeated 3 by 2 adds 120.
    total += int32_t(d.word(DR_VALUE_SIZE)) * d.word(DR_REPEAT1) * d.word(DR_REPEAT2);
  }
  // Two codes mean success: 0 after the break for a form or menu, and no further entry at the end
  // of a display. A display with only a header gives count 0 and a null first node.
  if (rc != 0 && rc != EC_NO_INDEX_ENTRY) return rc;
  form->id = object;
  form->count = count;
  form->valueSize = int16_t(total);
  form->first = first;
  return 0;
}

void FDReleaseCachedForm(int32_t id, int kind) {
  if (kind != kFormKind && kind != kDisplayKind && kind != kMenuKind) return;
  DictionaryHooks &hooks = DDHooks();
  // The hook is optional; without it there is no run time to tell.
  if (!hooks.runFormStatement) return;
  uint8_t node[FD_RELEASE_NODE] = {};
  BYTPut16LE(node, FD_RELEASE_STATEMENT);
  BYTPut32LE(node + 4, uint32_t(id));
  node[8] = uint8_t(kind);
  BYTPut16LE(node + 10, TR_NULL_HANDLE);
  TreePoolHandle statement = TRAllocCopy(node, FD_RELEASE_NODE);
  // Without room in the pool there is nothing the release could run on;
  // a cached definition then stays until the cache is released whole.
  if (statement != TR_NULL_HANDLE) hooks.runFormStatement(statement);
}
