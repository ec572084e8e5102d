// The data-manipulation statements ADD (code 2), CHANGE (3) and DELETE (4)
// and the index update record they carry. Words are int16; a node ends in
// the target name of the arrow clause with its NUL and one pad byte.
//
// ADD, 66 bytes plus the name:
//   0 code 2 | 2 next 511 | 4 assignment list (n-ary 241) | 6 index update
//   chain | 8 source set evaluation (511 without FROM) | 10 output-column
//   list | 12, 14 words 0 | 16 stored-record list copy (511 none) | 18 data
//   file number | 20 directory number | 22 to 47 zero | 48 structure word
//   88 | 50 structure word 90 | 52 record count | 54 COMPUTE list |
//   56 owner user (uint8) | 57 owner group (uint8) | 58 access word |
//   60 server statement (511 local) | 62 word 0 | 64 target name
// CHANGE, 30 bytes plus the name:
//   0 code 3 | 2 set evaluation | 4 assignment list | 6 index update chain |
//   8 source set evaluation | 10 output-column list | 12 record count |
//   14, 16, 18 words 0 | 20 COMPUTE list | 22 rewrite switch (uint8) |
//   23 index-build flag (uint8: the rewrite fills the indexes anew) |
//   24 server statement | 26 word 0 | 28 target name
// DELETE, 20 bytes plus the name:
//   0 code 4 | 2 set evaluation | 4 index update chain | 6 record count |
//   8 output-column list | 10 owner user (uint8) | 11 owner group (uint8) |
//   12 access word | 14 server statement | 16 word 0 | 18 target name
// Server wrapper (code 96), 10 bytes, put in front of a statement whose
// rows the server handles (FIND, and ADD, CHANGE, DELETE while SERVERSETS
// is on): 0 code 96 | 2 the node it precedes (511 none) | 4 the server
// statement | 6 a copy of the target name, NUL-ended (511 none) | 8 the
// wrapped statement's code (2, 3, 4; 5 FIND), which selects the counts
// its load sets
// Index update record, 28 bytes:
//   0 data file number | 2 index number | 4 key mode | 6 position |
//   8 field reference | 12 uint32 0 | 16 next (511 end) | 18 second
//   reference | 20 word 0 | 22 directory number | 24 derived flag (1 for a
//   field with a stored defining expression)
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"

struct AddNode {
  static constexpr int kSize = 66;  // with an empty name
  static constexpr int kCode = 0, kNext = 2, kAssignments = 4, kIndexChain = 6, kSource = 8, kColumns = 10,
                       kZero12 = 12, kZero14 = 14, kRecordIds = 16, kFileNumber = 18, kDirectory = 20,
                       kZeroBlock = 22, kZeroBlockSize = 26, kLayout88 = 48, kLayout90 = 50, kCount = 52,
                       kCompute = 54, kOwnerUser = 56, kOwnerGroup = 57, kAccess = 58, kServerStatement = 60,
                       kZero62 = 62, kName = 64;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle assignments = TR_NULL_HANDLE;
  TreePoolHandle indexChain = TR_NULL_HANDLE;
  TreePoolHandle source = TR_NULL_HANDLE;
  TreePoolHandle columns = TR_NULL_HANDLE;
  TreePoolHandle recordIds = TR_NULL_HANDLE;
  int16_t fileNumber = 0;
  int16_t directory = 0;
  int16_t layout88 = 0;
  int16_t layout90 = 0;
  TreePoolHandle count = TR_NULL_HANDLE;
  TreePoolHandle compute = TR_NULL_HANDLE;
  uint8_t ownerUser = 0;
  uint8_t ownerGroup = 0;
  int16_t access = 0;
  TreePoolHandle serverStatement = TR_NULL_HANDLE;
  std::string name;

  int size() const;
  static bool decode(const uint8_t *p, int room, AddNode &out);
  void encode(uint8_t *p) const;
};

struct ChangeNode {
  static constexpr int kSize = 30;
  static constexpr int kCode = 0, kSetEval = 2, kAssignments = 4, kIndexChain = 6, kSource = 8, kColumns = 10,
                       kCount = 12, kZero14 = 14, kZero16 = 16, kZero18 = 18, kCompute = 20, kRewrite = 22,
                       kIndexBuild = 23, kServerStatement = 24, kZero26 = 26, kName = 28;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle assignments = TR_NULL_HANDLE;
  TreePoolHandle indexChain = TR_NULL_HANDLE;
  TreePoolHandle source = TR_NULL_HANDLE;
  TreePoolHandle columns = TR_NULL_HANDLE;
  TreePoolHandle count = TR_NULL_HANDLE;
  TreePoolHandle compute = TR_NULL_HANDLE;
  uint8_t rewrite = 0;
  uint8_t indexBuild = 0;
  TreePoolHandle serverStatement = TR_NULL_HANDLE;
  std::string name;

  int size() const;
  static bool decode(const uint8_t *p, int room, ChangeNode &out);
  void encode(uint8_t *p) const;
};

struct DeleteNode {
  static constexpr int kSize = 20;
  static constexpr int kCode = 0, kSetEval = 2, kIndexChain = 4, kCount = 6, kColumns = 8, kOwnerUser = 10,
                       kOwnerGroup = 11, kAccess = 12, kServerStatement = 14, kZero16 = 16, kName = 18;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle indexChain = TR_NULL_HANDLE;
  TreePoolHandle count = TR_NULL_HANDLE;
  TreePoolHandle columns = TR_NULL_HANDLE;
  uint8_t ownerUser = 0;
  uint8_t ownerGroup = 0;
  int16_t access = 0;
  TreePoolHandle serverStatement = TR_NULL_HANDLE;
  std::string name;

  int size() const;
  static bool decode(const uint8_t *p, int room, DeleteNode &out);
  void encode(uint8_t *p) const;
};

struct ServerWrapperNode {
  static constexpr int kSize = 10;
  static constexpr int kCode = 0, kNext = 2, kServerStatement = 4, kName = 6, kWrapped = 8;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle serverStatement = TR_NULL_HANDLE;
  TreePoolHandle name = TR_NULL_HANDLE;
  int16_t wrapped = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ServerWrapperNode &out);
  void encode(uint8_t *p) const;
};

struct IndexUpdateRecord {
  static constexpr int kSize = 28;
  static constexpr int kFileNumber = 0, kIndexNumber = 2, kKeyMode = 4, kPosition = 6, kField = 8, kZero12 = 12,
                       kNext = 16, kSecond = 18, kZero20 = 20, kDirectory = 22, kDerived = 24;
  int16_t fileNumber = 0;
  int16_t indexNumber = 0;
  int16_t keyMode = 0;
  int16_t position = 0;
  TreePoolHandle field = TR_NULL_HANDLE;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle second = TR_NULL_HANDLE;
  int16_t directory = 0;
  int16_t derived = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, IndexUpdateRecord &out);
  void encode(uint8_t *p) const;
};
