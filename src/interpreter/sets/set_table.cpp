// The set table (see set_table.h).
#include "interpreter/sets/set_table.h"

#include <cctype>
#include <cstring>
#include <string>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/builders/name_lists.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "interpreter/sets/set_file.h"
#include "runtime/values/values.h"

namespace {

// Array of XS_BUCKETS chain heads, shared by all three kinds of entry. It is null until the first
// XSSetEnter makes it and null again after XSSetTableClear, so whatever walks the chains has to
// test it first.
SetEntry **buckets = nullptr;
// The link that points to the entry XSSetFind found last.
SetEntry **foundLink = nullptr;
bool keepWorkFiles = false;

constexpr int kBuiltinSequence = 975;
constexpr int kPurgeDirectory = 4, kPurgeVariables = 2;

// The kind is compared first because a variable and a numbered value with the same 4 key bytes
// share a bucket and must stay separate entries. Only set names ignore case.
bool sameKey(const SetEntry &e, int kind, const uint8_t *key, int length) {
  if (e.kind != kind || e.keyLength != length) return false;
  if (kind != XS_ENTRY_SET) return std::memcmp(e.key, key, size_t(length)) == 0;
  for (int i = 0; i < length; ++i)
    if (std::tolower(e.key[i]) != std::tolower(key[i])) return false;
  return true;
}

bool makeTable(int16_t *error) {
  if (buckets) return true;
  buckets = static_cast<SetEntry **>(MEMTryAlloc(sizeof(SetEntry *) * XS_BUCKETS));
  if (!buckets) {
    *error = EC_NO_MEMORY;
    return false;
  }
  // Chain walks stop at a null link, so each head must be null before the table is used.
  for (int i = 0; i < XS_BUCKETS; ++i) buckets[i] = nullptr;
  return true;
}

// Does not unlink the entry; the caller takes it off its chain or discards the whole chain. The
// element pointer lies 3 bytes into its allocation, so 3 is taken off to give MEMFree the address
// that was allocated.
void freeEntry(SetEntry *e) {
  if (e->kind == XS_ENTRY_VARIABLE && e->elements) MEMFree(e->elements - 3);
  MEMFree(e);
}

void idKey(int32_t id, uint8_t *key) { BYTPut32LE(key, uint32_t(id)); }

int32_t idOf(const SetEntry &e) { return int32_t(BYTGet32LE(e.key)); }

bool counted(uint8_t type) { return (type & ~VAL_NOCASE_BIT) == VAL_VARCHAR; }

// Whether purge mode drops the variable of that id.
bool purged(int mode, int directory, int32_t id) {
  // Id 65541 (0x00010005) gives directory 1, sequence 5, which counts as built in and is kept. The
  // unsigned shift keeps a directory number with its high bit set from turning negative.
  int dir = int(uint32_t(id) >> 16), sequence = id & 0xFFFF;
  bool builtin = dir == 1 && sequence <= kBuiltinSequence;
  if (mode == kPurgeDirectory) return dir == directory && !builtin;
  return dir != 0 && !builtin;
}

}  // namespace

// Numeric keys hash by their low 16 bits alone, so the same sequence number in every directory
// falls into one bucket; their key must have 4 readable bytes whatever keyLength says. Names hash
// by the sum of their lower-cased bytes: "AB" and "ba" both give 97 + 98 = 195. Collisions are
// therefore normal, and sameKey decides.
int XSSetHash(int kind, const uint8_t *key, int keyLength) {
  uint16_t sum = 0;
  if (kind != XS_ENTRY_SET) {
    sum = uint16_t(BYTGet32LE(key) & 0xFFFF);
  } else {
    for (int i = 0; i < keyLength; ++i) {
      // Bytes from 128 up count as negative: a one-byte name 0xE4 adds -28, which wraps to 65508
      // in 16 bits and lands in bucket 356.
      int c = int8_t(key[i]);
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      sum = uint16_t(sum + uint16_t(int16_t(c)));
    }
  }
  return sum % XS_BUCKETS;
}

SetEntry *XSSetEnter(const SetEntry &entry, int16_t *error) {
  *error = 0;
  if (!makeTable(error)) return nullptr;
  int bucket = XSSetHash(entry.kind, entry.key, entry.keyLength);
  for (SetEntry *e = buckets[bucket]; e; e = e->next) {
    if (!sameKey(*e, entry.kind, entry.key, entry.keyLength)) continue;
    // The assignment below overwrites the whole entry including its chain link, so the link is
    // saved and put back; otherwise the rest of the chain would be lost.
    SetEntry *link = e->next;
    // The old storage is freed only when the template brings different storage. A template copied
    // from the entry itself carries the same pointer, which must survive.
    if (e->kind == XS_ENTRY_VARIABLE && e->elements != entry.elements && e->elements) MEMFree(e->elements - 3);
    *e = entry;
    e->next = link;
    return e;
  }
  auto *e = static_cast<SetEntry *>(MEMTryAlloc(sizeof(SetEntry)));
  if (!e) {
    *error = EC_NO_MEMORY;
    return nullptr;
  }
  *e = entry;
  e->next = buckets[bucket];
  buckets[bucket] = e;
  return e;
}

SetEntry *XSSetFind(int kind, const uint8_t *key, int keyLength, int16_t *error) {
  *error = 0;
  foundLink = nullptr;
  if (buckets) {
    // Walks the links rather than the entries, so that XSSetRemove can unlink a hit the same way
    // whether the link is the bucket head or the next field of the entry before it.
    for (SetEntry **link = &buckets[XSSetHash(kind, key, keyLength)]; *link; link = &(*link)->next) {
      if (!sameKey(**link, kind, key, keyLength)) continue;
      foundLink = link;
      return *link;
    }
  }
  *error = EC_NO_VALUE_STORAGE;
  return nullptr;
}

int16_t XSSetNumbered(int32_t number, int16_t value) {
  uint8_t key[4];
  idKey(number, key);
  int16_t rc = 0;
  if (SetEntry *e = XSSetFind(XS_ENTRY_NUMBERED, key, 4, &rc)) {
    e->numberedValue = value;
    return 0;
  }
  SetEntry t;
  t.kind = XS_ENTRY_NUMBERED;
  t.keyLength = 4;
  std::memcpy(t.key, key, 4);
  t.numberedValue = value;
  // XSSetEnter sets rc to 0 first, so the error left by the failed lookup above is not returned.
  XSSetEnter(t, &rc);
  return rc;
}

SetEntry *XSSetFindNumbered(int32_t number, int16_t *error) {
  uint8_t key[4];
  idKey(number, key);
  return XSSetFind(XS_ENTRY_NUMBERED, key, 4, error);
}

// At most XS_KEY_ROOM (20) bytes of the name count: longer names that agree in their first 20
// bytes find the same entry.
SetEntry *XSSetFindName(const char *name, int16_t *error) {
  int n = int(strnlen(name, XS_KEY_ROOM));
  return XSSetFind(XS_ENTRY_SET, reinterpret_cast<const uint8_t *>(name), n, error);
}

SetEntry *XSVarFind(int32_t id, int16_t *error) { return XSSetFindNumber(XS_ENTRY_VARIABLE, id, error); }

SetEntry *XSSetFindNumber(int kind, int32_t number, int16_t *error) {
  uint8_t key[4];
  idKey(number, key);
  return XSSetFind(kind, key, 4, error);
}

void XSSetNumberKey(int32_t number, uint8_t *key) { idKey(number, key); }

// Works only for the hit of the latest XSSetFind; for any other entry it does nothing. Look the
// entry up directly before removing it, since another lookup, a purge or a new entry at the same
// chain head makes the call a no-op.
void XSSetRemove(SetEntry *entry) {
  if (!foundLink || *foundLink != entry) return;
  *foundLink = entry->next;
  foundLink = nullptr;
  freeEntry(entry);
}

// The division rounds down and one more unit is added, so at least one byte is always left for the
// state byte. Length 3 gives 4, length 4 gives 8, and a varchar of 10 needs 12 with its count and
// gives 16. A negative length counts as 0.
int XSVarSlotSize(uint8_t type, int16_t length) {
  int n = (length < 0 ? 0 : length) + (counted(type) ? 2 : 0);
  return (n / 4 + 1) * 4;
}

uint8_t *XSVarElement(const SetEntry *entry, int index) {
  if (!entry || !entry->elements || index < 0 || index >= entry->elementCount) return nullptr;
  return entry->elements + size_t(index) * size_t(XSVarSlotSize(entry->valueType, entry->elementLength));
}

SetEntry *XSVarStorageNew(int32_t id, uint8_t type, int16_t length, int16_t decimals, int16_t count, int16_t *error) {
  if (count < 1) count = 1;
  int s = XSVarSlotSize(type, length);
  // The 4 extra bytes cover the 3 ahead of the first state byte: three elements of slot size 16
  // take 52 bytes.
  auto *storage = static_cast<uint8_t *>(MEMTryAlloc(size_t(count) * size_t(s) + 4));
  if (!storage) {
    *error = EC_NO_MEMORY;
    return nullptr;
  }
  std::memset(storage, 0, size_t(count) * size_t(s) + 4);
  SetEntry t;
  t.kind = XS_ENTRY_VARIABLE;
  t.keyLength = 4;
  idKey(id, t.key);
  t.elements = storage + 3;
  t.elementLength = length;
  t.elementCount = count;
  t.valueType = type;
  t.decimals = uint8_t(decimals);
  for (int i = 0; i < count; ++i) t.elements[size_t(i) * size_t(s)] = VAL_STATE_NULL;
  // An existing entry of this id is overwritten and its old storage freed. On success the table
  // owns the new storage; on failure it still belongs to this function, which frees it.
  SetEntry *e = XSSetEnter(t, error);
  if (!e) MEMFree(storage);
  return e;
}

int16_t XSVarStorageGrow(SetEntry *entry, int16_t count) {
  if (!entry || count <= entry->elementCount) return 0;
  int s = XSVarSlotSize(entry->valueType, entry->elementLength);
  // The block may move, so pointers obtained earlier from XSVarElement must be fetched again after
  // growing. The entry's fields change only once the memory is granted.
  auto *grown = static_cast<uint8_t *>(MEMTryRealloc(entry->elements - 3, size_t(count) * size_t(s) + 4));
  if (!grown) return EC_NO_MEMORY;
  entry->elements = grown + 3;
  for (int i = entry->elementCount; i < count; ++i) {
    uint8_t *element = entry->elements + size_t(i) * size_t(s);
    std::memset(element, 0, size_t(s));
    *element = VAL_STATE_NULL;
  }
  entry->elementCount = count;
  return 0;
}

uint8_t *XSVarPlace(int32_t id, uint8_t type, int16_t length, int16_t decimals) {
  int16_t rc = 0;
  SetEntry *e = XSVarFind(id, &rc);
  // A changed definition discards the old value, and the new element starts as null. Decimals are
  // compared after the same cut to 8 bits as when stored: -1 is held as 255 and would otherwise
  // never match.
  if (e && (e->valueType != type || e->elementLength != length || e->decimals != uint8_t(decimals))) {
    XSSetRemove(e);
    e = nullptr;
  }
  if (!e) e = XSVarStorageNew(id, type, length, decimals, 1, &rc);
  if (!e) {
    ERRRaise(rc);
    return nullptr;
  }
  return XSVarElement(e, 0);
}

bool XSVariableText(int32_t id, std::string *out) {
  int16_t rc = 0;
  SetEntry *e = XSVarFind(id, &rc);
  const uint8_t *place = e ? XSVarElement(e, 0) : nullptr;
  if (!place || place[0] != VAL_STATE_VALUE) return false;
  if ((e->valueType & ~VAL_NOCOLLATE_BIT) == VAL_VARCHAR || (e->valueType & ~VAL_NOCOLLATE_BIT) == VAL_VARALPHA) {
    // The stored count is held to the range 0 to the declared length before the text is copied.
    int n = BYTGet16LE(place + 1);
    if (n < 0) n = 0;
    if (n > e->elementLength) n = e->elementLength;
    out->assign(reinterpret_cast<const char *>(place + 3), size_t(n));
  } else {
    out->assign(reinterpret_cast<const char *>(place + 1), size_t(e->elementLength > 0 ? e->elementLength : 0));
    while (!out->empty() && out->back() == ' ') out->pop_back();
  }
  return true;
}

void XSSetPurge(int mode, int directory) {
  if (!buckets) return;
  // The remembered link may lie inside an entry that is about to be freed.
  foundLink = nullptr;
  for (int b = 0; b < XS_BUCKETS; ++b) {
    for (SetEntry **link = &buckets[b]; *link;) {
      SetEntry *e = *link;
      // Numbered entries match neither branch, so they survive every mode.
      bool drop = mode == kPurgeDirectory || mode == kPurgeVariables
                      ? e->kind == XS_ENTRY_VARIABLE && purged(mode, directory, idOf(*e))
                      : e->kind == XS_ENTRY_SET;
      if (!drop) {
        // The link moves on only past a kept entry. After a drop it already points to the entry
        // that followed.
        link = &e->next;
        continue;
      }
      *link = e->next;
      freeEntry(e);
    }
  }
}

int16_t XSRegisterServerSet(const char *name, int32_t rows) {
  if (!name) return 0;
  int32_t last = rows > 0 ? rows - 1 : rows;
  int16_t rc = 0;
  if (SetEntry *e = XSSetFindName(name, &rc); e && e->kind == XS_ENTRY_SET) {
    e->lastMember = last;
    return 0;
  }
  SetEntry t;
  t.kind = XS_ENTRY_SET;
  // Cut at the same 20 bytes as in XSSetFindName, so that a long name is found again and updated
  // instead of entered twice.
  t.keyLength = uint8_t(strnlen(name, XS_KEY_ROOM));
  std::memcpy(t.key, name, t.keyLength);
  t.itemCount = 0;
  t.firstBlock = -1;
  t.firstOffset = XSSetWriteOffset();
  t.lastMember = last;
  t.storagePlace = XS_STORE_SERVER;
  t.serverMarker = XS_SERVER_MARKER;
  XSSetEnter(t, &rc);
  return 0;
}

bool &XSKeepWorkFiles() { return keepWorkFiles; }

int16_t XSReleaseSets(TreePoolHandle node, TreePoolHandle *) {
  DisposeNode d;
  if (NDLoad(node, d) != 0) return XS_GROUP1;
  if (d.mode == ND_DISPOSE_ALL) {
    XSSetPurge(kPurgeVariables, 0);
    return XS_GROUP1;
  }
  if (d.mode == ND_DISPOSE_SET) {
    // The entries go before the work file is released and made anew, so no named set is left
    // referring to the old file's contents.
    XSSetPurge(0, 0);
    XSSetFileRelease(false);
    if (XSSetFileCreate() != 0) XSKeepWorkFiles() = true;
    return XS_GROUP1;
  }
  const uint8_t *p = NDPeek(d.list, NaryNode::kSize);
  if (!p || !DisposeNode::isListKind(BYTGet16LE(p))) return XS_GROUP1;
  int count = BYTGet16LE(p + NaryNode::kCount);
  // The first peek covers just the list header, enough to read the kind and count; this one asks
  // for the 2-byte handles as well. Each handle leads to a 4-byte id.
  if (count < 0 || !(p = NDPeek(d.list, NaryNode::kSize + 2 * count))) return XS_GROUP1;
  for (int i = 0; i < count; ++i) {
    const uint8_t *idBytes = NDPeek(TreePoolHandle(BYTGet16LE(p + NaryNode::kArgs + 2 * i)), 4);
    if (!idBytes) continue;
    int32_t id = int32_t(BYTGet32LE(idBytes));
    // Sequence number 1 stands for the whole directory: id 196609 (0x00030001) purges directory 3.
    // Other ids remove a single variable, and an unknown id is passed over.
    if ((id & 0xFFFF) == 1) {
      XSSetPurge(kPurgeDirectory, int(uint32_t(id) >> 16));
      continue;
    }
    int16_t rc = 0;
    if (SetEntry *e = XSVarFind(id, &rc)) XSSetRemove(e);
  }
  return XS_GROUP1;
}

void XSSetTableClear() {
  if (!buckets) return;
  for (int b = 0; b < XS_BUCKETS; ++b) {
    for (SetEntry *e = buckets[b]; e;) {
      // The link is read before the entry holding it is freed.
      SetEntry *next = e->next;
      freeEntry(e);
      e = next;
    }
  }
  MEMFree(buckets);
  buckets = nullptr;
  foundLink = nullptr;
}

int XSSetTableCount(int kind) {
  int n = 0;
  if (!buckets) return 0;
  for (int b = 0; b < XS_BUCKETS; ++b)
    for (SetEntry *e = buckets[b]; e; e = e->next) n += e->kind == kind;
  return n;
}

int16_t XSResolveStatementSets(TreePoolHandle names, int16_t *count, int flag) {
  (void)flag;
  *count = 0;
  for (TreePoolHandle h = names; h != TR_NULL_HANDLE && *count < INT16_MAX;) {
    // A negative length or an unreadable node ends the walk; references resolved up to then keep
    // their results and stay counted.
    int16_t length = NDWord(h, GS_PENDING_NAME_LENGTH);
    uint8_t *p = length >= 0 ? NDPeek(h, GS_PENDING_NAME_TEXT + length) : nullptr;
    if (!p) break;
    std::string name(reinterpret_cast<const char *>(p + GS_PENDING_NAME_TEXT), size_t(length));
    int16_t error = 0;
    SetEntry *e = XSSetFindName(name.c_str(), &error);
    if (e && e->kind != XS_ENTRY_SET) e = nullptr;
    // The result is the entry's bare address, so it holds only until that set is removed or
    // purged. It fills the front of the node, ahead of the link read below.
    std::memcpy(p, &e, sizeof e);
    ++*count;
    h = BYTGetU16LE(p + GS_PENDING_NAME_NEXT);
  }
  return 0;
}
