// EVEvalOperand and EVInstallHooks (see eval.h): one operand evaluated
// on its own (the XML row element's name, SET SEQUENCENUMBER, the Java
// bridge), and the compiler's host-variable descriptors.
#include "compiler/compiler_hooks.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/eval_internal.h"
#include "runtime/memory/stmt_context.h"

namespace {

// The compiler's types of host variables are those the evaluator delivers.
void hostVariable(int direction, int n, ValueDescriptor *out) {
  out->type = 255;
  EVHostVariable(direction, n, out);
}

}  // namespace

int16_t EVEvalOperand(uint16_t node, ValueDescriptor *value) {
  alignas(8) static uint8_t scratch[EV_SCRATCH];
  StmtContext *ctx = TRCurrentContext();
  int16_t before = ctx->errorCode;
  value->data = scratch;
  EVBindNode(node, nullptr, 0, nullptr, nullptr, 0);
  EVEvalNode(node, value);
  ctx = TRCurrentContext();
  return ctx->errorCode != before ? ctx->errorCode : int16_t(0);
}

void EVInstallHooks() {
  CMPHooks().hostVariable = hostVariable;
}
