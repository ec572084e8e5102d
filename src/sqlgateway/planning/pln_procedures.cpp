// Server procedures of compiled programs (see pln_procedures.h).
#include "sqlgateway/planning/pln_procedures.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "compiler/compiler_switches.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/values/bytes.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/sql_text.h"

namespace {

// Turns the planned statements of a program being compiled into server procedures. SQLProgramStart
// decides whether procedures are made and names the program's area; SQLMakeProcedure then opens
// that area on a server at its first statement there, describes the statement's variables and has
// the procedure created. SQLProgramEnd closes the open areas and reports failures. All of them
// share the state from SQLProcedures, whose failed count is gathered while statements are planned
// and judged at the end.
enum : int { ARG_SERVER = 2, DESCRIPTOR_READ = 1, DESCRIPTOR_UPDATE = 2, CPI_BUILD_FRESH = 1 };

int connectionOf(const ServerStatement &s) {
  const SQLGatewayState &g = SQLState();
  return s.server < g.connection.size() ? int(g.connection[s.server]) : int(SQL_NOT_CONNECTED);
}

// Fetches the status of the preceding interface call, so it has to follow that call directly; 0
// means success.
int16_t mapped(int kind) {
  int16_t error = 0;
  SQLMapStatus(SQL_MAP_PROCEDURE, &error, kind);
  return error;
}

}  // namespace

SQLProcedureState &SQLProcedures() {
  static SQLProcedureState state;
  return state;
}

// The name is the prefix and the number in five digits: an empty prefix and number 42 give
// "VAK00042". A uint16_t has at most five digits, so the part after the prefix keeps a fixed
// width.
std::string SQLProcedureAreaName(const std::string &prefix, uint16_t number, bool *cut) {
  std::string p = prefix;
  *cut = false;
  if (p.size() > size_t(SQL_PREFIX_MAX)) {
    p.resize(SQL_PREFIX_MAX);
    *cut = true;
    ERRRaise(SQL_ERR_PREFIX_LONG);
  }
  if (p.empty()) p = "VAK";
  char name[16];
  std::snprintf(name, sizeof name, "%s%05u", p.c_str(), unsigned(number));
  return name;
}

int16_t SQLProgramStart(DictObject *program) {
  SQLProcedureState &st = SQLProcedures();
  // State and text buffers are cleared before the conditions are tested, so a program compiled
  // without procedures inherits nothing from the one before it.
  st = SQLProcedureState{};
  SQLResetText();
  int16_t mode = CMPSwitches().serverModeCompile;
  if (!CMPFlags().compileMode || (mode != 2 && mode != 3) || !CMPSwitches().skipSkippable || !program) return 0;
  st.enabled = true;
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(program, DESCRIPTOR_READ, &code);
  if (!slot) return code;
  DescriptorSlot *structure = DIRReadLinkedDescriptor(slot, DESCRIPTOR_UPDATE, &code);
  if (!structure) return code;
  uint16_t number = BYTGetU16LE(structure->record + SQL_PROGRAM_NUMBER_AT);
  // A program without a number draws one here and stores it in its structure descriptor, so a
  // later compilation finds it and keeps the same area name.
  if (number <= SQL_PROGRAM_NUMBER_NONE) {
    number = DDNextNameNumber();
    // A drawn number below the first permitted one restarts the counter and uses
    // SQL_PROGRAM_NUMBER_FIRST; a zero is reported as an error as well.
    if (number < SQL_PROGRAM_NUMBER_FIRST) {
      if (number == 0) ERRRaise(SQL_ERR_NO_PROGRAM_NUMBER);
      DDResetNameNumber();
      number = SQL_PROGRAM_NUMBER_FIRST;
    }
    BYTPut16LE(structure->record + SQL_PROGRAM_NUMBER_AT, number);
    if (int16_t rc = DIRWriteDescriptor(structure)) return rc;
    if (int16_t rc = DIRWriteHeader(program)) return rc;
  } else if (int16_t rc = DIRWriteDescriptor(structure)) {
    return rc;
  }
  st.number = number;
  std::string prefix = CNFValue(OPT_SQL_DATABASE_NAME) ? CNFValue(OPT_SQL_DATABASE_NAME) : "";
  bool cut = false;
  st.area = SQLProcedureAreaName(prefix, number, &cut);
  // The shortened prefix is written back to the option, so the setting agrees with the area name
  // just built.
  if (cut) CNFSetValue(OPT_SQL_DATABASE_NAME, prefix.substr(0, SQL_PREFIX_MAX).c_str());
  return 0;
}

int16_t SQLProgramEnd() {
  SQLProcedureState &st = SQLProcedures();
  SQLGatewayState &g = SQLState();
  if (!st.enabled) return 0;
  // Without a started interface nothing is open, but the statements that
  // kept their texts are still reported.
  for (size_t server = 0; g.cpiStarted && server < g.procedureArea.size(); ++server) {
    if (g.procedureArea[server] == SQL_PROC_AREA_CLOSED) continue;
    if (g.connection[server] >= 0) CPICloseProcedureArea(g.connection[server]);
    g.procedureArea[server] = SQL_PROC_AREA_CLOSED;
  }
  st.enabled = false;
  // The count outlives this call and is cleared by the next SQLProgramStart.
  if (st.failed != 0) {
    ERRRaise(SQL_ERR_PROCEDURES_FAILED);
    return SQL_ERR_PROCEDURES_FAILED;
  }
  return g.cpiStarted ? mapped(SRV_KIND_JDBC) : int16_t(0);
}

// Opens the area once per server: a second statement on the same server finds it open and returns
// 0 at once.
int16_t SQLOpenProcedureArea(TreePoolHandle handle) {
  SQLGatewayState &g = SQLState();
  if (!g.cpiStarted) return SQL_ERR_NOT_CONNECTED;
  ServerStatement s;
  if (int16_t rc = NDLoad(handle, s)) return rc;
  if (s.server >= g.procedureArea.size() || g.procedureArea[s.server] != SQL_PROC_AREA_CLOSED) return 0;
  // The buffer is one byte longer than the copy and zero-filled, so the name stays terminated even
  // when the area name fills it.
  char name[SQL_AREA_NAME_LENGTH + 1] = {};
  std::strncpy(name, SQLProcedures().area.c_str(), SQL_AREA_NAME_LENGTH);
  int32_t d = CPIBeginDescriptor(CPI_BUILD_FRESH, nullptr, nullptr);
  if (d != 0) CPIAddVariable(CPI_INPUT, SQL_AREA_NAME_TYPE, SQL_AREA_NAME_LENGTH, name, 0);
  CPIEndDescriptor();
  if (d != 0) CPIOpenProcedureArea(connectionOf(s), d);
  // A failed open clears the procedure handle in the stored statement too, and callers holding
  // their own copy must load it again. A descriptor that could not be begun counts as lack of
  // memory if no other error was mapped.
  if (int16_t error = mapped(s.kind); error != 0 || d == 0) {
    s.procedure = TR_NULL_HANDLE;
    NDStore(handle, s);
    ++SQLProcedures().failed;
    return error != 0 ? error : int16_t(EC_GATEWAY_NO_MEMORY);
  }
  g.procedureArea[s.server] = 0;
  return 0;
}

int16_t SQLAddProcVariable(int kind, const ServerStatement &statement, const ServerColumn &column) {
  int32_t type = SQLColumnType(statement, column);
  if (kind != CPI_OUTPUT) {
    int base = type & ~1;
    // For inputs and keys, types 0 and 28 are raised by 2 and the low bit is kept: 0 becomes 2, 1
    // becomes 3 and 29 becomes 31. This comes before scaling, which works on the raised type.
    if (base == 0 || base == 28) type += 2;
  }
  type = SQLScaledType(statement, type, column.valueScale);
  int32_t extra = kind == CPI_ARRAY_KEY ? statement.batch : 0;
  return CPIAddVariable(kind, type, column.valueLength, nullptr, extra);
}

// On true the caller must still store *s, which is changed only in memory. False with *error 0
// means that the statement should keep its text; false with an error ends the planning of the
// statement.
bool SQLMakeProcedure(TreePoolHandle handle, ServerStatement *s, const std::string &text, int outputKind,
                      bool withKeys, TreePoolHandle *procedure, int16_t *error) {
  SQLProcedureState &st = SQLProcedures();
  *error = 0;
  // What the failure to make a procedure reports is shown, but the
  // statement keeps its text and has not failed: the report does not count.
  const ErrOutcome before = ERRSaveOutcome();
  if (!SQLState().cpiStarted || connectionOf(*s) < 0) {
    s->procedure = TR_NULL_HANDLE;
    if (const char *alias = SRVAliasName(s->server)) ERRPushText(ARG_SERVER, alias);
    ERRRaise(SQL_ERR_NOT_CONNECTED);
    ERRRestoreOutcome(before);
    ++st.failed;
    return false;
  }
  // The statement is stored first because SQLOpenProcedureArea loads it by its handle. After a
  // failure it is read back, so *s shows the cleared procedure handle.
  if (NDStore(handle, *s) != 0 || SQLOpenProcedureArea(handle) != 0) {
    ERRRestoreOutcome(before);
    NDLoad(handle, *s);
    return false;
  }
  // A CHANGE or DELETE on the cursor of a planned SELECT carries that
  // SELECT's description: read back whole, length word and bytes.
  std::string description;
  if (s->procedure != TR_NULL_HANDLE && s->procedureLength > 0 &&
      !SQLReadChunks(s->procedure, s->procedureLength, &description)) {
    *error = EC_GATEWAY_NO_MEMORY;
    return false;
  }
  int32_t d = CPIBeginDescriptor(CPI_BUILD_FRESH, text.c_str(),
                                 description.empty() ? nullptr : reinterpret_cast<const uint8_t *>(description.data()));
  bool built = d != 0;
  // The first failure sets built to false, which ends this list and keeps the later ones from
  // adding anything.
  auto add = [&](TreePoolHandle first, int kind, bool keys) {
    for (TreePoolHandle h = first; built && h != TR_NULL_HANDLE;) {
      ServerColumn c;
      if (NDLoad(h, c) != 0) {
        built = false;
        break;
      }
      // Unbound keys get no variable. From a batch of 2 upwards a key is passed as an array, whose
      // size SQLAddProcVariable takes from the batch.
      if (!keys || c.indicator != SQL_KEY_UNBOUND)
        built = SQLAddProcVariable(keys && s->batch >= 2 ? int(CPI_ARRAY_KEY) : kind, *s, c) >= 0;
      h = c.next;
    }
  };
  add(s->outputs, outputKind, false);
  add(s->inputs, CPI_INPUT, false);
  if (withKeys) add(s->keys, CPI_INPUT, true);
  CPIEndDescriptor();
  if (built) {
    CPIPut16(d + CPI_D_KIND, s->kind);
    CPICreateProcedure(connectionOf(*s), d);
  }
  // The status is fetched before built is tested, so it is collected even when no procedure was
  // created.
  if (mapped(s->kind) != 0 || !built) {
    ERRRestoreOutcome(before);
    s->procedure = TR_NULL_HANDLE;
    s->procedureLength = 0;
    ++st.failed;
    return false;
  }
  int16_t length = CPIGet16(d + CPI_D_PROC_LENGTH);
  const uint8_t *bytes = CPIAt(CPIGet32(d + CPI_D_PROC), length > 0 ? length : 1);
  // The description is stored as a length word and its bytes, the form read back above: a length
  // of 5 gives 7 stored bytes and a procedureLength of 7.
  std::vector<uint8_t> stored(size_t(length > 0 ? length : 0) + 2);
  BYTPut16LE(stored.data(), uint16_t(length));
  if (bytes && length > 0) std::memcpy(stored.data() + 2, bytes, size_t(length));
  TreePoolHandle h = SQLStoreChunks(stored.data(), int32_t(stored.size()));
  if (h == TR_NULL_HANDLE) {
    *error = EC_GATEWAY_NO_MEMORY;
    return false;
  }
  s->procedure = h;
  s->procedureLength = int16_t(stored.size());
  // The procedure takes the place of the text, so the statement no longer refers to one.
  s->text = TR_NULL_HANDLE;
  if (procedure) *procedure = h;
  return true;
}
