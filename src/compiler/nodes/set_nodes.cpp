// Codecs of the set nodes and the retrieval steps.
#include "compiler/nodes/set_nodes.h"

#include <cstring>

#include "compiler/nodes/codec_words.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_head.h"

using namespace ndcodec;

// Converts set evaluations, their headers, keep and filter nodes, and the retrieval steps with
// their key-range and document-path records. Decode returns only the members held in the structs,
// while several encodes also reset words that decode ignores, such as addresses and run-time
// space. Decoding a node and encoding it back over the same bytes is therefore not neutral: it
// clears those words. Links between the nodes are pool handles, and following them is left to the
// caller.
bool SetEvalNode::decode(const uint8_t *p, int room, SetEvalNode &out) {
  if (room < kSize || g16(p, kCode) != XS_SET_EVAL) return false;
  out.firstStep = gu16(p, kFirstStep);
  out.state = p[kState];
  out.requestedFlags = gu16(p, kRequestedFlags);
  out.header = gu16(p, kHeader);
  out.memberBuffer = gu16(p, kMemberBuffer);
  out.readFlags = gu16(p, kReadFlags);
  out.stackTop = g16(p, kStackTop);
  out.nodeStack = gu16(p, kNodeStack);
  out.joinMode = p[kJoinMode];
  out.indexChain = gu16(p, kIndexChain);
  out.docPaths = gu16(p, kDocPaths);
  return true;
}

// The state and the join mode are single bytes, so p16 must not be used for them: it would also
// write the byte that follows.
void SetEvalNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_SET_EVAL);
  p16(p, kFirstStep, firstStep);
  p[kState] = state;
  p16(p, kRequestedFlags, requestedFlags);
  // This 32-bit word and the header address below are written as zero and not read by decode.
  // Encoding over a node in use thus loses an address stored there, while the header's handle
  // survives.
  p32(p, kZero8, 0);
  p16(p, kHeader, header);
  p16(p, kMemberBuffer, memberBuffer);
  p32(p, kHeaderAddress, 0);
  p16(p, kReadFlags, readFlags);
  p16(p, kStackTop, stackTop);
  p16(p, kNodeStack, nodeStack);
  p[kJoinMode] = joinMode;
  p16(p, kIndexChain, indexChain);
  p16(p, kDocPaths, docPaths);
}

// The header has no code word, so the room is the only check and the caller must know what the
// handle refers to. The item count is copied in its minus-one form; no adjustment is made here or
// in encode.
bool SetSpecHeader::decode(const uint8_t *p, int room, SetSpecHeader &out) {
  if (room < kSize) return false;
  out.itemsMinus1 = g16(p, kItemsMinus1);
  out.documentFlag = g16(p, kDocumentFlag);
  out.access = gu16(p, kAccess);
  out.ownerUsers = gu16(p, kOwnerUsers);
  out.ownerGroups = gu16(p, kOwnerGroups);
  out.fileNumbers = gu16(p, kFileNumbers);
  out.directories = gu16(p, kDirectories);
  out.recordLengths = gu16(p, kRecordLengths);
  out.recordRooms = gu16(p, kRecordRooms);
  out.fieldLists = gu16(p, kFieldLists);
  out.servers = gu16(p, kServers);
  out.serverStatements = gu16(p, kServerStatements);
  return true;
}

void SetSpecHeader::encode(uint8_t *p) const {
  p16(p, kItemsMinus1, itemsMinus1);
  p16(p, kDocumentFlag, documentFlag);
  // Nine of the ten arrays have an address word beside their handle, and all nine are reset;
  // serverStatements has only its handle. An array added with an address word must join this list,
  // or encode would leave old bytes in it.
  for (int off : {kAccessAddress, kOwnerUserAddress, kOwnerGroupAddress, kFileNumberAddress, kDirectoryAddress,
                  kRecordLengthAddress, kRecordRoomAddress, kFieldListAddress, kServerAddress})
    p32(p, off, 0);
  p16(p, kAccess, access);
  p16(p, kOwnerUsers, ownerUsers);
  p16(p, kOwnerGroups, ownerGroups);
  p16(p, kFileNumbers, fileNumbers);
  p16(p, kDirectories, directories);
  p16(p, kRecordLengths, recordLengths);
  p16(p, kRecordRooms, recordRooms);
  p16(p, kFieldLists, fieldLists);
  p16(p, kServers, servers);
  p16(p, kServerStatements, serverStatements);
}

bool KeepNode::decode(const uint8_t *p, int room, KeepNode &out) {
  if (room < kSize || g16(p, kCode) != XS_KEEP) return false;
  out.setEval = gu16(p, kSetEval);
  out.header = gu16(p, kHeader);
  out.keptMinus1 = g16(p, kKeptMinus1);
  out.positions = gu16(p, kPositions);
  out.mode = g16(p, kMode);
  return true;
}

void KeepNode::encode(uint8_t *p) const {
  // Encode goes through the common head, while decode reads the same two handles at kSetEval and
  // kHeader. Those offsets must therefore agree with the head's second word and header word, or a
  // round trip would mix them up.
  SetStmtHead{XS_KEEP, setEval, header}.encode(p);
  p16(p, kKeptMinus1, keptMinus1);
  p16(p, kPositions, positions);
  p16(p, kMode, mode);
  // This word is always written as the null handle and has no member, so decode does not return
  // it.
  p16(p, kWord32, TR_NULL_HANDLE);
}

bool FilterNode::decode(const uint8_t *p, int room, FilterNode &out) {
  if (room < kSize || g16(p, kCode) != XS_FILTER) return false;
  out.next = gu16(p, kNext);
  out.condition = gu16(p, kCondition);
  out.setEval = gu16(p, kSetEval);
  return true;
}

void FilterNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_FILTER);
  p16(p, kNext, next);
  p16(p, kCondition, condition);
  p16(p, kSetEval, setEval);
}

// Only the set scan varies in length, because it ends with a name. A code other than the three
// step codes would get kScanSize, so the code must be set correctly before space is reserved.
int RetrievalStep::size() const {
  if (code == XS_SET_SCAN_STEP) return namedSize(kName, name);
  return code == XS_DOCUMENT_STEP ? kDocumentSize : kScanSize;
}

bool RetrievalStep::decode(const uint8_t *p, int room, RetrievalStep &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  if (out.code != XS_SCAN_STEP && out.code != XS_DOCUMENT_STEP && out.code != XS_SET_SCAN_STEP) return false;
  // The room needed depends on the step. For a set scan this is only the fixed part; the name is
  // checked against room when it is read below.
  int fixed = out.code == XS_SCAN_STEP ? kScanSize : out.code == XS_DOCUMENT_STEP ? kDocumentSize : kSetScanFixed;
  if (room < fixed) return false;
  out.next = gu16(p, kNext);
  out.firstSlot = g16(p, kFirstSlot);
  out.predicate = gu16(p, kPredicate);
  out.setEval = gu16(p, kSetEval);
  // Members that not every step carries are reset first, so a struct reused along a chain of steps
  // does not keep them. A document step after a scan step, for example, ends with objectId 0 and a
  // null keyRange.
  out.serverItem = TR_NULL_HANDLE;
  out.keyRange = TR_NULL_HANDLE;
  out.objectId = 0;
  out.slotCount = 0;
  out.signature = 0;
  out.name.clear();
  if (out.code == XS_SCAN_STEP) {
    out.serverItem = gu16(p, kServerItem);
    out.keyRange = gu16(p, kKeyRange);
    out.objectId = g32(p, kObjectId);
  } else if (out.code == XS_SET_SCAN_STEP) {
    out.serverItem = gu16(p, kServerItem);
    out.slotCount = g16(p, kSlotCount);
    out.signature = gu32(p, kSignature);
    // By now the other members are already filled, so a false result leaves a mixture that must
    // not be used.
    if (!NDGetText(p, room, kName, out.name)) return false;
  }
  return true;
}

void RetrievalStep::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, next);
  p[kByte8] = 0;
  p16(p, kFirstSlot, firstSlot);
  p16(p, kPredicate, predicate);
  p16(p, kSetEval, setEval);
  // A document step matches neither branch and gets only the common words. The other two share the
  // server item, but what follows differs, so the code member decides which members reach the
  // buffer and the rest are dropped silently.
  if (code == XS_SCAN_STEP) {
    p16(p, kServerItem, serverItem);
    p16(p, kKeyRange, keyRange);
    p32(p, kObjectId, uint32_t(objectId));
  } else if (code == XS_SET_SCAN_STEP) {
    p16(p, kServerItem, serverItem);
    p16(p, kSlotCount, slotCount);
    p32(p, kSignature, signature);
    p32(p, kWord40, 0);
    NDPutText(p, kName, name);
  }
}

// There is no code word to test. Only the two handles are returned; the run-time part of the
// record is left out.
bool KeyRangeRecord::decode(const uint8_t *p, int room, KeyRangeRecord &out) {
  if (room < kSize) return false;
  out.indexUpdate = gu16(p, kIndexUpdate);
  out.keyNode = gu16(p, kKeyNode);
  return true;
}

void KeyRangeRecord::encode(uint8_t *p) const {
  p16(p, kIndexUpdate, indexUpdate);
  p16(p, kKeyNode, keyNode);
  // Everything from kRunTime to the end of the record is cleared. The fill comes after the
  // handles, so both must lie below kRunTime or they would be wiped.
  std::memset(p + kRunTime, 0, size_t(kSize - kRunTime));
}

// The path is read last and can fail after next, item and directory are already set. The channel
// word is not reported.
bool DocPathRecord::decode(const uint8_t *p, int room, DocPathRecord &out) {
  if (room < kSize) return false;
  out.next = gu16(p, kNext);
  out.item = g16(p, kItem);
  out.directory = g16(p, kDirectory);
  return NDGetText(p, room, kPath, out.path);
}

void DocPathRecord::encode(uint8_t *p) const {
  // The channel is reset on each encode, so encoding over a record in use loses the value held
  // there.
  p32(p, kChannel, 0);
  p16(p, kNext, next);
  p16(p, kItem, item);
  p16(p, kDirectory, directory);
  NDPutText(p, kPath, path);
}
