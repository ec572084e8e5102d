// Start and stop of the multi-user layer (called by the data manager's start
// and end): options, lock files, the user slot, traces, and the steps that
// the transaction layer (transaction table, recovery, journal, before-image
// log) fills in through MULayer().
#pragma once
#include <cstdint>

// The transaction layer's parts of start, stop and abort. Unset steps are
// skipped; an unset abort gives back this layer's locks and ends the
// transaction.
struct MUTransactionLayer {
  int16_t (*openTransactionTable)() = nullptr;  // "automatic recovery": translog.vak
  void (*recoverDeadUsers)() = nullptr;         // "automatic recovery", at start
  int16_t (*openJournal)() = nullptr;           // the user's journal (named from the slot)
  int16_t (*checkJournal)() = nullptr;          // the journal's first record
  int16_t (*startLog)() = nullptr;              // "log manager": open, session start
  void (*stopLog)() = nullptr;                  // "log manager": session end, close
  void (*closeJournal)() = nullptr;
  void (*closeTransactionTable)() = nullptr;
  void (*abortTransaction)() = nullptr;         // MUEndTransaction(current, 0)
};
MUTransactionLayer &MULayer();

// 0 or an error code (8809 no free user slot, 8801, the cache's and the lock
// file's codes, the transaction layer's). On an error the caller calls
// MUShutdown.
int16_t MUStartup();
void MUShutdown();
// Makes the multi-user layer the storage engine's start and stop
// (EIOInit, EIOTerm) and takes the "lock path" lines of the configuration
// reader (the run-time hook). Called by the agent before it reads its
// configuration.
void MUInstall();
// Aborts the current transaction (after a failed lock in it).
void MUAbortTransaction();
