// What the files of the compiled-procedure store share (not for other
// modules): an open user file with its lock, the key of procedure numbers.
#pragma once
#include <cstdint>
#include <string>

#include "storage/btree/btree.h"
#include "storage/records/record_store.h"

struct PSUserFile {
  std::string path;    // the system name: the not-shared flag byte, "servcomp/", the name
  std::string name;    // the user name's bytes
  ESFILE records;      // sub-file 0
  BTHandle index;      // index 20
  int lockFd = -1;     // the descriptor that holds the file's lock
  bool open = false;
};

// The compile area's file, and the file of another user's procedure run.
PSUserFile &PSArea();
PSUserFile &PSRunFile();

// The system name of a user's file (see PSUserFile::path).
std::string PSPath(const uint8_t *name, int32_t n);
// The key type of index 20 (int32, length 4) with data pointing at *number.
ValueDescriptor PSNumberKey(int32_t *number);
// Closes the file's index and sub-file, writes back and drops its blocks
// and gives its lock back; 0 or the first failure's code.
int16_t PSCloseFile(PSUserFile &file);
