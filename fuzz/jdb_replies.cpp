// Fuzz entry point for the JDBC back end's reply readers: the input is read
// as a status reply and as rows of output values (a char(10), an int16, a
// varchar(8), a double, a date and a char(3) without indicator). No byte of
// the arena outside the variables' data and indicators may change, and a
// refused row writes nothing at all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/jdbc/jdb_backend.h"
#include "sqlgateway/jdbc/jdb_values.h"

namespace {

struct Region {
  int32_t at, size;
};

int32_t outputs(std::vector<Region> &regions) {
  static uint8_t *status = nullptr;
  if (!CPIStarted() && CPIInit(CPI_SQL_ARENA_SIZE, &status) != 0) __builtin_trap();
  int32_t d = CPIBeginDescriptor(1, "SELECT a, b, c, d, e, f FROM t", nullptr);
  const int32_t types[][2] = {{1, 10}, {9, 2}, {5, 8}, {15, 8}, {17, 10}, {0, 3}};
  for (const auto &t : types)
    if (CPIAddVariable(CPI_OUTPUT, t[0], t[1], nullptr, 0) < 0) __builtin_trap();
  CPIEndDescriptor();
  for (int i = 0; i < 6; ++i) {
    int32_t v = CPIVariableAt(d, i, true), size = 0;
    CPITypeSize(CPIGet16(v + CPI_V_TYPE), CPIGet16(v + CPI_V_LENGTH), &size, nullptr);
    regions.push_back({CPIGet32(v + CPI_V_DATA), size});
    if (int32_t ind = CPIGet32(v + CPI_V_INDICATOR)) regions.push_back({ind, 2});
  }
  return d;
}

bool inRegions(const std::vector<Region> &regions, int32_t at) {
  for (const Region &r : regions)
    if (at >= r.at && at < r.at + r.size) return true;
  return false;
}

void load(MessageBuffer &m, const uint8_t *data, size_t size) {
  MsgFree(m);
  m.base = static_cast<uint8_t *>(std::malloc(size + 4));
  if (!m.base) __builtin_trap();
  std::memset(m.base, 0, 4);
  if (size) std::memcpy(m.base + 4, data, size);
  m.capacity = m.length = int32_t(size + 4);
  m.position = 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536) return 0;
  std::vector<Region> regions;
  int32_t d = outputs(regions);
  int32_t used = CPIUsedOffset();

  MessageBuffer m;
  load(m, data, size);
  int16_t code = 0, flag = 0;
  int32_t at = JDBReceiveStatus(&code, &flag, -1, &m);
  if (at >= 0 && (code != 0 || at > JDBKeptReply().length)) __builtin_trap();
  JDBFreeKeptReply();

  std::vector<uint8_t> before(CPIAt(0, used), CPIAt(0, used) + used);
  load(m, data, size);
  for (int row = 0; row < 64; ++row) {
    std::vector<uint8_t> last(CPIAt(0, used), CPIAt(0, used) + used);
    bool read = JDBReadOutputsChecked(m, d);
    const uint8_t *now = CPIAt(0, used);
    for (int32_t i = CPI_STATEMENT_BASE; i < used; ++i) {
      if (now[i] != before[i] && !inRegions(regions, i)) __builtin_trap();
      if (!read && now[i] != last[i]) __builtin_trap();
    }
    if (!read || m.position > m.length) break;
  }
  return 0;
}
