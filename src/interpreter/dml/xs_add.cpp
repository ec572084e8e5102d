// ADD (see xs_add.h).
#include "interpreter/dml/xs_add.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "interpreter/dml/dml_common.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/delimited_input.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/field_assign.h"
#include "interpreter/executor_dispatch.h"
#include "storage/files/file_names.h"
#include "interpreter/dml/index_keys.h"
#include "interpreter/dml/server_dml.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "interpreter/output/line_layout.h"
#include "interpreter/output_settings.h"
#include "compiler/nodes/stmt_codes.h"
#include "storage/records/record_io.h"
#include "storage/records/record_store.h"
#include "interpreter/rights.h"
#include "interpreter/sets/document_scan.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "runtime/memory/stmt_context.h"

namespace {

constexpr int kItemsPerContext = 20;
constexpr int kRecordMode = 2;
constexpr int32_t kAddLimit = 2147483647;
constexpr uint8_t kLocalServer = 1;
// The read bit of the three classes of a field's rights word.
constexpr uint16_t kReadableByAll = 0x15;

// The context of the target's field references: that of the first target.
int targetContext(TreePoolHandle list) {
  for (int i = 0; i < XSListCount(list); ++i) {
    TreePoolHandle target = TreePoolHandle(NDWord(XSListArg(list, i), BinaryNode::kLeft));
    const uint8_t *f = NDPeek(target, FieldRefNode::kSize);
    if (f && BYTGet16LE(f) == EK_FIELD) return int16_t(BYTGet16LE(f + FieldRefNode::kSlot)) / kItemsPerContext;
  }
  return 0;
}

// An assignment whose field the session may not write makes the field
// null instead, and the field becomes readable for the statement.
void applyFieldRights(TreePoolHandle list) {
  if (TRCurrentContext()->group == 0) return;
  for (int i = XSListCount(list) - 1; i >= 0; --i) {
    TreePoolHandle assignment = XSListArg(list, i);
    uint8_t *a = NDPeek(assignment, BinaryNode::kSize);
    if (!a || BYTGet16LE(a) != EK_ASSIGN) continue;
    TreePoolHandle target = TreePoolHandle(BYTGet16LE(a + BinaryNode::kLeft));
    if (XSFieldRight(target, XS_RIGHT_READ | XS_RIGHT_WRITE) == 0) continue;
    BYTPut16LE(a, uint16_t(EV_KIND_SET_NULL));
    if (uint8_t *f = NDPeek(target, FieldRefNode::kSize))
      BYTPut16LE(f + FieldRefNode::kAccessWord, uint16_t(BYTGet16LE(f + FieldRefNode::kAccessWord) | kReadableByAll));
  }
}

// Evaluates the assignments and the further expressions into the record;
// the assignment status: 5127 for a required value missing, else the
// error an assignment raised (*reported set: it is the record's report).
int16_t assign(const AddNode &n, bool *reported) {
  EVBeginFieldAssign(0);
  EVSetAddFlag(true);
  alignas(8) uint8_t scratch[EV_SCRATCH];
  for (int i = 0; i < XSListCount(n.assignments); ++i) {
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(XSListArg(n.assignments, i), &v);
  }
  EVEndFieldAssign();
  XSEvalChain(n.compute);
  EVSetAddFlag(false);
  *reported = false;
  if (int16_t missing = EVFieldValueMissing()) return missing;
  int16_t error = EVFieldAssignError();
  *reported = error != 0;
  return error;
}

// The records added, kept as a named set of one item.
struct KeptSet {
  SetEntry entry;
  bool open = false;

  // address: the bytes of a member item's address (8 for a record, the
  // key width for a row on a server).
  void begin(const AddNode &n, int16_t address, uint8_t server) {
    if (n.name.empty()) return;
    const int16_t files[1] = {n.fileNumber}, lengths[1] = {n.layout88}, addresses[1] = {address};
    const uint8_t servers[1] = {server};
    int16_t rc = XSSetBeginWrite(&entry, n.name.c_str(), int(n.name.size()), 1, files, lengths, addresses, servers);
    if (rc) ERRRaise(rc);
    open = rc == 0;
    entry.lastMember = -1;
  }
  // False when the member could not be written (the error raised).
  bool append(const uint8_t *item) {
    if (!open) return true;
    if (int16_t rc = XSSetAppendMember(&entry, item)) {
      ERRRaise(rc);
      return false;
    }
    entry.lastMember += 1;
    return true;
  }
  void enter() {
    if (!open) return;
    XSSetReleaseBlock();
    int16_t rc = 0;
    XSSetEnter(entry, &rc);
    if (rc) ERRRaise(rc);
  }
};

// The source of ADD ... FROM: its prepared run, and whether its item 0 is
// a document whose lines are split into the fields.
struct Source {
  TreePoolHandle root = TR_NULL_HANDLE;
  SetRunParts run;
  bool document = false;
};

// The line of the source's document member handed to the splitter.
void startLine(const Source &src) {
  const char *text = nullptr;
  int length = 0;
  if (!src.document || !XSDocLine(src.root, 0, &text, &length)) return;
  const OutputSettings &set = XSSettings();
  EVSetInputLine(text, 1, set.delimiter, 1, set.enclosing, set.lineFeedLength, set.lineFeedText);
}

// The prompt of a member: the heading line of the prompt list and ":".
void prompt(const char *heading) {
  if (!heading) return;
  CHNWriteLineFlush(&RTOutputChannel(), heading);
  CHNWriteLineFlush(&RTOutputChannel(), ":");
}

}  // namespace

int16_t XSAdd(TreePoolHandle node, TreePoolHandle *) {
  AddNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  XSSetMemberCount(0);
  if (TRCurrentContext()->group != 0) {
    if (int16_t rc = XSEntityRight(uint16_t(n.access), n.ownerUser, n.ownerGroup, XS_RIGHT_READ | XS_RIGHT_ADD))
      return rc;
  }
  // A server target: the rows go to the server through its INSERT.
  const TreePoolHandle insert = n.serverStatement;
  const bool server = insert != TR_NULL_HANDLE;
  ServerDmlInfo target;
  if (server && !XSServerDmlInfo(insert, &target)) {
    ERRRaise(EC_SERVER_NOT_CONNECTED);
    return XS_GROUP1;
  }
  XSResetProcessed();
  XSSetRecordLimit(n.count, kAddLimit);
  int32_t limit = n.source == TR_NULL_HANDLE ? 1 : XSRecordLimit();
  // The record buffer: every field null until assigned.
  int length = n.layout88 > 0 ? n.layout88 : 1;
  int room = std::max<int>(length, n.layout90);
  uint8_t *record = EVStmtAlloc(nullptr, room + 1);
  if (!record) return XS_GROUP1;
  ++record;
  applyFieldRights(n.assignments);
  Source src;
  if (n.source != TR_NULL_HANDLE) {
    src.root = XSSetPrepare(n.source, &src.run);
    if (src.root == TR_NULL_HANDLE) return XS_GROUP1;
    SetView v;
    src.document = v.load(src.root) && v.fileNumber(0) == SetSpecHeader::kDocumentNotCompiled;
  }
  int context = targetContext(n.assignments);
  uint8_t *slots[1] = {record};
  EVBindNode(n.assignments, nullptr, context, slots, nullptr, 1);
  EVBindNode(n.compute, nullptr, context, slots, nullptr, 1);
  if (src.root != TR_NULL_HANDLE) {
    XSBindToMembers(n.assignments, src.run);
    XSBindToMembers(n.compute, src.run);
  }
  XSBindIndexKeys(n.indexChain, context, slots, slots, 1);
  if (server) {
    ServerDmlBinding binding{context, slots, nullptr, 1};
    if (XSServerDmlPrepare(insert, ServerDml::Insert, binding) != 0) {
      if (src.root != TR_NULL_HANDLE) XSSetRelease(src.root);
      return XS_GROUP1;
    }
  }
  TreePoolHandle packList = n.recordIds;

  // The new record's member item: this database, a record; or the
  // server's row, addressed by its key.
  const int16_t addressLength = server ? target.keyWidth : int16_t(XS_ADDRESS_BYTES);
  std::vector<uint8_t> itemBytes(size_t(XS_ITEM_HEADER + std::max<int>(addressLength, XS_ADDRESS_BYTES)), 0);
  uint8_t *item = itemBytes.data();
  item[0] = server ? target.server : kLocalServer;
  item[1] = VAL_STATE_VALUE;
  uint8_t *items[1] = {item};
  char name[AR_NAME_SIZE] = {};
  ESFILE file;
  if (!server) {
    int16_t rc = ARDbFileName(name, n.fileNumber, n.directory);
    if (rc == 0) rc = EIOOpen(name, 0, kRecordMode, &file);
    if (rc) {
      ERRPushText(5, name);
      ERRRaise(rc);
      return XS_GROUP1;
    }
  }
  const OutputSettings &set = XSSettings();
  const char *heading = nullptr;
  if (n.columns != TR_NULL_HANDLE) {
    int headingLength = 0;
    heading = XSHeadingLine(n.columns, 1, set.columnSpacing, &headingLength, set.inputFormat);
  }
  const int16_t modes[1] = {kRecordMode};
  int16_t result = server ? int16_t(0) : XSIndexOpen(n.indexChain, modes, 1, false);
  if (result == 0 && src.root != TR_NULL_HANDLE) {
    result = XSSetOpen(src.root);
    if (result) ERRRaise(result);
  }
  if (result == 0 && !server) result = XSChangeHook(&file, XS_CHANGE_BEFORE);
  KeptSet kept;
  if (result == 0) kept.begin(n, addressLength, item[0]);
  int32_t added = 0;
  for (int32_t i = 0; result == 0 && i < limit && !RTBreakFlag(); ++i) {
    if (src.root != TR_NULL_HANDLE) {
      prompt(heading);
      if (!XSSetRunOnce(src.root)) break;
      std::memset(record - 1, VAL_STATE_NULL, size_t(room + 1));
      startLine(src);
    } else {
      std::memset(record - 1, VAL_STATE_NULL, size_t(room + 1));
    }
    bool reported = false;
    int16_t status = assign(n, &reported);
    EVEndInputLine();
    if (server) {
      // A row refused by its values or as a duplicate on the server is
      // reported as 8007 and the statement goes on; any other failure of
      // the INSERT (raised) ends it.
      if (status != 0) {
        if (!reported) ERRRaise(EC_RECORD_REFUSED);
        continue;
      }
      status = XSServerDmlRun(insert, ServerDml::Insert);
      if (status == EC_DUPLICATE_KEY) {
        ERRRaise(EC_RECORD_REFUSED);
        continue;
      }
      if (status != 0) {
        result = status;
        break;
      }
      if (kept.open) XSAddServerAddress(insert, item);
      if (!kept.append(item)) {
        result = EC_RECORD_REFUSED;
        break;
      }
      XSSetMemberCount(++added);
      if (set.showProcessed) XSShowProcessed(false);
      continue;
    }
    RecordAddress address;
    result = RCWriteRecord(&file, &address, record, length, packList, 1);
    if (result) {
      ERRPushText(5, name);
      ERRRaise(result);
      break;
    }
    RAPut(item + XS_ITEM_ADDRESS, address);
    bool keyFailed = false;
    if (status == 0) {
      status = XSIndexAddKeys(n.indexChain, items, 1, XS_ALL_ITEMS);
      keyFailed = status != 0;
    }
    if (status == EC_DEADLOCK) {
      result = status;
      break;
    }
    if (keyFailed && !XSIsKeyRefusal(status)) {
      // The index could not take the key for a storage reason, raised with
      // its code: the record goes again and the load ends with that code.
      if (int16_t d = EIODelete(&file, address)) ERRRaise(d);
      result = status;
      break;
    }
    if (status) {
      // The record is refused: it goes again (its keys never went in), and
      // the load goes on. A missing value or a duplicate key is reported as
      // 8007; an error of its values was reported when it was raised.
      if (!reported) ERRRaise(EC_RECORD_REFUSED);
      if (int16_t d = EIODelete(&file, address)) {
        ERRRaise(d);
        result = d;
      }
      continue;
    }
    if (!kept.append(item)) {
      result = EC_RECORD_REFUSED;
      break;
    }
    XSSetMemberCount(++added);
    if (set.showProcessed) XSShowProcessed(false);
  }
  EVEndInputLine();
  if (set.showProcessed) XSShowProcessed(true);
  if (src.root != TR_NULL_HANDLE) XSSetRelease(src.root);
  kept.enter();
  if (server) {
    XSServerDmlRelease(insert);
    return XS_GROUP1;
  }
  XSIndexClose(n.indexChain);
  if (result == 0) {
    int16_t hook = XSChangeHook(&file, XS_CHANGE_AFTER);
    if (hook == 0) hook = XSFlushHook(&file);
    if (hook) ERRRaise(hook);
  }
  int16_t fileClosed = EIOClose(&file);
  if (fileClosed) {
    ERRPushText(5, name);
    ERRRaise(fileClosed);
  }
  return XS_GROUP1;
}
