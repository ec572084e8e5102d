// Fuzz entry point for the lexer: the input's lines become a client command
// in the memory file "$$memfile$$" and are read statement by statement to
// the end of the text. The first byte chooses the switches (hex escapes,
// bare-word warning, compile mode, deferred references, statement echo,
// the halt flag); the program has arguments that substitute further '#'
// forms, and a statement beginning with a word has its call arguments read.
#include <cstdint>
#include <string>

#include "runtime/memory/allocator.h"
#include "compiler/compiler_hooks.h"
#include "fuzz_support.h"
#include "compiler/compiler_switches.h"
#include "compiler/lexer/lexer.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/program_context.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/os/string_utils.h"
#include "runtime/io/text_channel.h"
#include "runtime/memory/tree_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  static bool once = [] {
    RTHooks().messageOutput = [](const char *, int) {};
    TRInitPool();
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
  runner.halt = flags & 32;

  if (!FuzzWriteMemoryFile(data, size)) return 0;

  ProgramContext program;
  TextChannel source;
  if (CHNOpen("$$memfile$$", CHN_READ, &source) != 0) return 0;
  program.source = &source;
  program.echoStatements = (flags & 16) ? 1 : 0;
  program.arguments[1] = UTStrDup("#<2> '#<3>'");
  program.arguments[2] = UTStrDup("#<3>%");
  program.arguments[3] = UTStrDup("#<1>\\");
  runner.current = &program;

  for (int statements = 0; statements < 10000; ++statements) {
    TRResetFronts();
    PRSResetStatement(0);
    CMPNames().deferral = flags & 8;
    int token = yylex();
    if (token == END_OF_TEXT) break;
    if (token == WORD && (flags & 64)) {
      PRSSetKeywordMode(0);
      char *arguments[10];
      int16_t count = 0;
      bool excess = false;
      PRSReadArguments(arguments, yylex(), 0, &count, &excess);
      for (char *a : arguments) MEMFree(a);
      continue;
    }
    int tokens = 0;
    while (token != END_OF_STATEMENT && token != END_OF_TEXT && ++tokens < 100000) token = yylex();
    if (token == END_OF_TEXT) break;
  }
  runner.current = nullptr;
  for (char *&a : program.arguments) {
    MEMFree(a);
    a = nullptr;
  }
  CHNDelete("$$memfile$$");
  runner = RunnerState();
  return 0;
}
