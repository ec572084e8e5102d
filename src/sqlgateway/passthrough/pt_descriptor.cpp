// Hand-built descriptors, their variables and the values of procedure
// arguments (see pass_through.h).
#include <cstdio>
#include <cstring>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/eval/eval.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/passthrough/pass_through.h"
#include "sqlgateway/sql_gateway.h"

namespace {

// Each piece goes to the arena front in the order it is asked for: the descriptor, its texts, all
// variables, and last the values with their indicators. Pieces refer to each other by arena
// offset, and 0 stands for no room, so each step checks its offset before using it.
// SQLCallProcedure turns an argument into bytes with SQLEvalValue and SQLArgumentOf, and reads
// outputs back through SQLArgumentValue.
enum : int { DESCRIPTOR_ALIGN = 8, VARIABLE_ALIGN = 4, DATA_ALIGN = 8 };

// Clears the two collation bits, so a text compares equal to its base type in SQLArgumentOf
// whichever of them it carries.
constexpr uint8_t kBaseMask = uint8_t(~(VAL_NOCOLLATE_BIT | VAL_NOCASE_BIT));

// Copies bytes and a NUL behind them to the front; their offset or 0.
int32_t placeText(const char *text, int32_t length) {
  int32_t at = SQLArenaPlace(length + 1, 1);
  if (at == 0) return 0;
  uint8_t *p = CPIAt(at, length + 1);
  if (length > 0) std::memcpy(p, text, size_t(length));
  p[length] = 0;
  return at;
}

}  // namespace

int32_t SQLHandBuiltDescriptor(int16_t kind, const char *text, int32_t length, const char *procedure) {
  int32_t d = SQLArenaPlace(CPI_DESCRIPTOR_SIZE, DESCRIPTOR_ALIGN);
  if (d == 0) return 0;
  std::memset(CPIAt(d, CPI_DESCRIPTOR_SIZE), 0, CPI_DESCRIPTOR_SIZE);
  CPIPut16(d + CPI_D_CURSOR, -1);
  CPIPut16(d + CPI_D_CONNECTION, -1);
  CPIPut16(d + CPI_D_SAVED_ROWS, -1);
  CPIPut16(d + CPI_D_ARRAY_SIZE, -1);
  CPIPut16(d + CPI_D_KIND, kind);
  int32_t at = placeText(text, length);
  // A failure from here on returns 0 but does not give back the space already placed.
  if (at == 0) return 0;
  CPIPut32(d + CPI_D_SQL, at);
  // This length leaves out the NUL while the procedure's length below includes it: "abc" counts 3
  // here and 4 there.
  CPIPut16(d + CPI_D_SQL_LENGTH, int16_t(length));
  if (procedure) {
    int32_t n = int32_t(std::strlen(procedure));
    int32_t p = placeText(procedure, n);
    if (p == 0) return 0;
    CPIPut32(d + CPI_D_PROC, p);
    CPIPut16(d + CPI_D_PROC_LENGTH, int16_t(n + 1));
  }
  return d;
}

int32_t SQLHandBuiltVariable(int32_t descriptor, bool output, int16_t type, int16_t length) {
  int32_t v = SQLArenaPlace(CPI_VARIABLE_SIZE, VARIABLE_ALIGN);
  if (v == 0) return 0;
  std::memset(CPIAt(v, CPI_VARIABLE_SIZE), 0, CPI_VARIABLE_SIZE);
  CPIPut16(v + CPI_V_TYPE, type);
  CPIPut16(v + CPI_V_LENGTH, length);
  CPIPut16(v + CPI_V_ACTUAL, -1);
  int32_t countAt = descriptor + (output ? CPI_D_OUTPUT_COUNT : CPI_D_INPUT_COUNT);
  int16_t n = CPIGet16(countAt);
  // Only the first variable's offset is recorded, so the others of its direction must follow
  // without a gap: three inputs from 400 lie at 400, 432 and 464. The count must be 0 before the
  // first one, which is why SQLCallProcedure resets the counts the describe filled in.
  if (n == 0) CPIPut32(descriptor + (output ? CPI_D_OUTPUTS : CPI_D_INPUTS), v);
  CPIPut16(countAt, int16_t(n + 1));
  return v;
}

bool SQLHandBuiltData(int32_t variable, int16_t type, int16_t room, int16_t indicator, int32_t *data) {
  int32_t size = 0;
  bool nul = false;
  if (CPITypeSize(type, room, &size, &nul) != 0) return false;
  // An empty value still takes one byte, so it has an offset of its own.
  int32_t at = SQLArenaPlace(size > 0 ? size : 1, DATA_ALIGN);
  if (at == 0) return false;
  std::memset(CPIAt(at, size > 0 ? size : 1), 0, size_t(size > 0 ? size : 1));
  // Five bytes of data at 200 end at 205, which puts the indicator at 206.
  int32_t ind = SQLArenaPlace(2, 2);
  if (ind == 0) return false;
  CPIPut16(ind, indicator);
  // Linked only once both placements succeeded; until then the variable's offsets stay 0.
  CPIPut32(variable + CPI_V_DATA, at);
  CPIPut32(variable + CPI_V_INDICATOR, ind);
  *data = at;
  return true;
}

void SQLEvalValue(TreePoolHandle expression, ValueDescriptor *value, uint8_t *scratch) {
  *value = ValueDescriptor{};
  // Only a field reference uses the scratch. The reset above leaves type 0 when evaluation sets
  // none, which SQLCallProcedure reports as a missing value.
  if (NDWord(expression, 0) != EK_FIELD) {
    EVEvalOperand(expression, value);
    return;
  }
  value->data = scratch;
  EVEvalNode(expression, value);
}

namespace {

// An argument of a fixed size: its bytes as the value holds them (zero
// without data).
SQLArgumentBytes fixedArgument(SQLArgumentBytes a, int16_t type, int size, const uint8_t *data) {
  a.type = type;
  a.length = int16_t(size);
  a.bytes.assign(size_t(size), '\0');
  if (data) std::memcpy(a.bytes.data(), data, size_t(size));
  return a;
}

}  // namespace

SQLArgumentBytes SQLArgumentOf(const ValueDescriptor &v) {
  SQLArgumentBytes a;
  a.null = v.state != VAL_STATE_VALUE;
  uint8_t base = v.type & kBaseMask;
  const uint8_t *data = v.data;
  if (base & VAL_COUNTED_BIT) {
    // The count is stored low byte first: bytes 3 and 1 give 3 + 256 = 259. A null or negative
    // count becomes 0.
    int16_t n = a.null || !data ? 0 : int16_t(data[0] | data[1] << 8);
    if (n < 0) n = 0;
    a.type = SQL_PT_VARYING;
    a.length = n;
    if (n > 0) a.bytes.assign(reinterpret_cast<const char *>(data + 2), size_t(n));
    return a;
  }
  switch (base) {
    case VAL_CHAR:
    case VAL_NUMTEXT:
      a.type = SQL_PT_TEXT;
      // A 10-character value declares 11 but carries 10 bytes; the NUL comes from the zeroed block
      // of SQLHandBuiltData.
      a.length = int16_t(v.length + 1);
      if (data && v.length > 0) a.bytes.assign(reinterpret_cast<const char *>(data), size_t(v.length));
      a.bytes.resize(size_t(v.length), ' ');
      return a;
    case VAL_INT: return fixedArgument(a, SQL_PT_INT16, 2, data);
    case VAL_LONGINT: return fixedArgument(a, SQL_PT_INT32, 4, data);
    default: {
      // Vastint, date and double are eight bytes of double; any other
      // value goes as its text.
      if (base == VAL_VASTINT || base == VAL_DATE || base == VAL_DOUBLE) return fixedArgument(a, SQL_PT_DOUBLE, 8, data);
      char text[64] = {};
      ValueDescriptor target{VAL_CHAR, VAL_STATE_VALUE, -1, int16_t(sizeof text - 1),
                             reinterpret_cast<uint8_t *>(text)};
      if (!a.null) VALConvert(&v, &target);
      a.type = SQL_PT_TEXT;
      // Takes all 63 bytes, then drops trailing blanks: "12.5" padded with blanks keeps 4 bytes
      // and declares 5.
      a.bytes.assign(text, sizeof text - 1);
      while (!a.bytes.empty() && a.bytes.back() == ' ') a.bytes.pop_back();
      a.length = int16_t(a.bytes.size() + 1);
      return a;
    }
  }
}

ValueDescriptor SQLArgumentValue(int16_t type, int32_t data, int16_t length) {
  ValueDescriptor v{};
  v.state = VAL_STATE_VALUE;
  v.scale = 0;
  // Clearing the low bit lets each odd type share a case with the even one below it: 4 and 5 both
  // reach the varying case, and 2 and 3 fall to the default.
  switch (type & ~1) {
    case SQL_PT_VARYING - 1:
      v.type = VAL_VARCHAR;
      v.length = length;
      // The block starts with the two count bytes, hence the extra 2; length is the declared room,
      // not the current count.
      v.data = CPIAt(data, length + 2);
      break;
    case SQL_PT_INT16 - 1:
      v.type = VAL_INT;
      v.length = 2;
      v.data = CPIAt(data, 2);
      break;
    case SQL_PT_INT32 - 1:
      v.type = VAL_LONGINT;
      v.length = 4;
      v.data = CPIAt(data, 4);
      break;
    case SQL_PT_DOUBLE - 1:
      v.type = VAL_DOUBLE;
      v.length = 8;
      v.data = CPIAt(data, 8);
      break;
    default: {
      v.type = VAL_CHAR;
      uint8_t *p = CPIAt(data, length > 0 ? length : 1);
      v.data = p;
      // The scan stops at the declared length, so a text that fills its room without a NUL is not
      // read past its end.
      v.length = p ? int16_t(strnlen(reinterpret_cast<const char *>(p), size_t(length > 0 ? length : 0))) : 0;
    }
  }
  // Without data the value is null, and storeOutput then leaves the argument unchanged.
  if (!v.data) v.state = VAL_STATE_NULL;
  return v;
}
