// Codecs of the server statement, the server column and the field
// registration, and the allocation of a new server statement.
#include "sqlgateway/analysis/ana_records.h"

#include "compiler/nodes/node_access.h"
#include "runtime/values/bytes.h"

namespace {

// Converts the three analysis records between their structs and their little-endian bytes in the
// tree pool, and creates new server statements. Each decode tests the room once and then reads at
// fixed offsets without further checks. Each encode has no such test, so its caller must supply
// kSize bytes. A field added to one direction has to be added to the other at the same offset.
int16_t g16(const uint8_t *p, int at) { return int16_t(BYTGet16LE(p + at)); }
int32_t g32(const uint8_t *p, int at) { return int32_t(BYTGet32LE(p + at)); }
// Keeps the low 16 bits: a kind of -1 is stored as FF FF, and g16 gives back -1.
void p16(uint8_t *p, int at, int v) { BYTPut16LE(p + at, uint16_t(v)); }
void p32(uint8_t *p, int at, int32_t v) { BYTPut32LE(p + at, uint32_t(v)); }

}  // namespace

// With less than 52 bytes of room it returns false before touching out.
bool ServerStatement::decode(const uint8_t *p, int room, ServerStatement &out) {
  if (room < kSize) return false;
  out.server = p[kServer];
  out.planned = g32(p, kPlanned);
  out.descriptor = g32(p, kDescriptor);
  out.batch = g32(p, kBatch);
  out.limitNode = TreePoolHandle(g16(p, kLimitNode));
  out.outputs = TreePoolHandle(g16(p, kOutputs));
  out.inputs = TreePoolHandle(g16(p, kInputs));
  out.keys = TreePoolHandle(g16(p, kKeys));
  out.text = TreePoolHandle(g16(p, kText));
  out.textLength = g16(p, kTextLength);
  out.procedure = TreePoolHandle(g16(p, kProcedure));
  out.procedureLength = g16(p, kProcedureLength);
  out.next = TreePoolHandle(g16(p, kNext));
  out.serverSet = g16(p, kServerSet);
  out.header = TreePoolHandle(g16(p, kHeader));
  out.kind = g16(p, kKind);
  out.rowLimit = TreePoolHandle(BYTGet16LE(p + kRowLimit));
  out.statementClass = g16(p, kClass);
  out.target = g16(p, kTarget);
  return true;
}

void ServerStatement::encode(uint8_t *p) const {
  p[kServer] = server;
  p[1] = p[2] = p[3] = 0;
  p32(p, kPlanned, planned);
  // The step from offset 4 to 12 leaves bytes 8 to 11 as the buffer held them, so encodings of two
  // equal statements can differ there.
  p32(p, kDescriptor, descriptor);
  p32(p, kBatch, batch);
  p16(p, kLimitNode, limitNode);
  p16(p, kOutputs, outputs);
  p16(p, kInputs, inputs);
  p16(p, kKeys, keys);
  p16(p, kText, text);
  p16(p, kTextLength, textLength);
  p16(p, kProcedure, procedure);
  p16(p, kProcedureLength, procedureLength);
  p16(p, kNext, next);
  p16(p, kServerSet, serverSet);
  p16(p, kHeader, header);
  p16(p, kKind, kind);
  p16(p, kRowLimit, rowLimit);
  p16(p, kClass, statementClass);
  p16(p, kTarget, target);
  // Offset 50, the last two of the 52 bytes.
  p16(p, kTarget + 2, 0);
}

bool ServerColumn::decode(const uint8_t *p, int room, ServerColumn &out) {
  if (room < kSize) return false;
  out.expression = TreePoolHandle(g16(p, kExpression));
  out.cpiType = g16(p, kCpiType);
  out.valueType = p[kValueType];
  out.valueState = p[kValueState];
  out.valueScale = g16(p, kValueScale);
  out.valueLength = g16(p, kValueLength);
  out.valueData = g32(p, kValueData);
  out.elementSize = g16(p, kElementSize);
  out.indicator = g32(p, kIndicator);
  out.nullable = g16(p, kNullable);
  out.next = TreePoolHandle(g16(p, kNext));
  return true;
}

void ServerColumn::encode(uint8_t *p) const {
  p16(p, kExpression, expression);
  p16(p, kCpiType, cpiType);
  p[kValueType] = valueType;
  p[kValueState] = valueState;
  p16(p, kValueScale, valueScale);
  p16(p, kValueLength, valueLength);
  // Filler at offset 10, in front of the 32-bit data offset at 12.
  p16(p, kValueLength + 2, 0);
  p32(p, kValueData, valueData);
  p16(p, kElementSize, elementSize);
  p16(p, kElementSize + 2, 0);
  p32(p, kIndicator, indicator);
  p16(p, kNullable, nullable);
  p16(p, kNext, next);
}

bool FieldRegistration::decode(const uint8_t *p, int room, FieldRegistration &out) {
  if (room < kSize) return false;
  out.field = TreePoolHandle(g16(p, kField));
  out.item = g16(p, kItem);
  out.context = g16(p, kContext);
  out.next = TreePoolHandle(g16(p, kNext));
  return true;
}

// The four words fill all 8 bytes. appendRegistration patches the one at kNext in place, without a
// decode, so next must stay a 16-bit word there.
void FieldRegistration::encode(uint8_t *p) const {
  p16(p, kField, field);
  p16(p, kItem, item);
  p16(p, kContext, context);
  p16(p, kNext, next);
}

// Fields not set here keep the member initialisers of ServerStatement. The server number is cut to
// 8 bits, and the record is not linked into any list.
TreePoolHandle SQLNewServerStatement(int server, int16_t kind) {
  ServerStatement s;
  s.server = uint8_t(server);
  s.kind = kind;
  return NDNew(s);
}
