// Connections of the call-level interface: connect with the choice of its
// slot, disconnect, disconnect of all at the session's end, and the checks
// every operation makes of a connection index (see cpi_operations.h).
#include <algorithm>
#include <cstring>

#include "runtime/values/bytes.h"
#include "sqlgateway/calllevel/cpi_internal.h"
#include "sqlgateway/calllevel/cpi_shared.h"
#include "sqlgateway/servers/srv_table.h"
#include "runtime/os/string_utils.h"

// An index outside the table yields a shared default entry instead of null; whether a slot is in
// use is left to the caller.
const CPIConnection &CPIConnectionAt(int index) {
  static const CPIConnection none;
  return index >= 0 && index < CPI_CONNECTIONS ? CPI().connection[size_t(index)] : none;
}
int CPIHighestConnection() { return CPI().highest; }
bool CPITransactionActive() { return CPI().transactionActive; }
bool CPIDeadlockOccurred() { return CPI().deadlock; }
bool CPIProcedureAreaOpen() { return CPI().areaOpen; }

// Tells two failures apart: an index above the highest slot is a bad connection, a free slot below
// it is not open. With the highest at -1, any index is refused.
bool CPICheckConnection(int connection) {
  if (connection < 0 || connection > CPI().highest) return CPIFail(CPI_ERR_BAD_CONNECTION);
  if (!CPI().connection[size_t(connection)].inUse) return CPIFail(CPI_ERR_NOT_OPEN);
  return true;
}

bool CPIFail(int32_t code) {
  CPISetFailure(code);
  return false;
}

namespace {

struct Flags {
  int16_t kind, begin, commit;
};
// A kind without a row here gets 0 for both flags in CPIMarkConnected.
constexpr Flags kindFlags[] = {
    {SRV_KIND_ORACLE, 0, 1},
    {SRV_KIND_SQLSERVER, 0, 0},
    {SRV_KIND_POSTGRES, 0, 1},
    {SRV_KIND_AGENT, 1, 1},
};

// The slot of a new connection, or -1 with the status set.
int chooseSlot(const char *name) {
  CPIState &s = CPI();
  int byName = -1, firstFree = -1;
  // The scan continues past a free slot because a later one may hold the same name in use, which
  // must be refused.
  for (int i = 0; i <= s.highest; ++i) {
    const CPIConnection &k = s.connection[size_t(i)];
    if (UTCompareNoCaseZ(k.name, name) == 1) {
      if (k.inUse) return CPIFail(CPI_ERR_NAME_IN_USE), -1;
      if (byName < 0) byName = i;
    }
    if (!k.inUse && firstFree < 0) firstFree = i;
  }
  // A free slot bearing the name is itself a candidate for firstFree, so the lowest free slot
  // wins: with 1 free and the name left in free slot 3, the result is 1.
  if (byName >= 0) return firstFree >= 0 && firstFree < byName ? firstFree : byName;
  if (firstFree >= 0) return firstFree;
  if (s.highest == CPI_CONNECTIONS - 1) return CPIFail(CPI_ERR_CONNECTIONS_FULL), -1;
  // The table grows before the connect is tried; clearSlot takes the step back if it fails.
  return ++s.highest;
}

// Cuts the trailing blanks of a text variable and shortens its declared length.
void cutTrailingBlanks(int32_t variable) {
  // For a NUL-terminated "ABC  " declared as 5, n drops to 3, the NUL moves to position 3 and the
  // declared length becomes 3. Counted texts keep their length in the two bytes before the text,
  // so that is rewritten instead.
  int32_t type = CPIGet16(variable + CPI_V_TYPE);
  int32_t length = CPIGet16(variable + CPI_V_LENGTH);
  int32_t data = CPIGet32(variable + CPI_V_DATA);
  int cls = CPITypeClass(type);
  bool counted = cls == 3 || cls == 4;
  if (!(cls == 1 || cls == 2 || counted) || length <= 0) return;
  uint8_t *text = CPIAt(data + (counted ? 2 : 0), length + (counted ? 0 : 1));
  if (!text) return;
  int32_t n = counted ? std::min<int32_t>(CPIGet16(data), length) : int32_t(strnlen(reinterpret_cast<char *>(text), size_t(length)));
  while (n > 0 && text[n - 1] == ' ') --n;
  if (counted) CPIPut16(data, int16_t(n));
  else text[n] = '\0';
  CPIPut16(variable + CPI_V_LENGTH, int16_t(n));
}

// Lowers the highest index by one step at most, so free slots may remain beneath it for chooseSlot
// to reuse.
void clearSlot(int index) {
  CPIState &s = CPI();
  s.connection[size_t(index)] = CPIConnection();
  if (index == s.highest) --s.highest;
}

}  // namespace

const char *CPIInputText(int32_t descriptor, int index) {
  int32_t v = CPIVariableAt(descriptor, index, false);
  return v ? CPITextAt(CPIGet32(v + CPI_V_DATA)) : "";
}

// Resets the entry before filling it, so nothing of the slot's former connection survives. The
// agent and jdbc flags set here decide which back end CPIDispatch calls.
void CPINameEntry(CPIConnection &k, const char *name, const char *server) {
  k = CPIConnection();
  UTCopyBounded(name, k.name, sizeof k.name);
  UTCopyBounded(server, k.server, sizeof k.server);
  k.agent = UTCompareNoCaseZ(server, CPI_AGENT_SERVER) == 1;
  k.jdbc = UTCompareNoCaseZ(server, CPI_JDBC_SERVER) == 1;
}

void CPIPrepareConnect(int32_t descriptor) {
  for (int i = 0; i < 6; ++i)
    if (int32_t v = CPIVariableAt(descriptor, i, false)) cutTrailingBlanks(v);
  CPIPut16(descriptor + CPI_D_HIGH_CHAR, 255);
}

// Needs the flags from CPINameEntry and the second input's text to derive the kind; fallbackKind
// applies only when that yields SRV_KIND_UNKNOWN.
void CPIMarkConnected(int index, int32_t descriptor, int16_t fallbackKind) {
  CPIConnection &k = CPI().connection[size_t(index)];
  k.inUse = 1;
  k.kind = SRVKindCode(k.agent ? SRV_AGENT : k.jdbc ? SRV_JDBC : SRV_LOCAL, CPIInputText(descriptor, 1));
  if (k.kind == SRV_KIND_UNKNOWN) k.kind = fallbackKind;
  k.beginFlag = k.commitFlag = 0;
  for (const Flags &f : kindFlags)
    if (f.kind == k.kind) {
      k.beginFlag = f.begin;
      k.commitFlag = f.commit;
    }
}

// Unlike clearSlot, this drops a whole run of top slots, stopping at one that is in use, has a
// queue or still bears a name.
void CPIDropFreeTop() {
  CPIState &s = CPI();
  while (s.highest >= 0 && !s.connection[size_t(s.highest)].inUse && s.connection[size_t(s.highest)].queue < 0 &&
         s.connection[size_t(s.highest)].name[0] == '\0')
    --s.highest;
}

// Returns the slot index, or -1 on failure. The entry must be named before the dispatch, which
// picks the back end from it, and is marked in use only once the connect has succeeded.
int32_t CPIConnect(const char *name, const char *server, int32_t descriptor) {
  if (!CPIStarted()) return -1;
  if (CPI().shared) return CPIConnectProgram(name, server, descriptor);
  CPIResetStatus();
  CPIState &s = CPI();
  if (s.transactionActive) return CPIFail(CPI_ERR_IN_TRANSACTION), -1;
  if (!name || std::strlen(name) > 18) return CPIFail(CPI_ERR_NAME_LONG), -1;
  if (!server || std::strlen(server) > 8) return CPIFail(CPI_ERR_SERVER_LONG), -1;
  int index = chooseSlot(name);
  if (index < 0) return -1;
  CPIPrepareConnect(descriptor);
  CPIConnection &k = s.connection[size_t(index)];
  CPINameEntry(k, name, server);
  CPIDispatch(index, CPI_OP_CONNECT, descriptor, 0);
  if (!CPIStatusSuccess()) {
    // The dispatch left the failure in the status block; clearing the slot does not touch it.
    clearSlot(index);
    return -1;
  }
  CPIMarkConnected(index, descriptor, SRV_KIND_UNKNOWN);
  return index;
}

int32_t CPIDisconnect(int connection) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  if (CPI().shared) return CPIDisconnectProgram(connection);
  CPIResetStatus();
  if (!CPICheckConnection(connection)) return CPIStatusCode();
  if (CPI().transactionActive) return CPIFail(CPI_ERR_IN_TRANSACTION), CPIStatusCode();
  if (CPI().areaOpen) return CPIFail(CPI_ERR_AREA_OPEN), CPIStatusCode();
  CPIDispatch(connection, CPI_OP_DISCONNECT, 0, 0);
  // After a failed disconnect the slot stays in use, so the connection can still be addressed.
  if (CPIStatusSuccess()) clearSlot(connection);
  return CPIStatusCode();
}

// Goes from the highest slot down without the transaction and procedure-area checks of
// CPIDisconnect. The first failure ends it with the arena kept; slots already closed have been
// cleared, so another call skips them.
int32_t CPIDisconnectAll() {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  if (CPI().shared) return CPIDisconnectAllShared();
  CPIState &s = CPI();
  for (int i = s.highest; i >= 0; --i) {
    if (!s.connection[size_t(i)].inUse) continue;
    CPIResetStatus();
    CPIDispatch(i, CPI_OP_DISCONNECT, 0, 0);
    if (!CPIStatusSuccess()) return CPIStatusCode();
    s.connection[size_t(i)] = CPIConnection();
  }
  // Comes last because each dispatch needs the arena and its status block.
  CPIFreeArena();
  return 0;
}
