// The client's statements and their host variables (see client_statements.h).
#include "vakdbagent/client_statements.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "runtime/values/host_types.h"
#include "interpreter/dml/xs_cursor.h"
#include "vakdbagent/request_state.h"
#include "runtime/io/server_log.h"

// Head of the list that links all statements through next, newest first. The list owns them;
// RequestState::current only points to one, which is why VSVFreeStatement clears that pointer too.
static ClientStatement *statements = nullptr;

ClientStatement *VSVStatementList() { return statements; }

// A VARCHAR of length 5 takes (5 + 4) & ~1 = 8 bytes: 2 for the count, 5 for the text and 1 for
// the NUL. A CHAR of length 0 still takes 1 byte, so that a size of 0 can stand for an unknown
// host type alone.
int32_t VSVHostSlotSize(const HostVariable &v) {
  switch (v.hostType) {
    case HOST_CHAR:
    case HOST_ALPHA:
      return v.length > 0 ? v.length : 1;
    case HOST_VARCHAR:
    case HOST_VARALPHA:
      return VSVHostStringSize(v.length > 0 ? v.length : 0);
    case HOST_INT16:
      return 2;
    case HOST_INT32:
      return 4;
    case HOST_VASTINT:
    case HOST_DATE:
    case HOST_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

ClientStatement *VSVNewStatement(const char *text, int32_t id, int16_t inputCount, int16_t outputCount,
                                 int32_t rowsPerFetch) {
  try {
    auto *s = new ClientStatement;
    if (text) {
      s->hasText = true;
      s->text = text;
    }
    s->id = id;
    s->inputs.resize(size_t(inputCount > 0 ? inputCount : 0));
    s->outputs.resize(size_t(outputCount > 0 ? outputCount : 0));
    s->rowsPerFetch = rowsPerFetch;
    // An older statement with the same id may still be in the list. The new one at the head hides
    // it from VSVFindStatement until VSVCloseOlderStatements removes it.
    s->next = statements;
    statements = s;
    return s;
  } catch (const std::bad_alloc &) {
    errno = ENOMEM;
    NETLogErrno("No more memory to allocate statement. Errno=%d");
    return nullptr;
  }
}

ClientStatement *VSVFindStatement(int32_t id) {
  for (ClientStatement *s = statements; s; s = s->next)
    if (s->id == id) return s;
  return nullptr;
}

static void freeData(HostVariable &v) {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  // With rows at 0, VSVHostVarValue and VSVOutputRowCapacity then treat the variable as having no
  // room.
  std::vector<int16_t>().swap(v.indicators);
  std::vector<uint8_t>().swap(v.data);
  v.rows = 0;
}

void VSVFreeHostVarData(ClientStatement *s) {
  if (!s) return;
  // The statement no longer counts towards the session's bound that VSVReadHostVars checks.
  s->declaredSpace = 0;
  for (HostVariable &v : s->inputs) freeData(v);
  for (HostVariable &v : s->outputs) freeData(v);
}

void VSVFreeStatement(ClientStatement *s) {
  if (!s) return;
  // p points to the link that leads to a statement, either the head or some next field, so
  // removing the first one needs no case of its own.
  for (ClientStatement **p = &statements; *p; p = &(*p)->next) {
    if (*p == s) {
      *p = s->next;
      break;
    }
  }
  RequestState &rs = VSVRequestState();
  // Without this the accessors below would read a freed statement; with null they return 0 or do
  // nothing.
  if (rs.current == s) rs.current = nullptr;
  delete s;
}

void VSVFreeAllStatements() {
  while (statements) VSVFreeStatement(statements);
}

void VSVCloseStatement(ClientStatement *s) {
  if (!s) return;
  // The cursor has to be closed while the statement still holds its id. A cursorId of -1, the
  // initial value, means that none was set.
  if (!s->outputs.empty() && s->cursorId != -1) XSCursorClose(s->cursorId);
  VSVFreeStatement(s);
}

void VSVCloseOlderStatements(const ClientStatement *s) {
  ClientStatement *p = statements;
  while (p) {
    // The next link is taken before the close, because closing p frees it.
    ClientStatement *next = p->next;
    if (p != s && p->id == s->id) VSVCloseStatement(p);
    p = next;
  }
}

void VSVCloseAllStatements() {
  while (statements) VSVCloseStatement(statements);
}

bool VSVAllocHostVar(HostVariable *v, int32_t rows) {
  int32_t slot = VSVHostSlotSize(*v);
  if (slot == 0 || rows < 1) return false;
  try {
    if (v->hasIndicators) v->indicators.assign(size_t(rows), 0);
    v->data.assign(size_t(slot) * size_t(rows), 0);
    v->rows = rows;
    return true;
  } catch (const std::bad_alloc &) {
    freeData(*v);
    errno = ENOMEM;
    NETLogErrno("No more memory to allocate Host Variable. Errno=%d");
    return false;
  }
}

// Makes the rows of an output variable up to row need - 1 (at most its
// declared rows), each new row zeroed; it grows by half of what it has at
// least, so that a fetch of n rows copies O(n) bytes. A slot's place holds
// until the variable grows again. False when memory runs out (after its line
// in the server log).
static bool makeRows(HostVariable &v, int32_t need) {
  size_t slot = size_t(VSVHostSlotSize(v));
  if (slot == 0 || need > v.rows) return false;
  size_t made = v.data.size() / slot;
  if (size_t(need) <= made) return true;
  // Growing by half: with 10 rows made, a need of 11 makes 15, or 12 if only 12 are declared. From
  // 0 rows a need of 1 makes 1, since half of nothing adds nothing.
  size_t target = made + made / 2;
  if (target < size_t(need)) target = size_t(need);
  if (target > size_t(v.rows)) target = size_t(v.rows);
  try {
    // Reserving first asks for the target size itself; resize alone may pick a larger capacity and
    // take more memory than the declared rows need.
    v.data.reserve(target * slot);
    v.data.resize(target * slot, 0);
    if (v.hasIndicators) {
      v.indicators.reserve(target);
      v.indicators.resize(target, 0);
    }
    return true;
  } catch (const std::bad_alloc &) {
    errno = ENOMEM;
    NETLogErrno("No more memory to allocate Host Variable. Errno=%d");
    return false;
  }
}

// Reads five 16-bit numbers, 10 bytes in all. The numeric types get their fixed length whatever
// the client sent. An unknown host type passes here and is refused by the callers, for which
// VSVHostSlotSize gives 0.
static bool readDescription(MessageBuffer &m, HostVariable *v) {
  int16_t indicatorFlag = 0;
  if (!MsgGetInt16(m, &v->direction) || !MsgGetInt16(m, &indicatorFlag) || !MsgGetInt16(m, &v->hostType) ||
      !MsgGetInt16(m, &v->length) || !MsgGetInt16(m, &v->decimals))
    return false;
  v->hasIndicators = indicatorFlag != 0;
  if (v->hostType == HOST_INT16) v->length = 2;
  if (v->hostType == HOST_INT32) v->length = 4;
  if (v->hostType >= HOST_VASTINT && v->hostType <= HOST_DOUBLE) v->length = 8;
  return v->length >= 0;
}

// Reads the one value of an input variable into its indicator and slot or,
// when slot is null, steps over it.
static bool readValue(MessageBuffer &m, const HostVariable &v, int16_t *indicator, uint8_t *slot) {
  int16_t ind = 0;
  // A null input still carries its value in the message, so reading goes on whatever the indicator
  // says; stopping here would put the next description out of step.
  if (v.hasIndicators) {
    if (!MsgGetInt16(m, &ind)) return false;
    if (slot) *indicator = ind;
  }
  switch (v.hostType) {
    case HOST_CHAR:
    case HOST_ALPHA: {
      const uint8_t *bytes = nullptr;
      // Such a variable has a 1-byte slot but no bytes in the message.
      if (v.length == 0) return true;
      if (!MsgGetpChar(m, v.length, &bytes)) return false;
      if (slot) std::memcpy(slot, bytes, size_t(v.length));
      return true;
    }
    case HOST_VARCHAR:
    case HOST_VARALPHA: {
      int16_t n = 0;
      const uint8_t *bytes = nullptr;
      if (!MsgGetInt16(m, &n)) return false;
      // The count comes from the message, so it is held against the slot's room before the copy; a
      // larger one would write past the slot.
      if (n < 0 || n > VSVHostSlotSize(v) - 2) return false;
      if (!MsgGetpChar(m, n, &bytes)) return false;
      if (slot) {
        std::memcpy(slot, &n, 2);
        std::memcpy(slot + 2, bytes, size_t(n));
      }
      return true;
    }
    case HOST_INT16: {
      int16_t x = 0;
      if (!MsgGetInt16(m, &x)) return false;
      if (slot) std::memcpy(slot, &x, 2);
      return true;
    }
    case HOST_INT32: {
      int32_t x = 0;
      if (!MsgGetInt32(m, &x)) return false;
      if (slot) std::memcpy(slot, &x, 4);
      return true;
    }
    // The 8-byte types, HOST_VASTINT, HOST_DATE and HOST_DOUBLE, all travel as a double.
    default: {
      double x = 0;
      if (!MsgGetDouble(m, &x)) return false;
      if (slot) std::memcpy(slot, &x, 8);
      return true;
    }
  }
}

// Bytes a variable takes for rows rows: its slots and its indicators.
static int64_t hostVarSpace(const HostVariable &v, int32_t rows) {
  // Computed in 64 bits, so that a large row count cannot overflow. A VARCHAR of length 10 with
  // indicators over 100 rows takes (14 + 2) * 100 = 1600 bytes.
  return (int64_t(VSVHostSlotSize(v)) + (v.hasIndicators ? 2 : 0)) * rows;
}

bool VSVCheckHostVars(MessageBuffer &m, int inputCount, int outputCount, bool withValues, int32_t rows,
                      int64_t *declared) {
  if (inputCount < 0 || outputCount < 0 || (outputCount > 0 && rows < 1)) return false;
  int32_t start = m.position;
  int64_t space = 0;
  bool ok = true;
  // A description takes 10 bytes: the message ends long before the variables
  // of a count it cannot hold are stepped over.
  for (int i = 0; ok && i < inputCount + outputCount; ++i) {
    HostVariable v;
    bool input = i < inputCount;
    ok = readDescription(m, &v) && VSVHostSlotSize(v) > 0 &&
         (!input || !withValues || readValue(m, v, nullptr, nullptr));
    space += hostVarSpace(v, input ? 1 : rows);
    if (ok && space > kVSVMaxHostVarSpace) {
      int32_t declared = space > INT32_MAX ? INT32_MAX : int32_t(space);
      NETLog(NET_LOG_ERROR, NET_ARG_INT32, "Host variables too large. Length=%d.\n", &declared);
      ok = false;
    }
  }
  // The position goes back on success and on failure alike, since VSVReadHostVars reads the same
  // bytes a second time.
  m.position = start;
  if (declared) *declared = space;
  return ok;
}

// The inputs and outputs must already have their counts from VSVNewStatement. A first pass checks
// the whole message and the bounds, and only the second stores anything. On false the statement
// stays in the list, and freeing it is left to the caller.
bool VSVReadHostVars(ClientStatement *s, MessageBuffer &m, bool withValues, int32_t rows) {
  int64_t space = 0;
  if (!VSVCheckHostVars(m, int(s->inputs.size()), int(s->outputs.size()), withValues, rows, &space)) return false;
  // The statements of s's id are s itself and those it replaces.
  int64_t session = space;
  for (const ClientStatement *p = statements; p; p = p->next)
    if (p->id != s->id) session += p->declaredSpace;
  if (session > kVSVMaxSessionHostVarSpace) {
    int32_t total = session > INT32_MAX ? INT32_MAX : int32_t(session);
    NETLog(NET_LOG_ERROR, NET_ARG_INT32, "Host variables of the session too large. Length=%d.\n", &total);
    return false;
  }
  // The full declaration is recorded although the output rows are not made yet, so that later
  // statements are checked against what this one may still grow to.
  s->declaredSpace = space;
  for (HostVariable &v : s->inputs) {
    if (!readDescription(m, &v) || !VSVAllocHostVar(&v, 1)) return false;
    if (withValues && !readValue(m, v, v.hasIndicators ? &v.indicators[0] : nullptr, v.data.data())) return false;
  }
  for (HostVariable &v : s->outputs) {
    if (!readDescription(m, &v)) return false;
    v.rows = rows;
  }
  return true;
}

// The slot of a row a fetch made, or null for a row it left untouched.
static const uint8_t *madeSlot(const HostVariable &v, int32_t row) {
  size_t slot = size_t(VSVHostSlotSize(v));
  // With 8-byte slots and 24 bytes of data, rows 0 to 2 are made; row 3 would need 32 bytes and
  // gives null.
  return (size_t(row) + 1) * slot <= v.data.size() ? v.data.data() + slot * size_t(row) : nullptr;
}

// A row's indicator: 0 for a row not made.
static int16_t indicatorOf(const HostVariable &v, int32_t row) {
  return size_t(row) < v.indicators.size() ? v.indicators[size_t(row)] : 0;
}

static bool putValue(MessageBuffer &m, const HostVariable &v, int32_t row) {
  const uint8_t *slot = madeSlot(v, row);
  if (!slot) {
    // Zeros, as a slot that was made and not filled holds.
    int32_t n = v.hostType == HOST_VARCHAR || v.hostType == HOST_VARALPHA ? 2 : v.length;
    if (n > 0 && !MsgGrow(m, n)) return false;
    if (n > 0) std::memset(m.base + m.position, 0, size_t(n));
    m.position += n;
    return true;
  }
  switch (v.hostType) {
    case HOST_CHAR:
    case HOST_ALPHA:
      return v.length == 0 || MsgPutChar(m, slot, v.length);
    case HOST_VARCHAR:
    case HOST_VARALPHA: {
      // A null counted string sends an empty text. The other types send their full slot even when
      // null, which keeps their width fixed.
      if (indicatorOf(v, row) < 0) return MsgPutInt16(m, 0);
      int16_t n = 0;
      std::memcpy(&n, slot, 2);
      // The count in the slot is limited to the slot's room, so the reply never reads beyond the
      // slot.
      int32_t room = VSVHostSlotSize(v) - 2;
      if (n < 0) n = 0;
      if (n > room) n = int16_t(room);
      return MsgPutString(m, slot + 2, n);
    }
    case HOST_INT16: {
      int16_t x = 0;
      std::memcpy(&x, slot, 2);
      return MsgPutInt16(m, x);
    }
    case HOST_INT32: {
      int32_t x = 0;
      std::memcpy(&x, slot, 4);
      return MsgPutInt32(m, x);
    }
    default: {
      double x = 0;
      std::memcpy(&x, slot, 8);
      return MsgPutDouble(m, x);
    }
  }
}

// For 2 rows, a variable with indicators writes indicator 0, indicator 1, value 0, value 1, and
// then the next variable follows. Without a statement nothing is written and the result is true.
bool VSVPutOutputRows(MessageBuffer &m, const ClientStatement *s, int32_t n) {
  if (!s) return true;
  for (const HostVariable &v : s->outputs) {
    // Never more rows than the variable holds.
    int32_t rows = n < v.rows ? n : v.rows;
    if (rows < 0) rows = 0;
    if (v.hasIndicators)
      for (int32_t r = 0; r < rows; ++r)
        if (!MsgPutInt16(m, indicatorOf(v, r))) return false;
    for (int32_t r = 0; r < rows; ++r)
      if (!putValue(m, v, r)) return false;
  }
  return true;
}

static ClientStatement *current() { return VSVRequestState().current; }

int VSVHostVarCount(int direction) {
  ClientStatement *s = current();
  if (!s) return 0;
  return int(direction == HV_INPUT ? s->inputs.size() : direction == HV_OUTPUT ? s->outputs.size() : 0);
}
void VSVSetFetchedRows(int32_t n) {
  if (current()) current()->rowsInLastFetch = n;
}
int32_t VSVFetchedRows() { return current() ? current()->rowsInLastFetch : 0; }
void VSVSetEndOfData(int32_t mark) {
  if (current()) current()->endOfData = mark;
}
int32_t VSVIsEndOfData() { return current() ? current()->endOfData : 0; }
int32_t VSVFetchSize() { return current() ? current()->rowsPerFetch : 0; }
int32_t VSVOutputRowCapacity(const ClientStatement *s) {
  if (!s) return 0;
  // With 50 rows per fetch and an output variable declared for 20, the result is 20. A statement
  // without output variables keeps its rows per fetch.
  int32_t rows = s->rowsPerFetch;
  for (const HostVariable &v : s->outputs)
    if (v.rows < rows) rows = v.rows;
  return rows > 0 ? rows : 0;
}
int32_t VSVFetchCapacity() { return VSVOutputRowCapacity(current()); }
void VSVSetCursorId(int32_t id) {
  if (current()) current()->cursorId = id;
}
int32_t VSVCursorId() { return current() ? current()->cursorId : 0; }
void VSVSetRowTotal(int32_t n) {
  if (current()) current()->rowTotal = n;
}
int32_t VSVRowTotal() { return current() ? current()->rowTotal : 0; }
void VSVSetRowPosition(int32_t n) {
  if (current()) current()->rowsDelivered = n;
}
int32_t VSVRowPosition() { return current() ? current()->rowsDelivered : 0; }

// The value type a value of each host type is seen as (host types 1 to 9).
static const uint8_t kHostValueTypes[10] = {0, VAL_CHAR, VAL_ALPHA, VAL_VARCHAR, VAL_VARALPHA, VAL_INT,
                                            VAL_LONGINT, VAL_VASTINT, VAL_DATE, VAL_DOUBLE};

void VSVHostVarValue(ValueDescriptor *value, int direction, int n, int row) {
  // The state starts as null, so each early return below leaves a null descriptor whose data
  // pointer was not set here.
  value->state = VAL_STATE_NULL;
  ClientStatement *s = current();
  if (!s) {
    value->type = kVSVNoHostVariable;
    return;
  }
  std::vector<HostVariable> &list = direction == HV_INPUT ? s->inputs : s->outputs;
  if (n <= 0 || n > int(list.size())) return;
  HostVariable &v = list[size_t(n - 1)];
  if (v.hostType < 1 || v.hostType > 9) return;
  // An input variable has one slot, so the row argument counts for outputs only.
  int32_t slot = direction == HV_INPUT ? 0 : row;
  if (slot < 0 || slot >= v.rows) return;
  // Asking for an output row makes it, along with any rows before it, so that a fetch can fill the
  // slot in place. Growing may move the data, so pointers handed out earlier for this variable
  // must not be used afterwards.
  if (direction != HV_INPUT && !makeRows(v, slot + 1)) return;
  size_t size = size_t(VSVHostSlotSize(v));
  if (size_t(slot + 1) * size > v.data.size()) return;
  value->type = kHostValueTypes[v.hostType];
  value->scale = v.decimals;
  value->length = v.length;
  value->data = v.data.data() + size_t(slot) * size;
  bool null = v.hasIndicators && size_t(slot) < v.indicators.size() && v.indicators[size_t(slot)] != 0;
  value->state = null ? VAL_STATE_NULL : VAL_STATE_VALUE;
}

// For a row not made yet, the value state returns without allocating, as indicatorOf already gives
// 0 for it. A null there makes the row first, so that its -1 has a place.
void VSVSetHostVarNull(int n, int state, int row) {
  ClientStatement *s = current();
  if (!s || n <= 0 || n > int(s->outputs.size())) return;
  HostVariable &v = s->outputs[size_t(n - 1)];
  if (!v.hasIndicators || row < 0 || row >= v.rows) return;
  // A row not made reads as a value: only a null needs it made.
  if (size_t(row) >= v.indicators.size() && (state == VAL_STATE_VALUE || !makeRows(v, row + 1))) return;
  v.indicators[size_t(row)] = state == VAL_STATE_VALUE ? 0 : -1;
}
