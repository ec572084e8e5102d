// Building statement descriptors of server statements in the CPI arena (see
// dsc_descriptors.h).
#include "sqlgateway/descriptors/dsc_descriptors.h"

#include <cstring>
#include <string>
#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_gateway.h"

namespace {

enum : int16_t {
  CPI_TYPE_INT32 = 10,        // CPI_LONG of ana_columns.h, whose struct SQLColumnType clashes with SQLColumnType here
  SQL_LIMIT_BYTES = 4,        // the int32 of a TOP's limit
  CPI_TYPE_DOUBLE = 14,
  CPI_TYPE_FLOAT = 15,
  CPI_SCALED_FACTOR = 1000,
  CPI_BLANK_FORM_DELTA = 2,   // 2, 3, 30, 31 minus this: their blank-padded forms
  CPI_NATIVE_TEXT_DELTA = 28, // 28 to 33 minus this on other servers
};

bool fixedText(int16_t t) { return t == 2 || t == 3 || t == 30 || t == 31; }
bool varyingText(int16_t t) { return t == 4 || t == 5 || t == 32 || t == 33; }

int alignmentOf(uint8_t valueType) {
  if (valueType == VAL_INT) return 2;
  if (valueType == VAL_LONGINT) return 4;
  return 8;
}

bool endsInNul(uint8_t valueType) {
  uint8_t base = valueType & uint8_t(~VAL_NOCASE_BIT);
  return base == VAL_CHAR || valueType == VAL_DATETIME;
}

int32_t shared[SQL_SHARED_ITEMS] = {};

// The item of a key column's field reference, -1 when it is none.
int keyItem(const ServerColumn &c) {
  FieldRefNode f;
  if (NDWord(c.expression, 0) != EK_FIELD || NDLoad(c.expression, f) != 0) return -1;
  return f.slot % SQL_SHARED_ITEMS;
}

int32_t alignUp(int32_t at, int to) { return (at + to - 1) / to * to; }

}  // namespace

int32_t SQLArenaPlace(int32_t bytes, int align) {
  SQLGatewayState &g = SQLState();
  int32_t at = alignUp(g.front, align);
  if (bytes < 0 || at > CPIArenaSize() - bytes || !CPIAt(at, bytes > 0 ? bytes : 1)) {
    CPISetFailure(CPI_ERR_ARENA_FULL);
    return 0;
  }
  g.front = at + bytes;
  return at;
}

namespace {

int32_t place(int32_t bytes, int align) { return SQLArenaPlace(bytes, align); }

// The room ran out: the status is mapped (8326 raised, failed set).
int16_t full(int16_t kind) {
  int16_t error = 0;
  SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
  return error != 0 ? error : int16_t(SQL_ERR_ARENA_FULL);
}

struct Bound {
  TreePoolHandle handle;
  ServerColumn column;
  int32_t variable = 0;
};

int16_t loadList(TreePoolHandle first, std::vector<Bound> *out) {
  int guard = 0;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < 4096;) {
    Bound b{h, {}, 0};
    if (int16_t rc = NDLoad(h, b.column)) return rc;
    out->push_back(b);
    h = b.column.next;
  }
  return 0;
}

// Data space of one column behind its variable: aligned data, a NUL after
// the declared length of char, alpha and date-time values, then (when
// asked) the i16 indicator at the next even offset. False without room.
bool dataSpace(Bound &b, bool indicator) {
  ServerColumn &c = b.column;
  int32_t size = c.elementSize > 0 ? c.elementSize : 1;
  int32_t data = place(size, alignmentOf(c.valueType));
  if (data == 0) return false;
  if (endsInNul(c.valueType) && c.valueLength >= 0 && c.valueLength < size) CPIPut8(data + c.valueLength, 0);
  SQLState().front = alignUp(SQLState().front, 2);
  c.valueData = data;
  CPIPut32(b.variable + CPI_V_DATA, data);
  if (!indicator) return true;
  int32_t ind = place(2, 2);
  if (ind == 0) return false;
  CPIPut16(ind, 0);
  c.indicator = ind;
  CPIPut32(b.variable + CPI_V_INDICATOR, ind);
  return true;
}

}  // namespace

int16_t SQLColumnType(const ServerStatement &statement, const ServerColumn &column) {
  int16_t t = column.cpiType;
  if (statement.kind != SRV_KIND_AGENT) {
    if (column.valueType & VAL_COUNTED_BIT) {
      if (fixedText(t)) t = int16_t(t - CPI_BLANK_FORM_DELTA);
    } else if (t >= 28 && t <= 33) {
      t = int16_t(t - CPI_NATIVE_TEXT_DELTA);
    }
  }
  return int16_t(t + (column.nullable ? 1 : 0));
}

int32_t SQLScaledType(const ServerStatement &statement, int32_t type, int16_t scale) {
  if (statement.kind == SRV_KIND_AGENT && (type == CPI_TYPE_DOUBLE || type == CPI_TYPE_FLOAT))
    return type * CPI_SCALED_FACTOR + scale;
  return type;
}

int32_t SQLAddVariable(int direction, const ServerStatement &statement, const ServerColumn &column) {
  int32_t v = place(CPI_VARIABLE_SIZE, 4);
  if (v == 0) return 0;
  std::memset(CPIAt(v, CPI_VARIABLE_SIZE), 0, CPI_VARIABLE_SIZE);
  int32_t type = SQLColumnType(statement, column);
  if (direction == SQL_DIRECTION_OUT && fixedText(int16_t(type))) type -= CPI_BLANK_FORM_DELTA;
  type = SQLScaledType(statement, type, column.valueScale);
  CPIPut16(v + CPI_V_TYPE, int16_t(type));
  CPIPut16(v + CPI_V_LENGTH, column.valueLength);
  CPIPut16(v + CPI_V_ACTUAL, -1);
  return v;
}

int16_t SQLBuildDescriptor(TreePoolHandle handle, int purpose) {
  SQLGatewayState &g = SQLState();
  if (!g.cpiStarted) return SQL_ERR_NOT_CONNECTED;
  ServerStatement s;
  if (int16_t rc = NDLoad(handle, s)) return rc;
  int32_t d = place(CPI_DESCRIPTOR_SIZE, 4);
  if (d == 0) return full(s.kind);
  std::memset(CPIAt(d, CPI_DESCRIPTOR_SIZE), 0, CPI_DESCRIPTOR_SIZE);
  s.descriptor = d;
  CPIPut16(d + CPI_D_CLASS, s.statementClass);
  CPIPut16(d + CPI_D_CURSOR, -1);
  CPIPut16(d + CPI_D_CONNECTION, -1);
  CPIPut16(d + CPI_D_SAVED_ROWS, -1);
  CPIPut16(d + CPI_D_ARRAY_SIZE, -1);
  CPIPut16(d + CPI_D_FETCH_FLAG, 1);
  CPIPut16(d + CPI_D_KIND, s.kind);
  std::string bytes;
  if (s.procedure != TR_NULL_HANDLE && s.procedureLength > 0) {
    if (!SQLReadChunks(s.procedure, s.procedureLength, &bytes)) return NDReportBad(s.procedure);
    // The stored description is its i16 length and the server's text: the
    // descriptor names the text.
    int32_t at = place(int32_t(bytes.size()), 2);
    if (at == 0) return full(s.kind);
    std::memcpy(CPIAt(at, int32_t(bytes.size())), bytes.data(), bytes.size());
    CPIPut16(d + CPI_D_PROC_LENGTH, int16_t(s.procedureLength - 2));
    CPIPut32(d + CPI_D_PROC, at + 2);
  }
  if (s.text != TR_NULL_HANDLE) {
    if (!SQLReadChunks(s.text, s.textLength, &bytes)) return NDReportBad(s.text);
    int32_t at = place(s.textLength + SQL_TEXT_TAIL, 1);
    if (at == 0) return full(s.kind);
    std::memcpy(CPIAt(at, s.textLength), bytes.data(), size_t(s.textLength));
    CPIPut8(at + s.textLength, 0);
    CPIPut16(d + CPI_D_SQL_LENGTH, s.textLength);
    CPIPut32(d + CPI_D_SQL, at);
  }
  if (s.limitNode != TR_NULL_HANDLE) {
    g.front = alignUp(g.front, 4);
    // TOP's "?" stands before every other mark: the limit goes in the
    // long-data variable, which the back ends send before the inputs. A
    // LIMIT or ROWNUM parameter travels as an ordinary input; its offset
    // stays 0.
    if (s.statementClass == SQL_LIMIT_TOP) {
      int32_t v = place(CPI_VARIABLE_SIZE, 4);
      int32_t data = v != 0 ? place(SQL_LIMIT_BYTES, 4) : 0;
      if (data == 0) return full(s.kind);
      std::memset(CPIAt(v, CPI_VARIABLE_SIZE), 0, CPI_VARIABLE_SIZE);
      CPIPut16(v + CPI_V_TYPE, CPI_TYPE_INT32);
      CPIPut16(v + CPI_V_LENGTH, SQL_LIMIT_BYTES);
      CPIPut16(v + CPI_V_ACTUAL, -1);
      CPIPut32(v + CPI_V_DATA, data);
      CPIPut32(data, 0);
      CPIPut32(d + CPI_D_LONG_DATA, v);
    }
  }
  std::vector<Bound> outputs, inputs, keys, arrayKeys;
  if (int16_t rc = loadList(s.outputs, &outputs)) return rc;
  if (int16_t rc = loadList(s.inputs, &inputs)) return rc;
  if (int16_t rc = loadList(s.keys, &keys)) return rc;
  bool odd = (purpose & 1) != 0;
  int16_t inputCount = 0, outputCount = 0;
  auto count = [&](int32_t v, bool output) {
    int16_t &n = output ? outputCount : inputCount;
    if (n++ == 0) CPIPut32(d + (output ? CPI_D_OUTPUTS : CPI_D_INPUTS), v);
  };
  for (Bound &b : outputs) {
    b.variable = SQLAddVariable(odd ? SQL_DIRECTION_OUT : SQL_DIRECTION_IN, s, b.column);
    if (b.variable == 0) return full(s.kind);
    count(b.variable, odd);
  }
  for (Bound &b : inputs) {
    b.variable = SQLAddVariable(SQL_DIRECTION_IN, s, b.column);
    if (b.variable == 0) return full(s.kind);
    count(b.variable, false);
  }
  bool keyInputs = purpose == SQL_PURPOSE_UPDATE || purpose == SQL_PURPOSE_DELETE ||
                   (purpose == SQL_PURPOSE_CHAIN_SELECT && s.serverSet == 0);
  if (keyInputs)
    for (Bound &b : keys) {
      if (b.column.indicator == SQL_KEY_UNBOUND) continue;
      b.variable = SQLAddVariable(SQL_DIRECTION_IN, s, b.column);
      if (b.variable == 0) return full(s.kind);
      count(b.variable, false);
    }
  int32_t batch = s.batch;
  if (purpose == SQL_PURPOSE_CHAIN_SELECT) {
    CPIPut16(d + CPI_D_ARRAY_SIZE, int16_t(batch < 2 ? 0 : batch));
    if (batch >= 2)
      for (const Bound &k : keys) {
        if (k.column.indicator == SQL_KEY_UNBOUND) continue;
        Bound a = k;
        a.variable = SQLAddVariable(SQL_DIRECTION_IN, s, a.column);
        if (a.variable == 0) return full(s.kind);
        if (arrayKeys.empty()) CPIPut32(d + CPI_D_KEYS, a.variable);
        CPIPut16(a.variable + CPI_V_ACTUAL, int16_t(k.column.indicator));
        arrayKeys.push_back(a);
      }
  }
  if (g.keySharing)
    for (const Bound &k : keys) {
      int item = k.column.indicator == SQL_KEY_UNBOUND ? -1 : keyItem(k.column);
      if (item < 0) continue;
      if (purpose == SQL_PURPOSE_UPDATE || purpose == SQL_PURPOSE_DELETE) {
        s.batch = shared[item];
      } else if (purpose == SQL_PURPOSE_SET_SELECT) {
        shared[item] = d;
        s.batch = d;
      }
    }
  for (Bound &b : outputs)
    if (!dataSpace(b, true)) return full(s.kind);
  for (Bound &b : inputs)
    if (!dataSpace(b, true)) return full(s.kind);
  if (purpose != SQL_PURPOSE_VALUES && keyInputs)
    for (Bound &b : keys) {
      if (b.column.indicator == SQL_KEY_UNBOUND) continue;
      if (!dataSpace(b, false)) return full(s.kind);
    }
  for (size_t i = 0; i < arrayKeys.size(); ++i) {
    Bound &a = arrayKeys[i];
    ServerColumn &c = a.column;
    int32_t element = c.elementSize > 0 ? c.elementSize : 1;
    int32_t array = place(element * batch, alignmentOf(c.valueType));
    if (array == 0) return full(s.kind);
    if (endsInNul(c.valueType))
      for (int32_t e = 0; e < batch; ++e)
        if (c.valueLength < element) CPIPut8(array + e * element + c.valueLength, 0);
    CPIPut32(a.variable + CPI_V_DATA, array);
    CPIPut16(a.variable + CPI_V_LENGTH, int16_t(element));
    // The key column now names its array of key rows.
    for (Bound &k : keys)
      if (k.handle == a.handle) k.column.indicator = array;
  }
  CPIPut16(d + CPI_D_INPUT_COUNT, inputCount);
  CPIPut16(d + CPI_D_OUTPUT_COUNT, outputCount);
  for (std::vector<Bound> *list : {&outputs, &inputs, &keys})
    for (Bound &b : *list)
      if (int16_t rc = NDStore(b.handle, b.column)) return rc;
  return NDStore(handle, s);
}

void SQLPadText(const ServerColumn &column, int16_t cpiType, int32_t sourceLength) {
  int16_t t = int16_t(cpiType & ~1);
  if (column.valueData == 0) return;
  if (varyingText(t) || varyingText(cpiType)) {
    if (CPIGet16(column.valueData) > 0) return;
    CPIPut16(column.valueData, 1);
    CPIPut8(column.valueData + 2, ' ');
    return;
  }
  if (!fixedText(t)) return;
  int32_t at = sourceLength > 0 ? sourceLength : 1;
  if (at < column.valueLength + 1 && at < column.elementSize) CPIPut8(column.valueData + at, 0);
}

void SQLShareValuesOn() { SQLState().keySharing = true; }
void SQLClearSharedValues() { std::memset(shared, 0, sizeof shared); }
void SQLShareValuesOff() { SQLState().keySharing = false; }
int32_t SQLSharedValue(int item) { return item >= 0 && item < SQL_SHARED_ITEMS ? shared[item] : 0; }
