// The program runner's shared state and the release of program arguments.
#include "compiler/program_context.h"

#include "runtime/memory/allocator.h"

RunnerState &RTRunner() {
  static RunnerState state;
  return state;
}

void PRSFreeArguments() {
  ProgramContext *ctx = RTRunner().current;
  if (!ctx) return;
  for (char *&text : ctx->arguments) {
    MEMFree(text);
    text = nullptr;
  }
}
