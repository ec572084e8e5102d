// The hash table of the buffer cache: coalesced chains of hash nodes, one
// table larger than the number of buffers, home node of block b of slot s
// given by BIOHash. Removal keeps every block reachable from its home node.
#pragma once
#include <cstdint>

struct BIOBuffer;
struct XFILE;

struct BIOHashNode {
  int16_t freeFlag = 1;        // nonzero = free (on the free-node list)
  BIOBuffer *buffer = nullptr; // the buffer it holds
  int prev = -1;               // chain links, or free-list links when free
  int next = -1;
};

// Sizes the table for total buffers (64 to 1024 nodes); 1008 on memory shortage.
int16_t BIOHashInit(int totalBuffers);
void BIOHashTerm();
int BIOHashSize();
int BIOHashBits();
// The home node of block b of the file in slot s (0-based).
int BIOHash(int slot, int32_t block);
// The buffer holding (file, block), or null.
BIOBuffer *BIOHashFind(const XFILE *file, int32_t block);
// Enters the buffer (its file and block set); 1035 when no node is free.
int16_t BIOHashInsert(BIOBuffer *buffer);
// Takes the buffer out; raises and returns 1033 or 1034 when the table is inconsistent.
int16_t BIOUnhash(BIOBuffer *buffer);
// Node access for tests and checks.
const BIOHashNode *BIOHashNodeAt(int index);
int BIOHashFreeHead();
int BIOHashFreeTail();
