// The parameter list of a procedure compiled with parameters, kept in the
// tree pool that the compiled-procedure store saves (see parameters.h).
//
// Record (little-endian): 0 int32 value, 4 int32 number, 8 int16 next
// (511 none), 10 int16 kind, 12 int16 name length, 14 the name, then a NUL.
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/values/bytes.h"
#include "vakdbagent/parameters.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/memory/tree_pool.h"

namespace {
constexpr int kValue = 0, kNumber = 4, kNext = 8, kKind = 10, kNameLength = 12, kName = 14;
}

int16_t VSVParamsToTreePool() {
  ParamState &p = VSVParams();
  TreePoolHandle first = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
  for (const ParamEntry &e : p.entries) {
    uint8_t record[PAR_CHAIN_FIXED + PAR_NAME_MAX + 1] = {};
    BYTPut32LE(record + kValue, uint32_t(e.value));
    BYTPut32LE(record + kNumber, uint32_t(e.number));
    BYTPut16LE(record + kNext, TR_NULL_HANDLE);
    BYTPut16LE(record + kKind, uint16_t(e.kind));
    BYTPut16LE(record + kNameLength, uint16_t(e.nameLength));
    std::memcpy(record + kName, e.name, size_t(e.nameLength));
    TreePoolHandle h = TRAllocCopy(record, PAR_CHAIN_FIXED + e.nameLength + 1);
    if (h == TR_NULL_HANDLE) return EC_NO_OUTPUT_MEMORY;
    if (last == TR_NULL_HANDLE)
      first = h;
    else
      BYTPut16LE(static_cast<uint8_t *>(TRHandleToPtr(last)) + kNext, h);
    last = h;
  }
  TRCurrentContext()->paramChain = first;
  return 0;
}

int16_t VSVParamsFromTreePool() {
  ParamState &p = VSVParams();
  size_t count = p.entries.size();
  std::vector<ParamEntry> chain;
  // A chain longer than the entries is a mismatch as soon as it shows.
  for (TreePoolHandle h = TRCurrentContext()->paramChain; h != TR_NULL_HANDLE && chain.size() <= count;) {
    int room = TRPageRoom(h);
    if (room < PAR_CHAIN_FIXED + 1) return PAR_ERR_MISMATCH;
    const uint8_t *r = static_cast<const uint8_t *>(TRHandleToPtr(h));
    ParamEntry e;
    e.value = int32_t(BYTGet32LE(r + kValue));
    e.number = int32_t(BYTGet32LE(r + kNumber));
    e.kind = int16_t(BYTGet16LE(r + kKind));
    e.nameLength = int16_t(BYTGet16LE(r + kNameLength));
    if (e.nameLength < 0 || e.nameLength > PAR_NAME_MAX || room < PAR_CHAIN_FIXED + e.nameLength + 1)
      return PAR_ERR_MISMATCH;
    std::memcpy(e.name, r + kName, size_t(e.nameLength));
    chain.push_back(e);
    h = TreePoolHandle(BYTGet16LE(r + kNext));
  }
  if (chain.size() != count) return PAR_ERR_MISMATCH;
  p.entries = std::move(chain);
  return 0;
}
