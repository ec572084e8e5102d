// Set descriptions and their retrieval chain: the set-evaluation node
// (code 21), the 68-byte set header, the KEEP node (22), the
// filter step (27), the retrieval steps (26 scan or index, 28 stored set,
// 29 document), the key-range record of an index access and the document
// path record. 32-bit address fields that have a handle twin hold 0: readers
// use the handle. Unlisted bytes are not set (zeros from the pool).
//
// Set evaluation (code 21), 40 bytes:
//   0 code 21 | 2 first step of the retrieval chain | 4 state (uint8) |
//   6 requested-flags array | 8 int32 0 | 12 header | 14 member buffer |
//   16 uint32 0 (header address) | 20 read-flags array | 22 stack top |
//   24 node stack | 28 join mode (uint8) | 36 index update chain |
//   38 chain of document path records (511 from the builder)
//   (4, 6, 14, 20, 22 and 24 are the run time's, zero from the builder)
// Set header, 68 bytes:
//   0 items minus 1 | 2 document flag | 4, 8, 12 uint32 0 |
//   16 access array | 18 owner-user array (bytes) | 20 owner-group array
//   (bytes) | 22 file-number array | 24 directory-number array |
//   26 record lengths (first layout array) | 28 record rooms (second layout
//   array) | 30 field lists (stored-record array, the PackList) |
//   32 server array (bytes, 1 = this database) | 36, 40 uint32 0 |
//   48, 52, 56, 60 uint32 0 | 64 chain of server statements (511 none)
// KEEP (code 22), 36 bytes: the common head (second word: the set
//   evaluation) | 24 kept minus 1 | 28 kept positions (one word each) |
//   30 mode (1, or 2 all on one server) | 32 word 511
// Filter step (code 27), 12 bytes:
//   0 code 27 | 2 next | 4, 6 not set | 8 condition | 10 set evaluation
// Retrieval step head, 16 bytes: 0 code | 2 next (511) | 4 not set |
//   8 uint8 0 | 10 first field slot | 12 predicate | 14 set evaluation
// Scan step (code 26), 28 bytes: the head | 16 server item (511 none) |
//   18 key-range record (511 none) | 20 int32 object id (forms, menus and
//   in-core entity sets; else 0)
// Document step (code 29), 20 bytes: the head
// Stored-set step (code 28; also a set-algebra operand), 46 bytes plus the
//   name: the head | 16 server item | 18 number of slots |
//   36 uint32 layout signature (2147483647 for an operand) | 40 uint32 0 |
//   44 the set's name and its NUL
// Key-range record, 48 bytes: 0 index update record | 2 key node |
//   4 to 47 zero (run-time words of the index and sort code)
// Document descriptor, 11 bytes plus the path: 0 uint32 0 (the run time's
//   pointer-table index of the item's channel) | 4 next | 6 item index |
//   8 directory number | 10 the path expanded with that directory, and its
//   NUL
#pragma once
#include <cstdint>
#include <string>

#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/tree_pool.h"

// Join modes of a set evaluation.
constexpr uint8_t ND_JOIN_NORMAL = 1;
constexpr uint8_t ND_JOIN_COMPLETE = 2;
constexpr uint8_t ND_JOIN_UNRELATED = 3;
constexpr uint8_t ND_JOIN_OUTER = 8;

// The layout signature of a set-algebra operand.
constexpr uint32_t ND_OPERAND_SIGNATURE = 2147483647u;

struct SetEvalNode {
  static constexpr int kSize = 40;
  static constexpr int kCode = 0, kFirstStep = 2, kState = 4, kRequestedFlags = 6, kZero8 = 8, kHeader = 12,
                       kMemberBuffer = 14, kHeaderAddress = 16, kReadFlags = 20, kStackTop = 22, kNodeStack = 24,
                       kJoinMode = 28, kIndexChain = 36, kDocPaths = 38;
  TreePoolHandle firstStep = TR_NULL_HANDLE;
  uint8_t state = 0;
  TreePoolHandle requestedFlags = 0;
  TreePoolHandle header = TR_NULL_HANDLE;
  TreePoolHandle memberBuffer = 0;
  TreePoolHandle readFlags = 0;
  int16_t stackTop = 0;
  TreePoolHandle nodeStack = 0;
  uint8_t joinMode = ND_JOIN_NORMAL;
  TreePoolHandle indexChain = TR_NULL_HANDLE;
  TreePoolHandle docPaths = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SetEvalNode &out);  // false also for another code
  void encode(uint8_t *p) const;
};

struct SetSpecHeader {
  static constexpr int kSize = 68;
  static constexpr int kItemsMinus1 = 0, kDocumentFlag = 2, kAccessAddress = 4, kOwnerUserAddress = 8,
                       kOwnerGroupAddress = 12, kAccess = 16, kOwnerUsers = 18, kOwnerGroups = 20,
                       kFileNumbers = 22, kDirectories = 24, kRecordLengths = 26, kRecordRooms = 28,
                       kFieldLists = 30, kServers = 32, kFileNumberAddress = 36, kDirectoryAddress = 40,
                       kRecordLengthAddress = 48, kRecordRoomAddress = 52, kFieldListAddress = 56,
                       kServerAddress = 60, kServerStatements = 64;
  // Access word of forms, menus, in-core entity sets and documents.
  static constexpr int16_t kAccessAll = 4095;
  // File numbers of document items.
  static constexpr int16_t kDocumentCompiled = -3, kDocumentNotCompiled = -2;

  int16_t itemsMinus1 = -1;
  int16_t documentFlag = 0;
  TreePoolHandle access = TR_NULL_HANDLE;
  TreePoolHandle ownerUsers = TR_NULL_HANDLE;
  TreePoolHandle ownerGroups = TR_NULL_HANDLE;
  TreePoolHandle fileNumbers = TR_NULL_HANDLE;
  TreePoolHandle directories = TR_NULL_HANDLE;
  TreePoolHandle recordLengths = TR_NULL_HANDLE;
  TreePoolHandle recordRooms = TR_NULL_HANDLE;
  TreePoolHandle fieldLists = TR_NULL_HANDLE;
  TreePoolHandle servers = TR_NULL_HANDLE;
  TreePoolHandle serverStatements = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SetSpecHeader &out);
  void encode(uint8_t *p) const;  // the nine address words as 0
};

struct KeepNode {
  static constexpr int kSize = 36;
  static constexpr int kCode = 0, kSetEval = 2, kHeader = 12, kKeptMinus1 = 24, kPositions = 28, kMode = 30,
                       kWord32 = 32;
  static constexpr int16_t kModeLocal = 1, kModeOneServer = 2;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle header = TR_NULL_HANDLE;
  int16_t keptMinus1 = -1;
  TreePoolHandle positions = TR_NULL_HANDLE;
  int16_t mode = kModeLocal;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, KeepNode &out);
  void encode(uint8_t *p) const;
};

struct FilterNode {
  static constexpr int kSize = 12;
  static constexpr int kCode = 0, kNext = 2, kCondition = 8, kSetEval = 10;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle condition = TR_NULL_HANDLE;
  TreePoolHandle setEval = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, FilterNode &out);
  void encode(uint8_t *p) const;
};

// Scan (26), document (29) and stored-set (28) steps in one structure; the
// code decides the size and which fields are stored.
struct RetrievalStep {
  static constexpr int kSize = 16;  // the head
  static constexpr int kScanSize = 28, kDocumentSize = 20, kSetScanFixed = 46;
  static constexpr int kCode = 0, kNext = 2, kByte8 = 8, kFirstSlot = 10, kPredicate = 12, kSetEval = 14,
                       kServerItem = 16, kKeyRange = 18, kObjectId = 20, kSlotCount = 18, kSignature = 36,
                       kWord40 = 40, kName = 44;
  int16_t code = XS_SCAN_STEP;
  TreePoolHandle next = TR_NULL_HANDLE;
  int16_t firstSlot = 0;
  TreePoolHandle predicate = TR_NULL_HANDLE;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle serverItem = TR_NULL_HANDLE;  // 26 and 28
  TreePoolHandle keyRange = TR_NULL_HANDLE;    // 26
  int32_t objectId = 0;                        // 26
  int16_t slotCount = 0;                       // 28
  uint32_t signature = 0;                      // 28
  std::string name;                            // 28

  int size() const;
  // False also for a code other than 26, 28 and 29, or a name without its NUL.
  static bool decode(const uint8_t *p, int room, RetrievalStep &out);
  void encode(uint8_t *p) const;
};

struct KeyRangeRecord {
  static constexpr int kSize = 48;
  static constexpr int kIndexUpdate = 0, kKeyNode = 2, kRunTime = 4;
  TreePoolHandle indexUpdate = TR_NULL_HANDLE;
  TreePoolHandle keyNode = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, KeyRangeRecord &out);
  void encode(uint8_t *p) const;  // the 44 run-time bytes as zeros
};

struct DocPathRecord {
  static constexpr int kSize = 11;  // with an empty path
  static constexpr int kChannel = 0, kNext = 4, kItem = 6, kDirectory = 8, kPath = 10;
  // The longest path a descriptor holds.
  static constexpr int kPathMax = 256;
  TreePoolHandle next = TR_NULL_HANDLE;
  int16_t item = 0;
  int16_t directory = 0;
  std::string path;

  int size() const { return kPath + int(path.size()) + 1; }
  static bool decode(const uint8_t *p, int room, DocPathRecord &out);
  void encode(uint8_t *p) const;
};
