// The set operations of FIND (UNION 3, INTERSECT 4, MINUS 5) over named
// sets of one layout (see plan_ops.h). The members of the source sets are
// read one set after another (the source reading of code 38), numbered in
// arrival order and sorted by their items (the set operation of code 36):
// equal members lie together, in arrival order. Of every such group the
// operation keeps the first record: always for a union; for an intersect
// when its records came from every source set; for a minus when they all
// came from the first source. What it keeps is sorted back into arrival
// order and delivered into the view (the sorted result, code 37).
//
// Sort record of both sorts: per item the 4-byte item header and the
// address (the source set's address length), padded to a multiple of 4,
// then the int32 arrival number (from 1).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sets/sort.h"

namespace {

constexpr int kArgName = 5;
constexpr int kMaxSources = 4096;

struct SetOperationRun : OperatorRun {
  int op = ND_SET_UNION;
  std::vector<std::string> sources;
  int items = 0;
  int16_t addressLengths[XS_MAX_ITEMS] = {};
  int memberLength = 0, recordLength = 0;
  int32_t signatureA = 0, signatureB = 0;
  // Source reading.
  size_t source = 0;
  SetEntry *entry = nullptr;
  bool opened = false;
  SetReadCursor cursor;
  std::vector<int32_t> ends;  // the arrival number reached at the end of each source
  int32_t arrived = 0;
  bool missing = false;  // a source set was not found: no members at all
  std::vector<uint8_t> member;  // the member read last, in sort-record form
  // The two sorts.
  SortState bySet, byArrival;
  bool startedBySet = false, startedByArrival = false;
  std::vector<uint8_t> current, kept;
  bool currentValid = false;

  void reset() override {
    release();
    source = 0;
    entry = nullptr;
    opened = false;
    ends.clear();
    arrived = 0;
    missing = false;
    currentValid = false;
  }
  void release() {
    if (startedBySet) SRTRelease(&bySet);
    if (startedByArrival) SRTRelease(&byArrival);
    startedBySet = startedByArrival = false;
  }
  ~SetOperationRun() override { release(); }

  int32_t sequenceOf(const uint8_t *record) const { return int32_t(BYTGet32LE(record + recordLength - 4)); }
  int sourceOf(int32_t sequence) const {
    for (size_t i = 0; i < ends.size(); ++i)
      if (sequence <= ends[i]) return int(i);
    return int(ends.size());
  }
};

// The next member of the sources into run.member; false at the end of the
// last source or after an error (raised).
bool readSource(SetOperationRun &run) {
  while (run.source < run.sources.size()) {
    if (!run.opened) {
      int16_t rc = 0;
      const std::string &name = run.sources[run.source];
      run.entry = XSSetFindName(name.c_str(), &rc);
      if (!run.entry || run.entry->kind != XS_ENTRY_SET) {
        ERRPushText(kArgName, name.c_str());
        ERRRaise(rc ? rc : int16_t(EC_NO_VALUE_STORAGE));
        run.source = run.sources.size();
        run.missing = true;
        return false;
      }
      if ((rc = XSSetOpenRead(run.entry, run.items, &run.cursor)) != 0) {
        ERRRaise(rc);
        run.source = run.sources.size();
        return false;
      }
      run.opened = true;
    }
    uint8_t member[XS_SET_BLOCK];
    int16_t rc = XSSetNextMember(run.entry, &run.cursor, member);
    if (rc == 0) {
      std::memset(run.member.data(), 0, run.member.size());
      std::memcpy(run.member.data(), member, size_t(run.memberLength));
      BYTPut32LE(run.member.data() + run.recordLength - 4, uint32_t(++run.arrived));
      return true;
    }
    if (rc != XS_ERR_END_OF_SET) {
      ERRRaise(rc);
      run.source = run.sources.size();
      return false;
    }
    run.ends.push_back(run.arrived);
    run.opened = false;
    ++run.source;
  }
  return false;
}

void buildBySet(void *context, uint8_t *record) {
  auto *run = static_cast<SetOperationRun *>(context);
  std::memcpy(record, run->member.data(), run->member.size());
}
bool advanceBySet(void *context) { return readSource(*static_cast<SetOperationRun *>(context)); }

bool nextSorted(SetOperationRun &run) {
  if (SRTNext(&run.bySet) == SRT_END) return run.currentValid = false;
  std::memcpy(run.current.data(), run.bySet.current, run.current.size());
  return run.currentValid = true;
}

// The next group the operation keeps into run.kept; false at the end.
bool nextKept(SetOperationRun &run) {
  size_t m = size_t(run.memberLength);
  int sources = int(run.sources.size());
  while (run.currentValid) {
    run.kept = run.current;
    int distinct = 1, last = run.sourceOf(run.sequenceOf(run.kept.data()));
    bool onlyFirst = last == 0;
    while (nextSorted(run) && std::memcmp(run.current.data(), run.kept.data(), m) == 0) {
      int s = run.sourceOf(run.sequenceOf(run.current.data()));
      if (s != last) ++distinct;
      last = s;
      onlyFirst = onlyFirst && s == 0;
    }
    bool keep = run.op == ND_SET_UNION || (run.op == ND_SET_INTERSECT && distinct >= sources) ||
                (run.op == ND_SET_MINUS && onlyFirst);
    if (keep) return true;
  }
  return false;
}

void buildByArrival(void *context, uint8_t *record) {
  auto *run = static_cast<SetOperationRun *>(context);
  std::memcpy(record, run->kept.data(), run->kept.size());
}
bool advanceByArrival(void *context) { return nextKept(*static_cast<SetOperationRun *>(context)); }

// Both sorts run: false when nothing is kept (or a sort failed).
bool runSorts(SetOperationRun &run) {
  if (!readSource(run)) return false;
  run.bySet.recordLength = run.byArrival.recordLength = run.recordLength;
  run.bySet.compares = {SortCompare{0, int16_t(run.memberLength), VAL_CHAR},
                        SortCompare{int16_t(run.recordLength - 4), 4, VAL_LONGINT}};
  run.byArrival.compares = {SortCompare{int16_t(run.recordLength - 4), 4, VAL_LONGINT}};
  run.bySet.memory = run.byArrival.memory = 0;
  run.bySet.sortNumber = SRTNextSortNumber();
  run.startedBySet = true;
  if (SRTStart(&run.bySet) != 0) return false;
  if (SRTFinish(&run.bySet, SortFeed{&run, buildBySet, advanceBySet}) != 0 || run.missing) return false;
  run.current.assign(size_t(run.recordLength), 0);
  if (!nextSorted(run) || !nextKept(run)) return false;
  run.byArrival.sortNumber = SRTNextSortNumber();
  run.startedByArrival = true;
  if (SRTStart(&run.byArrival) != 0) return false;
  if (SRTFinish(&run.byArrival, SortFeed{&run, buildByArrival, advanceByArrival}) != 0) return false;
  // The first sort has done its work.
  SRTRelease(&run.bySet);
  run.startedBySet = false;
  return true;
}

}  // namespace

TreePoolHandle XSSetOperationPrepare(TreePoolHandle compiled) {
  SetAlgebraNode a;
  if (NDLoad(compiled, a) != 0) return TR_NULL_HANDLE;
  auto *run = new SetOperationRun;
  std::unique_ptr<OperatorRun> owned(run);
  run->op = a.op;
  int guard = 0;
  for (TreePoolHandle h = a.firstOperand; h != TR_NULL_HANDLE && guard++ < kMaxSources;
       h = TreePoolHandle(NDWord(h, RetrievalStep::kNext))) {
    std::string name;
    const uint8_t *p = NDPeek(h, RetrievalStep::kSetScanFixed);
    if (!p || !NDGetText(p, NDRoom(h), RetrievalStep::kName, name)) {
      NDReportBad(compiled);
      return TR_NULL_HANDLE;
    }
    run->sources.push_back(name);
  }
  if (run->sources.empty()) return TR_NULL_HANDLE;
  // The first source gives the layout; without it the operation does
  // nothing and reports nothing.
  int16_t rc = 0;
  SetEntry *first = XSSetFindName(run->sources[0].c_str(), &rc);
  if (!first || first->kind != XS_ENTRY_SET || first->itemCount < 1 || first->itemCount > XS_MAX_ITEMS)
    return TR_NULL_HANDLE;
  run->items = first->itemCount;
  run->memberLength = first->memberSize;
  for (int i = 0; i < run->items; ++i) run->addressLengths[i] = first->addressLengths[i];
  run->recordLength = (run->memberLength + 3) / 4 * 4 + 4;
  run->signatureA = first->signatureA;
  run->signatureB = first->signatureB;
  run->member.assign(size_t(run->recordLength), 0);
  std::vector<ViewItem> items(size_t(run->items));
  TreePoolHandle view = XSViewNew(items);
  if (view == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return XSOperatorNew(XS_SORTED_RESULT, TR_NULL_HANDLE, view, owned.release());
}

int16_t XSSortedResultNext(TreePoolHandle node, TreePoolHandle *) {
  uint8_t *p = XSOperatorBytes(node);
  auto *run = static_cast<SetOperationRun *>(XSOperatorRunOf(node));
  const SetView *view = p && run ? XSView(node) : nullptr;
  if (!view) return XS_GROUP1;
  const SetView &v = *view;
  uint8_t &state = p[OperatorNodeLayout::kState];
  if (state == XS_NODE_ENDED) return XS_GROUP1;
  if (state == XS_NODE_FRESH && !runSorts(*run)) {
    run->release();
    state = XS_NODE_ENDED;
    return XS_GROUP1;
  }
  if (SRTNext(&run->byArrival) == SRT_END) {
    run->release();
    state = XS_NODE_ENDED;
    return XS_GROUP1;
  }
  const uint8_t *from = run->byArrival.current;
  for (int i = 0; i < v.n; ++i) {
    uint8_t *item = v.item(i);
    int length = run->addressLengths[i];
    std::memset(item, 0, XS_ITEM_BYTES);
    std::memcpy(item, from, XS_ITEM_HEADER + size_t(length < XS_ADDRESS_BYTES ? length : XS_ADDRESS_BYTES));
    from += XS_ITEM_HEADER + length;
  }
  state = XS_NODE_RUNNING;
  return XS_GROUP1;
}

bool XSSetOperationSignatures(TreePoolHandle root, int32_t *a, int32_t *b) {
  const uint8_t *p = XSBytes(root, 2);
  if (!p || BYTGet16LE(p) != XS_SORTED_RESULT) return false;
  auto *run = static_cast<SetOperationRun *>(XSOperatorRunOf(root));
  if (!run) return false;
  *a = run->signatureA;
  *b = run->signatureB;
  return true;
}
