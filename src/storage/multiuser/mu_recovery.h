// Recovery of the commits of dead users ("automatic recovery"): a user whose
// bit in the transaction table is set while its commit byte is free died
// during its copy-back; its journal records rebuild the lock list and the
// copy-back is completed for it.
#pragma once
#include <cstdint>

#include "storage/records/record_store.h"

// One pass over the table (the table byte held throughout). ownOpen: this
// process has its own journal and transaction open, which it gives up at
// the first dead user. True when a dead user was found.
bool MURecoverDeadUsers(bool ownOpen);
// At start-up: the commit counter of vaklock.vak is never behind the
// recovery mark, which is a number taken from it. One that is behind (a
// power loss kept the mark and lost or garbled the counter's later writes)
// would fail every commit with 2010; it is set to the mark.
void MUMendCommitCounter();
// Completes the commit of dead user u; 0 or the code (8824, 8840, 8841, ...).
int16_t MURecoverUser(int u);
// Rebuilds the lock list from the journal records from the scan position
// on: a begin record, block records, an end record (*end its address).
// 0, 8840 or 8841 (raised).
int16_t MULoadJournal(ESFILE *journal, RecordAddress *end);
