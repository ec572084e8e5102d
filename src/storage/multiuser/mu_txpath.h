// Block access under transactions: the locked, journalled path that the
// transaction layer installs for the record and B-tree layers. Outside a
// transaction and for files that take no part in locking every operation
// is the plain one; in a transaction each block is locked and recorded in
// the lock list, and the first change of a block in an update transaction
// goes to a shadow copy in the user's journal.
#pragma once
#include <cstdint>

#include "storage/files/block_access.h"
#include "storage/multiuser/mu_locklist.h"

XFILE *MUTxOpenFile(const char *name, int xmode, int16_t *error);
BlockHandle *MUTxReadBlock(XFILE *file, int32_t block, int biomode, int access, int16_t *error);
BlockHandle *MUTxNewBlock(XFILE *file, int16_t *error, int extend);
int16_t MUTxFreeBlock(BlockHandle *handle);

// The transactional path (its mode, counter and read-transaction end are
// those of the transaction layer).
const BlockAccessPath &MUTxPath();

// The directory of an open numbered file as the lock list and the journal
// records name it: 0 for directory 1, else the number of the listed
// directory whose main file it is.
int16_t MUFileDir(const XFILE *file);
// The directory code of the system name of database file n.
int16_t MUDirOfName(const char *name, int n);
// The system name of database file n of directory code dir (0: directory 1).
int16_t MUNameOfFile(int n, int16_t dir, char *buffer, int size);
