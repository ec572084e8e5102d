// The call-level interface's arena and status block: start, the fields at
// their offsets, the type codes and the cursor slots (see cpi_arena.h).
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/values/bytes.h"
#include "sqlgateway/calllevel/cpi_internal.h"
#include "runtime/os/string_utils.h"

// Holds one process-wide state for the call-level interface: an arena addressed by offsets, a
// status block inside it and a table of cursor slots. CPIInit allocates an arena and hands it to
// CPIAttachArena, which can also take memory from elsewhere; until one of them succeeds, reads
// give 0 or empty text and writes do nothing. Other code passes offsets rather than pointers, and
// CPIAt checks them against the arena size. Statement descriptors in the arena carry the cursor
// number that CPIAllocCursor assigns and CPIFreeCursor gives back.
CPIState &CPI() {
  static CPIState state;
  return state;
}

namespace {

uint8_t *statusBlock() { return CPI().arena ? CPI().arena + CPI_STATUS_AT : nullptr; }
// CPIAttachArena stores the layout, so the status functions test statusBlock() before they use
// this.
const CPILayout &L() { return *CPI().layout; }

// Class of each type code 0 to 35 (-1: none).
constexpr int8_t typeClass[CPI_TYPE_COUNT] = {
    1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 6, 6, -1, -1, 7, 7, 8, 8,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 2, 2, 2, 4, 4, 10, 10,
};

// A code above CPI_TYPE_SCALE is divided by it, which drops the part below the scale. Negative
// codes pass unchanged and fail the callers' range tests.
int32_t baseType(int32_t code) { return code > CPI_TYPE_SCALE ? code / CPI_TYPE_SCALE : code; }

}  // namespace

int32_t CPIInit(int32_t size, uint8_t **status) {
  if (status) *status = nullptr;
  if (CPI().arena) return CPI_ERR_STARTED;
  if (size <= CPI_STATEMENT_BASE) return CPI_ERR_NO_MEMORY;
  auto *arena = static_cast<uint8_t *>(std::calloc(size_t(size), 1));
  if (!arena) return CPI_ERR_NO_MEMORY;
  if (int32_t rc = CPIAttachArena(arena, size, CPI_AGENT_LAYOUT, CPI_CURSOR_SLOTS, true)) {
    std::free(arena);
    return rc;
  }
  // Set only after the attach, which replaces the whole state and would wipe the flag.
  CPI().ownsArena = true;
  if (status) *status = statusBlock();
  return 0;
}

// The layout is kept by address and must outlive the arena. With reset false the bytes at base are
// left as they are, so an arena that is already filled can be attached.
int32_t CPIAttachArena(uint8_t *base, int32_t size, const CPILayout &layout, int cursors, bool reset) {
  CPIState &s = CPI();
  if (s.arena) return CPI_ERR_STARTED;
  if (!base || size <= layout.statementBase || cursors < 1 || cursors > CPI_CURSOR_SLOTS) return CPI_ERR_NO_MEMORY;
  s = CPIState();
  try {
    // One entry more than there are cursors: numbers run from 1, and entry 0 is not handed out.
    s.slot.assign(size_t(cursors) + 1, CPI_SLOT_FREE);
    s.cursor.assign(size_t(cursors) + 1, CPI_CURSOR_IS_CLOSED);
  } catch (const std::bad_alloc &) {
    // The first vector may already be filled when the second fails, so the state goes back to
    // empty.
    s = CPIState();
    return CPI_ERR_NO_MEMORY;
  }
  s.cursors = cursors;
  s.arena = base;
  s.size = size;
  s.layout = &layout;
  s.used = s.statementBase = layout.statementBase;
  if (reset) {
    BYTPut32LE(base + CPI_ARENA_SIZE_AT, 0);
    // Needs the arena and layout stored above; without them it would return without doing
    // anything.
    CPIResetStatus();
  }
  return 0;
}

// Drops the state but does not free the memory, unlike CPIFreeArena, which frees a block that
// CPIInit allocated.
void CPIForgetArena() { CPI() = CPIState(); }
const CPILayout &CPIArenaLayout() { return L(); }

bool CPIStarted() { return CPI().arena != nullptr; }
uint8_t *CPIArena() { return CPI().arena; }
int32_t CPIArenaSize() { return CPI().size; }
int32_t CPIUsedOffset() { return CPI().used; }

void CPIFreeArena() {
  if (CPI().ownsArena) std::free(CPI().arena);
  CPI() = CPIState();
}

void CPIResetStatus() {
  uint8_t *b = statusBlock();
  if (!b) return;
  std::memset(b, 0, size_t(L().statusSize));
  b[L().success] = 1;
  // The state text can lie outside the block, where the memset does not reach it.
  CPI().state[0] = '\0';
}

// Rows, state and message keep their earlier values; a caller sets them separately.
void CPISetFailure(int32_t code) {
  CPISetStatusCode(code);
  CPISetStatusSuccess(false);
}

void CPISetStatusCode(int32_t code) {
  if (uint8_t *b = statusBlock()) BYTPut32LE(b + L().code, uint32_t(code));
}
void CPISetStatusRows(int32_t rows) {
  if (uint8_t *b = statusBlock()) BYTPut32LE(b + L().rows, uint32_t(rows));
}
void CPISetStatusSuccess(bool success) {
  if (uint8_t *b = statusBlock()) b[L().success] = success ? 1 : 0;
}
void CPISetStatusState(const char *state) {
  uint8_t *b = statusBlock();
  if (!b) return;
  // A negative state offset means that the layout has no place for the text, so it is kept in the
  // process state; CPIStatusState makes the same choice.
  char *to = L().state < 0 ? CPI().state : reinterpret_cast<char *>(b + L().state);
  UTCopyBounded(state ? state : "", to, CPI_STATE_ROOM);
}
void CPISetStatusMessage(const char *message) {
  if (uint8_t *b = statusBlock())
    UTCopyBounded(message ? message : "", reinterpret_cast<char *>(b + L().message), CPI_MESSAGE_ROOM);
}
int32_t CPIStatusCode() { return statusBlock() ? BYTGet32LE(statusBlock() + L().code) : 0; }
int32_t CPIStatusRows() { return statusBlock() ? BYTGet32LE(statusBlock() + L().rows) : 0; }
bool CPIStatusSuccess() { return statusBlock() && statusBlock()[L().success] == 1; }
const char *CPIStatusState() {
  if (!statusBlock()) return "";
  return L().state < 0 ? CPI().state : reinterpret_cast<const char *>(statusBlock() + L().state);
}
const char *CPIStatusMessage() {
  return statusBlock() ? reinterpret_cast<const char *>(statusBlock() + L().message) : "";
}

uint8_t *CPIAt(int32_t offset, int32_t len) {
  const CPIState &s = CPI();
  // Subtracting len from the size avoids the overflow that offset + len could cause. With size
  // 1000 and len 4, offset 996 is the last one accepted.
  if (!s.arena || offset < 0 || len < 0 || offset > s.size - len) return nullptr;
  return s.arena + offset;
}
// An offset outside the arena reads as 0, which the caller cannot tell from a stored 0.
int16_t CPIGet16(int32_t offset) {
  const uint8_t *p = CPIAt(offset, 2);
  return p ? BYTGet16LE(p) : int16_t(0);
}
int32_t CPIGet32(int32_t offset) {
  const uint8_t *p = CPIAt(offset, 4);
  return p ? BYTGet32LE(p) : 0;
}
uint8_t CPIGet8(int32_t offset) {
  const uint8_t *p = CPIAt(offset, 1);
  return p ? *p : uint8_t(0);
}
// A write that does not fit is dropped without an error.
void CPIPut16(int32_t offset, int16_t value) {
  if (uint8_t *p = CPIAt(offset, 2)) BYTPut16LE(p, uint16_t(value));
}
void CPIPut32(int32_t offset, int32_t value) {
  if (uint8_t *p = CPIAt(offset, 4)) BYTPut32LE(p, uint32_t(value));
}
void CPIPut8(int32_t offset, uint8_t value) {
  if (uint8_t *p = CPIAt(offset, 1)) *p = value;
}

bool CPIDescriptorValid(int32_t offset) {
  return CPI().arena && offset >= CPI().statementBase && CPIAt(offset, CPI_DESCRIPTOR_SIZE) != nullptr;
}

// Returns the arena offset of a variable, or 0 for none. With a count of 3, indexes 0 to 2 are
// valid, and the whole record must fit in the arena.
int32_t CPIVariableAt(int32_t descriptor, int index, bool output) {
  if (!CPIDescriptorValid(descriptor) || index < 0) return 0;
  int16_t count = CPIGet16(descriptor + (output ? CPI_D_OUTPUT_COUNT : CPI_D_INPUT_COUNT));
  int32_t first = CPIGet32(descriptor + (output ? CPI_D_OUTPUTS : CPI_D_INPUTS));
  if (index >= count || first == 0) return 0;
  int32_t at = first + index * CPI_VARIABLE_SIZE;
  return CPIAt(at, CPI_VARIABLE_SIZE) ? at : 0;
}

const char *CPITextAt(int32_t offset) {
  const CPIState &s = CPI();
  if (!s.arena || offset <= 0 || offset >= s.size) return "";
  // The search stops at the arena's end, so text without a terminating zero byte comes back as
  // empty.
  const void *end = std::memchr(s.arena + offset, 0, size_t(s.size - offset));
  return end ? reinterpret_cast<const char *>(s.arena + offset) : "";
}

bool CPIHasProcedure(int32_t descriptor) { return CPIGet16(descriptor + CPI_D_PROC_LENGTH) != 0; }

// Returns one character, the first that is not a space, or the zero byte for empty or missing
// text. Other white space is not skipped.
char CPIFirstWord(int32_t descriptor) {
  const char *t = CPITextAt(CPIGet32(descriptor + CPI_D_SQL));
  while (*t == ' ') ++t;
  return *t;
}

int CPITypeClass(int32_t code) {
  int32_t type = baseType(code);
  return type >= 0 && type < CPI_TYPE_COUNT ? typeClass[type] : -1;
}

// Adds the room a type needs beyond its data length. For length 10, base type 4 (class 3) gives
// 12, base type 0 gives 11 with needsNul true, and base type 12 gives 10. A bad type sets the
// failure status and leaves both outputs unwritten.
int32_t CPITypeSize(int32_t code, int32_t length, int32_t *size, bool *needsNul) {
  int32_t type = baseType(code);
  if (type < 0 || type > CPI_TYPE_BUILDER_MAX) {
    CPISetFailure(CPI_ERR_BAD_TYPE);
    return CPI_ERR_BAD_TYPE;
  }
  int32_t extra = 0;
  switch (typeClass[type]) {
    case 3:
    case 4:
      extra = 2;
      break;
    case 5:
    case 6:
    case 7:
      break;
    default:
      extra = (type == 12 || type == 13) ? 0 : 1;
  }
  if (size) *size = length + extra;
  if (needsNul) *needsNul = extra == 1;
  return 0;
}

// Takes the lowest free number and records it in the descriptor, where CPIFreeCursor looks for it.
// Without an arena there is no status block, so only the result tells of the failure.
int32_t CPIAllocCursor(int32_t descriptor) {
  CPIState &s = CPI();
  if (!s.arena) return CPI_NO_CURSOR_RESULT;
  for (int n = 1; n <= s.cursors; ++n)
    if (s.slot[size_t(n)] == CPI_SLOT_FREE) {
      s.slot[size_t(n)] = CPI_SLOT_TAKEN;
      s.cursor[size_t(n)] = CPI_CURSOR_IS_CLOSED;
      CPIPut16(descriptor + CPI_D_CURSOR, int16_t(n));
      return 0;
    }
  CPISetFailure(CPI_ERR_NO_CURSOR);
  return CPI_NO_CURSOR_RESULT;
}

bool CPICursorTaken(int cursor) {
  return CPI().arena && cursor >= 1 && cursor <= CPI().cursors && CPI().slot[size_t(cursor)] == CPI_SLOT_TAKEN;
}
bool CPICursorOpen(int cursor) { return CPICursorTaken(cursor) && CPI().cursor[size_t(cursor)] == CPI_CURSOR_IS_OPEN; }
// Ignored for a cursor that is not taken, so a free slot stays marked closed.
void CPISetCursorOpen(int cursor, bool open) {
  if (CPICursorTaken(cursor)) CPI().cursor[size_t(cursor)] = open ? CPI_CURSOR_IS_OPEN : CPI_CURSOR_IS_CLOSED;
}

// The number stays in the descriptor after the free; CPICursorTaken rejects it while the slot is
// free, as it does 0.
int32_t CPIFreeCursor(int32_t descriptor) {
  if (!CPI().arena) return CPI_ERR_BAD_CURSOR;
  int cursor = CPIGet16(descriptor + CPI_D_CURSOR);
  if (!CPICursorTaken(cursor)) {
    CPISetFailure(CPI_ERR_BAD_CURSOR);
    return CPI_ERR_BAD_CURSOR;
  }
  CPI().slot[size_t(cursor)] = CPI_SLOT_FREE;
  CPI().cursor[size_t(cursor)] = CPI_CURSOR_IS_CLOSED;
  return 0;
}
