// Procedure bookkeeping inside a program's text (headers and ends), the
// current program's name, path and arguments for the runner, the
// error-message context and the call-trace line.
//
// Document descriptor fields read here: 16 the address of the path text
// (an auxiliary record) | 24 the document flag byte | 28 the compiled code
// number (int16, 0 not compiled).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/compiler_flags.h"
#include "dictionary/objects/object_cache.h"
#include "compiler/parser/parser.h"
#include "runtime/os/paths.h"
#include "storage/records/record_address.h"
#include "runtime/os/string_utils.h"
#include "runtime/io/text_channel.h"

namespace {

constexpr int kDocumentPath = 16;
constexpr int kDocumentFlag = 24;
constexpr int kCompiledMark = 28;
constexpr int kTraceNameSize = PRG_NAME_MAX + 1;
constexpr int kCodeProcedureBegin = 183, kCodeLocalProcedureEnd = 184, kCodeLocalProcedureBegin = 185;

bool compilingOrParsing() { return CMPFlags().compileMode || CMPFlags().parseOnly; }

// A control node of the procedure bookkeeping in compile mode; without the
// runner's action the statement fails at its keyword.
void emitControl(int code) {
  ControlFlowHooks &c = CMPHooks().control;
  if (c.rtEmitNode) {
    c.rtEmitNode(code);
    return;
  }
  ERRPushText(2, PRSTokenText());
  ERRRaise(EC_SYNTAX);
}

// A local procedure's end in compile or parse-only mode: the context is
// made ready for the next procedure of the same text.
void resetForNextProcedure(ProgramContext *ctx) {
  if (CMPFlags().compileMode) emitControl(kCodeLocalProcedureEnd);
  // A stopping program keeps its names until the program itself ends.
  if (!ctx->stopFlag) SYMFreeTree(&ctx->localNames);
  MEMFree(ctx->onHandlers);
  ctx->onHandlers = nullptr;
  ctx->statementCount = 0;
  ctx->statementLimit = PRG_NO_STATEMENT_END;
  ctx->localProcedureRun = 0;
  ctx->stopFlag = 0;
  ctx->skipProcedure = 0;
  ctx->localLevel = 0;
  ctx->bodyOpen = 0;
  ctx->loopTop = -1;
  ctx->ifNesting = -1;
  for (int i = 0; i < PRG_LOOPS; ++i) ctx->loopStart[i] = ctx->loopEnd[i] = UINT32_MAX;
}

}  // namespace

CurrentProgramInfo &PRSProgramInfo() {
  static CurrentProgramInfo info;
  return info;
}

void PRSProcedureBegin(int firstToken) {
  ProgramContext *ctx = PRSCurrentProgram();
  if (ctx == nullptr) return;
  bool local = firstToken == PRS_TOKEN_LOCAL_PROCEDURE;
  ctx->headerFlag = int16_t(firstToken == PRS_TOKEN_PROCEDURE || local);
  if (compilingOrParsing()) {
    if (CMPFlags().compileMode) emitControl(local ? kCodeLocalProcedureBegin : kCodeProcedureBegin);
    UTCopyBounded(PRSProgramInfo().name, ctx->name, sizeof ctx->name);
    ctx->statementCount = 0;
    ctx->statementLimit = PRG_NO_STATEMENT_END;
    if (local) ctx->localProcedureRun = 1;
    if (ctx->headerFlag) ctx->headerSeen = 1;
    return;
  }
  if (!ctx->headerFlag) return;
  ctx->headerSeen = 1;
  if (ctx->parenthesisedCall != 1) ERRRaise(PRS_ERR_NOT_CALLED);
}

void PRSProcedureEnd(int mark) {
  ProgramContext *ctx = PRSCurrentProgram();
  if (ctx == nullptr) return;
  if (mark == PRS_PROCEDURE_END) {
    if (!ctx->headerSeen) {
      ERRRaise(PRS_ERR_END_WITHOUT_HEADER);
    } else if (ctx->statementCount < ctx->statementLimit) {
      ctx->statementLimit = ctx->statementCount;
      ctx->bodyOpen = 0;
    } else {
      ERRRaise(PRS_ERR_END_AGAIN);
    }
  } else if (ctx->statementLimit != ctx->statementCount) {
    if (ctx->headerFlag) ERRRaise(PRS_ERR_MISSING_END);
    else ctx->statementLimit = ctx->statementCount;
  }
  if (ctx->loopTop != -1) ERRRaise(EC_OPEN_WHILE);
  if (ctx->ifNesting >= 0) ERRRaise(EC_OPEN_IF);
  if (!compilingOrParsing()) return;
  if (ctx->onHandlers != nullptr && ctx->onHandlers->armed == 0) ERRRaise(EC_OPEN_ON);
  if (ctx->localProcedureRun) resetForNextProcedure(ctx);
}

int16_t PRSEnterProgram(DictObject *document, const char *callName) {
  CurrentProgramInfo &info = PRSProgramInfo();
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(document, 0, &code);
  if (slot == nullptr) {
    if (code) ERRRaise(code);
    return code;
  }
  RecordAddress address = RAGet(slot->record + kDocumentPath);
  uint8_t text[PRG_PATH_MAX + 1] = {};
  int length = 0;
  if (!DDReadAuxRecord(slot, &address, text, &length, &code)) {
    if (code) ERRRaise(code);
    return code;
  }
  if (length > PRG_PATH_MAX) length = PRG_PATH_MAX;
  text[length] = 0;
  info.documentFlag = slot->record[kDocumentFlag];
  info.codeNumber = int16_t(BYTGet16LE(slot->record + kCompiledMark));
  char path[PRG_PATH_MAX + 64];
  ARExpandPath(reinterpret_cast<const char *>(text), document->id >> 16, path, sizeof path);
  UTCopyBounded(path, info.path, sizeof info.path);
  UTCopyBounded(callName && *callName ? callName : document->name, info.name, sizeof info.name);
  info.objectId = document->id;
  return 0;
}

void PRSCopyArguments(char *const from[PRG_ARGUMENTS], char *to[PRG_ARGUMENTS]) {
  for (int i = 0; i < PRG_ARGUMENTS; ++i) to[i] = from[i];
}

void PRSSetErrorContext() {
  ProgramContext *ctx = PRSCurrentProgram();
  bool console = ctx == nullptr || ctx->console;
  ERRPushText(100, console ? "" : ctx->path);
  ERRPushText(101, console ? "" : ctx->name);
}

int16_t PRSTraceCall(int entering) {
  ProgramContext *ctx = PRSCurrentProgram();
  if (ctx == nullptr) return 0;
  if (entering) {
    if (ctx->traceName == nullptr) {
      ctx->traceName = static_cast<char *>(MEMAlloc(kTraceNameSize));
      if (ctx->traceName == nullptr) {
        ERRRaise(EC_NO_PROGRAM_CONTEXT);
        return EC_NO_PROGRAM_CONTEXT;
      }
    }
    // The program being entered: its name stays for the line of its return.
    UTCopyBounded(PRSProgramInfo().name, ctx->traceName, kTraceNameSize);
  }
  TextChannel *out = PRSTraceOutput();
  if (out == nullptr) return 0;
  char line[64];
  std::snprintf(line, sizeof line, "[%d] %s %s.\n", int(PRSProgramInfo().callDepth), entering ? "-->" : "<--",
                ctx->traceName ? ctx->traceName : "");
  CHNWriteLine(out, line);
  return 0;
}
