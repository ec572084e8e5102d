// The painter's pool mark, display numbers, display node and the runner of
// its built statements (see mob_display.h).
#include "vakrun/mob_display.h"

#include "compiler/builders/form_builders.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/form_statements.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/statement_exec.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/values/bytes.h"
#include "vakrun/mob_state.h"

namespace {

struct DisplayState {
  TreePoolHandle sessionMark = TRMakeHandle(0, TR_STATEMENT_START);
  int32_t next = MOB_FIRST_DISPLAY_NUMBER;
};
DisplayState &state() {
  static DisplayState s;
  return s;
}

// The codes that the form statement runner takes.
bool formCode(int16_t code) {
  return code == XS_FORM_OPEN || code == XS_FORM_DISPLAY || code == XS_FORM_RELEASE || code == XS_FORM_KEYS ||
         code == XS_FORM_FIELD_MOVE;
}

}  // namespace

TreePoolHandle MOBGetPoolMark() { return TRGetFront(1); }
void MOBSetPoolMark(TreePoolHandle mark) { TRSetFront(1, mark); }
void MOBResetPoolMark() { MOBSetPoolMark(state().sessionMark); }

void MOBStartDisplays() {
  state().sessionMark = MOBGetPoolMark();
  state().next = MOB_FIRST_DISPLAY_NUMBER;
}

int32_t MOBNextDisplayNumber() { return state().next--; }

TreePoolHandle MOBInitWindowNode(bool input) {
  // The open display at occurrence 1, 1 (the values of its subscripts;
  // no subscript expressions).
  uint8_t reference[FormRefNode::kSize] = {};
  reference[FormRefNode::kKind] = CMP_REF_DISPLAY;
  const FormBuffer *b = FMTables().live;
  BYTPut32LE(reference + FormRefNode::kObject, b ? b->currentDisplay : 0);
  for (int at : {FormRefNode::kFirst, FormRefNode::kSecond, FormRefNode::kThird, FormRefNode::kLink})
    BYTPut16LE(reference + at, TR_NULL_HANDLE);
  BYTPut16LE(reference + FormRefNode::kMinus1, 1);
  BYTPut16LE(reference + FormRefNode::kMinus2, 1);
  BYTPut16LE(reference + FormRefNode::kMinus3, 0xffff);
  const TreePoolHandle ref = TRAllocCopy(reference, FormRefNode::kSize);
  if (ref == TR_NULL_HANDLE) return ref;
  return CMPFormNode(CMP_FORM_DISPLAY, nullptr, input ? CMP_OPT_INPUT : 0, ref);
}

int16_t MOBShowWindow(bool input) {
  const TreePoolHandle mark = MOBGetPoolMark();
  const TreePoolHandle node = MOBInitWindowNode(input);
  TreePoolHandle unused = TR_NULL_HANDLE;
  const int16_t rc = node == TR_NULL_HANDLE ? int16_t(EC_MOB_MEMORY_SHORT) : MOBRunDisplay(node, 0, &unused);
  MOBSetPoolMark(mark);
  return rc;
}

int16_t MOBRunDisplay(TreePoolHandle node, int keep, TreePoolHandle *result) {
  if (result) *result = TR_NULL_HANDLE;
  StmtContext *ctx = TRCurrentContext();
  // The statement that wrote the command record goes on after this one.
  const StmtContext caller = *ctx;
  const TreePoolHandle mark = MOBGetPoolMark();
  ctx->frontPage = int16_t(TRHandlePage(mark));
  ctx->frontOffset = int16_t(TRHandleOffset(mark));
  ctx->statement = node;
  ctx->keepFlag = int8_t(keep);
  ctx->errorCode = 0;
  // Both runners raise their failures: a raised error fails the statement.
  const int16_t code = NDWord(node, 0);
  int16_t rc = 0;
  if (formCode(code)) {
    if (FMRunCodeStatement(node) != 0 || ctx->errorCode != 0) rc = RT_ERR_FORM_STATEMENT_FAILED;
  } else if (XSExecuteStatement(node) != 0 || ctx->errorCode != 0) {
    rc = EC_STATEMENT_FAILED;
  }
  if (keep == 1 && result) *result = ctx->statement;
  const int16_t error = ctx->errorCode, severity = ctx->severity;
  *ctx = caller;
  if (rc) {
    ctx->errorCode = error;
    ctx->severity = severity;
  }
  return rc;
}
