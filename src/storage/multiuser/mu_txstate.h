// The transaction layer's process state shared by its parts: the open
// journal of this user (and the dead user's journal while recovery replays
// it), the commit number at begin, the copy-back mark, and the fault points
// of the crash tests.
#pragma once
#include <cstdint>

#include "storage/multiuser/mu_locklist.h"
#include "storage/records/record_store.h"

struct MUTxState {
  ESFILE own;                  // this user's journal, sub-file 0 (pfcb null: closed)
  ESFILE *active = nullptr;    // the journal the running commit uses (own or a dead user's)
  int32_t commitAtBegin = 0;   // counter 0 when the transaction began
  bool copyBack = false;       // a commit is copying its shadow blocks back
  int32_t userId = 0;          // "audit updates": the process's user id
  int16_t ownRecovery = 0;     // code of a failed recovery of this user's own slot
};
MUTxState &MUTx();

// The journal the running commit or block access uses (null: none open).
ESFILE *MUActiveJournal();

// Runs the fault point of that name (see transaction.h).
void MUFaultPoint(const char *point);

// Copies one lock-list entry's shadow copy from the journal back to its
// block of file (a header block first makes the file as long as the shadow
// header says, rule 8 of transaction.h); 0 or the error, raised.
int16_t MUCopyBack(const PIEntry &e, XFILE *file, XFILE *journal);
// Gives the journal block of an entry's shadow copy back to the journal's
// free list; 0 or the error, raised.
int16_t MUFreeShadowCopy(const PIEntry &e, XFILE *journal);
