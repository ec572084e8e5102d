// Codecs of the REMOTEEXEC, cursor, transaction, start-up, system, EDIT, PRINT and
// output-list nodes.
#include "compiler/nodes/session_nodes.h"

#include "compiler/nodes/codec_words.h"
#include "compiler/nodes/node_access.h"

using namespace ndcodec;

// Packs and unpacks the session statements, in which one struct often serves several statement
// codes. Where the size depends on the code, decode first checks enough room to read the code,
// stores it, and then checks again through size(). Encode picks the same form from the code
// member, so that member must be set before size() or encode is called. Buffers come from the
// caller and must hold size() bytes.
int CursorNode::size() const { return namedSize(kName, name); }

bool CursorNode::decode(const uint8_t *p, int room, CursorNode &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  // The range test relies on the four cursor codes being consecutive, 50 to 53: 52 passes and 54
  // is refused. A new cursor code outside that run would need its own test.
  if (out.code < XS_NEXT || out.code > XS_BOTTOM) return false;
  out.next = gu16(p, kNext);
  out.count = gu16(p, kCount);
  return NDGetText(p, room, kName, out.name);
}

void CursorNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, next);
  p16(p, kCount, count);
  NDPutText(p, kName, name);
}

bool TransactionNode::decode(const uint8_t *p, int room, TransactionNode &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  // This is again an inclusive range, 56 to 58. The operand is not checked against the code.
  if (out.code < XS_TRANSACTION || out.code > XS_QUIT_TRANSACTION) return false;
  out.next = gu16(p, kNext);
  out.operand = g16(p, kOperand);
  return true;
}

void TransactionNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, next);
  p16(p, kOperand, operand);
}

bool ConnectNode::decode(const uint8_t *p, int room, ConnectNode &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  if (out.code != XS_CONNECT && out.code != XS_DISCONNECT) return false;
  out.next = gu16(p, kNext);
  out.alias = gu16(p, kAlias);
  out.statement = gu16(p, kStatement);
  return true;
}

void ConnectNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, next);
  p16(p, kAlias, alias);
  p16(p, kStatement, statement);
}

// With room 8, code 94 is accepted, but code 95 needs 12 bytes and fails at the second check,
// before the words at 8 and 10 could be read past the end.
bool RemoteExecNode::decode(const uint8_t *p, int room, RemoteExecNode &out) {
  if (room < kTextSize) return false;
  out.code = g16(p, kCode);
  if (out.code != XS_REMOTE_EXEC && out.code != XS_REMOTE_PROC) return false;
  if (room < out.size()) return false;
  out.next = gu16(p, kNext);
  out.server = gu16(p, kServer);
  out.text = gu16(p, kText);
  // The text form has no such words, so both handles are set to null. This also clears values left
  // in a reused struct.
  out.arguments = out.code == XS_REMOTE_PROC ? gu16(p, kArguments) : TR_NULL_HANDLE;
  out.names = out.code == XS_REMOTE_PROC ? gu16(p, kNames) : TR_NULL_HANDLE;
  return true;
}

void RemoteExecNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, next);
  p16(p, kServer, server);
  p16(p, kText, text);
  // Leaving here keeps the text form within its 8 bytes; the next two writes would land at 8 to
  // 11, beyond it.
  if (code != XS_REMOTE_PROC) return;
  p16(p, kArguments, arguments);
  p16(p, kNames, names);
}

// The first check admits the 24-byte window form. Codes 55 and 100 then need 260 bytes for the
// fixed name field.
bool StartupNode::decode(const uint8_t *p, int room, StartupNode &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  if (out.code != XS_OUTPUT_FILE && out.code != XS_FORM_STARTUP && out.code != XS_WINDOW_STARTUP) return false;
  if (room < out.size()) return false;
  out.next = gu16(p, kNext);
  // Rows and columns are read for all three codes, though bytes 20 to 23 lie inside the name field
  // of 55 and 100, at its characters 16 to 19. For 55 they are therefore just name bytes, not a
  // size.
  out.rows = g16(p, kRows);
  out.columns = g16(p, kColumns);
  out.name = out.code == XS_WINDOW_STARTUP ? std::string() : NDGetFixedText(p, kName, kNameField);
  return true;
}

void StartupNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, next);
  // The two branches must stay exclusive, because writing rows and columns after the name would
  // overwrite its characters 16 to 19.
  if (code == XS_WINDOW_STARTUP) {
    p16(p, kRows, rows);
    p16(p, kColumns, columns);
  } else {
    NDPutFixedText(p, kName, kNameField, name);
  }
}

bool OutputNode::decode(const uint8_t *p, int room, OutputNode &out) {
  if (room < kSize || g16(p, kCode) != XS_OUTPUT) return false;
  out.plan = gu16(p, kPlan);
  out.list = gu16(p, kList);
  out.lineEnd = g16(p, kLineEnd);
  return true;
}

void OutputNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_OUTPUT);
  p16(p, kPlan, plan);
  p16(p, kList, list);
  p16(p, kLineEnd, lineEnd);
}

bool SystemNode::decode(const uint8_t *p, int room, SystemNode &out) {
  if (room < kSize || g16(p, kCode) != XS_SYSTEM) return false;
  out.text = gu16(p, kText);
  out.kind = g16(p, kKind);
  return true;
}

void SystemNode::encode(uint8_t *p) const {
  // Clearing has to come before the words are written. The three words fill bytes 0 to 5, so 6 to
  // 9 stay zero.
  for (int i = 0; i < kSize; ++i) p[i] = 0;
  p16(p, kCode, XS_SYSTEM);
  p16(p, kText, text);
  p16(p, kKind, kind);
}

int EditNode::size() const { return namedSize(kPath, path); }

bool EditNode::decode(const uint8_t *p, int room, EditNode &out) {
  if (room < kSize || g16(p, kCode) != XS_EDIT) return false;
  out.directory = g16(p, kDirectory);
  out.background = g16(p, kBackground);
  return NDGetText(p, room, kPath, out.path);
}

void EditNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_EDIT);
  // The link is always written as null, and decode does not report it, so a decode and encode
  // round trip drops any link the node held.
  p16(p, kNext, TR_NULL_HANDLE);
  p16(p, kDirectory, directory);
  p16(p, kBackground, background);
  NDPutText(p, kPath, path);
}

bool PrintNode::decode(const uint8_t *p, int room, PrintNode &out) {
  if (room < kSize || g16(p, kCode) != XS_PRINT) return false;
  out.path = NDGetFixedText(p, kPath, kPathField);
  out.id = g32(p, kId);
  out.kind = p[kKind];
  return true;
}

void PrintNode::encode(uint8_t *p) const {
  // The fill gives bytes 265 to 267, which no later write sets, a defined value.
  for (int i = 0; i < kSize; ++i) p[i] = 0;
  p16(p, kCode, XS_PRINT);
  p16(p, kNext, TR_NULL_HANDLE);
  NDPutFixedText(p, kPath, kPathField, path);
  p32(p, kId, uint32_t(id));
  p[kKind] = kind;
}
