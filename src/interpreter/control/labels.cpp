// Labels and GOTO (see control_flow.h): a label records its line's
// position with the IF nesting and the open loops, a GOTO restores them and
// repositions the source there.
#include <cstring>
#include <string>

#include "interpreter/control/control_flow.h"
#include "interpreter/control/control_internal.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/stmt_context.h"

namespace {

constexpr int kLabelKind = 3;
constexpr size_t kLabelNameMax = 18;

struct LabelState {
  int16_t line;
  int16_t ifNesting;
  int16_t loopTop;
};

}  // namespace

int16_t RTDefineLabel(const char *name) {
  ProgramContext *ctx = RTProgram();
  if (std::strlen(name) > kLabelNameMax) return RTRaiseNamed(EC_BAD_LABEL_NAME, name);
  if (ctx->console) return 0;
  LabelState state{RTStatementLine(), ctx->ifNesting, ctx->loopTop};
  RTLoopCopy loops[PRG_LOOPS] = {};
  if (RTRunning()) {
    for (int i = 0; i < PRG_LOOPS; ++i)
      loops[i] = RTLoopCopy{ctx->loopStart[i], ctx->loopEnd[i], ctx->loopStartLine[i], ctx->loopEndLine[i],
                            ctx->loopIfCount[i]};
  }
  uint32_t position = uint32_t(PRSLexer().statementStart);
  NameTreeNode *node = nullptr;
  int16_t rc = SYMInsert(&ctx->localNames, name, kLabelKind, position, &state, int(sizeof state), loops,
                         int(sizeof loops), 0, &node);
  if (rc == 4204) {
    // The same line read again (a loop or a GOTO went back over it).
    if (!node || node->kind != kLabelKind || node->value != position) return RTRaiseNamed(RT_ERR_LABEL_TWICE, name);
  } else if (rc != 0) {
    return rc;
  }
  ctx->labelSeen = 1;
  return RTCompiling() ? RTEmitNamedNodeReset(XS_LABEL, name) : 0;
}

int16_t RTGoto(int code, const char *label) {
  if (code == XS_GOTO_PREVIOUS || code == XS_GOTO_NEXT) return RTOnResume(code);
  ProgramContext *ctx = RTProgram();
  if (RTCompiling()) {
    if (RTEmitNamedNodeReset(XS_GOTO, label) == 0) return 0;
    RTRaiseNamed(EC_TREE_POOL_FULL, label);
    return ctx->console ? 0 : -2;
  }
  if (RTChecking()) return 0;
  if (!ctx->console) {
    // The search ahead reads over the token text the name stands in.
    const std::string name = label ? label : "";
    const bool repositionable = RTRepositionable();
    NameTreeNode *node = nullptr;
    if (SYMFind(name.c_str(), ctx->localNames, &node) != 0 || !node) {
      OnHandlerRecord *on = ctx->onHandlers;
      int32_t limit = on && !on->armed ? on->returnPosition : 0;
      if (RTFindLabelAhead(name.c_str(), &node, limit) != 0) {
        RTRaiseNamed(RT_ERR_NO_LABEL, name.c_str());
        return -2;
      }
    } else if (!repositionable && node->kind == kLabelKind) {
      // A client's command is read once: a label behind cannot be reached
      // again (one ahead is, by reading on to it).
      RTRaiseNamed(RT_ERR_LABEL_POSITION, name.c_str());
      return -2;
    }
    if (node->kind == kLabelKind) {
      LabelState state{};
      if (node->payload1) std::memcpy(&state, node->payload1, sizeof state);
      ctx->ifNesting = state.ifNesting;
      ctx->loopTop = state.loopTop;
      if (const RTLoopCopy *loops = static_cast<const RTLoopCopy *>(node->payload2)) {
        for (int i = 0; i < PRG_LOOPS; ++i) {
          ctx->loopStart[i] = loops[i].start;
          ctx->loopEnd[i] = loops[i].end;
          ctx->loopStartLine[i] = loops[i].startLine;
          ctx->loopEndLine[i] = loops[i].endLine;
          ctx->loopIfCount[i] = loops[i].ifCount;
        }
      }
      if (repositionable && RTSourceSeek(int32_t(node->value), state.line, RT_SEEK_ONLY) != 0) {
        RTRaiseNamed(RT_ERR_LABEL_POSITION, name.c_str());
        return -2;
      }
    }
  }
  // A GOTO out of a handler ends the handler.
  if (ctx->onHandlers) ctx->onHandlers->armed = 1;
  return 0;
}
