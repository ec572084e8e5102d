// DELETE (see xs_change.h).
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "interpreter/dml/dml_common.h"
#include "runtime/errors/errors.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/dml/index_keys.h"
#include "interpreter/dml/server_dml.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "storage/records/record_io.h"
#include "storage/records/record_store.h"
#include "interpreter/rights.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/dml/xs_change.h"

namespace {

constexpr int kModeUpdate = 2;

// Binds the key expressions of the chain to the member's records.
void bindKeys(TreePoolHandle chain, const SetRunParts &run) {
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE;) {
    const uint8_t *d = NDPeek(h, IndexUpdateRecord::kSize);
    if (!d) return;
    XSBindToMembers(TreePoolHandle(BYTGet16LE(d + IndexUpdateRecord::kField)), run);
    XSBindToMembers(TreePoolHandle(BYTGet16LE(d + IndexUpdateRecord::kSecond)), run);
    h = TreePoolHandle(BYTGet16LE(d + IndexUpdateRecord::kNext));
  }
}

// The record of the member before: deleted once the scan has moved past
// it, so that the scan never stands on a page its deletion freed.
struct PendingDelete {
  bool any = false;
  RecordAddress at;
};

// Deletes the pending record; after a failure its keys are put back from
// the record read again. 0 or the (raised) error.
int16_t deletePending(PendingDelete &p, const SetView &v, TreePoolHandle chain, std::vector<uint8_t *> &items) {
  if (!p.any) return 0;
  p.any = false;
  int16_t rc = EIODelete(&v.files[0], p.at);
  if (rc == 0) return 0;
  ERRRaise(rc);
  if (rc == EC_DEADLOCK) return rc;
  int32_t length = v.bufferLength(0);
  TreePoolHandle list = v.fieldList(0);
  RecordAddress at = p.at;
  if (RCReadRecord(&v.files[0], &at, v.record(0), &length, list == 0 ? TR_NULL_HANDLE : list, 1) == 0) {
    RAPut(v.item(0) + XS_ITEM_ADDRESS, p.at);
    v.item(0)[1] = XS_ITEM_PRESENT;
    XSIndexAddKeys(chain, items.data(), v.n, 0);
  }
  return rc;
}

// A DELETE that one statement carries out on the server for the whole set:
// no member is read and none counted ($MemberCount stays 0); a set without
// rows (8250) is no failure.
void deleteSetWide(const DeleteNode &n, const ServerDmlInfo &target) {
  ServerDmlBinding binding{0, nullptr, nullptr, 0};
  if (XSServerDmlPrepare(n.serverStatement, ServerDml::Delete, binding) != 0) return;
  if (XSServerDmlRun(n.serverStatement, ServerDml::Delete) == EC_SERVER_NO_VALUE) XSRaiseNoKey(target);
  XSServerDmlRelease(n.serverStatement);
}

}  // namespace

int16_t XSDelete(TreePoolHandle node, TreePoolHandle *) {
  DeleteNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  if (TRCurrentContext()->group != 0) {
    if (int16_t rc = XSEntityRight(uint16_t(n.access), n.ownerUser, n.ownerGroup, XS_RIGHT_READ | XS_RIGHT_DELETE))
      return rc;
  }
  // A server target: its rows go through the server's DELETE.
  const bool server = n.serverStatement != TR_NULL_HANDLE;
  ServerDmlInfo target;
  if (server && !XSServerDmlInfo(n.serverStatement, &target)) {
    ERRRaise(EC_SERVER_NOT_CONNECTED);
    return XS_GROUP1;
  }
  XSResetProcessed();
  XSSetMemberCount(0);
  if (server && !target.keyed) {
    deleteSetWide(n, target);
    return XS_GROUP1;
  }
  XSSetRecordLimit(n.count, 1);
  int32_t limit = XSRecordLimit();
  // The set's SELECT statements share their cursors with the DELETE.
  XSServerShareKeys(true);
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(n.setEval, &run);
  SetView v;
  if (root == TR_NULL_HANDLE || !v.load(root)) {
    XSServerShareKeys(false);
    return XS_GROUP1;
  }
  if (server) {
    std::vector<uint8_t *> read(size_t(v.n));
    for (int i = 0; i < v.n; ++i) read[size_t(i)] = v.record(i);
    ServerDmlBinding binding{run.context, read.data(), nullptr, v.n};
    if (XSServerDmlPrepare(n.serverStatement, ServerDml::Delete, binding) != 0) {
      XSServerShareKeys(false);
      XSSetRelease(root);
      return XS_GROUP1;
    }
  }
  XSServerShareKeys(false);
  BYTPut16LE(v.modes, kModeUpdate);
  v.requested[0] = XS_FLAG_ON;
  bindKeys(n.indexChain, run);
  const int16_t modes[1] = {kModeUpdate};
  int16_t result = XSIndexOpen(n.indexChain, modes, 1, false);
  SetEntry entry;
  bool named = !n.name.empty() && result == 0;
  if (named && XSBeginNamedSet(root, n.name.c_str(), &entry) != 0) named = false;
  if (result == 0 && (result = XSSetOpen(root)) != 0) ERRRaise(result);
  std::vector<uint8_t *> items(size_t(v.n));
  for (int i = 0; i < v.n; ++i) items[size_t(i)] = v.item(i);
  uint8_t member[XS_SET_BLOCK];
  bool local = v.fileNumber(0) >= 0 && v.server(0) == 1;
  int32_t count = 0;
  PendingDelete pending;
  for (int32_t i = 0; result == 0 && i < limit && !RTBreakFlag(); ++i) {
    bool more = XSSetRunOnce(root);
    if ((result = deletePending(pending, v, n.indexChain, items)) != 0 || !more) break;
    if (i == 0 && local && (result = XSChangeHook(&v.files[0], XS_CHANGE_BEFORE)) != 0) {
      ERRRaise(result);
      break;
    }
    if (server) {
      // A row without key value is refused (8270) and the statement goes
      // on; any other failure (raised) ends it.
      int16_t rc = XSServerDmlRun(n.serverStatement, ServerDml::Delete);
      if (rc == EC_SERVER_NO_VALUE) {
        XSRaiseNoKey(target);
        continue;
      }
      if ((result = rc) != 0) break;
    }
    RecordAddress at = RAGet(v.item(0) + XS_ITEM_ADDRESS);
    if (local && at.TblockNum >= 0) {
      // The keys go first: an entry never points at a freed slot that a
      // later record may take.
      if ((result = XSIndexDeleteKeys(n.indexChain, items.data(), v.n, 0, XS_KEY_OLD)) != 0) {
        if (result != EC_DEADLOCK) XSIndexAddKeys(n.indexChain, items.data(), v.n, 0);
        break;
      }
      pending.any = true;
      pending.at = at;
    }
    if (named) {
      XSMemberBytes(root, member);
      if ((result = XSSetAppendMember(&entry, member)) != 0) {
        ERRRaise(result);
        break;
      }
      entry.lastMember += 1;
    }
    ++count;
    XSSetMemberCount(count);
    if (XSSettings().showProcessed) XSShowProcessed(false);
  }
  if (int16_t rc = deletePending(pending, v, n.indexChain, items); rc != 0 && result == 0) result = rc;
  if (result == 0 && local && v.opened[0]) {
    int16_t rc = XSChangeHook(&v.files[0], XS_CHANGE_AFTER);
    if (rc == 0) rc = XSFlushHook(&v.files[0]);
    if (rc) ERRRaise(rc);
  }
  if (XSSettings().showProcessed) XSShowProcessed(true);
  XSSetRelease(root);
  if (server) XSServerDmlRelease(n.serverStatement);
  XSIndexClose(n.indexChain);
  if (named) {
    XSSetReleaseBlock();
    int16_t rc = 0;
    XSSetEnter(entry, &rc);
    if (rc) ERRRaise(rc);
  }
  return XS_GROUP1;
}
