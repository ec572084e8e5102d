// Codecs of the ADD, CHANGE and DELETE nodes and the index update record.
#include "compiler/nodes/dml_nodes.h"

#include <cstring>

#include "compiler/nodes/codec_words.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"

using namespace ndcodec;

// Converts the ADD, CHANGE and DELETE nodes, the server wrapper and the index update record
// between node bytes and structs. A decode checks the room, then the code word where the layout
// has one, and copies the fixed words; the three statements read their name last. An encode writes
// the code word itself and takes no room argument, so the caller must supply size() bytes
// beforehand. Handles are copied as numbers and not followed. With a name of 3 characters an ADD
// node takes 64 + 3 + 2 = 69 bytes.
int AddNode::size() const { return namedSize(kName, name); }

bool AddNode::decode(const uint8_t *p, int room, AddNode &out) {
  // The room test must stand first: it stops a node shorter than 66 bytes before its code word is
  // read.
  if (room < kSize || g16(p, kCode) != XS_ADD) return false;
  out.next = gu16(p, kNext);
  out.assignments = gu16(p, kAssignments);
  out.indexChain = gu16(p, kIndexChain);
  out.source = gu16(p, kSource);
  out.columns = gu16(p, kColumns);
  out.recordIds = gu16(p, kRecordIds);
  out.fileNumber = g16(p, kFileNumber);
  out.directory = g16(p, kDirectory);
  out.layout88 = g16(p, kLayout88);
  out.layout90 = g16(p, kLayout90);
  out.count = gu16(p, kCount);
  out.compute = gu16(p, kCompute);
  out.ownerUser = p[kOwnerUser];
  out.ownerGroup = p[kOwnerGroup];
  out.access = g16(p, kAccess);
  out.serverStatement = gu16(p, kServerStatement);
  // The fixed members are already set at this point, so when the name cannot be read, out is left
  // partly filled and must not be used.
  return NDGetText(p, room, kName, out.name);
}

void AddNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_ADD);
  p16(p, kNext, next);
  p16(p, kAssignments, assignments);
  p16(p, kIndexChain, indexChain);
  p16(p, kSource, source);
  p16(p, kColumns, columns);
  // The words at 12, 14 and 62 have no member: decode skips them and encode writes them as 0
  // whatever was stored before.
  p16(p, kZero12, 0);
  p16(p, kZero14, 0);
  p16(p, kRecordIds, recordIds);
  p16(p, kFileNumber, fileNumber);
  p16(p, kDirectory, directory);
  // Clears 26 bytes, 22 to 47, and so ends just before structure word 88 at offset 48.
  std::memset(p + kZeroBlock, 0, kZeroBlockSize);
  p16(p, kLayout88, layout88);
  p16(p, kLayout90, layout90);
  p16(p, kCount, count);
  p16(p, kCompute, compute);
  p[kOwnerUser] = ownerUser;
  p[kOwnerGroup] = ownerGroup;
  p16(p, kAccess, access);
  p16(p, kServerStatement, serverStatement);
  p16(p, kZero62, 0);
  NDPutText(p, kName, name);
}

int ChangeNode::size() const { return namedSize(kName, name); }

bool ChangeNode::decode(const uint8_t *p, int room, ChangeNode &out) {
  if (room < kSize || g16(p, kCode) != XS_CHANGE) return false;
  // Offset 2 holds the set evaluation here and in DELETE, but the next handle in ADD, so the code
  // word must be known before this word is interpreted.
  out.setEval = gu16(p, kSetEval);
  out.assignments = gu16(p, kAssignments);
  out.indexChain = gu16(p, kIndexChain);
  out.source = gu16(p, kSource);
  out.columns = gu16(p, kColumns);
  out.count = gu16(p, kCount);
  out.compute = gu16(p, kCompute);
  out.rewrite = p[kRewrite];
  out.indexBuild = p[kIndexBuild];
  out.serverStatement = gu16(p, kServerStatement);
  return NDGetText(p, room, kName, out.name);
}

void ChangeNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_CHANGE);
  p16(p, kSetEval, setEval);
  p16(p, kAssignments, assignments);
  p16(p, kIndexChain, indexChain);
  p16(p, kSource, source);
  p16(p, kColumns, columns);
  p16(p, kCount, count);
  p16(p, kZero14, 0);
  p16(p, kZero16, 0);
  p16(p, kZero18, 0);
  p16(p, kCompute, compute);
  // The two switches share the word at 22 as separate bytes; a 16-bit write of the first would
  // overwrite indexBuild at 23.
  p[kRewrite] = rewrite;
  p[kIndexBuild] = indexBuild;
  p16(p, kServerStatement, serverStatement);
  p16(p, kZero26, 0);
  NDPutText(p, kName, name);
}

// An empty name gives 18 + 0 + 2 = 20, which is kSize; a name of 4 characters gives 24.
int DeleteNode::size() const { return namedSize(kName, name); }

bool DeleteNode::decode(const uint8_t *p, int room, DeleteNode &out) {
  if (room < kSize || g16(p, kCode) != XS_DELETE) return false;
  out.setEval = gu16(p, kSetEval);
  out.indexChain = gu16(p, kIndexChain);
  out.count = gu16(p, kCount);
  out.columns = gu16(p, kColumns);
  out.ownerUser = p[kOwnerUser];
  out.ownerGroup = p[kOwnerGroup];
  out.access = g16(p, kAccess);
  out.serverStatement = gu16(p, kServerStatement);
  return NDGetText(p, room, kName, out.name);
}

void DeleteNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_DELETE);
  p16(p, kSetEval, setEval);
  p16(p, kIndexChain, indexChain);
  p16(p, kCount, count);
  p16(p, kColumns, columns);
  p[kOwnerUser] = ownerUser;
  p[kOwnerGroup] = ownerGroup;
  p16(p, kAccess, access);
  p16(p, kServerStatement, serverStatement);
  p16(p, kZero16, 0);
  NDPutText(p, kName, name);
}

bool ServerWrapperNode::decode(const uint8_t *p, int room, ServerWrapperNode &out) {
  if (room < kSize || g16(p, kCode) != XS_SERVER_WRAPPER) return false;
  out.next = gu16(p, kNext);
  out.serverStatement = gu16(p, kServerStatement);
  // The name is a handle here, not text inside the node, so the wrapper keeps its fixed 10 bytes
  // and needs no text check.
  out.name = gu16(p, kName);
  out.wrapped = g16(p, kWrapped);
  return true;
}

void ServerWrapperNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_SERVER_WRAPPER);
  p16(p, kNext, next);
  p16(p, kServerStatement, serverStatement);
  p16(p, kName, name);
  p16(p, kWrapped, wrapped);
}

// The record starts with the file number and has no code word, so only the room can be tested; the
// caller must know that p is an index update record.
bool IndexUpdateRecord::decode(const uint8_t *p, int room, IndexUpdateRecord &out) {
  if (room < kSize) return false;
  out.fileNumber = g16(p, kFileNumber);
  out.indexNumber = g16(p, kIndexNumber);
  out.keyMode = g16(p, kKeyMode);
  out.position = g16(p, kPosition);
  out.field = gu16(p, kField);
  out.next = gu16(p, kNext);
  out.second = gu16(p, kSecond);
  out.directory = g16(p, kDirectory);
  out.derived = g16(p, kDerived);
  return true;
}

void IndexUpdateRecord::encode(uint8_t *p) const {
  p16(p, kFileNumber, fileNumber);
  p16(p, kIndexNumber, indexNumber);
  p16(p, kKeyMode, keyMode);
  p16(p, kPosition, position);
  p16(p, kField, field);
  // One 32-bit write covers bytes 12 to 15, up to the next handle at 16.
  p32(p, kZero12, 0);
  p16(p, kNext, next);
  p16(p, kSecond, second);
  p16(p, kZero20, 0);
  p16(p, kDirectory, directory);
  p16(p, kDerived, derived);
}
