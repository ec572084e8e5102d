// User slots and concurrent-user bytes of vaklock.vak. A user slot is the
// byte S + i, locked without waiting at start-up and held for the whole
// session; the kernel frees it when the process ends. With "maximum
// concurrent users" K below "maximum users", a transaction holds one of the K
// concurrent-user bytes while it runs.
#pragma once
#include <cstdint>

// Takes the first free slot from 0 upwards into *slot: 0; 8809 (raised) when
// every slot is busy; another lock failure ends the search with its code.
int16_t MUAllocUserSlot(int16_t *slot);
// Takes a concurrent-user byte (waiting when all K are busy); 0 or an error
// code. Nothing to do when concurrent users are not limited or a byte is held.
int16_t MUTakeConcurrentSlot();
// Gives the held concurrent-user byte back.
void MUReleaseConcurrentSlot();
