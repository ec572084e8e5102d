// Value records of remote-call parameters (see param_records.h).
#include "vakdbagent/param_records.h"

#include <cstring>
#include <utility>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "vakdbagent/parameters.h"
#include "runtime/values/values.h"

namespace {

// Wire widths of the numeric values. fixedWidth uses them to check an element length and a row
// count, putRows to cut values out of slots.
constexpr int kDoubleBytes = 8, kInt16Bytes = 2, kInt32Bytes = 4;
// Storage has room for 3 bytes before element 0's state byte and 4 at its end.
constexpr int kStorageLead = 3, kStorageExtra = 4;

bool getByte(MessageBuffer &m, uint8_t *out) { return MsgGetChar(m, 1, out); }

int32_t remaining(const MessageBuffer &m) { return m.length - m.position; }

// The bytes a value of the row type takes on the wire, or -1 for a text of
// the element length (the row type without flag 0x20).
int fixedWidth(uint8_t type) {
  // The mask drops flag 0x20 but keeps bit 0x80, so a type with 0x80 set does not match the plain
  // type of the same low bits.
  switch (type & PAR_ROW_TYPE_MASK) {
    case VAL_CHAR:
    case VAL_NUMTEXT:
      // Rows of variable length carry their own count, so no width can be given here;
      // readValueList adds the 2 count bytes itself.
      return (type & PAR_ROW_VARIABLE) ? 0 : -1;
    case VAL_VASTINT:
    case VAL_DATE:
      return kDoubleBytes;
    case VAL_INT:
      return kInt16Bytes;
    case VAL_LONGINT:
      return kInt32Bytes;
    default:
      return 0;
  }
}

bool isText(uint8_t type) {
  int t = type & PAR_ROW_TYPE_MASK;
  return t == VAL_CHAR || t == VAL_NUMTEXT;
}

// The kind, key length and name bytes are read only to step over them: bindSet takes the name from
// the entry in front of the record.
int16_t readSetRecord(MessageBuffer &m, SetEntry *e) {
  uint8_t kind = 0, keyLength = 0;
  uint8_t name[PAR_SET_NAME_BYTES];
  int16_t place = 0, marker = 0, size = 0, items = 0, offset = 0;
  int32_t savedIndex = 0;
  // The operands stand in wire order and the first failed read stops the chain, so a field cannot
  // be moved without changing the format.
  bool read = getByte(m, &kind) && getByte(m, &keyLength) && MsgGetChar(m, PAR_SET_NAME_BYTES, name) &&
              MsgGetInt16(m, &items) && MsgGetInt32(m, &e->firstBlock) && MsgGetInt16(m, &offset) &&
              MsgGetInt32(m, &e->lastMember) && MsgGetInt32(m, &e->currentMember) &&
              MsgGetInt32(m, &e->signatureA) && MsgGetInt16(m, &place) && MsgGetInt32(m, &e->signatureB) &&
              MsgGetInt32(m, &savedIndex) && MsgGetInt16(m, &marker) && MsgGetInt16(m, &size);
  if (!read) return PAR_ERR_BAD_FIELD;
  // The counts must describe members a scan can read from the work file:
  // inside a block, from a member position on.
  if (items < 0 || items > XS_MAX_ITEMS || size < 0 || size > 1024 || offset < 0 || offset >= 1024 ||
      e->currentMember < 0 || e->lastMember < -1)
    return PAR_ERR_BAD_FIELD;
  // The kind is set here and not taken from the wire, so the sender's byte cannot turn the record
  // into another sort of table entry.
  e->kind = XS_ENTRY_SET;
  e->itemCount = items;
  e->firstOffset = offset;
  e->storagePlace = place;
  e->savedIndex = savedIndex;
  e->serverMarker = marker;
  e->memberSize = size;
  return 0;
}

// The id read here does not decide the binding: for a new entry bindEntry puts the entry's own
// value over it, and for an existing one it copies only the value.
int16_t readVariable(MessageBuffer &m, SetEntry *e) {
  uint8_t kind = 0, keyLength = 0;
  if (!getByte(m, &kind) || !getByte(m, &keyLength) || !MsgGetInt32(m, &e->numberedId) ||
      !MsgGetInt16(m, &e->numberedValue))
    return PAR_ERR_BAD_FIELD;
  e->kind = XS_ENTRY_NUMBERED;
  return 0;
}

// One row into its element slot (state byte, then the value).
bool readRow(MessageBuffer &m, const SetEntry &e, uint8_t *slot) {
  uint8_t presence = 0;
  if (!getByte(m, &presence)) return false;
  // Any other presence byte counts as null. The value bytes behind it are read all the same,
  // because a null row takes its full width on the wire.
  slot[0] = presence == VAL_STATE_VALUE ? VAL_STATE_VALUE : VAL_STATE_NULL;
  uint8_t *v = slot + 1;
  int16_t length = e.elementLength;
  if (e.valueType & PAR_ROW_VARIABLE) {
    if (!MsgGetInt16(m, &length) || length < 0 || length > e.elementLength) return false;
  }
  switch (e.valueType & PAR_ROW_TYPE_MASK) {
    case VAL_CHAR:
    case VAL_NUMTEXT:
      if (e.valueType & PAR_ROW_VARIABLE) {
        // A counted text lies in its slot as state byte, 2-byte little-endian count, text; putRows
        // reads it back in that layout.
        BYTPut16LE(v, uint16_t(length));
        v += 2;
      }
      return length <= 0 || MsgGetChar(m, length, v);
    case VAL_VASTINT:
    case VAL_DATE: {
      double d = 0;
      if (!MsgGetDouble(m, &d)) return false;
      // A double is stored in the host's byte order, while the integers below are stored
      // little-endian whatever the host.
      std::memcpy(v, &d, sizeof d);
      return true;
    }
    case VAL_INT: {
      int16_t n = 0;
      if (!MsgGetInt16(m, &n)) return false;
      BYTPut16LE(v, uint16_t(n));
      return true;
    }
    case VAL_LONGINT: {
      int32_t n = 0;
      if (!MsgGetInt32(m, &n)) return false;
      BYTPut32LE(v, uint32_t(n));
      return true;
    }
    default:
      return true;
  }
}

// Fills the record and its storage but leaves record.elements unset; bindEntry points it into the
// storage when the set table takes over.
int16_t readValueList(MessageBuffer &m, ParamValue *value) {
  SetEntry &e = value->record;
  uint8_t kind = 0, keyLength = 0, type = 0, decimals = 0;
  int32_t number = 0, rowsFlag = 0;
  int16_t length = 0, rows = 0;
  if (!getByte(m, &kind) || !getByte(m, &keyLength) || !MsgGetInt32(m, &number) || !MsgGetInt32(m, &rowsFlag) ||
      !MsgGetInt16(m, &length) || !MsgGetInt16(m, &rows) || !getByte(m, &type) || !getByte(m, &decimals))
    return PAR_ERR_BAD_FIELD;
  // The width is -1 for text of the element length, and 0 for counted text and for types without
  // value bytes.
  int width = fixedWidth(type);
  // A fixed-width value longer than the element would not fit its slot, and
  // rows of variable length are held only as counted texts.
  if (length < 0 || rows < 0 || (width > 0 && length < width)) return PAR_ERR_BAD_FIELD;
  // Apart from the no-case bit, the type must be exactly VAL_VARCHAR, so flag 0x20 on a number or
  // a date is refused.
  if ((type & PAR_ROW_VARIABLE) && (type & ~VAL_NOCASE_BIT) != VAL_VARCHAR) return PAR_ERR_BAD_FIELD;
  value->rowsFollow = rowsFlag != 0;
  if (value->rowsFollow) {
    // The smallest size of a row: presence byte, count if there is one, value. 100 counted texts
    // need at least 3 * 100 = 300 bytes, and 100 fixed texts of length 10 need 1100. All rows must
    // lie in the current message, since readRow never receives another.
    int64_t least = 1 + ((type & PAR_ROW_VARIABLE) ? 2 : 0) + (width < 0 ? length : width);
    if (least * rows > remaining(m)) return PAR_ERR_BAD_FIELD;
  }
  e.kind = XS_ENTRY_VARIABLE;
  e.keyLength = 4;
  e.elementLength = length;
  // Storage holds the rows the record carries, one null row when it carries
  // none: a row count without its rows claims nothing (a program that uses
  // more rows makes them as it declares them).
  e.elementCount = value->rowsFollow && rows > 0 ? rows : 1;
  e.valueType = type;
  e.decimals = decimals;
  size_t s = size_t(XSVarSlotSize(type, length));
  // The 4 extra bytes include the 3 in front of element 0. Two slots of 11 bytes take 26: the
  // slots start at 3 and 14, and one byte is left behind the last.
  size_t bytes = size_t(e.elementCount) * s + kStorageExtra;
  // From here on the ParamValue owns the block, so the error returns below need no free of their
  // own.
  value->storage = static_cast<uint8_t *>(MEMTryAlloc(bytes));
  if (!value->storage) return EC_NO_OUTPUT_MEMORY;
  std::memset(value->storage, 0, bytes);
  // bindEntry computes the same address as storage + 3; the two must change together.
  uint8_t *elements = value->storage + kStorageLead;
  for (int i = 0; i < e.elementCount; ++i) elements[size_t(i) * s] = VAL_STATE_NULL;
  if (value->rowsFollow)
    for (int i = 0; i < rows; ++i)
      if (!readRow(m, e, elements + size_t(i) * s)) return PAR_ERR_BAD_FIELD;
  return 0;
}

// Does nothing once a write has failed, so callers can put several fields and test ok at the end.
void putBytes(MessageBuffer &m, bool *ok, const void *p, int32_t n) { *ok = *ok && MsgPutChar(m, p, n); }

// The first `width` bytes of a value (zeros past the slot's room).
void copyValue(const SetEntry &e, const uint8_t *v, void *out, int width) {
  // The slot size without its state byte. If a slot has room for 4 bytes and the width is 8, 4
  // bytes are copied and the rest stay zero.
  int room = XSVarSlotSize(e.valueType, e.elementLength) - 1;
  std::memset(out, 0, size_t(width));
  std::memcpy(out, v, size_t(width < room ? width : room));
}

bool putRows(MessageBuffer &m, const SetEntry &e) {
  bool ok = true;
  for (int i = 0; i < e.elementCount && ok; ++i) {
    // The elements are found through the table entry, so the rows sent are those the entry holds
    // now, not those that came with the call.
    const uint8_t *slot = XSVarElement(&e, i);
    if (!slot) return false;
    uint8_t presence = slot[0];
    const uint8_t *v = slot + 1;
    putBytes(m, &ok, &presence, 1);
    int16_t length = e.elementLength;
    if (e.valueType & PAR_ROW_VARIABLE) {
      // A row without a value sends the count 0 and no text, whatever its slot still holds.
      length = presence == VAL_STATE_VALUE && isText(e.valueType) ? int16_t(BYTGet16LE(v)) : 0;
      // Never past the slot: the count and the text share its room.
      int room = XSVarSlotSize(e.valueType, e.elementLength) - 3;
      // The stored count is clamped to the element length, then to the slot's room, then to zero,
      // so a count such as 0xffff, which reads as -1, sends nothing.
      if (length > e.elementLength) length = e.elementLength;
      if (length > room) length = int16_t(room);
      if (length < 0) length = 0;
      ok = ok && MsgPutInt16(m, length);
      v += 2;
    }
    switch (e.valueType & PAR_ROW_TYPE_MASK) {
      case VAL_CHAR:
      case VAL_NUMTEXT:
        if (length > 0) putBytes(m, &ok, v, length);
        break;
      case VAL_VASTINT:
      case VAL_DATE: {
        double d = 0;
        // Numbers are sent for null rows too, which keeps each row at the width readRow expects.
        copyValue(e, v, &d, kDoubleBytes);
        ok = ok && MsgPutDouble(m, d);
        break;
      }
      case VAL_INT: {
        uint8_t b[kInt16Bytes];
        copyValue(e, v, b, kInt16Bytes);
        ok = ok && MsgPutInt16(m, int16_t(BYTGet16LE(b)));
        break;
      }
      case VAL_LONGINT: {
        uint8_t b[kInt32Bytes];
        copyValue(e, v, b, kInt32Bytes);
        ok = ok && MsgPutInt32(m, int32_t(BYTGet32LE(b)));
        break;
      }
      default:
        break;
    }
  }
  return ok;
}

}  // namespace

// Frees storage that was never bound, as after a failed block or a compile request; bindEntry
// clears the pointer once the set table owns it.
ParamValue::~ParamValue() {
  if (storage) MEMFree(storage);
}

// The source gives up its pointer, so the storage is freed once when readBlock moves a parsed
// entry into its vector.
ParamValue::ParamValue(ParamValue &&other) noexcept
    : record(other.record), storage(std::exchange(other.storage, nullptr)), rowsFollow(other.rowsFollow) {}

ParamValue &ParamValue::operator=(ParamValue &&other) noexcept {
  if (this != &other) {
    if (storage) MEMFree(storage);
    record = other.record;
    storage = std::exchange(other.storage, nullptr);
    rowsFollow = other.rowsFollow;
  }
  return *this;
}

// The kind is the value type sent with the entry; readEntry does not call this for type 0, which
// has no record.
int16_t VSVReadValueRecord(MessageBuffer &m, int16_t kind, ParamValue *value) {
  switch (kind) {
    case PAR_KIND_SET:
      return readSetRecord(m, &value->record);
    case PAR_KIND_VARIABLE:
      return readVariable(m, &value->record);
    case PAR_KIND_LIST:
    case PAR_KIND_NUMBERED_LIST:
      return readValueList(m, value);
    default:
      return PAR_ERR_BAD_FIELD;
  }
}

bool VSVPutValueRecord(MessageBuffer &m, int16_t kind, const SetEntry &e, int32_t key) {
  bool ok = true;
  uint8_t head[2] = {e.kind, e.keyLength};
  putBytes(m, &ok, head, 2);
  if (kind == PAR_KIND_SET) {
    uint8_t name[PAR_SET_NAME_BYTES] = {};
    // The name field is always 18 bytes: a shorter key is padded with zeros, a longer one is cut.
    std::memcpy(name, e.key, size_t(e.keyLength < PAR_SET_NAME_BYTES ? int(e.keyLength) : int(PAR_SET_NAME_BYTES)));
    putBytes(m, &ok, name, PAR_SET_NAME_BYTES);
    return ok && MsgPutInt16(m, e.itemCount) && MsgPutInt32(m, e.firstBlock) && MsgPutInt16(m, e.firstOffset) &&
           MsgPutInt32(m, e.lastMember) && MsgPutInt32(m, e.currentMember) && MsgPutInt32(m, e.signatureA) &&
           MsgPutInt16(m, e.storagePlace) && MsgPutInt32(m, e.signatureB) && MsgPutInt32(m, e.savedIndex) &&
           MsgPutInt16(m, e.serverMarker) && MsgPutInt16(m, e.memberSize);
  }
  if (kind == PAR_KIND_VARIABLE) return ok && MsgPutInt32(m, e.numberedId) && MsgPutInt16(m, e.numberedValue);
  // An entry without elements still sends its row count, but both rows flags, the int32 in the
  // record and the int16 behind it, are 0 and no rows follow.
  bool rows = e.elements != nullptr;
  uint8_t tail[2] = {e.valueType, e.decimals};
  ok = ok && MsgPutInt32(m, key) && MsgPutInt32(m, rows ? 1 : 0) && MsgPutInt16(m, e.elementLength) &&
       MsgPutInt16(m, e.elementCount);
  putBytes(m, &ok, tail, 2);
  ok = ok && MsgPutInt16(m, rows ? 1 : 0);
  return ok && (!rows || putRows(m, e));
}
