// RTRunCode: the instruction loop of a compiled procedure, its jumps, its ON
// handlers and its local SET options (see run_time.h; entry types in
// codefile/code_file.h).
#include <new>

#include "runtime/values/bytes.h"
#include "runtime/os/break_flag.h"
#include "compiler/codefile/code_file.h"
#include "interpreter/command_failures.h"
#include "interpreter/compiled/code_internal.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_option_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/os/os_services.h"
#include "interpreter/statement_exec.h"
#include "runtime/memory/stmt_context.h"

namespace {

enum : int { kOnDeadlock = 0, kOnErrors = 1, kOnWarnings = 2, kOnBreak = 3 };

// The entry at (block, index) of the frame, or null outside its table.
const uint8_t *entryAt(const RTFrame &f, int32_t block, int32_t index) {
  if (index < 0 || index >= RTState().perBlock || block < f.view.first || block > f.view.last) return nullptr;
  const int64_t n = int64_t(block - f.view.first) * CF_ENTRIES_PER_BLOCK + index;
  if (n >= f.view.entries) return nullptr;
  const size_t at = size_t(block) * CF_BLOCK_SIZE + size_t(index) * CF_ENTRY_SIZE;
  return at + CF_ENTRY_SIZE <= f.code.size() ? f.code.data() + at : nullptr;
}

// The place after (block, index).
void nextPlace(int32_t *block, int32_t *index) {
  if (++*index >= RTState().perBlock) {
    *index = 0;
    ++*block;
  }
}

int16_t jump(RTFrame &f, int32_t block, int32_t index) {
  if (index == -1 || !entryAt(f, block, index)) return RT_ERR_JUMP_NO_INDEX;
  f.block = block;
  f.index = index;
  return 0;
}

int16_t defineHandler(RTFrame &f, int handlerClass) {
  if (handlerClass < 0 || handlerClass >= RT_ON_CLASSES) return RT_ERR_BAD_INSTRUCTION;
  if (!f.on) {
    f.on.reset(new (std::nothrow) RTOnRecord);
    if (!f.on) return RT_ERR_NO_RUN_MEMORY;
  }
  int32_t block = f.block, index = f.index;
  nextPlace(&block, &index);
  nextPlace(&block, &index);
  f.on->handlerBlock[handlerClass] = block;
  f.on->handlerIndex[handlerClass] = index;
  f.on->armed = 1;
  return 0;
}

// A condition after a statement (handlerClass -1) or SET EXCEPTION: *jumped
// when the handler was entered.
int16_t raiseHandler(RTFrame &f, int16_t error, int16_t errorClass, int breakFlag, int handlerClass, bool *jumped) {
  *jumped = false;
  const bool explicitRaise = handlerClass >= 0;
  RTOnRecord *on = f.on.get();
  if (!on) return explicitRaise ? int16_t(RT_ERR_RAISE_NO_HANDLER) : int16_t(0);
  if (!on->armed) return explicitRaise ? int16_t(RT_ERR_RAISE_DISARMED) : int16_t(0);
  if (!explicitRaise) {
    if (error == EC_DEADLOCK) handlerClass = kOnDeadlock;
    else if (breakFlag) handlerClass = kOnBreak;
    else if (errorClass == 2) handlerClass = kOnWarnings;
    else if (errorClass == 3 || errorClass == 4) handlerClass = kOnErrors;
    else return 0;
  }
  if (handlerClass >= RT_ON_CLASSES || on->handlerIndex[handlerClass] == -1)
    return explicitRaise ? int16_t(RT_ERR_RAISE_NO_HANDLER) : int16_t(0);
  on->returnBlock = f.block;
  on->returnIndex = f.index;
  on->armed = 0;
  RTSetBreakFlag(0);
  if (int16_t rc = jump(f, on->handlerBlock[handlerClass], on->handlerIndex[handlerClass])) return rc;
  *jumped = true;
  return RTRunControlNode(XS_EXCEPTION);
}

// ENDON (14), GOTO PREVIOUS (7), GOTO NEXT (8): back to the failed
// statement (7) or the one after it.
int16_t leaveHandler(RTFrame &f, int type) {
  RTOnRecord *on = f.on.get();
  if (!on) return RT_ERR_RAISE_NO_HANDLER;
  if (on->armed) return RT_ERR_RAISE_DISARMED;
  int32_t block = on->returnBlock, index = on->returnIndex;
  if (type != CE_GOTO_PREVIOUS) nextPlace(&block, &index);
  if (int16_t rc = jump(f, block, index)) return rc;
  int16_t rc = RTRunControlNode(XS_ENDON);
  on->armed = 1;
  return rc;
}

// Type 19: the SET node of the entry, applied to the frame.
int16_t localOption(RTFrame &f, const uint8_t *entry) {
  TreePoolHandle statement = TR_NULL_HANDLE;
  if (int16_t rc = RTLoadTree(f, entry, &statement)) return rc;
  SetOptionNode node;
  if (NDLoad(statement, node) != 0) return EC_CODE_FILE_DAMAGED;
  const uint8_t *value = node.value == TR_NULL_HANDLE ? nullptr : NDPeek(node.value, 1);
  return RTSetLocalOption(node.option, value ? char(value[0]) : '0');
}

// Types 18, 20, 21: the call record leaves with the message.
int16_t callRecord(RTFrame &f, const uint8_t *entry, CallMessage &message) {
  TreePoolHandle statement = TR_NULL_HANDLE;
  const StmtContext saved = *TRCurrentContext();
  const TreePoolHandle front1 = TRGetFront(1), front2 = TRGetFront(2);
  int16_t rc = RTLoadTree(f, entry, &statement);
  CallMessage record;
  if (rc == 0 && (NDPeek(statement, CallMessage::kSize) == nullptr ||
                  !CallMessage::decode(NDPeek(statement, CallMessage::kSize), NDRoom(statement), record)))
    rc = EC_CODE_FILE_DAMAGED;
  // Page 0 is the session's again.
  *TRCurrentContext() = saved;
  TRSetFront(1, front1);
  TRSetFront(2, front2);
  if (rc) return rc;
  nextPlace(&f.block, &f.index);
  // The record's code says what the exchange does, here as for the
  // interpreter that gets it: a RETURN TO (type 20) leaves its name pending,
  // a TRANSFORM (type 21) marks the frame transferred. A record of another
  // code ends the call there (the interpreter has no case for it): no
  // return name stays pending, and the dropped frame leaves the depth.
  RTRunState &st = RTState();
  if (record.code == CM_RETURN_TO) {
    st.returnName = record.name;
    st.returnPending = true;
  } else if (f.traceCalls) {
    f.traceName = record.name;
  }
  if (record.code == CM_TRANSFORM) f.transfer = 1;
  message = record;
  return 0;
}

}  // namespace

int16_t RTSetLocalOption(int option, char value) {
  RTRunState &st = RTState();
  RTFrame *f = st.frame;
  if (!f) return RT_ERR_LOCAL_OPTION;
  const int16_t on = value == '1' ? 1 : 0;
  const int16_t traced = st.runtimeTrace ? on : 0;
  switch (option) {
    case 2: f->passEchoLines = on; [[fallthrough]];
    case 30: if (st.runtimeTrace) f->echoLines = on; break;
    case 3: f->passUseCompiled = on; [[fallthrough]];
    case 31: f->useCompiled = on; break;
    case 4: f->passTraceCalls = on; [[fallthrough]];
    case 32: f->traceCalls = on; break;
    case 5: f->passEchoStatements = on; [[fallthrough]];
    case 33: f->echoStatements = traced; break;
    case 34: st.accounting = on != 0; break;
    default: return RT_ERR_LOCAL_OPTION;
  }
  return 0;
}

int16_t RTRunCode(CallMessage &message) {
  RTRunState &st = RTState();
  RTFrame *frame = st.frame;
  if (!frame || !frame->open) return RT_ERR_BAD_INSTRUCTION;
  RTFrame &f = *frame;
  if (st.accounting) OSTimes(st.times);
  if (!f.useCompiled) {
    st.result = CM_UNUSABLE;
    return RT_ERR_COMPILED_OFF;
  }
  XSClearRetryCounter();
  RTSetBreakFlag(0);
  for (;;) {
    if (XSHangupPending()) XSFatalExit();
    if (RTBreakFlag() != 0) {
      message.code = CM_PROCEDURE_END;
      return 0;
    }
    const uint8_t *entry = entryAt(f, f.block, f.index);
    if (!entry) return RT_ERR_BAD_INSTRUCTION;
    const int16_t type = int16_t(BYTGet16LE(entry + CE_TYPE));
    const int32_t block = int32_t(BYTGet32LE(entry + CE_BLOCK));
    const int16_t offset = int16_t(BYTGet16LE(entry + CE_OFFSET));
    bool moved = false;
    bool statement = false;
    int16_t rc = 0;
    switch (type) {
      case CE_LANDING:
      case CE_START:
        break;
      case CE_END:
      case CE_RETURN:
        message.code = CM_PROCEDURE_END;
        return 0;
      case CE_FALSE_JUMP:
        if (st.savedKeep != 1) {
          rc = jump(f, block, offset);
          moved = true;
        }
        break;
      case CE_GOTO:
        if (f.on) f.on->armed = 1;
        [[fallthrough]];
      case CE_JUMP:
        rc = jump(f, block, offset);
        moved = true;
        break;
      case CE_LOCAL_CALL:
        st.pendingBlock = block;
        st.pendingIndex = offset;
        break;
      case CE_BYE:
        message.code = CM_BYE;
        return 0;
      case CE_STOP:
        message.code = CM_STOP;
        return 0;
      case CE_RAISE:
        rc = raiseHandler(f, st.savedError, st.savedClass, 0, offset, &moved);
        break;
      case CE_ON:
        rc = defineHandler(f, offset);
        break;
      case CE_STATEMENT:
      case CE_FORM_STATEMENT:
        rc = RTLoadStatement(f, entry, type);
        statement = true;
        break;
      case CE_CALL:
      case CE_RETURN_VALUE:
      case CE_TRANSFER:
        return callRecord(f, entry, message);
      case CE_SET_OPTION:
        rc = localOption(f, entry);
        break;
      case CE_GOTO_PREVIOUS:
      case CE_GOTO_NEXT:
      case CE_ENDON:
        rc = leaveHandler(f, type);
        moved = true;
        break;
      default:
        rc = RT_ERR_BAD_INSTRUCTION;
        break;
    }
    if (rc) return rc;
    if (statement) {
      // A deadlocked statement runs again in place.
      if (st.savedRetry && RTBreakFlag() == 0) continue;
      bool jumped = false;
      if ((st.savedClass != 0 || RTBreakFlag() != 0) && f.on && f.on->armed) {
        rc = raiseHandler(f, st.savedError, st.savedClass, RTBreakFlag(), -1, &jumped);
        if (rc) return rc;
      }
      // A failure that no handler took is one the client is told of.
      if (st.savedClass >= RT_FAILED_SEVERITY && !jumped) RTNoteStatementFailure(st.savedError, ERRLastMessage());
      if (jumped) continue;
    }
    if (!moved) nextPlace(&f.block, &f.index);
  }
}
