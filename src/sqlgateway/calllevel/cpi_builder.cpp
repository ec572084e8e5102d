// The descriptor builder of the call-level interface: a statement
// descriptor with its texts, then its variables one by one, laid out behind
// it in the statement area (see cpi_arena.h). Every step checks its room
// before it writes, counting the 32-byte variable descriptors still to
// come, so nothing is ever written past the arena.
#include <cstring>

#include "runtime/values/bytes.h"
#include "sqlgateway/calllevel/cpi_internal.h"

namespace {

// Works by integer division, so v must not be negative: alignUp(796, 8) gives 800 and alignUp(800,
// 8) stays 800.
int32_t alignUp(int32_t v, int32_t to) { return (v + to - 1) / to * to; }

// Room the finished variable arrays need behind offset: two alignments and
// one descriptor per variable.
int32_t arraysEnd(int32_t offset, size_t variables) {
  return alignUp(offset, 8) + 8 + int32_t(variables) * CPI_VARIABLE_SIZE;
}

// Returns the code it sets, but callers here discard it through a comma expression and return
// their own failure value, 0 or -1.
int32_t fail(int32_t code) {
  CPISetFailure(code);
  return code;
}

}  // namespace

int32_t CPIBeginDescriptor(int mode, const char *sql, const uint8_t *procedure) {
  CPIState &s = CPI();
  if (!s.arena) return 0;
  // Mode 1 starts over at the statement base, so new descriptors overwrite older ones; other modes
  // append at the used offset.
  int32_t used = mode == 1 ? s.statementBase : s.used;
  int32_t n = sql ? int32_t(std::strlen(sql)) : 0;
  int32_t p = procedure ? BYTGet16LE(procedure) : 0;
  // A coarse check in 64 bits, so the 32-bit sums below cannot overflow; the exact check, with
  // alignment and terminator counted, follows once end is known.
  if (p < 0 || int64_t(used) + n + p + CPI_DESCRIPTOR_SIZE >= s.size) return fail(CPI_ERR_ARENA_FULL), 0;
  // With used at 600, a procedure text of 5 bytes and an SQL text of 20, the descriptor stands at
  // 600, the procedure at 796, the SQL at 802, and end is 839.
  int32_t at = alignUp(used, s.layout->descriptorAlign);
  int32_t procAt = alignUp(at + CPI_DESCRIPTOR_SIZE, 2);
  int32_t end = procedure ? procAt + p : at + CPI_DESCRIPTOR_SIZE;
  int32_t sqlAt = alignUp(end, 2);
  if (sql) end = sqlAt + n + 1 + 16;
  if (end >= s.size) return fail(CPI_ERR_ARENA_FULL), 0;
  // The area may hold bytes of an earlier statement after mode 1, so the descriptor is cleared
  // first; -1 then marks fields where 0 would read as a real value, such as connection 0.
  std::memset(s.arena + at, 0, CPI_DESCRIPTOR_SIZE);
  CPIPut16(at + CPI_D_CURSOR, -1);
  CPIPut16(at + CPI_D_CONNECTION, -1);
  CPIPut16(at + CPI_D_SAVED_ROWS, -1);
  CPIPut16(at + CPI_D_ARRAY_SIZE, -1);
  if (procedure) {
    std::memcpy(s.arena + procAt, procedure + 2, size_t(p));
    CPIPut32(at + CPI_D_PROC, procAt);
    CPIPut16(at + CPI_D_PROC_LENGTH, int16_t(p));
  }
  if (sql) {
    std::memcpy(s.arena + sqlAt, sql, size_t(n) + 1);
    CPIPut32(at + CPI_D_SQL, sqlAt);
    CPIPut16(at + CPI_D_SQL_LENGTH, int16_t(n));
  }
  // The builder's state changes only after both room checks have passed. The counters start at -1
  // because CPIAddVariable increments before it returns, making the first index 0.
  s.used = end;
  s.building = at;
  s.inputs = s.outputs = -1;
  s.pending.clear();
  return at;
}

// Stores the value and indicator at once but only queues the descriptor, since the arrays must be
// contiguous and their lengths are known only in CPIEndDescriptor.
int16_t CPIAddVariable(int kind, int32_t type, int32_t length, const void *data, int32_t extra) {
  CPIState &s = CPI();
  if (!s.arena) return -1;
  if (length <= 0 || length > INT16_MAX) return fail(CPI_ERR_BAD_LENGTH), -1;
  if (kind < CPI_INPUT || kind > CPI_ARRAY_KEY || s.building == 0) return fail(CPI_ERR_BAD_KIND), -1;
  int32_t size = 0;
  bool needsNul = false;
  if (CPITypeSize(type, length, &size, &needsNul) != 0) return -1;
  int32_t t = type > CPI_TYPE_SCALE ? type / CPI_TYPE_SCALE : type;
  bool odd = (t % 2) != 0;
  if (kind == CPI_INPUT && odd && extra != -1 && extra != 0) return fail(CPI_ERR_BAD_INDICATOR), -1;
  // With used at 833 and an odd type of size 11, the data stands at 840, the indicator at 852, and
  // end is 854.
  int32_t dataAt = alignUp(s.used, 8);
  int32_t end = alignUp(dataAt + size, 2);
  int32_t indicatorAt = odd ? end : 0;
  if (odd) end += 2;
  // The second test reserves descriptors for the queued variables and this one; CPIEndDescriptor
  // writes them without a room check of its own.
  if (int64_t(s.used) + size + CPI_VARIABLE_SIZE >= s.size || arraysEnd(end, s.pending.size() + 1) >= s.size)
    return fail(CPI_ERR_ARENA_FULL), -1;

  uint8_t *d = s.arena + dataAt;
  std::memset(d, 0, size_t(end - dataAt));
  // A null input of an odd type keeps zeroed data. For a key, extra is a row count, so it does not
  // decide the copy.
  bool copy = kind != CPI_OUTPUT && data && (!odd || kind == CPI_ARRAY_KEY || extra == 0);
  if (copy) {
    std::memcpy(d, data, size_t(size));
    if ((t == 2 || t == 3 || t == 30 || t == 31) && d[0] == '\0') {
      d[0] = ' ';  // an empty NUL-terminated text is one blank
      d[1] = '\0';
    }
    if ((t == 4 || t == 5 || t == 32 || t == 33) && BYTGet16LE(d) == 0) {
      BYTPut16LE(d, 1);  // an empty counted text is one blank
      d[2] = ' ';
    }
  }
  if (kind == CPI_OUTPUT && needsNul) d[length] = '\0';
  if (odd) BYTPut16LE(s.arena + indicatorAt, uint16_t(kind == CPI_INPUT ? int16_t(extra) : 0));
  s.pending.push_back({kind, int16_t(type), int16_t(length), dataAt, indicatorAt,
                       int16_t(kind == CPI_ARRAY_KEY ? extra : 0)});
  s.used = end;
  // Array-bound keys share the input counter, matching their place in the input array.
  return kind == CPI_OUTPUT ? ++s.outputs : ++s.inputs;
}

void CPIEndDescriptor() {
  CPIState &s = CPI();
  if (!s.arena || s.building == 0) return;
  int32_t at = s.building;
  int32_t used = alignUp(s.used, 8);
  int16_t counts[2] = {0, 0};
  bool firstKey = true;
  // Inputs and keys are laid out first, outputs second, each in the order added, which keeps the
  // indexes CPIAddVariable returned valid.
  for (int pass = 0; pass < 2; ++pass) {
    bool outputs = pass == 1;
    used = alignUp(used, 8);
    for (const CPIPendingVariable &v : s.pending) {
      if ((v.kind == CPI_OUTPUT) != outputs) continue;
      uint8_t *e = s.arena + used;
      std::memset(e, 0, CPI_VARIABLE_SIZE);
      bool key = v.kind == CPI_ARRAY_KEY;
      BYTPut32LE(e + CPI_V_DATA, uint32_t(v.data));
      BYTPut32LE(e + CPI_V_INDICATOR, uint32_t(key ? 0 : v.indicator));
      BYTPut16LE(e + CPI_V_TYPE, uint16_t(v.type));
      BYTPut16LE(e + CPI_V_LENGTH, uint16_t(v.length));
      BYTPut16LE(e + CPI_V_ACTUAL, uint16_t(key ? int16_t(-1) : v.length));
      if (counts[pass]++ == 0) CPIPut32(at + (outputs ? CPI_D_OUTPUTS : CPI_D_INPUTS), used);
      if (key && firstKey) {
        firstKey = false;
        CPIPut32(at + CPI_D_KEYS, used);
        CPIPut16(at + CPI_D_ARRAY_SIZE, v.rows);
      }
      used += CPI_VARIABLE_SIZE;
    }
  }
  CPIPut16(at + CPI_D_INPUT_COUNT, counts[0]);
  CPIPut16(at + CPI_D_OUTPUT_COUNT, counts[1]);
  s.used = used;
  s.pending.clear();
  // Further variables are refused with CPI_ERR_BAD_KIND until the next CPIBeginDescriptor.
  s.building = 0;
  CPIPut32(CPI_ARENA_SIZE_AT, s.size);
  CPIPut32(CPI_ARENA_USED_AT, s.used);
}

uint8_t *CPIProcedureText(int32_t descriptor) {
  if (!CPIDescriptorValid(descriptor)) return nullptr;
  int32_t at = CPIGet32(descriptor + CPI_D_PROC);
  return at > 0 ? CPIAt(at, 2) : nullptr;
}
