// The bodies of local procedures and methods where the program defines
// them: recorded by name with their line's position, then skipped (see
// control_flow.h). A call of the name runs the body from that position.
#include <cstring>

#include "interpreter/control/control_flow.h"
#include "interpreter/control/control_internal.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/names/local_names.h"
#include "runtime/memory/stmt_context.h"

namespace {

constexpr int kLocalProcedureEnd[] = {RT_TOKEN_END};

}  // namespace

int16_t RTSkipLocalProcedure() {
  ProgramContext *ctx = RTProgram();
  if (ctx->labelSeen) {
    ERRRaise(RT_ERR_LOCAL_AFTER_LABEL);
    return -2;
  }
  if (ctx->statementCount - (ctx->headerSeen ? 1 : 0) > 0) {
    RTRaiseNamed(EC_HEADER_MISPLACED, PRSTokenText());
    return -2;
  }
  int32_t position = PRSLexer().statementStart;
  int16_t line = RTStatementLine();
  PRSSetKeywordMode(0);
  int token = yylex();
  PRSSetKeywordMode(1);
  const char *name = PRSTokenText();
  if (token != WORD || std::strlen(name) > size_t(PRG_NAME_MAX)) {
    RTRaiseNamed(RT_ERR_LOCAL_NAME, name);
    return -2;
  }
  NameTreeNode *node = nullptr;
  int16_t rc = SYMInsert(&ctx->localProcedures, name, CMP_NAME_LOCAL_PROCEDURE, uint32_t(position), &line,
                         int(sizeof line), nullptr, 0, 0, &node);
  if (rc == 4204) {
    RTRaiseNamed(RT_ERR_LOCAL_TWICE, name);
    return -2;
  }
  if (rc != 0) return -2;
  if (RTSkipToTerminator(RT_TOKEN_LOCAL, kLocalProcedureEnd, 1, RT_ERR_LOCAL_NO_END, false, RT_ERR_LOCAL_NESTED,
                         false) < 0)
    return -2;
  return 0;
}
