// The pointer table: the process-wide table through which records and tree
// nodes refer to objects that live outside the tree pool (open database
// files, channels, dictionary objects, sort buffers, set-table entries).
// Wherever a stored layout has "a 32-bit address" filled in at run time, the
// field holds a PtrIndex of this table, never a pointer.
//
// A PtrIndex is 32 bits: bits 0-15 the slot (1 to 65535), bits 16-31 the
// slot's generation at registration (1 to 65535). Index 0 is none. Every
// entry has a scope: statement entries go when the statement region is
// reset (CMPResetStatementPool), session entries when the session ends,
// owned entries when their owner releases them (a cursor that keeps a
// statement's trees beyond its statement); a released slot's generation
// moves on, so an index kept from before reads
// as none. An index read from a code file, a saved pool or the
// compiled-procedure store is never trusted: readers check it with PTGet,
// and binding always registers afresh.
//
// The table owns none of the objects: releasing an entry frees nothing but
// the slot.
#pragma once
#include <cstdint>
#include <vector>

using PtrIndex = uint32_t;
constexpr PtrIndex PT_NONE = 0;

enum PtrScope : uint8_t {
  PT_SCOPE_STATEMENT = 1,  // released by the statement reset
  PT_SCOPE_SESSION = 2,    // released at the session's end
  PT_SCOPE_OWNED = 3,      // released by its owner (or at the session's end)
};

// What the object is (checked by PTGetKind, shown by dumps and traces).
enum PtrKind : uint8_t {
  PT_KIND_ANY = 0,  // for PTGetKind: any kind
  PT_KIND_FILE = 1,         // an open database file (ESFILE)
  PT_KIND_CHANNEL = 2,      // a text channel
  PT_KIND_DICT_OBJECT = 3,  // a DictObject
  PT_KIND_SORT_BUFFER = 4,
  PT_KIND_SET_ENTRY = 5,    // an entry of the set table
  PT_KIND_RECORD_BUFFER = 6,
  PT_KIND_OTHER = 7,
};

constexpr int PT_NAME_MAX = 31;        // longest name kept with an entry
constexpr int PT_MAX_SLOTS = 65535;    // slots 1..65535

inline uint16_t PTSlotOf(PtrIndex index) { return uint16_t(index & 0xFFFF); }
inline uint16_t PTGenerationOf(PtrIndex index) { return uint16_t(index >> 16); }

// Registers an object under a scope, with a kind and a name for dumps (null
// or empty: none; longer names are cut at PT_NAME_MAX). PT_NONE for a null
// object, an unknown scope, or when all slots are taken or memory runs out.
PtrIndex PTRegister(void *object, PtrScope scope, PtrKind kind, const char *name);
// The table's slots (slot 0 never handed out), written only by this
// module; declared here so that the lookups below are inlined (a set run
// reads a field's address through the table at every record).
struct PtrEntry {
  void *object = nullptr;
  uint16_t generation = 0;  // generation of the live entry, or of the last one
  uint8_t scope = 0;        // 0: slot free
  uint8_t kind = 0;
  char name[PT_NAME_MAX + 1] = {};
};
extern PtrEntry *ptSlots;
extern uint32_t ptSlotCount;

// The slot of a live index, or null.
inline PtrEntry *PTLiveEntry(PtrIndex index) {
  const uint16_t slot = PTSlotOf(index);
  if (slot == 0 || slot >= ptSlotCount) return nullptr;
  PtrEntry &e = ptSlots[slot];
  return e.scope != 0 && e.generation == PTGenerationOf(index) ? &e : nullptr;
}
// The object of a live index; null for PT_NONE, a slot never used or
// released, or an index of an older generation.
inline void *PTGet(PtrIndex index) {
  const PtrEntry *e = PTLiveEntry(index);
  return e != nullptr ? e->object : nullptr;
}
// PTGet, and also null when the entry's kind is not the one asked for
// (PT_KIND_ANY accepts every kind).
inline void *PTGetKind(PtrIndex index, PtrKind kind) {
  const PtrEntry *e = PTLiveEntry(index);
  return e == nullptr || (kind != PT_KIND_ANY && e->kind != kind) ? nullptr : e->object;
}
// True when the index reads back an object.
bool PTIsLive(PtrIndex index);
// The name kept with a live entry ("" when none); null when the index is not live.
const char *PTName(PtrIndex index);
// The kind of a live entry; PT_KIND_ANY when the index is not live.
PtrKind PTKind(PtrIndex index);
// Releases one live entry before its scope ends (an object going away);
// nothing for an index that is not live.
void PTRelease(PtrIndex index);
// Releases every entry of the scope; PT_SCOPE_SESSION releases every entry
// of every scope (the session's end).
void PTEndScope(PtrScope scope);
// Moves every live statement entry registered since the last statement
// reset into the owned scope and appends its index to *owned: the
// statement reset no longer releases them; the owner does, with PTRelease
// of each index. False (nothing moved) when *owned cannot grow.
bool PTAdoptStatementEntries(std::vector<PtrIndex> *owned);
// Number of live entries (all scopes).
int PTLiveCount();
