// Preparing, opening, fetching and releasing a set run; null items, flag
// arrays, record limits and the progress line (see set_eval.h).
#include "interpreter/sets/set_eval.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/values/bytes.h"
#include "interpreter/sets/document_scan.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/start/fast_paths.h"
#include "storage/files/file_names.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "storage/records/record_io.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/index_lookup.h"
#include "interpreter/sets/outer_join.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sets/server_rows.h"
#include "interpreter/sets/sort_node.h"
#include "interpreter/sys_vars.h"

namespace {

// Fills the record of a null item in XSMakeNull, unless the item is a document, whose line is
// blanked instead.
constexpr uint8_t kNullByte = 3;
// XSSetPrepare refuses a set with more items than this, so the fixed arrays in XSBindWithMarks and
// XSBeginNamedSet can be indexed up to v.n without a further check.
constexpr int kMaxItems = XS_MAX_ITEMS;
// The longest object a fresh page of the statement region holds.
constexpr int kPageRoom = TR_PAGE_SIZE - TR_PAGE_HEADER;
// One value shared by all runs: XSSetRecordLimit stores it, and XSRecordLimit hands out a
// reference through which callers can change it.
int32_t recordLimit = 0;

TreePoolHandle alloc(int size) {
  TreePool *pool = TRCurrentPool();
  return TRAlloc(1, size, &pool->front1);
}

bool isAccess(int16_t code) { return code >= XS_SCAN_STEP && code <= XS_DOCUMENT_STEP; }

// The node of a chain after handle h (its second word).
TreePoolHandle nextOf(TreePoolHandle h) { return TreePoolHandle(NDWord(h, 2)); }

// A node whose bytes cannot be had gives -1, which the chain walks below take as the end of the
// chain.
int16_t codeOf(TreePoolHandle h) {
  const uint8_t *p = XSBytes(h, 2);
  return p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
}

// The condition word of an access or filter node.
int conditionOffset(int16_t code) { return code == XS_FILTER ? FilterNode::kCondition : RetrievalStep::kPredicate; }

int nodeSize(int16_t code) {
  switch (code) {
    case XS_FILTER: return FilterNode::kSize;
    case XS_SCAN_STEP: return RetrievalStep::kScanSize;
    case XS_SET_SCAN_STEP: return RetrievalStep::kSetScanFixed;
    default: return RetrievalStep::kDocumentSize;
  }
}

// Access and filter nodes: requested flags, their condition bound.
bool bindAccess(TreePoolHandle h, int16_t code, const SetView &v) {
  uint8_t *p = XSBytes(h, nodeSize(code));
  if (!p) return false;
  // XSFlagsNew starts every flag off, and the binding then turns on the items the condition reads.
  // The node's array therefore names exactly the items that its own condition needs.
  TreePoolHandle flags = XSFlagsNew(v.n);
  if (flags == TR_NULL_HANDLE) return false;
  BYTPut16LE(p + XS_NODE_REQUESTED, flags);
  XSBindWithMarks(TreePoolHandle(BYTGet16LE(p + conditionOffset(code))), v, XSBytes(flags, v.n));
  return true;
}

// Element i of an int16 array of the header (0 when it has none).
int16_t headerWord(TreePoolHandle array, int i) {
  // Asks for enough bytes to reach the end of element i, so an absent or too short array reads as
  // 0: element 3 needs 8 bytes and lies at offset 6.
  const uint8_t *p = XSBytes(array, 2 * (i + 1));
  return p ? int16_t(BYTGet16LE(p + 2 * i)) : int16_t(0);
}

// Item i of the header as the run reads it, its buffer length included.
SetItemLayout itemLayout(const SetSpecHeader &h, int i) {
  SetItemLayout l{};
  l.file = headerWord(h.fileNumbers, i);
  l.directory = headerWord(h.directories, i);
  l.length = headerWord(h.recordLengths, i);
  l.room = headerWord(h.recordRooms, i);
  l.list = TreePoolHandle(headerWord(h.fieldLists, i));
  // Without a server array the item counts as server 1, the number XSSetOpen requires before it
  // opens a file itself.
  const uint8_t *server = XSBytes(h.servers, i + 1);
  l.server = server ? server[i] : uint8_t(1);
  // The buffer takes the larger of length and room, and at least 2 bytes: length 40 with room 64
  // gives 64, and 0 with 0 gives 2. The minimum matters because XSFetchMemberRecords copies two
  // bytes into the record of an item with file -1. A document not yet compiled takes the line
  // length from the settings, whatever its header says.
  int length = l.length, room = l.room;
  if (l.file == SetSpecHeader::kDocumentNotCompiled) length = room = XSSettings().documentLineLength;
  if (room > length) length = room;
  l.bufferLength = length < 2 ? 2 : length;
  return l;
}

bool isDocument(int16_t file) {
  return file == SetSpecHeader::kDocumentNotCompiled || file == SetSpecHeader::kDocumentCompiled;
}

// A record buffer: in the statement region while it fits a page, else from
// the heap (its word 511); null after a refusal. A document's line is
// preceded by a state byte 1.
uint8_t *recordBuffer(int length, uint8_t *word, bool document) {
  // The state byte counts towards the size: a document line of exactly kPageRoom bytes needs one
  // byte more and goes to the heap, while a plain record of that length still fits the page.
  int lead = document ? 1 : 0;
  uint8_t *b = nullptr;
  if (length + lead > kPageRoom) {
    BYTPut16LE(word, TR_NULL_HANDLE);
    b = XSHeapRecordBuffer(length + lead);
  } else {
    TreePoolHandle h = alloc(length + lead);
    BYTPut16LE(word, h);
    b = XSBytes(h, length + lead);
  }
  if (!b || !document) return b;
  // The caller gets the address after the state byte, so the record pointer of a document is one
  // past the start of its allocation.
  b[0] = VAL_STATE_VALUE;
  std::memset(b + 1, ' ', size_t(length));
  return b + 1;
}

}  // namespace

namespace {

// The views loaded in this pool generation, by root handle: a set run loads
// its view at every member, and the handles of the root, its member buffer
// and its layout hold while the generation stays (the words that link them
// are compared again at each use; the layout's fields are always read anew).
struct KeptView {
  // The raw pointers below belong to this generation of the pool and must not be followed once
  // TRGeneration has moved on.
  uint32_t generation = 0;
  TreePoolHandle root = TR_NULL_HANDLE, members = TR_NULL_HANDLE, layout = TR_NULL_HANDLE;
  uint8_t *rootBytes = nullptr, *memberBytes = nullptr;
  SetLayout *l = nullptr;
};
// Each handle has one slot, its value modulo 16: handles 5 and 21 share slot 5, and loading one
// displaces the other. A displaced view costs a full load and nothing else.
constexpr int kKeptViews = 16;
KeptView keptViews[kKeptViews];

// The order of the tests matters: generation and root are compared first, so that a stale or still
// empty slot ends the expression before its pointers are followed.
bool stillLinked(const KeptView &k, TreePoolHandle h) {
  return k.generation == TRGeneration() && k.root == h && BYTGet16LE(k.rootBytes) == XS_SET_EVAL &&
         BYTGet16LE(k.rootBytes + XS_ROOT_MEMBERS) == k.members &&
         BYTGet16LE(k.memberBytes + XS_MB_LAYOUT) == k.layout && k.l->root == h && k.l->members == k.memberBytes;
}

}  // namespace

// A kept view is used while its links still hold; otherwise the handles are followed from the root
// to the member buffer and on to the layout. The view holds pointers into the run's own memory, so
// flags written through one view are seen by the next.
bool SetView::load(TreePoolHandle h) {
  KeptView *kept = RTFastPaths() ? &keptViews[h % kKeptViews] : nullptr;
  SetLayout *l = nullptr;
  if (kept && stillLinked(*kept, h)) {
    root = kept->rootBytes;
    members = kept->memberBytes;
    l = kept->l;
  } else {
    // XSSetEvalOf may turn a sort node into the set-evaluation node behind it. Such a view is not
    // kept, because the slot was chosen by the handle asked for and stillLinked compares that
    // handle with the root.
    TreePoolHandle asked = h;
    h = XSSetEvalOf(h);
    root = XSBytes(h, SetEvalNode::kSize);
    if (!root || BYTGet16LE(root) != XS_SET_EVAL) return false;
    TreePoolHandle membersHandle = TreePoolHandle(BYTGet16LE(root + XS_ROOT_MEMBERS));
    members = XSBytes(membersHandle, XS_MB_SIZE);
    if (!members) return false;
    TreePoolHandle layoutHandle = TreePoolHandle(BYTGet16LE(members + XS_MB_LAYOUT));
    l = reinterpret_cast<SetLayout *>(XSBytes(layoutHandle, int(sizeof(SetLayout))));
    // The layout must point back to this root and this member buffer; XSSetPrepare writes both
    // pointers, so a layout belonging to another run is refused.
    if (!l || l->root != h || l->members != members) return false;
    if (kept && asked == h) *kept = KeptView{TRGeneration(), h, membersHandle, layoutHandle, root, members, l};
  }
  rootHandle = h;
  header = l->header;
  n = l->n;
  requested = l->requested;
  read = l->read;
  stack = l->stack;
  files = l->files;
  opened = l->opened;
  records = l->records;
  items = l->items;
  modes = l->modes;
  layout = l->item;
  run = l;
  return true;
}

int16_t SetView::word(TreePoolHandle array, int i) const { return headerWord(array, i); }

const SetItemLayout &SetView::at(int i) const {
  // An index out of range gets this shared entry instead of a read beyond the array; being static,
  // it outlives the call that returns it.
  static const SetItemLayout none{nullptr, 0, 0, 0, 0, 0, 0, 1};
  return i >= 0 && i < n ? layout[i] : none;
}

int16_t SetView::top() const { return int16_t(BYTGet16LE(root + XS_ROOT_TOP)); }
void SetView::setTop(int16_t t) const { BYTPut16LE(root + XS_ROOT_TOP, uint16_t(t)); }
TreePoolHandle SetView::stackAt(int i) const {
  return i >= 0 && i < n ? TreePoolHandle(BYTGet16LE(stack + 2 * i)) : TR_NULL_HANDLE;
}
void SetView::push(TreePoolHandle node) const {
  int16_t t = top();
  // The stack has one word per item. With n = 3 and the top at 2, t + 1 is 3 and the push is
  // dropped rather than written past the end.
  if (t + 1 >= n) return;
  BYTPut16LE(stack + 2 * (t + 1), node);
  setTop(int16_t(t + 1));
}

TreePoolHandle XSFlagsNew(int n) {
  TreePoolHandle h = alloc(n);
  uint8_t *p = XSBytes(h, n);
  if (!p) {
    ERRRaise(EC_NO_MEMORY);
    return TR_NULL_HANDLE;
  }
  // XS_FLAG_OFF is 2, not 0, so a flag that is off still tests true; compare these bytes with
  // XS_FLAG_ON. The opened flags differ, being plain 0 or 1.
  std::memset(p, XS_FLAG_OFF, size_t(n));
  return h;
}

int XSAlignPad(int offset, uint8_t type) {
  // The outer remainder turns a full step into no padding. For VAL_LONGINT, offset 5 gives 4 - 1 =
  // 3 and offset 8 gives 4 % 4 = 0. Types other than the two integers align to 8.
  int to = type == VAL_INT ? 2 : type == VAL_LONGINT ? 4 : 8;
  return (to - offset % to) % to;
}

int XSContextOf(const SetView &v) {
  TreePoolHandle first = TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kFirstStep));
  if (!isAccess(codeOf(first))) return 0;
  return NDWord(first, RetrievalStep::kFirstSlot) / 20;
}

void XSBindWithMarks(TreePoolHandle expression, const SetView &v, uint8_t *marks, ValueDescriptor *type) {
  // With no expression, the marks and the caller's type are left as they were.
  if (expression == TR_NULL_HANDLE) return;
  uint8_t *slots[kMaxItems] = {};
  for (int i = 0; i < v.n; ++i) slots[i] = v.record(i);
  uint8_t bound[kMaxItems] = {};
  ValueDescriptor typed{};
  EVBindNode(expression, type ? type : &typed, XSContextOf(v), slots, bound, v.n);
  // Marks are only turned on here, never off, so several expressions bound with the same array add
  // up to the union of the items they read.
  if (marks)
    for (int i = 0; i < v.n; ++i)
      if (bound[i]) marks[i] = XS_FLAG_ON;
}

// Operator nodes are prepared by their own modules and return early. For a code-21 chain the
// buffers come first, then the layout and the words that link them, then the binding of the steps,
// which needs the record addresses, and last the reset to a fresh state. A failure part way
// returns the null handle.
TreePoolHandle XSSetPrepare(TreePoolHandle chain, SetRunParts *run) {
  XSFreeEndedSorts();
  XSFreeEndedLookups();
  XSFreeEndedOperators();
  TreePoolHandle prepared = TR_NULL_HANDLE;
  bool operatorNode = true;
  switch (codeOf(chain)) {
    case XS_ORDER:
      return XSPrepareOrder(chain, run);
    case XS_KEEP:
      prepared = XSProjectionPrepare(chain);
      break;
    case XS_GROUP:
      prepared = XSGroupPrepare(chain);
      break;
    case XS_DISTINCT:
      prepared = XSDistinctPrepare(chain);
      break;
    case XS_SET_ALGEBRA:
      prepared = XSSetOperationPrepare(chain);
      break;
    default:
      operatorNode = false;
      break;
  }
  if (operatorNode) {
    if (prepared != TR_NULL_HANDLE && run) XSSetParts(prepared, run);
    return prepared;
  }
  SetEvalNode node;
  SetSpecHeader header;
  uint8_t *root = XSBytes(chain, SetEvalNode::kSize);
  if (!root || !SetEvalNode::decode(root, NDRoom(chain), node) || NDLoad(node.header, header) != 0) {
    NDReportBad(chain);
    return TR_NULL_HANDLE;
  }
  // The header stores the count less one, so 0 means a single item. The upper bound also protects
  // the layout's item array and the fixed arrays used in binding.
  int n = header.itemsMinus1 + 1;
  if (n < 1 || n > kMaxItems) {
    NDReportBad(chain);
    return TR_NULL_HANDLE;
  }
  auto fail = [] {
    ERRRaise(EC_NO_MEMORY);
    return TR_NULL_HANDLE;
  };
  // Frees the heap blocks of statements that have ended before this run asks for its own.
  XSFreeEndedRecordBuffers();
  XSFreeEndedDocuments();
  TreePoolHandle members = alloc(XS_MB_SIZE), layout = alloc(int(sizeof(SetLayout)));
  TreePoolHandle files = alloc(int(sizeof(ESFILE)) * n);
  TreePoolHandle opened = alloc(n), records = alloc(2 * n), items = alloc(XS_ITEM_BYTES * n), modes = alloc(2 * n);
  TreePoolHandle stack = alloc(2 * n);
  TreePoolHandle requested = XSFlagsNew(n), read = XSFlagsNew(n);
  uint8_t *mb = XSBytes(members, XS_MB_SIZE), *lp = XSBytes(layout, int(sizeof(SetLayout)));
  auto *f = reinterpret_cast<ESFILE *>(XSBytes(files, int(sizeof(ESFILE)) * n));
  if (!mb || !lp || !f || !XSBytes(opened, n) || !XSBytes(records, 2 * n) || !XSBytes(items, XS_ITEM_BYTES * n) ||
      !XSBytes(modes, 2 * n) || !XSBytes(stack, 2 * n) || requested == TR_NULL_HANDLE || read == TR_NULL_HANDLE)
    return fail();
  // The region hands out raw bytes, so each ESFILE has to be constructed in place before it is
  // used.
  for (int i = 0; i < n; ++i) new (&f[i]) ESFILE();
  BYTPut16LE(mb + XS_MB_COUNT, uint16_t(n));
  BYTPut16LE(mb + XS_MB_FILES, files);
  BYTPut16LE(mb + XS_MB_OPENED, opened);
  BYTPut16LE(mb + XS_MB_RECORDS, records);
  BYTPut16LE(mb + XS_MB_ITEMS, items);
  BYTPut16LE(mb + XS_MB_MODES, modes);
  BYTPut16LE(mb + XS_MB_LAYOUT, layout);
  BYTPut16LE(root + XS_ROOT_MEMBERS, members);
  BYTPut16LE(root + XS_ROOT_REQUESTED, requested);
  BYTPut16LE(root + XS_ROOT_READ, read);
  BYTPut16LE(root + XS_ROOT_STACK, stack);
  auto *l = new (lp) SetLayout();
  // The root and members fields are what SetView::load checks, so both must be set before the load
  // further down.
  l->root = chain;
  l->n = int16_t(n);
  l->members = mb;
  l->header = header;
  l->requested = XSBytes(requested, n);
  l->read = XSBytes(read, n);
  l->stack = XSBytes(stack, 2 * n);
  l->opened = XSBytes(opened, n);
  l->records = XSBytes(records, 2 * n);
  l->items = XSBytes(items, XS_ITEM_BYTES * n);
  l->modes = XSBytes(modes, 2 * n);
  l->files = f;
  for (int i = 0; i < n; ++i) {
    l->item[i] = itemLayout(header, i);
    l->item[i].record = recordBuffer(l->item[i].bufferLength, l->records + 2 * i, isDocument(l->item[i].file));
    if (!l->item[i].record) return fail();
  }
  SetView v;
  if (!v.load(chain)) return fail();
  for (TreePoolHandle h = node.firstStep; h != TR_NULL_HANDLE; h = nextOf(h)) {
    int16_t code = codeOf(h);
    if ((isAccess(code) || code == XS_FILTER) && !bindAccess(h, code, v)) return fail();
    // The callee has raised its error by the time it gives false, so this returns directly instead
    // of going through fail, which would raise again.
    if (isAccess(code) && !XSServerPrepareNode(v, h, code)) return TR_NULL_HANDLE;
    if (code < 0) break;
  }
  if (!XSDocPrepare(v)) return TR_NULL_HANDLE;
  if (!XSOuterPrepare(chain)) return TR_NULL_HANDLE;
  XSSetReset(chain);
  if (run) XSSetParts(chain, run);
  return chain;
}

bool XSSetParts(TreePoolHandle root, SetRunParts *run) {
  // The handle stored is the one passed in, even when it is a sort node, so later calls made with
  // run.root still go through the sort. Items and context come from the set-evaluation node behind
  // it.
  SetView v;
  if (!v.load(root)) return false;
  run->root = root;
  run->items = v.n;
  run->context = XSContextOf(v);
  return true;
}

void XSBindToMembers(TreePoolHandle expression, const SetRunParts &run) {
  // A projection that accepts the expression binds it itself; otherwise the expression is bound to
  // the record buffers, and the items it reads become requested by the root.
  if (XSProjectionBind(run.root, expression)) return;
  SetView v;
  if (v.load(run.root)) XSBindWithMarks(expression, v, v.requested);
}

void XSRequestAll(TreePoolHandle root) {
  SetView v;
  if (v.load(root)) std::memset(v.requested, XS_FLAG_ON, size_t(v.n));
}

void XSSetReset(TreePoolHandle root) {
  XSOperatorReset(root);
  // The input of an operator is reset before the view is loaded, so it is reached even when the
  // operator's own root has no view.
  if (TreePoolHandle input = XSPlanInput(root); input != TR_NULL_HANDLE) XSSetReset(input);
  SetView v;
  if (!v.load(root)) return;
  XSSortReset(root);
  v.setState(XS_NODE_FRESH);
  v.setTop(-1);
  TreePoolHandle first = TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kFirstStep));
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE; h = nextOf(h)) {
    int16_t code = codeOf(h);
    if (code < 0) break;
    if (code != XS_FILTER)
      if (uint8_t *p = XSBytes(h, XS_NODE_STATE + 1)) p[XS_NODE_STATE] = 0;
  }
}

// Inputs are opened first, then server statements, then files, and the first error ends the
// opening. What was opened by then stays open, so the caller must call XSSetRelease after a
// failure too, as XSSetCondition does.
int16_t XSSetOpen(TreePoolHandle root) {
  if (TreePoolHandle input = XSPlanInput(root); input != TR_NULL_HANDLE)
    if (int16_t rc = XSSetOpen(input)) return rc;
  SetView v;
  if (!v.load(root)) return 0;
  if (XSHooks().sqlOpenServerStatements) {
    TreePoolHandle first = TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kFirstStep));
    for (TreePoolHandle h = first; h != TR_NULL_HANDLE; h = nextOf(h)) {
      int16_t code = codeOf(h);
      if (code < 0) break;
      if (code != XS_SCAN_STEP && code != XS_SET_SCAN_STEP) continue;
      const uint8_t *p = XSBytes(h, RetrievalStep::kServerItem + 2);
      TreePoolHandle server = p ? TreePoolHandle(BYTGet16LE(p + RetrievalStep::kServerItem)) : TR_NULL_HANDLE;
      if (server != TR_NULL_HANDLE)
        if (int16_t rc = XSHooks().sqlOpenServerStatements(server)) return rc;
    }
  }
  if (int16_t rc = XSServerOpen(v)) return rc;
  for (int i = 0; i < v.n; ++i) {
    int16_t file = v.fileNumber(i);
    // Skips items without a numbered file, items of another server and server rows. Testing the
    // opened flag lets a second call pass over files that are open already.
    if (file < 0 || v.opened[i] || v.server(i) != 1 || XSIsServerItem(v, i)) continue;
    char name[AR_NAME_SIZE];
    int16_t rc = ARDbFileName(name, file, v.directory(i));
    if (rc == 0) rc = EIOOpen(name, 0, int16_t(BYTGet16LE(v.modes + 2 * i)), &v.files[i]);
    if (rc != 0) return rc;
    // Set only after a successful open, so that XSSetRelease closes just the files that really
    // opened.
    v.opened[i] = 1;
  }
  return 0;
}

void XSSetRelease(TreePoolHandle root) {
  XSOperatorReset(root);
  if (TreePoolHandle input = XSPlanInput(root); input != TR_NULL_HANDLE) XSSetRelease(input);
  SetView v;
  if (!v.load(root)) return;
  XSSortReset(root);
  XSCloseLookups(TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kFirstStep)));
  XSDocClose(v);
  XSServerRelease(v);
  for (int i = 0; i < v.n; ++i) {
    if (!v.opened[i]) continue;
    // Cleared before the close, so a file whose close fails is not closed again by a later
    // release. The error is raised rather than returned, and the remaining files are still closed.
    v.opened[i] = 0;
    if (int16_t rc = EIOClose(&v.files[i])) ERRRaise(rc);
    v.files[i] = ESFILE();
  }
}

int16_t XSSetReopen(TreePoolHandle root) {
  XSSetRelease(root);
  return XSSetOpen(root);
}

uint8_t XSSetState(TreePoolHandle root) {
  const uint8_t *p = XSBytes(root, SetEvalNode::kSize);
  // A root that cannot be read counts as ended, which makes XSSetRunOnce report no member instead
  // of running it.
  return p ? p[XS_ROOT_STATE] : uint8_t(XS_NODE_ENDED);
}

bool XSSetRunOnce(TreePoolHandle root) {
  // An ended set is not executed again, since a step called after its end starts over. After the
  // execution the root's state alone tells whether a member was delivered.
  if (XSSetState(root) == XS_NODE_ENDED) return false;
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(root, &out);
  return XSSetState(root) != XS_NODE_ENDED;
}

void XSMakeNull(const SetView &v, int i) {
  uint8_t *item = v.item(i);
  item[1] = XS_ITEM_NULL;
  BYTPut32LE(item + 4, uint32_t(XS_NULL_BLOCK));
  BYTPut16LE(item + 8, 0);
  bool document = isDocument(v.fileNumber(i));
  if (uint8_t *r = v.record(i)) std::memset(r, document ? ' ' : kNullByte, size_t(v.bufferLength(i)));
  if (uint8_t *key = v.run ? XSBytes(v.run->keyBuffer[i], 4) : nullptr) BYTPut32LE(key, uint32_t(XS_NULL_BLOCK));
  // Marking the item read keeps XSFetchMemberRecords from fetching over the null record.
  v.read[i] = XS_FLAG_ON;
}

void XSNullItems(TreePoolHandle root, int first, int count) {
  SetView v;
  if (!v.load(root)) return;
  // The range is clipped to the set: first 2 and count 5 with 4 items makes items 2 and 3 null.
  for (int i = first; i < first + count && i < v.n; ++i)
    if (i >= 0) XSMakeNull(v, i);
}

int16_t XSReadByAddress(const SetView &v, int i) {
  uint8_t *r = v.record(i);
  if (!r || !v.opened[i]) return EC_NO_RECORD;
  // Counted before the read, so a read that fails is counted as well.
  ++XSRecordsRead();
  RecordAddress at;
  at.TblockNum = int32_t(BYTGet32LE(v.item(i) + 4));
  at.TOffset = int16_t(BYTGet16LE(v.item(i) + 8));
  // A local copy is passed by address, so the layout's buffer length is unaffected if the read
  // changes it.
  int32_t length = v.bufferLength(i);
  TreePoolHandle list = v.fieldList(i);
  return RCReadRecord(&v.files[i], &at, r, &length, list == 0 ? TR_NULL_HANDLE : list, 1);
}

int16_t XSFetchMemberRecords(TreePoolHandle root) {
  SetView v;
  if (!v.load(root)) return 0;
  if (v.fileNumber(0) == -4) return 0;
  for (int i = 0; i < v.n; ++i) {
    uint8_t *item = v.item(i);
    int16_t file = v.fileNumber(i);
    // Such an item has no record to read: its two bytes at offset 8 of the member are copied on
    // every call, whatever the flags say.
    if (file == -1) {
      if (uint8_t *r = v.record(i)) std::memcpy(r, item + 8, 2);
      continue;
    }
    if (v.requested[i] != XS_FLAG_ON || v.read[i] == XS_FLAG_ON) continue;
    // Either sign is enough to count as present; an item is null only if its header does not say
    // present and its block is XS_NULL_BLOCK.
    bool present = item[1] == XS_ITEM_PRESENT || int32_t(BYTGet32LE(item + 4)) != XS_NULL_BLOCK;
    if (!present || (file < 0 && !isDocument(file))) {
      XSMakeNull(v, i);
      continue;
    }
    int16_t rc = file < 0 ? XSDocReadAgain(v, i) : XSIsServerItem(v, i) ? XSFetchStatementRow(v, i) : XSReadByAddress(v, i);
    // A missing record is raised as XS_ERR_DELETED_RECORD, but the set goes on with the item made
    // null. Any other error ends the set, so the next XSSetRunOnce gives false.
    if (rc == EC_NO_RECORD) {
      ERRRaise(XS_ERR_DELETED_RECORD);
      XSMakeNull(v, i);
      continue;
    }
    if (rc != 0) {
      v.setState(XS_NODE_ENDED);
      return rc;
    }
    v.read[i] = XS_FLAG_ON;
  }
  return 0;
}

uint8_t *XSMemberItem(TreePoolHandle root, int item) {
  SetView v;
  return v.load(root) && item >= 0 && item < v.n ? v.item(item) : nullptr;
}

uint8_t *XSRecordBuffer(TreePoolHandle root, int item) {
  SetView v;
  return v.load(root) && item >= 0 && item < v.n ? v.record(item) : nullptr;
}

int XSRecordBufferLength(TreePoolHandle root, int item) {
  SetView v;
  return v.load(root) && item >= 0 && item < v.n && v.record(item) ? v.bufferLength(item) : 0;
}

// The caller supplies a buffer with room for the whole member. Two plain items take 24 bytes; a
// server item adds as many as its own writer reports, so offsets must be accumulated and not
// computed from the index.
int XSMemberBytes(TreePoolHandle root, uint8_t *out) {
  SetView v;
  if (!v.load(root)) return 0;
  int at = 0;
  for (int i = 0; i < v.n; ++i) {
    if (XSIsServerItem(v, i)) {
      at += XSServerMemberBytes(v, i, out + at);
      continue;
    }
    std::memcpy(out + at, v.item(i), XS_ITEM_BYTES);
    at += XS_ITEM_BYTES;
  }
  return at;
}

int16_t XSBeginNamedSet(TreePoolHandle root, const char *name, SetEntry *entry) {
  SetView v;
  if (!v.load(root)) return 0;
  int16_t files[kMaxItems], lengths[kMaxItems], addresses[kMaxItems];
  uint8_t servers[kMaxItems];
  for (int i = 0; i < v.n; ++i) {
    files[i] = v.fileNumber(i);
    lengths[i] = v.recordLength(i);
    // A server item's address is as wide as its key group, matching what XSMemberBytes later
    // writes for it.
    addresses[i] = XSIsServerItem(v, i) ? v.run->keyWidth[i] : int16_t(XS_ADDRESS_BYTES);
    servers[i] = v.server(i);
  }
  int16_t rc = XSSetBeginWrite(entry, name, int(strnlen(name, XS_KEY_ROOM)), v.n, files, lengths, addresses, servers);
  // The result of a set operation is laid out as its first source.
  XSSetOperationSignatures(root, &entry->signatureA, &entry->signatureB);
  return rc;
}

void XSSetRecordLimit(TreePoolHandle limit, int32_t byDefault) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(limit, &v);
  if (v.state != VAL_STATE_VALUE) {
    recordLimit = 0;
    return;
  }
  int32_t n = 0;
  ValueDescriptor out{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(&n)};
  VALConvert(&v, &out);
  // Only a negative value takes the default: with byDefault 100, -1 gives 100, 0 stays 0 and 25
  // stays 25.
  recordLimit = n < 0 ? byDefault : n;
}

int32_t &XSRecordLimit() { return recordLimit; }

void XSResetProcessed() { EVSetCellInt32(SV_MEMBER_COUNT, 0); }

void XSShowProcessed(bool force) {
  int32_t count = EVCellInt32(SV_MEMBER_COUNT);
  // An interval of 0 or less becomes 1, which also avoids a division by zero below. With an
  // interval of 10, count 20 is shown and 25 is not, unless forced.
  int interval = XSSettings().processedInterval > 0 ? XSSettings().processedInterval : 1;
  if (!force && count % interval != 0) return;
  // The carriage returns let the next report overwrite this one in place; without a newline the
  // text could stay in the buffer, hence the flush.
  std::printf("\r%5ld processed.\r", long(count));
  if (force) std::printf("\n");
  std::fflush(stdout);
}
