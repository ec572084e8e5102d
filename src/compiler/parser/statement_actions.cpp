// The routines of the grammar's actions: the top rule, the control-flow
// words through the runner's hooks, the procedure header and PARSE.
#include "compiler/parser/statement_actions.h"

#include <cstring>
#include <string>

#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/dict_types.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/directory/dir_table.h"
#include "compiler/dispatcher/dispatcher.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/program_context.h"
#include "compiler/parser/parser_state.h"
#include "compiler/names/local_names.h"
#include "runtime/os/string_utils.h"
#include "runtime/errors/errors.h"

namespace {

constexpr int kCodeLocalProcedureName = 181;
constexpr int kDocumentCompiledMark = 28;  // int16 of a Document's descriptor, 0 not compiled
constexpr int kDependencyProgram = 1;      // the dependency record of a program parsed or compiled
constexpr int kDependencyFile = 1;         // the root directory's file holds the dependency index

bool compiling() { return CMPFlags().compileMode; }
bool interpreting() { return !CMPFlags().compileMode && !CMPFlags().parseOnly; }

// PARSE is refused in compile mode (4440) and while parse-only mode is on (4406).
bool parseAllowed() {
  if (compiling()) {
    ERRRaise(PRS_ERR_PARSE_COMPILING);
    return false;
  }
  if (CMPFlags().parseOnly) {
    ERRRaise(PRS_ERR_PARSE_AGAIN);
    return false;
  }
  return true;
}

// An unset runner action fails its statement at its keyword.
int missingAction() {
  ERRPushText(2, PRSParser().keyword.c_str());
  ERRRaise(EC_SYNTAX);
  return PRS_FAILED;
}

// A runner action's code: 0 parsed, else failed (the runner reported it).
int actionResult(int16_t rc) { return rc == 0 ? PRS_PARSED : PRS_FAILED; }

// The runner's own result (ON, ENDON, GOTO): one of the parser's results.
int runnerResult(int16_t rc) { return rc >= PRS_RETURN_TO && rc <= PRS_FAILED ? int(rc) : int(PRS_FAILED); }

ControlFlowHooks &control() { return CMPHooks().control; }

// Names of a procedure header: at most 18 characters (7779, then cut).
std::string procedureName(const char *name) {
  std::string n = name ? name : "";
  if (n.size() > size_t(PRG_NAME_MAX)) {
    ERRPushText(2, n.c_str());
    ERRRaise(EC_NAME_CUT);
    n.resize(PRG_NAME_MAX);
  }
  return n;
}

}  // namespace

const char *PRSObjectText(const DictObject *object) { return object ? object->name : ""; }
DictObject *PRSMemberObject(const QualifiedName *name) { return name ? name->member : nullptr; }

void PRSReleaseDictionaryLock() {
  LexerState &s = PRSLexer();
  if (!s.multiUserCreate || !s.dictionaryLocked) return;
  DIRReleaseShared();
  s.dictionaryLocked = false;
}

int PRSTopRule(TreePoolHandle statement) {
  if (PRSHalted()) return PRS_FAILED;
  CMPFlags().definitionCompile = false;
  CMPFlags().compilingMembers = false;
  if (statement == TR_NULL_HANDLE) return PRS_PARSED;
  PRSReleaseDictionaryLock();
  TreePoolHandle out = TR_NULL_HANDLE;
  CMPDispatchStatement(statement, 0, &out);
  return PRS_PARSED;
}

int PRSRunElse(int code) { return control().rtElse ? actionResult(control().rtElse(code)) : missingAction(); }
int PRSRunEndIf() { return control().rtEndIf ? actionResult(control().rtEndIf()) : missingAction(); }
int PRSRunWhile(TreePoolHandle condition, TreePoolHandle setSpec, int context) {
  return control().rtWhile ? actionResult(control().rtWhile(condition, setSpec, context)) : missingAction();
}
int PRSRunEndWhile(int code) {
  return control().rtEndWhile ? actionResult(control().rtEndWhile(code)) : missingAction();
}
int PRSRunLoopExit(int code) { return control().rtLoopExit ? actionResult(control().rtLoopExit(code)) : missingAction(); }
int PRSRunEndMarker() { return control().rtEmitEndMarker ? actionResult(control().rtEmitEndMarker()) : missingAction(); }
int PRSRunOnBlock(int handlerClass) {
  return control().rtOnBlock ? runnerResult(control().rtOnBlock(handlerClass)) : missingAction();
}
int PRSRunRaise(int handlerClass) {
  return control().rtOnRaise ? runnerResult(control().rtOnRaise(0, 0, 0, handlerClass)) : missingAction();
}
int PRSRunOnResume(int code) { return control().rtOnResume ? runnerResult(control().rtOnResume(code)) : missingAction(); }
int PRSRunGoto(int code, const char *label) {
  return control().rtGoto ? runnerResult(control().rtGoto(code, label ? label : "")) : missingAction();
}

int PRSRunReturn() { return PRSRunEnd(PRS_RETURN, XS_RETURN); }

int PRSRunReturnTo(DictObject *program) {
  if (!PRSCheckObjectKind(program, DD_KIND_DOCUMENT, EC_NOT_A_DOCUMENT)) return PRS_CONTINUE;
  ParserState &p = PRSParser();
  UTCopyBounded(program->name, p.returnTo, sizeof p.returnTo);
  if (!compiling()) return PRS_RETURN_TO;
  return control().rtReturnValue ? actionResult(control().rtReturnValue(p.returnTo)) : missingAction();
}

int PRSRunEnd(int result, int code) {
  if (!compiling()) return result;
  return control().rtEmitNodeReset ? actionResult(control().rtEmitNodeReset(code)) : missingAction();
}

int PRSProcedureHeader(int word, const char *name) {
  std::string n = procedureName(name);
  ParserState &p = PRSParser();
  UTCopyBounded(n.c_str(), p.lastName, sizeof p.lastName);
  p.parameterCount = 0;
  ProgramContext *ctx = PRSCurrentProgram();
  if (ctx == nullptr) return PRS_CONTINUE;
  if (ctx->skipProcedure) {
    ERRRaise(PRS_ERR_SKIPPED_HEADER);
    return PRS_RETURN;
  }
  if (ctx->bodyOpen) {
    ERRPushText(2, n.c_str());
    ERRRaise(EC_HEADER_MISPLACED);
    return PRS_CONTINUE;
  }
  bool local = word == PRS_TOKEN_LOCAL_PROCEDURE;
  if (!local && interpreting() && UTCompareNoCaseZ(n.c_str(), ctx->name) != 1) {
    ERRPushText(2, n.c_str());
    ERRPushText(3, ctx->name);
    ERRRaise(PRS_ERR_OTHER_PROGRAM);
    return PRS_CONTINUE;
  }
  // A local procedure's code begins with its name.
  if (local && compiling()) {
    // Calls of the name in the body compile into calls of its entry.
    NameTreeNode *entry = nullptr;
    if (SYMFind(n.c_str(), ctx->localProcedures, &entry) != 0 || !entry)
      SYMInsert(&ctx->localProcedures, n.c_str(), CMP_NAME_LOCAL_PROCEDURE, 0, nullptr, 0, nullptr, 0, 0, &entry);
    if (!control().rtEmitNamedNodeReset) return missingAction();
    if (control().rtEmitNamedNodeReset(kCodeLocalProcedureName, n.c_str()) != 0) return PRS_FAILED;
  }
  ctx->bodyOpen = 1;
  return PRS_CONTINUE;
}

int PRSProcedureHeaderEnd() {
  ProgramContext *ctx = PRSCurrentProgram();
  const ParserState &p = PRSParser();
  if (ctx == nullptr || !interpreting() || ctx->parenthesisedCall != 1 || p.parameterCount == ctx->argumentCount)
    return PRS_PARSED;
  ERRPushText(2, p.lastName);
  ERRPushInt16(3, int16_t(p.parameterCount));
  ERRPushInt16(4, ctx->argumentCount);
  ERRRaise(PRS_ERR_ARGUMENT_COUNT);
  // The body never runs on other arguments than it declares.
  return PRS_RETURN;
}

int PRSEnterParameter(int kind, const char *name, int mode) {
  std::string n = procedureName(name);
  if (!control().rtEnterLocal) return missingAction();
  if (control().rtEnterLocal(kind, n.c_str(), mode) != 0) return PRS_FAILED;
  if (kind == PRS_LOCAL_PARAMETER) ++PRSParser().parameterCount;
  return PRS_CONTINUE;
}

int PRSParseOnly(const char *text) {
  if (!parseAllowed()) return PRS_CONTINUE;
  RTRunner().pending = text ? text : "";
  CMPFlags().parseOnly = true;
  return PRS_PARSED;
}

int PRSParseProgram(DictObject *program) {
  if (!parseAllowed()) return PRS_CONTINUE;
  if (!PRSCheckObjectKind(program, DD_KIND_DOCUMENT, EC_NOT_A_DOCUMENT)) return PRS_CONTINUE;
  int16_t code = 0;
  DictObject *directory = DIRFindById(nullptr, program->owner, &code);
  DescriptorSlot *slot = directory ? DIRReadDescriptor(program, 0, &code) : nullptr;
  if (slot == nullptr) {
    ERRPushText(2, program->name);
    ERRRaise(code ? code : int16_t(EC_NOT_A_DOCUMENT));
    return PRS_CONTINUE;
  }
  bool compiled = BYTGet16LE(slot->record + kDocumentCompiledMark) != 0;
  if (!compiled && DDHooks().depBeginProgram) {
    // The shared dependency index is written under the exclusive lock, with
    // the blocks another agent may have changed read afresh.
    DirTable &t = DIRTable();
    if (t.multiUserCreate && t.lockState != 1) {
      code = DIRLockExclusive(program);
      RTRunner().parseLockHeld = t.lockState == 1;
      if (code == 0) code = DIRDropFileCache(kDependencyFile);
    }
    if (code == 0) code = DDHooks().depBeginProgram(program->id, kDependencyProgram);
    if (code != 0) {
      PRSEndParseProgram(false);
      ERRRaise(code);
      return PRS_CONTINUE;
    }
  }
  RTRunner().parseCaller = PRSCurrentProgram();
  RTRunner().pending = std::string(directory->name) + "." + program->name;
  CMPFlags().parseOnly = true;
  return PRS_PARSED;
}

void PRSEndParseProgram(bool stamp) {
  RunnerState &r = RTRunner();
  r.parseCaller = nullptr;
  if (stamp && DEPOptionJ()) DEPStampProgram();
  else DEPFlush();
  if (r.parseLockHeld) DIRReleaseExclusive();
  r.parseLockHeld = false;
}
