// A scope in which no transaction is current: the dictionary's own files
// (directory files, the change log, a new object's data file and indexes)
// are opened and written in it, so that their handles take no part in block
// locks and journals and an abort of the statement's transaction never
// takes back a dictionary change.
#pragma once
#include <cstdint>

#include "storage/files/block_access.h"
#include "storage/multiuser/mu_state.h"

class DDOutsideTransaction {
 public:
  DDOutsideTransaction() : number_(MUCurrentTransaction()), mode_(MUTransactionMode()) {
    MU().transMode = MU_NO_TRANSACTION;
  }
  ~DDOutsideTransaction() {
    MU().transNumber = number_;
    MU().transMode = mode_;
  }
  DDOutsideTransaction(const DDOutsideTransaction &) = delete;
  DDOutsideTransaction &operator=(const DDOutsideTransaction &) = delete;

 private:
  int32_t number_;
  int16_t mode_;
};
