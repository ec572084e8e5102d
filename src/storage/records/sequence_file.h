// The sequence file "sequence.vak": 10,000 numbered counters of eight-byte
// doubles (machine byte order) shared by every agent of a database. Each
// access holds a byte-range lock on exactly its slot's 8 bytes for the
// read-modify-write, so two agents never hand out the same number. The
// enable flags and the last value handed out are per process.
#pragma once
#include <cstdint>

#include "runtime/values/values.h"

enum : int {
  SEQ_SLOTS = 10000,       // slots in the file
  SEQ_USABLE_SLOTS = 9999, // slots 0 to 9,998 have an enable flag and can be used
  SEQ_SLOT_SIZE = 8,
  SEQ_FILE_SIZE = SEQ_SLOTS * SEQ_SLOT_SIZE,
};

enum SeqMode : int { SEQ_NEXT = 0, SEQ_WRITE = 1, SEQ_TEST = 2, SEQ_READ = 3 };

// Opens "sequence.vak" in the working directory for reading and writing,
// creating it as 80,000 zero bytes (mode 0660) when it does not exist; raises
// 8284 on any failure (the file then stays closed). Enables every slot.
// A file opened earlier by this process is closed first. 0 or 8284.
int16_t SEQOpen();
// Closes the file (the session keeps it open until the process ends; tests
// close it to start again).
void SEQClose();

// One access to a slot: mode 0 next (the stored value, which must be above 0,
// is returned and the value + 1 stored), 1 write *value, 2 test the enable
// flag, 3 read. 1 done (or enabled), -1 slot disabled (next and test), 0
// failed with 8285 raised (argument 5 the slot "%04d", argument 7 the reason).
// The slot is never left locked.
int SEQAccess(int mode, int slot, double *value);

// The statement that controls slots (its value evaluated by the
// interpreter): slot -1 for all slots 0 to 9,998. The text "on" (any case)
// enables (one slot: and reads its value into the last value), "off"
// disables, a number above 0 is written into the slot(s). 0; 4814 (raised)
// for a null value, a number not above 0 or another text; 8285 when the
// slot is not usable or a slot access fails.
int16_t SEQSetSlots(int slot, const ValueDescriptor &value);
// 0 for slot -1 (all) or a usable slot; else 8285, raised.
int16_t SEQCheckSlot(int slot);

// The value handed out, written or read by the last access (0 after a test,
// a disabled slot or a failure).
double SEQLastValue();
