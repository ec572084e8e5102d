// CGCompileStatement: appends the current statement to the code file and
// turns the control statements into jump entries, resolved with the six
// stacks of open IF chains, loops, labels, waiting GOTOs, local procedures
// and waiting calls of local procedures (see code_file.h).
#include <cstring>

#include "runtime/values/bytes.h"
#include "compiler/codefile/code_file.h"
#include "compiler/codefile/code_internal.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/stmt_context.h"

namespace {

// What CGWriteStatement hands on to CGEmitControl.
struct Written {
  int16_t code = 0;
  int16_t op16 = 0;   // the first operand (the word at offset 4)
  // The handler class for ON and for a raised exception.
  int8_t op8 = 0;     // its low byte
  // Points into a local buffer of CGCompileStatement, so it is valid only during that call.
  const char *text = nullptr;  // the operand area (names of labels and procedures)
  // Where the statement's first byte lies in the code area; block and offset are taken before
  // anything is written.
  int32_t block = 0;
  int16_t offset = 0;
  int16_t count = 0;
  uint8_t context[CE_CONTEXT_SIZE] = {};
};

constexpr int kNameOffset = 4, kNameRoom = 19;

// These statements put no bytes into the code area. The tests are ranges, so they depend on the
// numeric order of the XS_ codes.
bool isControlCode(int code) {
  return code == XS_INTERPRETED_ONLY || (code >= XS_ELSE && code <= XS_WHILE_ALWAYS) ||
         (code >= XS_ON && code <= XS_GOTO_NEXT) ||
         (code >= XS_LOCAL_PROCEDURE_NAME && code <= XS_LOCAL_PROCEDURE_BEGIN);
}

bool isCallCode(int code) {
  return code == XS_END_SESSION || code == XS_TRANSFORM || code == XS_PROCEDURE_START || code == XS_PROCEDURE_END ||
         code == XS_CALL;
}

bool isLocalOption(int option) { return (option >= 2 && option <= 5) || (option >= 30 && option <= 34); }

BoundedStack *stack(int n) { return CGState().stacks[n]; }
// The number of entries so far, and so the index the next emitted entry will get. Code that must
// remember a jump pushes E() just before emitting it.
int32_t E() { return CGState().entries; }

// Turns an entry index into its place in the work file, whose table starts at block 1: entry 70 is
// block 3, slot 6.
int16_t emit(int type, int kind = CG_KIND_UNSET, int32_t target = 0) {
  int32_t block = target / CF_ENTRIES_PER_BLOCK + 1;
  int16_t slot = int16_t(target % CF_ENTRIES_PER_BLOCK);
  return CGEmitEntry(type, kind, block, slot, 0, nullptr);
}

int16_t emitStatement(int type, const Written &w) {
  return CGEmitEntry(type, CG_KIND_STATEMENT, w.block, w.offset, w.count, w.context);
}

// The bytes of the statement region: pages 0 to the front page, whole but
// the last, of which the front offset's number of bytes.
int16_t writeStatement(TreePoolHandle statement, Written &w) {
  CodeGenState &s = CGState();
  StmtContext *ctx = TRCurrentContext();
  w.block = s.codeBlock;
  w.offset = int16_t(s.codeOffset);
  w.count = 0;
  const int nodePage = TRHandlePage(statement);
  // Leaves before any byte is written, but a node outside page 0 is still refused.
  if (isControlCode(w.code)) return nodePage != 0 ? int16_t(CG_ERR_CONTROL_TOO_BIG) : int16_t(0);
  if (nodePage == 0) ctx->keepFlag = 0;
  TreePool *pool = TRCurrentPool();
  const int front = ctx->frontPage;
  if (!pool || front < 0 || front >= TR_PAGES) return CG_ERR_CONTROL_TOO_BIG;
  for (int page = 0; page <= front; ++page) {
    const uint8_t *bytes = pool->pageTable[page];
    if (!bytes) return CG_ERR_CONTROL_TOO_BIG;
    // The first and last page have the full page size; the pages between carry their own size in
    // their first two bytes.
    int size = page == 0 || page == TR_PAGES - 1 ? int(TR_PAGE_SIZE) : int(BYTGet16LE(bytes));
    if (size > CF_SEGMENT) return CG_ERR_CODE_TOO_BIG;
    // Pages before the front one are written up to 4088 bytes, the front page only as far as it is
    // filled, and none beyond its own size.
    int n = page < front ? int(CF_SEGMENT) : int(ctx->frontOffset);
    if (n > size) n = size;
    int16_t rc = CGWriteBytes(bytes, n);
    if (rc) return rc;
  }
  // Counts the blocks entered after the first. Starting in block 5 and stopping at block 7, offset
  // 100, gives 2. Stopping at block 7, offset 0, gives 1, as nothing lies in block 7 yet. The
  // count can reach -1 when nothing was written, hence the clamp.
  int32_t count = s.codeBlock - w.block - (s.codeOffset == 0 ? 1 : 0);
  w.count = int16_t(count < 0 ? 0 : count);
  return 0;
}

// Resolves the waiting entries of a name (GOTOs of a label, calls of a
// local procedure) to the entry E.
int16_t resolveWaiting(int waiting, int16_t code, const char *name) {
  for (;;) {
    uint32_t entry = 0;
    int depth = 0;
    // The loop ends when no waiting entry of this name is left; popping each match at its depth is
    // what makes it finish.
    if (RTSStackFind(stack(waiting), code, name, &entry, &depth) != 0) return 0;
    int16_t c = 0;
    uint32_t v = 0;
    int16_t rc = RTSStackPop(stack(waiting), depth, &c, &v);
    if (rc == 0) rc = CGPatchEntry(int32_t(v), E());
    if (rc) return rc;
  }
}

// GOTO a label, or a call of a local procedure: a jump to the entry seen,
// or one that waits for it.
int16_t jumpToName(int seen, int16_t seenCode, int waiting, int16_t code, int type, const char *name) {
  uint32_t target = 0;
  int depth = 0;
  if (RTSStackFind(stack(seen), seenCode, name, &target, &depth) == 0) return emit(type, CG_KIND_TARGET, int32_t(target));
  // Pushed before the emit, so the stored index is that of the jump itself, which resolveWaiting
  // patches once the name appears.
  int16_t rc = RTSStackPush(stack(waiting), code, uint32_t(E()), name);
  return rc ? rc : emit(type);
}

int16_t elseBranch(int16_t failure) {
  int16_t code = 0;
  uint32_t entry = 0;
  if (RTSStackPop(stack(CG_STACK_IF), -1, &code, &entry) != 0 || (code != XS_IF && code != XS_ELSEIF)) return failure;
  // The false jump of the previous condition goes one past E(), because entry E() becomes the jump
  // that ends the finished branch. With ELSE arriving at entry 9, the false jump leads to 10 and
  // entry 9 waits for ENDIF.
  int16_t rc = CGPatchEntry(int32_t(entry), E() + 1);
  // The popped code is pushed again, so the IF stays at the bottom of its chain, where endIf looks
  // for it.
  if (rc == 0) rc = RTSStackPush(stack(CG_STACK_IF), code, uint32_t(E()), nullptr);
  return rc ? rc : emit(CE_JUMP);
}

int16_t ordinary(int cls, const Written &w) {
  int type = cls == 0 ? CE_STATEMENT : cls == 1 ? CE_FORM_STATEMENT : -1;
  if (type < 0) return CG_ERR_STATEMENT_CLASS;
  int16_t rc = emitStatement(type, w);
  if (rc || (w.code != XS_IF && w.code != XS_WHILE && w.code != XS_ELSEIF)) return rc;
  // The condition has just been emitted, so E() is now its false jump, which follows directly.
  rc = RTSStackPush(stack(w.code == XS_WHILE ? CG_STACK_LOOP : CG_STACK_IF), w.code, uint32_t(E()), nullptr);
  return rc ? rc : emit(CE_FALSE_JUMP);
}

int16_t endIf() {
  int16_t code = 0;
  uint32_t entry = 0;
  if (RTSStackPop(stack(CG_STACK_IF), -1, &code, &entry) != 0) return CG_ERR_ENDIF_WITHOUT_IF;
  // Unwinds the chain from the top: every ELSEIF entry is pointed at the landing about to be
  // emitted, until the IF that began the chain is reached.
  while (code == XS_ELSEIF) {
    int16_t rc = CGPatchEntry(int32_t(entry), E());
    if (rc) return rc;
    if (RTSStackPop(stack(CG_STACK_IF), -1, &code, &entry) != 0) return CG_ERR_ENDIF_WITHOUT_IF;
  }
  if (code != XS_IF) return CG_ERR_ENDIF_WITHOUT_IF;
  int16_t rc = CGPatchEntry(int32_t(entry), E());
  return rc ? rc : emit(CE_LANDING);
}

int16_t endWhile() {
  int16_t code = 0;
  uint32_t entry = 0;
  if (RTSStackPop(stack(CG_STACK_LOOP), -1, &code, &entry) != 0) return CG_ERR_ENDWHILE_WITHOUT_WHILE;
  // Breaks lie above their loop on the stack. They are sent to E() + 1, just behind the jump back
  // that is emitted last.
  while (code == XS_BREAK) {
    int16_t rc = CGPatchEntry(int32_t(entry), E() + 1);
    if (rc) return rc;
    if (RTSStackPop(stack(CG_STACK_LOOP), -1, &code, &entry) != 0) return CG_ERR_ENDWHILE_WITHOUT_WHILE;
  }
  if (code != XS_WHILE && code != XS_WHILE_ALWAYS) return CG_ERR_ENDWHILE_WITHOUT_WHILE;
  if (code == XS_WHILE) {
    int16_t rc = CGPatchEntry(int32_t(entry), E() + 1);
    if (rc) return rc;
  }
  // One entry before the stored index is the loop's head: the condition of a WHILE, or the landing
  // of a loop without condition. With the condition at 10, its false jump at 11 and ENDWHILE at
  // 20, entry 11 leads to 21 and entry 20 back to 10.
  return emit(CE_JUMP, CG_KIND_TARGET, int32_t(entry) - 1);
}

int16_t emitControl(int cls, const Written &w, bool *raised) {
  CodeGenState &s = CGState();
  // Only a procedure start is accepted while no procedure is open.
  if (!s.procedureOpen && w.code != XS_PROCEDURE_START) return CG_ERR_OUTSIDE_PROCEDURE;
  int16_t rc = 0;
  switch (w.code) {
    case XS_PROCEDURE_START:
      if (s.procedureOpen) return CG_ERR_PROCEDURE_AGAIN;
      s.procedureOpen = true;
      return emit(CE_START);
    case XS_PROCEDURE_END:
      s.procedureOpen = false;
      return emit(CE_END);
    case XS_ELSE: return elseBranch(CG_ERR_ELSE_WITHOUT_IF);
    case XS_ELSEIF:
      // Closes the previous branch first, so its false jump lands on the new condition that
      // ordinary emits next.
      rc = elseBranch(CG_ERR_ELSE_WITHOUT_IF);
      return rc ? rc : ordinary(cls, w);
    case XS_SET: return emitStatement(isLocalOption(w.op16) ? CE_SET_OPTION : CE_STATEMENT, w);
    case XS_RETURN_VALUE: return emitStatement(CE_RETURN_VALUE, w);
    case XS_TRANSFORM: return emitStatement(CE_TRANSFER, w);
    case XS_CALL: return emitStatement(CE_CALL, w);
    case XS_INTERPRETED_ONLY: return CG_ERR_INTERPRETED_ONLY;
    case XS_ENDIF: return endIf();
    case XS_WHILE_ALWAYS:
      // The landing gives this loop a head one entry before the pushed index, the same layout as a
      // WHILE with a condition.
      rc = emit(CE_LANDING);
      return rc ? rc : RTSStackPush(stack(CG_STACK_LOOP), XS_WHILE_ALWAYS, uint32_t(E()), nullptr);
    case XS_BREAK:
      rc = RTSStackPush(stack(CG_STACK_LOOP), XS_BREAK, uint32_t(E()), nullptr);
      return rc ? rc : emit(CE_JUMP);
    case XS_CONTINUE: {
      uint32_t entry = 0;
      int depth = 0;
      // The loop is looked up and not popped, since it stays open for its ENDWHILE.
      if (RTSStackFind(stack(CG_STACK_LOOP), XS_WHILE, nullptr, &entry, &depth) != 0) return CG_ERR_CONTINUE_OUTSIDE;
      return emit(CE_JUMP, CG_KIND_TARGET, int32_t(entry) - 1);
    }
    case XS_ENDWHILE: return endWhile();
    case XS_ON:
      rc = CGEmitEntry(CE_ON, CG_KIND_TARGET, -1, w.op8, 0, nullptr);
      if (rc) return rc;
      // Remembers the jump that carries normal flow past the handler body. Its index is at least
      // 1, as the CE_ON entry comes before it, so 0 can mean that none is pending.
      s.pendingOn = E();
      return emit(CE_JUMP);
    case XS_ENDON:
      rc = emit(CE_ENDON);
      // Runs after CE_ENDON is emitted, so the jump skips that entry too: with ON at 5, its jump
      // at 6 and ENDON at 9, entry 6 leads to 10.
      if (rc == 0 && s.pendingOn != 0) rc = CGPatchEntry(s.pendingOn, E());
      s.pendingOn = 0;
      return rc;
    case XS_EXCEPTION: return CGEmitEntry(CE_RAISE, CG_KIND_TARGET, -1, w.op8, 0, nullptr);
    case XS_LABEL:
      // A label emits no entry of its own; waiting and later GOTOs both lead to the next entry
      // emitted.
      rc = resolveWaiting(CG_STACK_GOTOS, XS_GOTO, w.text);
      return rc ? rc : RTSStackPush(stack(CG_STACK_LABELS), XS_LABEL, uint32_t(E()), w.text);
    case XS_GOTO: return jumpToName(CG_STACK_LABELS, XS_LABEL, CG_STACK_GOTOS, XS_GOTO, CE_GOTO, w.text);
    case XS_LOCAL_PROCEDURE_NAME:
      // The first local procedure emits one jump over the whole group, and later ones find it
      // pending. It has to come before the name is resolved, or calls would land on the jump
      // instead of the body.
      if (s.pendingLocal == -1) {
        s.pendingLocal = E();
        rc = emit(CE_JUMP);
        if (rc) return rc;
      }
      rc = resolveWaiting(CG_STACK_CALLS, XS_LOCAL_CALL, w.text);
      return rc ? rc : RTSStackPush(stack(CG_STACK_PROCEDURES), XS_LOCAL_PROCEDURE_NAME, uint32_t(E()), w.text);
    case XS_LOCAL_CALL:
      return jumpToName(CG_STACK_PROCEDURES, XS_LOCAL_PROCEDURE_NAME, CG_STACK_CALLS, XS_LOCAL_CALL, CE_LOCAL_CALL,
                        w.text);
    case XS_PROCEDURE_BEGIN:
      // The main body starts here, so the jump over the local procedures gets its target; without
      // local procedures there is nothing to patch.
      if (s.pendingLocal != -1) rc = CGPatchEntry(s.pendingLocal, E());
      s.pendingLocal = -1;
      return rc;
    case XS_LOCAL_PROCEDURE_END: {
      rc = emit(CE_RETURN);
      // Blocks left open in a local procedure are reported at its end and do not carry over into
      // the next one.
      return rc ? rc : CGResetBlockStacks(raised);
    }
    case XS_RETURN: return emit(CE_RETURN);
    case XS_BYE: return emit(CE_BYE);
    case XS_STOP: return emit(CE_STOP);
    case XS_GOTO_PREVIOUS: return emit(CE_GOTO_PREVIOUS);
    case XS_GOTO_NEXT: return emit(CE_GOTO_NEXT);
    case XS_LOCAL_PROCEDURE_BEGIN: return 0;
    default: return ordinary(cls, w);
  }
}

int16_t freeChecked(int n, bool *raised) {
  BoundedStack *&st = CGState().stacks[n];
  if (!st) return 0;
  int16_t code = 0;
  // Read before the stack is freed, as the result depends on it afterwards.
  bool left = st->top > 0;
  switch (n) {
    case CG_STACK_IF: code = CG_ERR_IF_OPEN; break;
    case CG_STACK_LOOP: code = CG_ERR_LOOP_OPEN; break;
    case CG_STACK_GOTOS: code = CG_ERR_LABEL_MISSING; break;
    case CG_STACK_CALLS: code = CG_ERR_PROCEDURE_MISSING; break;
    // Labels and local procedures that remain on their stacks are no error, since they need not be
    // used.
    default: left = false; break;
  }
  bool perEntry = n == CG_STACK_GOTOS || n == CG_STACK_CALLS;
  // An open IF or loop passes its code in the first error argument; missing labels and procedures
  // use the second. The raised flag then keeps CGCompileStatement from raising the code again.
  RTSStackFree(&st, left && !perEntry ? code : 0, left && perEntry ? code : 0);
  if (!left) return 0;
  *raised = true;
  return code;
}

}  // namespace

int16_t CGNewStacks() {
  for (BoundedStack *&st : CGState().stacks) {
    int16_t rc = RTSStackNew(&st);
    if (rc) return rc;
  }
  return 0;
}

int16_t CGFreeStacks(bool *raised) {
  int16_t first = 0;
  for (int n = 0; n < CG_STACKS; ++n) {
    // Continues after an error so that the remaining stacks are released too; the first code is
    // the one returned.
    int16_t rc = freeChecked(n, raised);
    if (rc && !first) first = rc;
  }
  return first;
}

int16_t CGResetBlockStacks(bool *raised) {
  int16_t first = 0;
  // Checks and renews only the stacks from CG_STACK_IF to CG_STACK_GOTOS; each is replaced even
  // when entries were left on it.
  for (int n = CG_STACK_IF; n <= CG_STACK_GOTOS; ++n) {
    int16_t rc = freeChecked(n, raised);
    if (rc && !first) first = rc;
    rc = RTSStackNew(&CGState().stacks[n]);
    if (rc && !first) first = rc;
  }
  return first;
}

int16_t CGCompileStatement(TreePoolHandle statement) {
  // An observer replaces the whole compilation, before any state is touched.
  if (auto observer = CGCompileObserver()) return observer(statement);
  CodeGenState &s = CGState();
  StmtContext *ctx = TRCurrentContext();
  ERRResetArgs();
  ctx->errorCode = 0;
  const int cls = ctx->stmtClass;
  Written w;
  char name[kNameRoom + 1] = {};
  w.code = NDWord(statement, 0);
  const int callCode = isCallCode(w.code) ? w.code : 255;
  int16_t rc = 0;
  bool raised = false;
  if (!s.procedureOpen) {
    // Outside a procedure the end of the session only deletes the work file and emits no entry.
    if (callCode == XS_END_SESSION) return CGDeleteWorkFile();
    if (callCode != XS_PROCEDURE_START) rc = CG_ERR_OUTSIDE_PROCEDURE;
    else rc = CGOpenCodeFile(statement);
  } else if (callCode == XS_END_SESSION) {
    rc = CG_ERR_END_IN_PROCEDURE;
  }
  if (rc == 0 && callCode != XS_PROCEDURE_START && callCode != XS_PROCEDURE_END) {
    // Copied before writeStatement, which may clear the keep flag, so the entry holds the context
    // as it was on arrival.
    std::memcpy(w.context, ctx, CE_CONTEXT_SIZE);
    const uint8_t *p = NDPeek(statement, kNameOffset + 2);
    if (p) {
      w.op16 = int16_t(BYTGet16LE(p + kNameOffset));
      w.op8 = int8_t(p[kNameOffset]);
    }
    const uint8_t *named = NDPeek(statement, kNameOffset + kNameRoom);
    // Copied only when the full name area can be read; otherwise the name stays empty. The zero
    // behind it ends a name that fills all 19 bytes.
    if (named) std::memcpy(name, named + kNameOffset, kNameRoom);
    name[kNameRoom] = 0;
    w.text = name;
    rc = writeStatement(statement, w);
  }
  if (rc == 0) rc = emitControl(cls, w, &raised);
  if (rc == 0 && callCode == XS_PROCEDURE_END) {
    // Runs after emitControl, so that the CE_END entry is already in the table. A negative result
    // is an error code with its sign turned: -9129 becomes 9129.
    int32_t first = CGFinishCodeFile(&raised);
    if (first < 0) rc = int16_t(-first);
    else ctx->frontPage = int16_t(first);
  }
  if (rc == 0) return 0;
  // Any failure from the steps above, even in a single statement, gives up the whole unfinished
  // code file.
  CGAbandonCodeFile();
  if (!raised) ERRRaise(rc);
  TRCurrentContext()->errorCode = rc;
  return rc;
}
