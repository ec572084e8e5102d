// Start-up of the run-time system and the compiler, and the sequential
// reader over the 1024-byte blocks of the compile work file and code files.
#pragma once
#include <cstdint>

// Keeps the first character of the session kind and of the run-time mode,
// then starts the compiled-procedure run time for the terminal. When that
// fails, writes "*** Run-time system failure. RC=%d.\n" to standard error and
// runs the pending-transfer check. Result: the start's code.
int16_t RTSStart(const char *runtimeMode, const char *sessionKind, const char *terminalName);
// The characters RTSStart kept (0 before it ran).
char RTSRuntimeMode();
char RTSSessionKind();

// Creates the compile work file and sets the stack depth from the option
// "compiler stack"; a failure is raised and returned.
int16_t RTSInitCompiler();

// The file a sequential read works on and the last block it read. The caller
// sets file (the open file to read).
struct RTSHeldBlock {
  void *file;
  int32_t block;
};

// Reads count bytes into destination from consecutive 1024-byte blocks,
// starting at *block and *offset (both moved on). When the read ends exactly at
// a block's end, *block becomes the negative of the next block's number and
// *offset 0. Each block is read through the buffer cache when it is needed
// (never from a buffer kept since an earlier call), so restart, which asks for
// the first block to be read afresh, is always met. 0 or the read's error
// (1003 when no buffer cache is there or the offset is outside a block).
int16_t RTSReadBlocks(RTSHeldBlock *held, uint8_t *destination, int32_t *block, int16_t *offset, int32_t count,
                      int restart);
