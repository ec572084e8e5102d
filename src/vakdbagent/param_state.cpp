// The parameter state of remote calls and the set-table keys of parameter
// entries (see parameters.h).
#include <cstring>

#include "vakdbagent/parameters.h"
#include "interpreter/sets/set_table.h"

namespace {
constexpr int32_t kShiftedKeyOffset = 100;
}

ParamState &VSVParams() {
  static ParamState state;
  return state;
}

int VSVParamKey(const ParamEntry &entry, int16_t callKind, uint8_t *key, int *length) {
  switch (entry.kind) {
    case PAR_KIND_SET:
      *length = entry.nameLength;
      std::memcpy(key, entry.name, size_t(entry.nameLength));
      return XS_ENTRY_SET;
    case PAR_KIND_LIST:
      *length = 4;
      XSSetNumberKey(entry.value, key);
      return XS_ENTRY_VARIABLE;
    case PAR_KIND_VARIABLE:
      *length = 4;
      XSSetNumberKey(entry.number, key);
      return XS_ENTRY_NUMBERED;
    default:
      *length = 4;
      // Any number the caller sends: the shift wraps as the 32-bit key does.
      XSSetNumberKey(callKind == PAR_CALL_KIND_SHIFTED ? int32_t(uint32_t(entry.number) - uint32_t(kShiftedKeyOffset))
                                                       : entry.number,
                     key);
      return XS_ENTRY_VARIABLE;
  }
}
