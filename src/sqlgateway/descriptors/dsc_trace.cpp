// The SQL trace (SET SQLTRACE ON): a server statement's text on the trace
// channel when it is prepared (see dsc_running.h). Only statement texts are
// traced; a CONNECT is never prepared, so its connect texts never are.
#include <string>

#include "compiler/compiler_switches.h"
#include "compiler/lexer/lexer.h"
#include "compiler/program_context.h"
#include "interpreter/output_settings.h"
#include "runtime/io/text_channel.h"
#include "runtime/memory/stmt_context.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/descriptors/dsc_running.h"
#include "sqlgateway/sql_chunks.h"

namespace {

constexpr char kSyntax[] = "SQL Syntax: ";

}  // namespace

void SQLTraceStatement(const ServerStatement &statement) {
  if (!CMPSwitches().sqlTrace) return;
  TextChannel &trace = XSTraceChannel();
  const ProgramContext *program = PRSCurrentProgram();
  if (program && !program->console) {
    const StmtContext *ctx = TRCurrentContext();
    CHNWriteLineFlush(&trace, PRSEchoPrefix(program->name, ctx ? ctx->lineNumber : 0).c_str());
  }
  std::string text;
  if (statement.text != TR_NULL_HANDLE) SQLReadChunks(statement.text, statement.textLength, &text);
  CHNWriteLine(&trace, kSyntax);
  CHNWriteLine(&trace, text.c_str());
  CHNWriteLineFlush(&trace, "\n");
}
