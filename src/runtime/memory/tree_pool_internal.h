// Page helpers shared by the files of the tree pool (not for other modules).
#pragma once
#include <cstdint>

// A zeroed page of size bytes with its size word set (pages 1 to 126); null
// when memory runs out.
uint8_t *TRNewPage(int page, int size);
// A page table of 128 absent pages; null when memory runs out.
uint8_t **TRNewPageTable();
// Frees every page of the table and the table (null: nothing).
void TRFreePageTable(uint8_t **pageTable);
// The page table kept in the bottom entry of the pool stack (null when empty).
uint8_t **TRStackBottomTable();
// Empties the pool stack without freeing anything.
void TRResetStack();
