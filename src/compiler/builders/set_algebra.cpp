// The set algebra of FIND and KEEP (see set_algebra.h).
#include "compiler/builders/set_algebra.h"

#include <cstring>
#include <vector>

#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_head.h"

namespace {

// Compiles the algebra over named sets and the KEEP list. GSSetOperand turns each set into a step,
// GSChainOperand links the steps, and GSSetAlgebra puts the operator node and a FIND over them.
// For KEEP, GSMarkKeep flags table entries first, and GSKeepNode then moves them to the front and
// cuts the context down to them. The operands of one statement must share a context, because its
// item list tells the first from the later ones; the first operand's ids stay in a file-wide
// vector for comparison.
constexpr int kArgName = 2;

// The objects of the first operand of the set algebra being compiled.
std::vector<int32_t> firstOperandItems;

// Gives the code back so that a caller can raise and return in one expression.
int16_t raiseNamed(int16_t code, const char *name) {
  ERRPushText(kArgName, name ? name : "");
  ERRRaise(code);
  return code;
}

// The ids come in table order. An entry without a resolved object is listed as -1, so it keeps its
// place in the comparison instead of shifting those after it.
std::vector<int32_t> itemsOf(const SetSpecContext *context) {
  std::vector<int32_t> ids;
  for (int i = 0; i <= context->lastItem; ++i) {
    SetTableEntry e;
    if (GSGetEntry(context, i, e)) ids.push_back(e.resolved ? e.resolved->id : -1);
  }
  return ids;
}

// Either identity matches, so an entry added through a role is found by the role or by the object
// it stands for.
bool names(const SetTableEntry &e, const DictObject *o) {
  return (e.named && e.named->id == o->id) || (e.resolved && e.resolved->id == o->id);
}

}  // namespace

TreePoolHandle GSSetOperand(DictObject *set, SetSpecContext *context) {
  if (!set || !context) return TR_NULL_HANDLE;
  bool first = context->firstItem == TR_NULL_HANDLE;
  if (!first) {
    // GSAddSet adds behind lastItem, so going back to -1 makes this operand fill the table from
    // position 0. Otherwise its items would pile up behind those of the last operand and could not
    // be compared.
    context->lastItem = -1;
    context->firstItem = context->lastRecord = TR_NULL_HANDLE;
  }
  if (GSAddSet(set, TR_NULL_HANDLE, context, GS_ADD_NAMED) == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // The vectors are compared whole, so order and repeats count too: ids 7, 9 do not match 9, 7.
  std::vector<int32_t> items = itemsOf(context);
  if (first) {
    firstOperandItems = items;
  } else if (items != firstOperandItems) {
    raiseNamed(GS_ERR_OPERAND_SETS, set->name);
    return TR_NULL_HANDLE;
  }
  RetrievalStep step;
  step.code = XS_SET_SCAN_STEP;
  step.firstSlot = 0;
  step.predicate = TR_NULL_HANDLE;
  step.setEval = 0;
  step.serverItem = TR_NULL_HANDLE;
  // GSSetAlgebra reads this count back from the first operand to size its header.
  step.slotCount = int16_t(items.size());
  step.signature = ND_OPERAND_SIGNATURE;
  step.name = set->name;
  return NDNew(step);
}

TreePoolHandle GSChainOperand(TreePoolHandle first, TreePoolHandle operand) {
  // A failed operand makes the whole chain 511, which GSSetAlgebra then passes on.
  if (first == TR_NULL_HANDLE || operand == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle h = first;
  // The limit ends the walk even if the links form a loop.
  for (int n = 0; n < 4096; ++n) {
    TreePoolHandle next = NDWord(h, RetrievalStep::kNext);
    if (next == TR_NULL_HANDLE) break;
    h = next;
  }
  if (uint8_t *p = NDPeek(h, RetrievalStep::kSize)) BYTPut16LE(p + RetrievalStep::kNext, operand);
  return first;
}

TreePoolHandle GSSetAlgebra(TreePoolHandle firstOperand, const char *targetName, TreePoolHandle count, int op) {
  if (firstOperand == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // The first operand's count serves for all of them, since GSSetOperand requires equal items.
  // With 3 sets the header gets itemsMinus1 2.
  int16_t sets = NDWord(firstOperand, RetrievalStep::kSlotCount);
  TreePool *pool = TRCurrentPool();
  // The space is taken before the fields are filled, because the array handles must hold the
  // header's own handle.
  TreePoolHandle header = TRAlloc(1, SetSpecHeader::kSize, &pool->front1);
  uint8_t *p = header == TR_NULL_HANDLE ? nullptr : NDPeek(header, SetSpecHeader::kSize);
  if (!p) return TR_NULL_HANDLE;
  SetSpecHeader h;
  h.itemsMinus1 = int16_t(sets - 1);
  h.access = h.ownerUsers = h.ownerGroups = h.fileNumbers = h.directories = header;
  h.recordLengths = h.recordRooms = h.fieldLists = h.servers = header;
  h.serverStatements = TR_NULL_HANDLE;
  h.encode(p);
  SetAlgebraNode algebra;
  algebra.firstOperand = firstOperand;
  algebra.header = header;
  algebra.op = uint8_t(op);
  algebra.setCount = sets;
  TreePoolHandle node = NDNew(algebra);
  if (node == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  FindNode find;
  find.code = XS_FIND;
  find.setEval = node;
  find.count = count;
  find.compute = TR_NULL_HANDLE;
  find.name = targetName ? targetName : "";
  return NDNew(find);
}

int16_t GSMarkKeep(DictObject *object, SetSpecContext *context) {
  if (!object || !context) return 0;
  bool found = false;
  for (int i = 0; i <= context->lastItem; ++i) {
    SetTableEntry e;
    // The scan goes on after a match, so an object that stands in two entries marks both. A mark
    // found already set means the object was listed before.
    if (!GSGetEntry(context, i, e) || !names(e, object)) continue;
    if (e.keep) return raiseNamed(GS_ERR_KEEP_TWICE, object->name);
    e.keep = 1;
    GSPutEntry(context, i, e);
    found = true;
  }
  return found ? 0 : raiseNamed(GS_ERR_KEEP_NOT_LISTED, object->name);
}

TreePoolHandle GSKeepNode(TreePoolHandle setEval, SetSpecContext *context, int keptMinus1) {
  if (setEval == TR_NULL_HANDLE || !context) return TR_NULL_HANDLE;
  std::vector<SetTableEntry> kept, rest;
  std::vector<int16_t> positions;
  for (int i = 0; i <= context->lastItem; ++i) {
    SetTableEntry e;
    if (!GSGetEntry(context, i, e)) return TR_NULL_HANDLE;
    if (e.keep) {
      kept.push_back(e);
      positions.push_back(int16_t(i));
    } else {
      rest.push_back(e);
    }
  }
  // The entries were copied out first, since the table is rewritten in place. With A, B, C, D and
  // marks on B and D, the table becomes B, D, A, C and the positions are 1, 3.
  int n = 0;
  for (const SetTableEntry &e : kept) GSPutEntry(context, n++, e);
  for (const SetTableEntry &e : rest) GSPutEntry(context, n++, e);
  // The item records of the kept sets alone make the statement's result.
  TreePoolHandle firstKept = TR_NULL_HANDLE, lastKept = TR_NULL_HANDLE;
  for (TreePoolHandle h = context->firstItem; h != TR_NULL_HANDLE;) {
    SetItemRecord r;
    if (!GSGetItem(h, r)) break;
    // The link is saved before the record is rewritten, because a kept item has its next cleared
    // below.
    TreePoolHandle next = r.next;
    bool isKept = false;
    // One kept entry is enough to keep its item, which may cover several entries when it came from
    // a stored set.
    for (const SetTableEntry &k : kept) isKept = isKept || k.item == h;
    if (isKept) {
      r.next = TR_NULL_HANDLE;
      GSPutItem(h, r);
      if (lastKept == TR_NULL_HANDLE) {
        firstKept = h;
      } else if (GSGetItem(lastKept, r)) {
        r.next = h;
        GSPutItem(lastKept, r);
      }
      lastKept = h;
    }
    h = next;
  }
  context->firstItem = firstKept;
  context->lastRecord = lastKept;
  // keptMinus1 comes from the caller and is not checked against the marks, so it must be their
  // number less one. The other entries stay in the table behind this index.
  context->lastItem = int16_t(keptMinus1);
  GSSetSpecs().statementFlags[GSContextNumber(context)] = uint8_t(keptMinus1 + 1);
  TreePoolHandle header = NDWord(setEval, SetStmtHead::kHeader);
  if (uint8_t *p = NDPeek(header, SetSpecHeader::kSize)) BYTPut16LE(p + SetSpecHeader::kDocumentFlag, 0);
  TreePoolHandle list = TRAllocCopy(positions.data(), int32_t(2 * positions.size()));
  // The copy above has the host's byte order; the positions are written again as little-endian
  // words.
  if (uint8_t *p = list == TR_NULL_HANDLE ? nullptr : NDPeek(list, int(2 * positions.size())))
    for (size_t i = 0; i < positions.size(); ++i) BYTPut16LE(p + 2 * i, uint16_t(positions[i]));
  if (list == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  KeepNode keep;
  keep.setEval = setEval;
  keep.header = header;
  keep.keptMinus1 = int16_t(keptMinus1);
  keep.positions = list;
  keep.mode = KeepNode::kModeLocal;
  return NDNew(keep);
}
