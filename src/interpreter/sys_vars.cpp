// The system-variable cells and the window blocks (see sys_vars.h).
#include "interpreter/sys_vars.h"

#include "interpreter/builtins/external_functions.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "interpreter/builtins/external_functions.h"
#include "interpreter/builtins/str_routines.h"

namespace {

// Keeps the system variables in static storage: an array of cells indexed by id, plus event
// records and window blocks allocated on first use. EVInitSysVars has to run before the others are
// useful, as it gives the cells their starting values and allocates the records and blocks, whose
// accessors return null until then. Each value has its state byte directly before it, which this
// assertion pins down for the cells. Writers set the state along with the bytes, and the integer
// readers return 0 unless the state is SV_VALUE.
static_assert(offsetof(SysVarCell, data) == SV_CELL_DATA && offsetof(SysVarCell, state) == SV_CELL_DATA - 1);

// Ids 100 to 215 give 116 cells, including ids that have no name in the enum.
SysVarCell cells[SV_LAST_ID - SV_FIRST_ID + 1];
constexpr int kWindowBlockSizes[SV_WINDOW_BLOCKS] = {180, 172, 58};
uint8_t *windowBlocks[SV_WINDOW_BLOCKS] = {};

// The field numbers of the four event records.
struct FieldRange {
  int first, last;
};
constexpr FieldRange kEventFields[SV_EVENT_RECORDS] = {{901, 915}, {921, 938}, {941, 958}, {971, 975}};
uint8_t *eventRecords[SV_EVENT_RECORDS] = {};

int eventRecordSize(int record) {
  // Both ends count: fields 901 to 915 are 15 fields of 32 bytes, so 480 bytes.
  return (kEventFields[record].last - kEventFields[record].first + 1) * SV_EVENT_FIELD_SIZE;
}

}  // namespace

SysVarCell *EVSysCell(int id) {
  if (id < SV_FIRST_ID || id > SV_LAST_ID) return nullptr;
  return &cells[id - SV_FIRST_ID];
}

void EVSetCellInt32(int id, int32_t value) {
  if (SysVarCell *c = EVSysCell(id)) {
    c->state = SV_VALUE;
    std::memcpy(c->data, &value, sizeof value);
  }
}

void EVSetCellInt16(int id, int16_t value) {
  if (SysVarCell *c = EVSysCell(id)) {
    c->state = SV_VALUE;
    std::memcpy(c->data, &value, sizeof value);
  }
}

void EVSetCellText(int id, const char *text, int length) {
  SysVarCell *c = EVSysCell(id);
  if (!c) return;
  if (length < 0) length = 0;
  if (length > SV_CELL_ROOM) length = SV_CELL_ROOM;
  c->state = SV_VALUE;
  // The length is not stored and the rest of the cell is not cleared, so a shorter text leaves the
  // tail of a longer one behind it.
  std::memcpy(c->data, text, size_t(length));
}

void EVSetCellNull(int id) {
  // Only the state changes; the old bytes remain, so a reader must test the state first.
  if (SysVarCell *c = EVSysCell(id)) c->state = SV_NULL;
}

void EVSetSqlStatus(int32_t code, const char *message, int length) {
  constexpr int kMessageRoom = 256;
  EVSetCellInt32(SV_SQL_ERR_CODE, code);
  SysVarCell *c = EVSysCell(SV_SQL_ERR_MSG);
  if (length < 0 || !message) length = 0;
  // With the two length bytes in front, the longest message takes 258 of the cell's 260 bytes.
  if (length > kMessageRoom) length = kMessageRoom;
  c->state = SV_VALUE;
  BYTPut16LE(c->data, uint16_t(length));
  std::memcpy(c->data + 2, message, size_t(length));
}

int32_t EVCellInt32(int id) {
  const SysVarCell *c = EVSysCell(id);
  int32_t v = 0;
  if (c && c->state == SV_VALUE) std::memcpy(&v, c->data, sizeof v);
  return v;
}

int16_t EVCellInt16(int id) {
  const SysVarCell *c = EVSysCell(id);
  int16_t v = 0;
  if (c && c->state == SV_VALUE) std::memcpy(&v, c->data, sizeof v);
  return v;
}

uint8_t *EVWindowBlock(int index, int *size) {
  if (index < 0 || index >= SV_WINDOW_BLOCKS) return nullptr;
  // The size is reported even while the block is still unallocated and the result is null.
  if (size) *size = kWindowBlockSizes[index];
  return windowBlocks[index];
}

uint8_t *EVEventField(int number) {
  // Field 923 falls in the second record at (923 - 921) * 32 + 7, byte 71. A number in a gap, such
  // as 916, matches no record and gives null.
  for (int i = 0; i < SV_EVENT_RECORDS; ++i)
    if (number >= kEventFields[i].first && number <= kEventFields[i].last)
      return eventRecords[i] ? eventRecords[i] + (number - kEventFields[i].first) * SV_EVENT_FIELD_SIZE +
                                   SV_EVENT_FIELD_STATE
                             : nullptr;
  return nullptr;
}

int16_t EVInitSysVars() {
  // No external-function program and no queue (one left by an earlier
  // session of the process is ended).
  EVKillExternal();
  STRInitCharClasses();
  // Puts every cell back to never set; those not written below, such as SV_ERR_CODE, stay so until
  // their first assignment.
  for (SysVarCell &c : cells) c = SysVarCell{};
  EVSetCellInt32(SV_PAGE, 0);
  EVSetCellInt32(SV_LAST_ERR_CODE, 0);
  EVSetCellInt16(SV_LAST_ERR_LEVEL, 0);
  EVSetSqlStatus(0, "", 0);
  EVSetCellText(SV_IN_TRANSACTION, "0", 1);
  EVSetCellText(SV_BREAK_FLAG, "0", 1);
  for (int id : {SV_SET_COUNT, SV_MEMBER_COUNT, SV_LOCATED, SV_FORM_NUM, SV_MENU_NUM, SV_MENU_ITEM_NUM, SV_OBJ_ERR_CODE,
                 SV_OBJ_EXCEPTION, SV_OBJ_ERR_HELP_TOPIC, SV_OBJ_ERR_PARAMETER, SV_OBJ_ERR_OBJECT_TYPE,
                 SV_OBJ_ERR_DESCRIPTION, SV_OBJ_ERR_HELP_FILE})
    EVSetCellNull(id);
  for (int i = 0; i < SV_EVENT_RECORDS; ++i) {
    int size = eventRecordSize(i);
    // A record from an earlier session is reused, so pointers to it stay valid; after a failed
    // allocation a later call goes on with what is already there.
    if (!eventRecords[i]) eventRecords[i] = static_cast<uint8_t *>(MEMAlloc(size_t(size)));
    if (!eventRecords[i]) return EC_NO_MEMORY;
    std::memset(eventRecords[i], 0, size_t(size));
    // The state bytes lie at 7, 39, 71 and so on; the values themselves stay zero.
    for (int at = 0; at < size; at += SV_EVENT_FIELD_SIZE) eventRecords[i][at + SV_EVENT_FIELD_STATE] = SV_NULL;
  }
  for (int i = 0; i < SV_WINDOW_BLOCKS; ++i) {
    if (!windowBlocks[i]) windowBlocks[i] = static_cast<uint8_t *>(MEMAlloc(size_t(kWindowBlockSizes[i])));
    if (!windowBlocks[i]) return EC_NO_MEMORY;
    // Every byte null: whatever the layout, each state byte reads as null.
    std::memset(windowBlocks[i], SV_NULL, size_t(kWindowBlockSizes[i]));
  }
  return 0;
}

