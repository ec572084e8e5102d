// The statement executor's dispatch (see executor_dispatch.h).
#include "executor_dispatch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "btree.h"
#include "errors.h"
#include "file_slots.h"
#include "interpreter_hooks.h"
#include "nodes/node_access.h"
#include "nodes/stmt_codes.h"
#include "sequence_file.h"

namespace {

constexpr int kFirstCode = -6, kLastCode = 300;
constexpr int kNext = 2, kOperand1 = 4, kOperand2 = 6;
constexpr int kPathRoom = 257;

int32_t memberCounter = 0;
XSBranchRule branchRule = nullptr;

void postCount() {
  if (XSHooks().setFetchedRows) XSHooks().setFetchedRows(memberCounter);
}

int16_t orderMarker(TreePoolHandle, TreePoolHandle *) {
  std::fputs("XSExec: XSORDERBY encountered. Should not happen!!!\n", stderr);
  return XS_GROUP1;
}

int16_t deleteFile(TreePoolHandle node, TreePoolHandle *) {
  const uint8_t *p = NDPeek(node, kOperand1 + 1);
  if (!p) return 0;
  int room = NDRoom(node) - kOperand1;
  if (room > kPathRoom) room = kPathRoom;
  std::string path(reinterpret_cast<const char *>(p + kOperand1), strnlen(reinterpret_cast<const char *>(p + kOperand1), size_t(room)));
  return XFDelete(path.c_str());
}

int16_t setSequence(TreePoolHandle node, TreePoolHandle *) {
  SEQSetSlots(NDWord(node, kOperand1), uint16_t(NDWord(node, kOperand2)));
  return XS_GROUP1;
}

int16_t createWorkFile(TreePoolHandle node, TreePoolHandle *) {
  BTCreateWorkFile(NDWord(node, kOperand1), NDWord(node, kOperand2));
  return XS_GROUP1;
}

int16_t nothing(TreePoolHandle, TreePoolHandle *) { return XS_GROUP1; }

// Codes whose handler is a plain group-1 or group-2 handler (they end the
// walk after one node); every other code is walked past.
bool endsWalk(int code) {
  switch (code) {
    case -5: case -6:
    case 166: case 167: case 169: case 170:
    case 127: case 129: case 130: case 134:
    case 300: case 94: case 96: case 91:
      return true;
    default:
      return (code >= 0 && code <= 62 && code != 89) || code == 66 || code == 68;
  }
}

// The handler table, with the handlers of this file in place.
XSHandler *table() {
  static XSHandler handlers[kLastCode - kFirstCode + 1] = {};
  static bool filled = false;
  if (!filled) {
    filled = true;
    handlers[XS_ORDER - kFirstCode] = orderMarker;
    handlers[XS_ERASE_FILE - kFirstCode] = deleteFile;
    handlers[XS_SET_SEQUENCE - kFirstCode] = setSequence;
    handlers[XS_INIT_PERUSER - kFirstCode] = createWorkFile;
  }
  return handlers;
}

XSHandler handlerOf(int code) {
  if (code < kFirstCode || code > kLastCode) return nullptr;
  return table()[code - kFirstCode];
}

}  // namespace

void XSSetBranchRule(XSBranchRule rule) { branchRule = rule; }

void XSSetHandler(int16_t code, XSHandler handler) {
  if (code >= kFirstCode && code <= kLastCode) table()[code - kFirstCode] = handler;
}

int32_t &XSMemberCounter() { return memberCounter; }

void XSExec(TreePoolHandle statement, TreePoolHandle *out) {
  *out = TR_NULL_HANDLE;
  TreePoolHandle current = statement;
  while (current != TR_NULL_HANDLE) {
    TreePoolHandle node = current;
    int16_t code = NDWord(node, 0);
    current = code == XS_OUTPUT ? TR_NULL_HANDLE : TreePoolHandle(uint16_t(NDWord(node, kNext)));
    XSHandler handler = handlerOf(code);
    if (code >= XS_SCAN_STEP && code <= XS_DOCUMENT_STEP) {
      if (branchRule) current = branchRule(node, code, current, handler);
      continue;
    }
    if (code == XS_WINDOW_WORK) {
      // Parameters for the next node: evaluated by its handler, then on.
      if (handler) handler(node, out);
      continue;
    }
    if (!endsWalk(code)) {
      if (handler) handler(node, out);
      continue;
    }
    int16_t rc = handler ? handler(node, out) : nothing(node, out);
    if (rc > 0) {
      ERRRaise(rc);
      return;
    }
    postCount();
    return;
  }
}
