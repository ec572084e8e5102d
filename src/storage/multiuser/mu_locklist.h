// The lock list of the open transaction: every block lock and shadow copy,
// sorted by (file, directory, block), in a doubly linked list of nodes of up to 100
// entries; an insert-position cache remembers the position the last search
// computed, and a memo the entries found or recorded, by key. Recording a
// lock counts it in the file's FLEntry and escalates to a file-level lock
// past "maximum read count", "maximum write count" or "maximum locks". Read transactions keep the ages of their read locks in
// the recency list of mu_readage.h, which follows every entry that leaves.
#pragma once
#include <cstdint>

#include "storage/files/file_slots.h"

enum : int { MU_NODE_ENTRIES = 100 };

struct PIEntry {
  int16_t FileNum = 0;
  int32_t BlockNum = 0;
  int32_t Location = -1;  // journal block of the shadow copy; -1 read lock only
  int16_t Dir = 0;        // directory of the file: 0 directory 1, else its number
};

struct PINode {
  PINode *prev = nullptr;
  PINode *next = nullptr;
  int16_t count = 0;
  PIEntry entries[MU_NODE_ENTRIES];
};

struct PIPosition {
  PINode *node = nullptr;  // null: the list is empty
  int index = 0;
  bool operator==(const PIPosition &o) const { return node == o.node && index == o.index; }
};

PINode *MULockListHead();
// Number of entries in the list.
int MULockListCount();
// Finds (f, dir, b); block -1 finds the file's first entry of any
// directory. True when found; *pos is the found entry or the insert
// position. The position is remembered. Files of different directories with
// one number share their lock regions but never their entries.
bool MULockListLocate(int16_t f, int32_t b, PIPosition *pos, int16_t dir = 0);
// Finds (f, dir, b) as MULockListLocate does, first in the memo of the
// entries found or recorded in this transaction: true when the entry is
// there, with its location. *pos is the insert position when the entry is
// not there, and an empty position when the memo knew it.
bool MULockListFind(int16_t f, int32_t b, int16_t dir, int32_t *location, PIPosition *pos);
// Gives an entry of the list another location (a shadow copy made, or
// forgotten).
void MULockListSetLocation(PIEntry *e, int32_t location);
// The entry at a position (null past the node's entries).
PIEntry *MULockListAt(const PIPosition &pos);
// Records (file, block, location) at pos (located again when pos is not the
// remembered position); *out gets the new entry's position (node null when
// nothing was recorded because the file holds a file-level lock and the
// entry is a read lock). 0; 8801 no memory (no abort); the code of a failed
// escalation or file entry (the transaction is aborted).
int16_t MULockListInsert(XFILE *file, int32_t block, int32_t location, PIPosition pos, PIPosition *out,
                         int16_t dir = 0);
// Appends an entry at the end of the list without counting or locking it
// (recovery rebuilds a dead user's list in journal order). 0 or 8801.
int16_t MULockListAppend(const PIEntry &entry);
// Steps to the next entry; it is returned only when it has the same file.
PIEntry *MULockListNext(PIPosition *pos);
// Removes the entry at pos (and from the recency list); an emptied node is
// freed; the cache is cleared.
void MULockListRemove(const PIPosition &pos);
void MUClearInsertCache();

// Frees the lock list; with unlock set, every file in it gets MUUnlockFile.
// The read-lock counter returns to -1.
void MUReleaseAll(int how, int unlock);
// The lock state of a new transaction: cache cleared, read-lock counter -1,
// held-lock counter 0, lock reason 0, the used FLEntry entries freed.
void MUBeginLockState();
