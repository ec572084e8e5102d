// CHANGE (see xs_change.h).
#include "interpreter/dml/xs_change.h"

#include <cstring>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "interpreter/dml/dml_common.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/delimited_input.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/field_assign.h"
#include "interpreter/output_settings.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/dml/index_keys.h"
#include "interpreter/dml/server_dml.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "interpreter/output/line_layout.h"
#include "compiler/nodes/stmt_codes.h"
#include "storage/records/record_io.h"
#include "interpreter/rights.h"
#include "interpreter/sets/document_scan.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/sys_vars.h"

namespace {

constexpr int kModeUpdate = 2;
constexpr uint16_t kReadableByAll = 0x15;
constexpr int kItemsPerContext = 20;
constexpr int kMaxServerStatements = 64;

// One run of a CHANGE.
struct ChangeRun {
  ChangeNode n;
  TreePoolHandle root = TR_NULL_HANDLE;
  SetView v;
  int context = 0;
  bool indexBuild = false;
  std::vector<uint8_t *> fresh;  // the new-record buffer of each item (null: not assigned)
  std::vector<uint8_t *> items;  // the member items
  std::vector<bool> refused;     // assignments the session may not make

  bool local(int i) const { return fresh[size_t(i)] && v.server(i) == 1 && v.fileNumber(i) >= 0; }
  bool onServer(int i) const { return fresh[size_t(i)] && v.server(i) > 1; }

  // The chain of server UPDATE statements that are active, and those of
  // them prepared (released at the end).
  std::vector<TreePoolHandle> updates, prepared;
  std::vector<ServerDmlInfo> infos;  // of each of updates

  // The input set read in step with the members (FROM), and whether its
  // item 0 is a document whose lines are split into the fields.
  TreePoolHandle input = TR_NULL_HANDLE;
  SetRunParts inputRun;
  bool document = false;
};

int itemOf(TreePoolHandle field, int context) {
  const uint8_t *f = NDPeek(field, FieldRefNode::kSize);
  if (!f) return -1;
  int slot = int16_t(BYTGet16LE(f + FieldRefNode::kSlot));
  int rel = slot - context * kItemsPerContext;
  return rel >= 0 ? rel : slot % kItemsPerContext;
}

// The session may change the field: the item's set gives 5, the field 3.
bool mayChange(const ChangeRun &r, TreePoolHandle target, int item) {
  if (TRCurrentContext()->group == 0) return true;
  uint8_t user = 0, group = 0;
  NDArrayByte(r.v.header.ownerUsers, item, &user);
  NDArrayByte(r.v.header.ownerGroups, item, &group);
  uint16_t access = uint16_t(r.v.word(r.v.header.access, item));
  return XSEntityRight(access, user, group, XS_RIGHT_READ | XS_RIGHT_CHANGE) == 0 &&
         XSFieldRight(target, XS_RIGHT_READ | XS_RIGHT_WRITE) == 0;
}

// Preparation: the plan, the new-record buffers of the assigned items,
// the binding of assignments, keys and the COMPUTE list. False when the
// statement does nothing (the error raised).
bool prepare(ChangeRun &r) {
  SetRunParts run;
  r.root = XSSetPrepare(r.n.setEval, &run);
  if (r.root == TR_NULL_HANDLE || !r.v.load(r.root)) return false;
  r.context = run.context;
  r.fresh.assign(size_t(r.v.n), nullptr);
  r.items.assign(size_t(r.v.n), nullptr);
  r.refused.assign(size_t(XSListCount(r.n.assignments)), false);
  for (int i = 0; i < r.v.n; ++i) r.items[size_t(i)] = r.v.item(i);
  if (r.n.source != TR_NULL_HANDLE) {
    r.input = XSSetPrepare(r.n.source, &r.inputRun);
    SetView in;
    if (r.input == TR_NULL_HANDLE || !in.load(r.input)) return false;
    r.document = in.fileNumber(0) == SetSpecHeader::kDocumentNotCompiled;
  }
  for (int a = XSListCount(r.n.assignments) - 1; a >= 0; --a) {
    TreePoolHandle assignment = XSListArg(r.n.assignments, a);
    uint8_t *p = NDPeek(assignment, BinaryNode::kSize);
    if (!p) continue;
    int16_t kind = int16_t(BYTGet16LE(p));
    TreePoolHandle target = TreePoolHandle(BYTGet16LE(p + BinaryNode::kLeft));
    if (kind == EK_ASSIGN) {
      XSBindToMembers(TreePoolHandle(BYTGet16LE(p + BinaryNode::kRight)), run);
      if (r.input != TR_NULL_HANDLE) XSBindToMembers(TreePoolHandle(BYTGet16LE(p + BinaryNode::kRight)), r.inputRun);
    }
    const uint8_t *f = NDPeek(target, 2);
    if (!f || BYTGet16LE(f) != EK_FIELD) {
      XSBindToMembers(target, run);
      continue;
    }
    int item = itemOf(target, r.context);
    if (item < 0 || item >= r.v.n) continue;
    if (!mayChange(r, target, item)) {
      // Nothing is assigned; the field reads as it is.
      r.refused[size_t(a)] = true;
      if (uint8_t *t = NDPeek(target, FieldRefNode::kSize))
        BYTPut16LE(t + FieldRefNode::kAccessWord, uint16_t(BYTGet16LE(t + FieldRefNode::kAccessWord) | kReadableByAll));
      continue;
    }
    if (!r.fresh[size_t(item)]) {
      r.fresh[size_t(item)] = EVStmtAlloc(nullptr, r.v.bufferLength(item));
      if (!r.fresh[size_t(item)]) return false;
      BYTPut16LE(r.v.modes + 2 * item, kModeUpdate);
      r.v.requested[item] = XS_FLAG_ON;
    }
    EVBindNode(target, nullptr, r.context, r.fresh.data(), nullptr, r.v.n);
  }
  // The keys: the new key over the new records, the old one over the
  // records as read (a copy when both are the same reference).
  for (TreePoolHandle h = r.n.indexChain; h != TR_NULL_HANDLE;) {
    uint8_t *d = NDFetch(h, IndexUpdateRecord::kSize);
    if (!d) break;
    TreePoolHandle field = TreePoolHandle(BYTGet16LE(d + IndexUpdateRecord::kField));
    TreePoolHandle second = TreePoolHandle(BYTGet16LE(d + IndexUpdateRecord::kSecond));
    int item = itemOf(field, r.context);
    bool derived = BYTGet16LE(d + IndexUpdateRecord::kDerived) != 0;
    if (derived && (item < 0 || item >= r.v.n || !r.fresh[size_t(item)])) BYTPut16LE(d + IndexUpdateRecord::kIndexNumber, 0);
    if (second == field) {
      FieldRefNode copy;
      if (NDLoad(field, copy) == 0) second = NDNew(copy);
      BYTPut16LE(d + IndexUpdateRecord::kSecond, second);
    }
    EVBindNode(field, nullptr, r.context, r.fresh.data(), nullptr, r.v.n);
    XSBindToMembers(second, run);
    if (item >= 0 && item < r.v.n) r.v.requested[item] = XS_FLAG_ON;
    h = TreePoolHandle(BYTGet16LE(d + IndexUpdateRecord::kNext));
  }
  for (TreePoolHandle h = r.n.compute; h != TR_NULL_HANDLE;) {
    const uint8_t *c = NDPeek(h, 4);
    if (!c) break;
    XSBindToMembers(TreePoolHandle(BYTGet16LE(c)), run);
    if (r.input != TR_NULL_HANDLE) XSBindToMembers(TreePoolHandle(BYTGet16LE(c)), r.inputRun);
    h = TreePoolHandle(BYTGet16LE(c + 2));
  }
  return true;
}

// The active UPDATE statements of the node's chain; the first's
// description in *first (no statement: keyed false). False when the chain
// cannot be read (8275 raised).
bool serverChain(ChangeRun &r, ServerDmlInfo *first) {
  *first = ServerDmlInfo{};
  int guard = 0;
  for (TreePoolHandle h = r.n.serverStatement; h != TR_NULL_HANDLE && guard++ < kMaxServerStatements;) {
    ServerDmlInfo info;
    if (!XSServerDmlInfo(h, &info)) {
      ERRRaise(EC_SERVER_NOT_CONNECTED);
      return false;
    }
    if (info.active && r.updates.empty()) *first = info;
    if (info.active) {
      r.updates.push_back(h);
      r.infos.push_back(info);
    }
    h = info.next;
  }
  return true;
}

// Builds and prepares every UPDATE, its values bound to the new records and
// its keys to the records as read, with the cursor keys shared; false on
// the first failure (raised).
bool prepareUpdates(ChangeRun &r) {
  std::vector<uint8_t *> read(size_t(r.v.n));
  for (int i = 0; i < r.v.n; ++i) read[size_t(i)] = r.v.record(i);
  ServerDmlBinding binding{r.context, read.data(), r.fresh.data(), r.v.n};
  XSServerShareKeys(true);
  bool ok = true;
  for (TreePoolHandle h : r.updates) {
    if (XSServerDmlPrepare(h, ServerDml::Update, binding) != 0) {
      ok = false;
      break;
    }
    r.prepared.push_back(h);
  }
  XSServerShareKeys(false);
  return ok;
}

void releaseUpdates(ChangeRun &r) {
  for (TreePoolHandle h : r.prepared) XSServerDmlRelease(h);
  r.prepared.clear();
}

// Runs the UPDATE statements for the member: 0; 1 when the member is
// refused (a duplicate on the server, 8007; a row without key value,
// 8270); else the error (raised) that ends the loop.
int16_t runUpdates(ChangeRun &r) {
  for (size_t i = 0; i < r.prepared.size(); ++i) {
    int16_t rc = XSServerDmlRun(r.prepared[i], ServerDml::Update);
    if (rc == EC_DUPLICATE_KEY) {
      ERRRaise(EC_RECORD_REFUSED);
      return 1;
    }
    if (rc == EC_SERVER_NO_VALUE) {
      XSRaiseNoKey(r.infos[i]);
      return 1;
    }
    if (rc != 0) return rc;
  }
  // The server's rows now read as changed.
  for (int i = 0; i < r.v.n; ++i)
    if (r.onServer(i)) std::memcpy(r.v.record(i), r.fresh[size_t(i)], size_t(r.v.bufferLength(i)));
  return 0;
}

// A CHANGE that one UPDATE carries out on the server for the whole set: no
// member is read, the values are the statement's parameters, and no member
// is counted ($MemberCount stays 0). A set without rows (8250) is no
// failure.
void changeSetWide(ChangeRun &r) {
  ServerDmlBinding binding{0, nullptr, nullptr, 0};
  TreePoolHandle h = r.updates.front();
  if (XSServerDmlPrepare(h, ServerDml::Update, binding) != 0) return;
  if (XSServerDmlRun(h, ServerDml::Update) == EC_SERVER_NO_VALUE) XSRaiseNoKey(r.infos.front());
  XSServerDmlRelease(h);
}

// The prompt of a member: the heading line, the member's data line and ":".
struct Prompt {
  char *heading = nullptr;
  char *line = nullptr;
  int length = 0;
  int16_t *info = nullptr;

  void layout(TreePoolHandle columns) {
    if (columns == TR_NULL_HANDLE) return;
    const OutputSettings &set = XSSettings();
    int headingLength = 0;
    heading = XSHeadingLine(columns, 1, set.columnSpacing, &headingLength, set.inputFormat);
    if (heading) line = XSLineLayout(columns, 1, set.columnSpacing, &length, set.inputFormat, &info);
  }
  void write(TreePoolHandle columns, int row) {
    if (!heading || !line) return;
    XSDataLine(columns, line, length, XSSettings().inputFormat, row, info);
    CHNWriteLineFlush(&RTOutputChannel(), heading);
    CHNWriteLineFlush(&RTOutputChannel(), line);
    CHNWriteLineFlush(&RTOutputChannel(), ":");
  }
};

// The next member of the input set; its line handed to the splitter when
// the input is a document. False at its end.
bool nextInput(ChangeRun &r) {
  if (r.input == TR_NULL_HANDLE) return true;
  if (!XSSetRunOnce(r.input)) return false;
  const char *text = nullptr;
  int length = 0;
  if (r.document && XSDocLine(r.input, 0, &text, &length)) {
    const OutputSettings &set = XSSettings();
    EVSetInputLine(text, 0, set.delimiter, 1, set.enclosing, set.lineFeedLength, set.lineFeedText);
  }
  return true;
}

void copyCurrent(ChangeRun &r) {
  for (int i = 0; i < r.v.n; ++i)
    if (r.fresh[size_t(i)]) std::memcpy(r.fresh[size_t(i)], r.v.record(i), size_t(r.v.bufferLength(i)));
}

void hooks(ChangeRun &r, int when) {
  for (int i = 0; i < r.v.n; ++i) {
    if (!r.local(i)) continue;
    int16_t rc = XSChangeHook(&r.v.files[i], when);
    if (rc == 0 && when == XS_CHANGE_AFTER) rc = XSFlushHook(&r.v.files[i]);
    if (rc) ERRRaise(rc);
  }
}

// Rewrites the member's changed records; 0 or the error that ends the loop.
int16_t rewrite(ChangeRun &r) {
  for (int i = 0; i < r.v.n; ++i) {
    if (!r.local(i)) continue;
    uint8_t *item = r.v.item(i);
    RecordAddress at = RAGet(item + XS_ITEM_ADDRESS);
    if (at.TblockNum < 0) continue;
    ESFILE &file = r.v.files[i];
    int32_t last = file.blockn;
    TreePoolHandle list = r.v.fieldList(i);
    int16_t rc = RCWriteRecord(&file, &at, r.fresh[size_t(i)], r.v.recordLength(i), list == 0 ? TR_NULL_HANDLE : list, 0);
    if (rc) {
      ERRRaise(rc);
      if (rc != EC_DEADLOCK) {
        // The record keeps its old values: so do its keys.
        XSIndexDeleteKeys(r.n.indexChain, r.items.data(), r.v.n, i, XS_KEY_NEW);
        std::memcpy(r.fresh[size_t(i)], r.v.record(i), size_t(r.v.bufferLength(i)));
        XSIndexAddKeys(r.n.indexChain, r.items.data(), r.v.n, i);
      }
      return rc;
    }
    // Another item of the same file sees the sub-file's new last block.
    if (file.blockn != last)
      for (int j = 0; j < r.v.n; ++j)
        if (j != i && r.v.opened[j] && r.v.fileNumber(j) == r.v.fileNumber(i) && r.v.directory(j) == r.v.directory(i) &&
            r.v.files[j].SubFileNo == file.SubFileNo)
          r.v.files[j].blockn = file.blockn;
    std::memcpy(r.v.record(i), r.fresh[size_t(i)], size_t(r.v.bufferLength(i)));
  }
  return 0;
}

int16_t runChange(TreePoolHandle node, bool indexBuild) {
  ChangeRun r;
  if (int16_t rc = NDLoad(node, r.n)) return rc;
  // A generated rewrite after a field's index was made fills that index.
  indexBuild = indexBuild || r.n.indexBuild;
  r.indexBuild = indexBuild;
  ServerDmlInfo first;
  if (!serverChain(r, &first)) return XS_GROUP1;
  XSResetProcessed();
  XSSetMemberCount(0);
  if (!r.updates.empty() && !first.keyed) {
    changeSetWide(r);
    return XS_GROUP1;
  }
  XSSetRecordLimit(r.n.count, 1);
  int32_t limit = XSRecordLimit();
  // The set's SELECT statements share their cursors with the UPDATEs.
  XSServerShareKeys(true);
  bool prepared = prepare(r);
  XSServerShareKeys(false);
  if (!prepared) return XS_GROUP1;
  if (!prepareUpdates(r)) {
    releaseUpdates(r);
    XSSetRelease(r.root);
    if (r.input != TR_NULL_HANDLE) XSSetRelease(r.input);
    return XS_GROUP1;
  }
  int16_t result = XSSetOpen(r.root);
  if (result == 0 && r.input != TR_NULL_HANDLE) result = XSSetOpen(r.input);
  std::vector<int16_t> modes(size_t(r.v.n));
  for (int i = 0; i < r.v.n; ++i) modes[size_t(i)] = int16_t(BYTGet16LE(r.v.modes + 2 * i));
  if (result == 0) result = XSIndexOpen(r.n.indexChain, modes.data(), r.v.n, indexBuild);
  else ERRRaise(result);
  SetEntry entry;
  bool named = !r.n.name.empty() && result == 0;
  if (named && XSBeginNamedSet(r.root, r.n.name.c_str(), &entry) != 0) named = false;
  uint8_t member[XS_SET_BLOCK];
  Prompt prompt;
  if (result == 0) prompt.layout(r.n.columns);
  bool early = result != 0;
  int32_t count = 0;
  for (int32_t i = 0; result == 0 && i < limit && !RTBreakFlag(); ++i) {
    if (!XSSetRunOnce(r.root)) break;
    copyCurrent(r);
    prompt.write(r.n.columns, i);
    if (!nextInput(r)) break;
    if (i == 0) hooks(r, XS_CHANGE_BEFORE);
    EVBeginFieldAssign(indexBuild ? 1 : 0);
    alignas(8) uint8_t scratch[EV_SCRATCH];
    for (int a = 0; a < XSListCount(r.n.assignments); ++a) {
      if (r.refused[size_t(a)]) continue;
      ValueDescriptor v{};
      v.data = scratch;
      EVEvalNode(XSListArg(r.n.assignments, a), &v);
    }
    EVEndFieldAssign();
    EVEndInputLine();
    int16_t status = EVFieldValueMissing();
    // An error raised while the values were computed refuses the member;
    // it is the member's report.
    int16_t failed = status ? int16_t(0) : EVFieldAssignError();
    if (failed) status = failed;
    if (indexBuild) {
      if ((result = XSIndexAddKeys(r.n.indexChain, r.items.data(), r.v.n, XS_ALL_ITEMS)) == EC_DEADLOCK) break;
      result = 0;
    } else {
      XSIndexMarkUnchanged(r.n.indexChain);
      if ((result = XSIndexDeleteKeys(r.n.indexChain, r.items.data(), r.v.n, XS_ALL_ITEMS, XS_KEY_OLD)) != 0) break;
      // A member refused by its assignments gets no new key at all.
      bool keyFailed = false;
      if (status == 0) {
        status = XSIndexAddKeys(r.n.indexChain, r.items.data(), r.v.n, XS_ALL_ITEMS);
        keyFailed = status != 0;
      }
      if (status == EC_DEADLOCK) {
        result = status;
        break;
      }
      bool refused = status != 0;
      // A new key the index could not take for a storage reason (raised with
      // its code) is no refusal of the member: its old keys go back and the
      // statement ends with that code.
      bool storageFault = keyFailed && !XSIsKeyRefusal(status);
      if (refused) {
        if (!failed && !storageFault) ERRRaise(EC_RECORD_REFUSED);
        copyCurrent(r);
        if (XSIndexAddKeys(r.n.indexChain, r.items.data(), r.v.n, XS_ALL_ITEMS) != 0) {
          ERRRaise(EC_KEYS_NOT_RESTORED);
          result = EC_KEYS_NOT_RESTORED;
          break;
        }
      } else if ((result = rewrite(r)) != 0) {
        break;
      } else if ((result = runUpdates(r)) != 0) {
        // A member the server refused goes on as refused.
        refused = result == 1;
        if (!refused) break;
        result = 0;
      }
      XSIndexClearUnchanged(r.n.indexChain);
      if (storageFault) {
        result = status;
        break;
      }
      if (refused) continue;
      if (named) {
        XSMemberBytes(r.root, member);
        if (int16_t rc = XSSetAppendMember(&entry, member)) {
          ERRRaise(rc);
          result = rc;
          break;
        }
        entry.lastMember += 1;
      }
    }
    XSEvalChain(r.n.compute);
    ++count;
    XSSetMemberCount(count);
    if (XSSettings().showProcessed) XSShowProcessed(false);
  }
  if (result != 0) early = true;
  if (XSSettings().showProcessed) XSShowProcessed(true);
  if (named) {
    XSSetReleaseBlock();
    int16_t rc = 0;
    XSSetEnter(entry, &rc);
    if (rc) ERRRaise(rc);
  }
  EVEndInputLine();
  if (!early) hooks(r, XS_CHANGE_AFTER);
  releaseUpdates(r);
  XSSetRelease(r.root);
  if (r.input != TR_NULL_HANDLE) XSSetRelease(r.input);
  XSIndexClose(r.n.indexChain);
  return XS_GROUP1;
}

}  // namespace

int16_t XSChange(TreePoolHandle node, TreePoolHandle *) { return runChange(node, false); }

int16_t XSChangeBuildIndexes(TreePoolHandle node) { return runChange(node, true); }
