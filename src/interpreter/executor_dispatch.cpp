// The statement executor's dispatch (see executor_dispatch.h).
#include "interpreter/executor_dispatch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "storage/btree/btree.h"
#include "interpreter/control/control_flow.h"
#include "interpreter/definition_records.h"
#include "interpreter/dml/dml_handlers.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "storage/files/file_slots.h"
#include "interpreter/frames/frames.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/os_command.h"
#include "interpreter/output/output_list.h"
#include "interpreter/output/xml_rows.h"
#include "interpreter/page_output.h"
#include "interpreter/parameter_values.h"
#include "interpreter/reports/reports.h"
#include "interpreter/scroll_set.h"
#include "storage/records/sequence_file.h"
#include "interpreter/set_option.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sets/sort_node.h"
#include "interpreter/sets/value_lists.h"
#include "interpreter/user_statements.h"
#include "interpreter/value_texts.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Byte offsets into a node: the statement code fills the word at 0, so the next handle sits at 2
// and the operands start at 4.
constexpr int kNext = 2, kOperand1 = 4, kOperand2 = 6;
constexpr int kPathRoom = 257;

int32_t memberCounter = 0;

// The count goes out only when a client has installed the hook. It is not reset here, so a later
// post repeats it unless a handler has changed it.
void postCount() {
  if (XSHooks().setFetchedRows) XSHooks().setFetchedRows(memberCounter);
}

// Although this prints a complaint, it returns -1, so the walk ends normally and the count is
// still posted.
int16_t orderMarker(TreePoolHandle, TreePoolHandle *) {
  std::fputs("XSExec: XSORDERBY encountered. Should not happen!!!\n", stderr);
  return XS_GROUP1;
}

int16_t deleteFile(TreePoolHandle node, TreePoolHandle *) {
  // Asking for one byte beyond the path's offset proves that at least one path byte exists. A node
  // too short for that returns 0, which ends the walk and posts the count without an error.
  const uint8_t *p = NDPeek(node, kOperand1 + 1);
  if (!p) return 0;
  // The scan for the terminating NUL is bounded by what the node really holds and by kPathRoom.
  // With a room of 40, at most 36 bytes are looked at, so a path lacking its NUL ends there
  // instead of running into the next node.
  int room = NDRoom(node) - kOperand1;
  if (room > kPathRoom) room = kPathRoom;
  std::string path(reinterpret_cast<const char *>(p + kOperand1), strnlen(reinterpret_cast<const char *>(p + kOperand1), size_t(room)));
  return XFDelete(path.c_str());
}

// SET SEQUENCENUMBER: the slot checked, the value evaluated here, the
// slots set by the sequence file.
int16_t setSequence(TreePoolHandle node, TreePoolHandle *) {
  int slot = NDWord(node, kOperand1);
  // The slot is checked before the value expression is evaluated, so a refused slot causes no
  // evaluation. Each exit returns -1, which means the executor itself raises nothing for this
  // statement.
  if (SEQCheckSlot(slot) != 0) return XS_GROUP1;
  ValueDescriptor value{};
  if (EVEvalOperand(uint16_t(NDWord(node, kOperand2)), &value) != 0) return XS_GROUP1;
  SEQSetSlots(slot, value);
  return XS_GROUP1;
}

int16_t passThrough(TreePoolHandle node, TreePoolHandle *) {
  return XSHooks().sqlPassThrough ? XSHooks().sqlPassThrough(node) : XS_GROUP1;
}

int16_t loadServerSet(TreePoolHandle node, TreePoolHandle *) {
  return XSHooks().sqlLoadServerSet ? XSHooks().sqlLoadServerSet(node) : XS_GROUP1;
}

int16_t createWorkFile(TreePoolHandle node, TreePoolHandle *) {
  BTCreateWorkFile(NDWord(node, kOperand1), NDWord(node, kOperand2));
  return XS_GROUP1;
}

// PAUSE (code 41): vakrun's pager without "q"; the agent passes it over.
int16_t pauseStatement(TreePoolHandle, TreePoolHandle *) {
  if (XSHooks().consolePause) XSHooks().consolePause(XS_PAUSE_RETURN_ONLY);
  return XS_GROUP1;
}

// The editor statements of vakrun (the agent passes both over): code 54 on
// the file name at word 4, EDIT (68) on the program's path. The statement's
// status is the editor's.
int16_t editorStatement(TreePoolHandle node, TreePoolHandle *) {
  // Without an editor hook the statement leaves before it touches errorCode, so the earlier status
  // survives.
  if (!XSHooks().runEditor) return XS_GROUP1;
  std::string path;
  int directory = 0;
  // Two codes share this handler, and the node's own code word tells which layout to read. Only
  // the EDIT node carries a directory setting; the plain file-name form passes 0.
  if (NDWord(node, 0) == XS_EDIT) {
    EditNode edit;
    if (NDLoad(node, edit) != 0) return XS_GROUP1;
    path = edit.path;
    directory = edit.directory;
  } else {
    const uint8_t *p = NDPeek(node, kOperand1 + 1);
    if (!p) return XS_GROUP1;
    int room = std::min(NDRoom(node) - kOperand1, kPathRoom);
    path.assign(reinterpret_cast<const char *>(p + kOperand1), strnlen(reinterpret_cast<const char *>(p + kOperand1), size_t(room)));
  }
  // The editor's status goes straight into the context and not into the return value, because
  // XSExec would raise a positive return as an error.
  TRCurrentContext()->errorCode = XSHooks().runEditor(path.c_str(), directory);
  return XS_GROUP1;
}

constexpr XSDispatchGroup N = XS_GROUP_NOTHING, E = XS_GROUP_ERROR;

// The dispatch table: one row per statement code the executor acts on.
constexpr XSDispatchRow kRows[] = {
    {XS_LIST_FILL_RUN, XSValueList, N},
    {XS_MEMBER_RESULT, XSFirstMemberStatement, N},
    {XS_LIST, XSDocumentStatement, N},
    {XS_ADD, XSAdd, N},
    {XS_CHANGE, XSChange, N},
    {XS_DELETE, XSDelete, N},
    {XS_FIND, XSFind, N},
    {XS_SORT, XSSortSet, E},
    {XS_REPORT, XSReportStatement, N},
    {XS_COMPUTE, XSEvaluateSet, N},
    {XS_LOCATE, XSLocate, N},
    {XS_INDEX_WORK, XSDropIndex, N},
    {XS_PASSWORD, XSPasswordStatement, E},
    {XS_ENCRYPT, XSCipherStatement, N},
    {XS_DECRYPT, XSCipherStatement, N},
    {XS_FORM_FROM_SET, XSScrollNamedSet, E},
    {XS_LOGIN, XSLoginStatement, E},
    {XS_LET, XSConditionList, N},
    {XS_OUTPUT, XSOutputStatement, N},
    {XS_IF, XSConditionStatement, N},
    {XS_WHILE, XSConditionStatement, N},
    {XS_ELSEIF, XSConditionStatement, N},
    {XS_SET_EVAL, XSSetStepStatement, N},
    {XS_KEEP, XSProjectionNext, N},
    {XS_GROUP, XSGroupNext, N},
    {XS_DISTINCT, XSDistinctNext, N},
    {XS_ORDER, orderMarker, N},
    {XS_SCAN_STEP, XSScanStatement, XS_PLAN_STEP},
    {XS_FILTER, XSFilterStatement, XS_PLAN_STEP},
    {XS_SET_SCAN_STEP, XSNamedSetScanStatement, XS_PLAN_STEP},
    {XS_DOCUMENT_STEP, XSDocumentScanStatement, XS_PLAN_STEP},
    {XS_ERASE_FILE, deleteFile, E},
    {XS_SORT_STEP, XSSortStep, N},
    {XS_CALL_BEGIN, XSOpenFrameStatement, E},
    {XS_CALL_END, XSCloseFrameStatement, E},
    {XS_LOCAL, XSDeclareStatement, N},
    {XS_CALL_ARGUMENTS, XSBindArgumentsStatement, N},
    {XS_SET_ALGEBRA, nullptr, N},
    {XS_SORTED_RESULT, XSSortedResultNext, N},
    {XS_SOURCE_READ, nullptr, N},
    {XS_INPUT, nullptr, N},
    {XS_SET, XSSetOption, N},
    {XS_END_MARKER, pauseStatement, N},
    {XS_READ_DEFINITION, XSReadDefinition, E},
    {XS_VALUES_TO_TEXTS, XSValuesToTexts, N},
    {XS_WRITE_PAGE, XSWritePage, E},
    {XS_SET_NUMBERED_ENTRY, XSSetNumberedEntry, E},
    {XS_EVALUATE_COORDINATES, XSEvaluateCoordinates, N},
    {XS_STORE_FORM, XSWriteDefinition, E},
    {XS_ERASE_OBJECT, XSDeleteDefinition, E},
    {XS_NEXT, XSSetPosition, E},
    {XS_PREVIOUS, XSSetPosition, E},
    {XS_TOP, XSSetPosition, E},
    {XS_BOTTOM, XSSetPosition, E},
    {XS_RUN_EDITOR, editorStatement, N},
    // Transaction control runs 55 to 58 before the executor; reaching it
    // they end the walk.
    {XS_OUTPUT_FILE, nullptr, N},
    {XS_TRANSACTION, nullptr, N},
    {XS_END_TRANSACTION, nullptr, N},
    {XS_QUIT_TRANSACTION, nullptr, N},
    {XS_STORE_MENU, XSWriteDefinition, E},
    {XS_DISPOSE, XSReleaseSets, N},
    {XS_OPEN_QUERY, XSHeldMemberStatement, N},
    {XS_CLOSE_QUERY, XSReleaseHeldStatement, N},
    {XS_PRINT, nullptr, N},
    {XS_EDIT, editorStatement, N},
    {XS_WINDOW_WORK, XSEvaluateParameters, XS_WALK_ON},
    {XS_SYSTEM, XSOSCommand, N},
    // The gateway's pass-through and the load of a server set; without a
    // gateway the walk ends with the count.
    {XS_REMOTE_EXEC, passThrough, E},
    {XS_SERVER_WRAPPER, loadServerSet, E},
    {XS_CREATE_MEMORY_SET, XSMemorySetStatement, N},
    {XS_SET_CONNECTOR, XSConnectorStatement, N},
    {XS_XML_ROW_ELEMENT, XSRowElementStatement, N},
    {XS_SET_SEQUENCE, setSequence, N},
    {XS_LIST_FILL, XSValueList, N},
    {XS_LIST_FILL_2, XSValueList, N},
    {XS_COLUMN_VALUES, XSColumnValues, N},
    {XS_ON, XSColumnTexts, N},  // code 170 in the executor: column texts
    {XS_INIT_PERUSER, createWorkFile, N},
};

// The defaults describe a code without a row: no handler, and the walk goes on. The listed flag is
// needed because a real row may also have a null handler, so the handler alone cannot show that a
// code is already taken.
struct Entry {
  XSHandler handler = nullptr;
  XSDispatchGroup group = XS_WALK_ON;
  bool listed = false;
};
// Both ends count: 300 - (-6) + 1 = 307 entries. Code -6 lands at index 0, code 0 at index 6 and
// code 300 at index 306.
constexpr int kCodes = XS_DISPATCH_LAST - XS_DISPATCH_FIRST + 1;

// The rows by code; a code with two rows does not compile.
constexpr std::array<Entry, kCodes> kByCode = [] {
  std::array<Entry, kCodes> byCode{};
  for (const XSDispatchRow &r : kRows) {
    // This runs during compilation, so a row outside the covered range also stops the build: code
    // -7 would turn into a huge unsigned index, and at() would throw, which a constant expression
    // does not allow.
    Entry &e = byCode.at(size_t(r.code - XS_DISPATCH_FIRST));
    if (e.listed) throw "a statement code with two rows";
    e = {r.handler, r.group, true};
  }
  return byCode;
}();

// The tests' replacements (null: the table's handler).
XSHandler replaced[kCodes] = {};

}  // namespace

XSDispatchRow XSDispatchRowOf(int code) {
  // A code outside the range gets the same answer as an unlisted code inside it. The check has to
  // come first, since both arrays below are indexed without one.
  if (code < XS_DISPATCH_FIRST || code > XS_DISPATCH_LAST) return {int16_t(code), nullptr, XS_WALK_ON};
  const Entry &e = kByCode[size_t(code - XS_DISPATCH_FIRST)];
  // A replacement changes only the handler. The group still comes from the table, so a replaced
  // plan step still goes through the branch rule, and a replaced unlisted code still walks on.
  XSHandler h = replaced[code - XS_DISPATCH_FIRST];
  return {int16_t(code), h ? h : e.handler, e.group};
}

void XSTestReplaceHandler(int16_t code, XSHandler handler) {
  // Codes outside the table are silently ignored. The replacement stays in force for later
  // statements until null is stored.
  if (code >= XS_DISPATCH_FIRST && code <= XS_DISPATCH_LAST) replaced[code - XS_DISPATCH_FIRST] = handler;
}

// Handlers get a reference and count directly into the variable that postCount reads.
int32_t &XSMemberCounter() { return memberCounter; }

// Walks the chain until a handler of a group that ends the walk has run or no node is left. If the
// chain simply runs out after plan steps or walk-on nodes, neither an error nor a count is
// reported from here.
void XSExec(TreePoolHandle statement, TreePoolHandle *out) {
  *out = TR_NULL_HANDLE;
  TreePoolHandle current = statement;
  while (current != TR_NULL_HANDLE) {
    TreePoolHandle node = current;
    int16_t code = NDWord(node, 0);
    // The successor is read before the handler runs, so what a handler does to its node cannot
    // change where the walk goes. For an output list that word is its plan; following it would
    // execute the plan a second time as if it were a statement.
    current = code == XS_OUTPUT ? TR_NULL_HANDLE : TreePoolHandle(uint16_t(NDWord(node, kNext)));
    const XSDispatchRow row = XSDispatchRowOf(code);
    switch (row.group) {
      case XS_PLAN_STEP:
        // The handler is handed over, not called here, and the returned node replaces the
        // successor read above. A null handle coming back ends the loop without posting a count.
        current = XSPlanBranch(node, code, current, row.handler);
        continue;
      case XS_WALK_ON:
        // The result is dropped, so a handler in this group has to report its own errors.
        if (row.handler) row.handler(node, out);
        continue;
      case XS_GROUP_NOTHING:
      case XS_GROUP_ERROR:
        break;
    }
    // A row with a null handler counts as -1, so such a code ends the walk and posts the count.
    int16_t rc = row.handler ? row.handler(node, out) : XS_GROUP1;
    // A result of 6321 is raised and the count stays unposted, while 0 and -1 both go on to
    // postCount. The rest of the chain is not visited in either case.
    if (rc > 0) {
      ERRRaise(rc);
      return;
    }
    postCount();
    return;
  }
}
