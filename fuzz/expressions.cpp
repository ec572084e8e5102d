// Fuzz entry point for the statement parser over the expression forms: the
// input's lines become a client command in the memory file "$$memfile$$"
// and each statement is parsed as the statement loop parses it, with the
// runner's statement builders of the interpreter stand-in. The first byte
// chooses the switches (hex escapes, bare-word warning, compile mode, an
// argument list of a program call, text-block lines); no dictionary is open.
#include <cstdint>
#include <string>

#include "compiler/compiler_hooks.h"
#include "fuzz_support.h"
#include "compiler/compiler_switches.h"
#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "interpreter/lower_hooks.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/parser/expression_actions.h"
#include "compiler/parser/parser.h"
#include "compiler/program_context.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/io/text_channel.h"
#include "runtime/memory/tree_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  static bool once = [] {
    RTHooks().messageOutput = [](const char *, int) {};
    TRInitPool();
    RTInstallCompilerServices();
    return true;
  }();
  (void)once;
  const uint8_t flags = data[0];
  CMPResetSwitches();
  CMPSwitches().hexEscapes = flags & 1;
  CMPSwitches().bareWordWarning = flags & 2;
  RunnerState &runner = RTRunner();
  runner = RunnerState();
  CMPResetFlags();
  CMPFlags().compileMode = flags & 4;
  PRSCallArguments().inCall = flags & 8;
  bool textBlock = flags & 16;

  if (!FuzzWriteMemoryFile(data, size)) return 0;

  ProgramContext program;
  TextChannel source;
  if (CHNOpen("$$memfile$$", CHN_READ, &source) != 0) return 0;
  program.source = &source;
  runner.current = &program;
  for (int statements = 0; statements < 10000; ++statements) {
    CMPResetStatementPool();
    ERRResetArgs();
    PRSResetStatement(textBlock ? 1 : 0);
    int token = yylex();
    if (token == END_OF_TEXT) break;
    if (textBlock) {
      PRSTextBlockLine();
      continue;
    }
    ERRPushText(1, PRSTokenText());
    yyparse(token);
  }
  runner.current = nullptr;
  CHNDelete("$$memfile$$");
  runner = RunnerState();
  PRSCallArguments() = CallArgumentState();
  return 0;
}
