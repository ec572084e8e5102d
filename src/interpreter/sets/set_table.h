// The set table: the session's named sets (their members lie in the set
// work file, set_file.h) and the value storage of variables and arrays, in
// 509 hash buckets of singly linked chains. Kind 1 entries are keyed by the
// set name (compared without regard to case), kind 2 entries by the
// variable's 32-bit object id (directory number high, sequence low) or, for
// the value lists a remote caller sends, by its number; kind 3 entries, the
// numbered 16-bit values a remote caller sends, by that number.
//
// Element storage of a variable: one allocation of count x s + 4 bytes,
// s the smallest multiple of 4 above the element length (plus 2 for the
// counted texts, types 33 and 97). The entry's element pointer is the
// allocation plus 3: element i (from 0) has its state byte at i x s from it
// and its value right behind, so that every value begins on a 4-byte
// boundary.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

enum : uint8_t { XS_ENTRY_SET = 1, XS_ENTRY_VARIABLE = 2, XS_ENTRY_NUMBERED = 3 };
enum : int {
  XS_BUCKETS = 509,
  XS_KEY_ROOM = 20,
  XS_MAX_ITEMS = 20,
  XS_STORE_WORK_FILE = 1,
  XS_STORE_SERVER = 2,
  XS_SERVER_MARKER = 16,
};

struct SetEntry {
  SetEntry *next = nullptr;
  uint8_t kind = XS_ENTRY_SET;
  uint8_t keyLength = 0;
  uint8_t key[XS_KEY_ROOM] = {};
  // Kind 1, named set.
  int16_t itemCount = 0;
  int32_t firstBlock = 0;
  int16_t firstOffset = 0;
  int32_t lastMember = -1;
  int32_t currentMember = 0;
  int32_t signatureA = 0;
  int32_t signatureB = 0;
  int16_t storagePlace = XS_STORE_WORK_FILE;
  int16_t serverMarker = 0;
  int16_t addressLengths[XS_MAX_ITEMS] = {};
  int16_t memberSize = 0;
  uint32_t savedBlock = 0;
  int16_t savedOffset = 0;
  int32_t savedIndex = 0;
  uint8_t received = 0;  // 1 for a set whose counts a remote caller sent
  // Kind 2, variable storage.
  uint8_t *elements = nullptr;
  int16_t elementLength = 0;
  int16_t elementCount = 0;
  uint8_t valueType = 0;
  uint8_t decimals = 0;
  // Kind 3, a numbered 16-bit value: the caller's 32-bit id and the value.
  int32_t numberedId = 0;
  int16_t numberedValue = 0;
};

// Bucket 0..508 of a key.
int XSSetHash(int kind, const uint8_t *key, int keyLength);
// Stores a filled template: over an entry of the same kind and key in
// place (the template takes over its chain link), else as a new entry at
// the head of its bucket. The stored entry, or null with *error 6003.
SetEntry *XSSetEnter(const SetEntry &entry, int16_t *error);
// The entry of the key, or null with *error 8003 (no table yet, or no such
// entry). Remembers the link that points to it for XSSetRemove.
SetEntry *XSSetFind(int kind, const uint8_t *key, int keyLength, int16_t *error);
SetEntry *XSSetFindName(const char *name, int16_t *error);
// The kind-3 entry of the number: its value stored in place, else a new
// entry; 0 or the error of XSSetEnter.
int16_t XSSetNumbered(int32_t number, int16_t value);
SetEntry *XSSetFindNumbered(int32_t number, int16_t *error);
SetEntry *XSVarFind(int32_t id, int16_t *error);
// An entry of a kind other than 1 by its 32-bit key (an id or a number).
SetEntry *XSSetFindNumber(int kind, int32_t number, int16_t *error);
// The 4-byte key of a number, as entries of kinds 2 and 3 hold it.
void XSSetNumberKey(int32_t number, uint8_t *key);
// Unlinks and frees the entry just found (its element storage first).
void XSSetRemove(SetEntry *entry);

// A kind-2 entry for a variable, every element null; null with *error
// 6003 when memory is refused.
SetEntry *XSVarStorageNew(int32_t id, uint8_t type, int16_t length, int16_t decimals, int16_t count, int16_t *error);
// Grows the element storage to count elements, the new ones null; 0 or 6003.
int16_t XSVarStorageGrow(SetEntry *entry, int16_t count);
// The slot size s of an entry's elements, and element i's state byte (the
// value follows it); null for an index outside the storage.
int XSVarSlotSize(uint8_t type, int16_t length);
uint8_t *XSVarElement(const SetEntry *entry, int index);
// The variable of the id with the given definition, made when it is not
// there: the state byte of element 0 (value behind it), or null after
// raising the error of its creation.
uint8_t *XSVarPlace(int32_t id, uint8_t type, int16_t length, int16_t decimals);
// The text of the variable of the id (a varchar's or varalpha's text, a
// fixed text without its trailing blanks); false when it holds none.
bool XSVariableText(int32_t id, std::string *out);

// Mode 4: drops the variables of the directory; mode 2: the variables of
// every directory but 0; both keep those of directory 1 with sequence
// numbers up to 975. Any other mode drops every named set.
void XSSetPurge(int mode, int directory);
// Registers a set held on a server with its row count (null name: nothing).
int16_t XSRegisterServerSet(const char *name, int32_t rows);
// DISPOSE (code 60): {60, next, mode, count, ids (int32 each)}.
int16_t XSReleaseSets(TreePoolHandle node, TreePoolHandle *out);
// Set when renewing the work file failed: the session's end then keeps the
// work files.
bool &XSKeepWorkFiles();

// The sets a stored-procedure call names: its chain of set-name references
// (the pending names of its USING list, compiler/builders/name_lists.h:
// 0 result pointer | 8 next | 10 tag | 12 length | 14 name), each looked
// up as a named set (kind 1) and the entry's address (null when there is
// none) stored as its result. With flag 0 the variable references would be
// resolved too; a call's variables are its argument expressions, evaluated
// when they are sent, so it has none. *count the number of references; 0.
int16_t XSResolveStatementSets(TreePoolHandle names, int16_t *count, int flag);

// Every entry and the bucket array freed (session end; tests).
void XSSetTableClear();
// Number of entries of a kind (tests and dumps).
int XSSetTableCount(int kind);
