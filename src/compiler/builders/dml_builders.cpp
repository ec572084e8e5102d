// The ADD, CHANGE and DELETE nodes (see dml_builders.h).
#include "compiler/builders/dml_builders.h"

#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_head.h"
#include "compiler/nodes/stmt_codes.h"

namespace {

// Turns the parts of a parsed ADD, CHANGE or DELETE into one statement node. A builder reads the
// target's layout or the set header, ADD and CHANGE complete their assignment chain through
// GSFillAssignments, and then index records are gathered, a gateway hook is called for server
// rows, or both. The index records collect in the chain of GSDml(), which the three statements
// share: it has to be emptied before the fill, which already appends to it, and is read when the
// node is filled in. TR_NULL_HANDLE as result means that no node was made.
constexpr int kArgName = 2;

// The name goes in before the raise, as argument 2 of the message. The null handle comes back so
// that a builder can raise and leave in one statement.
TreePoolHandle raiseNamed(int16_t code, const char *name) {
  ERRPushText(kArgName, name ? name : "");
  ERRRaise(code);
  return TR_NULL_HANDLE;
}

// What the nodes copy of a target's structure record.
struct TargetValues {
  SlotLayout layout;
  // Stays 511 when the caller did not ask for the list or when the target has no stored records.
  TreePoolHandle recordIds = TR_NULL_HANDLE;
};

// Reads the structure record of an entity set or relationship of kind 7
// and, when asked, copies its stored-record list; 0 or the code raised.
int16_t readTarget(DictObject *set, bool copyRecordIds, TargetValues *out) {
  // The layout comes first; the descriptor is read a second time only for the record list, and
  // only when the layout read succeeded.
  int16_t code = GSReadSlotLayout(set, &out->layout);
  DescriptorSlot *s = nullptr;
  if (code == 0 && copyRecordIds) {
    s = DIRReadDescriptor(set, 0, &code);
    // For a kind with a linked descriptor the list sits in that one, so s moves on to it before
    // the count is taken.
    if (s && DIRLinkedOffset(set->kind) >= 0) s = DIRReadLinkedDescriptor(s, 0, &code);
    // A read can fail without giving a code; 3013 stands in, so that the failure is not taken for
    // success.
    if (!s && !code) code = 3013;
  }
  if (code) {
    ERRPushText(kArgName, set->name);
    ERRRaise(code);
    return code;
  }
  // Without a descriptor the count is 0, so an empty list and a list not asked for take the same
  // path and succeed.
  int stored = s ? DDListCount(s->record + SR_RECORD_LIST) : 0;
  if (stored > 0) {
    out->recordIds = GSCopyRecordIds(s, stored);
    if (out->recordIds == TR_NULL_HANDLE) return GS_ERR_RECORD_LIST_SHORT;
  }
  return 0;
}

// The written PROMPT or FORMAT chain in front of the LET chain, so that the
// list keeps both in the order written.
TreePoolHandle joinChains(TreePoolHandle prompt, TreePoolHandle let) {
  if (prompt == TR_NULL_HANDLE) return let;
  if (let == TR_NULL_HANDLE) return prompt;
  TreePoolHandle last = prompt;
  // Walks to the pair whose next is 511; that pair is rewritten in place, so prompt stays the
  // head. With P1->P2 and L1->L2 the result is P1->P2->L1->L2.
  for (ChainPair p; NDLoad(last, p) == 0 && p.next != TR_NULL_HANDLE;) last = p.next;
  ChainPair tail;
  if (NDLoad(last, tail) == 0) {
    tail.next = let;
    NDStore(last, tail);
  }
  return prompt;
}

bool compilesForServerSets() {
  // Compiling and interpreting have a switch each; the compile flag decides which one counts for
  // this statement.
  int16_t mode = CMPFlags().compileMode ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
  return mode == 2 || mode == 3;
}

// A translation's error is raised; the statement is not built.
bool translated(int16_t rc) {
  if (rc) ERRRaise(rc);
  return rc == 0;
}

void clearIndexUpdates() {
  // Both ends are reset together: the chain is then empty, and the next node cannot take over
  // records of the statement before it.
  GSDml().firstUpdate = GSDml().lastUpdate = TR_NULL_HANDLE;
}

// The assignment list (241) of the completed chain, or 511 after 7021
// (nothing to assign) or, when asked, 5050 (an assignment without target
// or value).
TreePoolHandle assignmentList(TreePoolHandle chain, bool checkComplete) {
  if (chain == TR_NULL_HANDLE) {
    ERRRaise(GS_ERR_NOTHING_ASSIGNED);
    return TR_NULL_HANDLE;
  }
  if (checkComplete) {
    // The check runs after the fill, which hands values written without a target to free fields.
    // One that is still open had no field left: three values for two free fields leave one.
    // Elements of a kind other than EK_ASSIGN pass, as they need not have two operands.
    for (TreePoolHandle h = chain; h != TR_NULL_HANDLE;) {
      ChainPair p;
      if (NDLoad(h, p) != 0) return TR_NULL_HANDLE;
      BinaryNode a;
      if (NDWord(p.element, 0) == EK_ASSIGN && NDLoad(p.element, a) == 0 &&
          (a.left == TR_NULL_HANDLE || a.right == TR_NULL_HANDLE)) {
        ERRRaise(EC_TOO_MANY_VALUES);
        return TR_NULL_HANDLE;
      }
      h = p.next;
    }
  }
  // Kind 242 is stored as 241 and never collapses to its one element.
  return CMPNaryNode(EK_ARG_LIST, chain);
}

// The header of a set evaluation (code 21) or of the KEEP statement (22)
// over one; *positions (KEEP only, else empty) the position before the
// compaction of each kept set.
bool loadEval(TreePoolHandle setEval, SetSpecHeader *header, std::vector<int16_t> *positions) {
  positions->clear();
  int16_t code = NDWord(setEval, 0);
  if (code == XS_KEEP) {
    KeepNode keep;
    if (NDLoad(setEval, keep) != 0) return false;
    // keptMinus1 is the count less one, hence the inclusive end. Positions are two-byte words:
    // with keptMinus1 = 1 the words at bytes 0 and 2 are read.
    for (int i = 0; i <= keep.keptMinus1; ++i) positions->push_back(NDWord(keep.positions, 2 * i));
  } else if (code != XS_SET_EVAL) {
    return false;
  }
  // Both statement codes carry the header's handle at the same place of their head, so one read
  // serves them.
  return NDLoad(TreePoolHandle(NDWord(setEval, SetStmtHead::kHeader)), *header) == 0;
}

// vakrun's check over the sets a CHANGE names (its set item records, a
// stored set as itself, not as its members).
int16_t checkChangeTargets(const SetSpecContext *context) {
  if (!CMPSwitches().updatableCheck) return 0;
  std::vector<int16_t> kinds;
  SetItemRecord item;
  for (TreePoolHandle h = context->firstItem; h != TR_NULL_HANDLE && GSGetItem(h, item); h = item.next) {
    const DictObject *named = item.named ? item.named : item.resolved;
    if (named) kinds.push_back(int16_t(named->kind));
  }
  return GSCheckUpdatable(kinds.data(), int(kinds.size()));
}

}  // namespace

// Stops at the first stored set, so one call raises at most one error. The batched-reply hook is
// optional and is tested before it is called.
int16_t GSCheckUpdatable(const int16_t *kinds, int count) {
  for (int i = 0; i < count; ++i) {
    if (kinds[i] != DD_KIND_SET) continue;
    const CompilerHooks &h = CMPHooks();
    bool compiledOnly = CMPFlags().compileMode || (h.isBatchedReply && h.isBatchedReply());
    int16_t code = compiledOnly ? GS_ERR_SET_TARGET_COMPILED : GS_ERR_SET_TARGET;
    ERRRaise(code);
    return code;
  }
  return 0;
}

// Builds the ADD node in a fixed order: target layout, joined chain, emptied index chain, fill,
// list, then gateway or index records, and last the marking. The fill may replace the head of
// chain and of cols, so the caller's handles must not be used after it.
TreePoolHandle GSBuildAdd(TreePoolHandle count, TreePoolHandle targetItem, TreePoolHandle sourceEval,
                          TreePoolHandle chain, int promptMode, TreePoolHandle columns, TreePoolHandle promptList,
                          TreePoolHandle compute, SetSpecContext *context, int sourceFlag, const char *targetName) {
  SetItemRecord item;
  if (!context || !GSGetItem(targetItem, item) || !item.resolved) return TR_NULL_HANDLE;
  DictObject *target = item.resolved;
  // Refused before the layout is read. The message prefers the name of the object the statement
  // named over that of the resolved one.
  if (target->kind == DD_KIND_RELATIONSHIP || target->kind == DD_KIND_SET)
    return raiseNamed(GS_ERR_ADD_TARGET, item.named ? item.named->name : target->name);
  TargetValues values;
  if (readTarget(target, true, &values)) return TR_NULL_HANDLE;
  chain = joinChains(promptList, chain);
  clearIndexUpdates();
  TreePoolHandle cols = columns;
  // A PROMPT or FORMAT clause without a field list has no columns of its own, so the fill makes
  // one for each assignment it adds. With a written list the flag is false and cols stays as
  // passed.
  bool columnFlag = promptMode != GS_NO_PROMPT && promptList == TR_NULL_HANDLE;
  if (GSFillAssignments(&chain, context, sourceFlag, GS_FILL_ADD, promptMode, columnFlag, &cols, false, false,
                        nullptr))
    return TR_NULL_HANDLE;
  TreePoolHandle list = assignmentList(chain, true);
  NaryNode n;
  if (list == TR_NULL_HANDLE || NDLoad(list, n) != 0) return TR_NULL_HANDLE;
  // A target on a server gets its INSERT (translated before the targets
  // are marked: the gateway reads their fields); a local one (or any
  // without a gateway) its index entries, and the source's server
  // statements are planned.
  TreePoolHandle server = TR_NULL_HANDLE;
  // Server number 1 counts as local. A target on server 2 is onServer only while the mode is 2 or
  // 3; in another mode it takes the index path below.
  bool onServer = values.layout.server > 1 && compilesForServerSets();
  if (onServer && CMPHooks().sqlTranslateAdd) {
    int serverSet = 0;
    if (!translated(CMPHooks().sqlTranslateAdd(list, count, sourceEval, &server, &serverSet))) return TR_NULL_HANDLE;
  } else {
    for (TreePoolHandle a : n.args) {
      TreePoolHandle ref = GSAssignmentTarget(a);
      // Position 0 is passed since ADD writes to a single target. Derived fields are not handled
      // here: the fill has already chained their records.
      if (ref != TR_NULL_HANDLE) GSIndexUpdate(values.layout.fileNumber, 0, ref, 0, TR_NULL_HANDLE);
    }
    if (!onServer && compilesForServerSets() && CMPHooks().sqlResolveServerSets &&
        !translated(CMPHooks().sqlResolveServerSets(TR_NULL_HANDLE, nullptr)))
      return TR_NULL_HANDLE;
  }
  GSMarkTargets(list, true);
  AddNode node;
  node.assignments = list;
  node.indexChain = GSDml().firstUpdate;
  node.source = sourceEval;
  node.columns = cols;
  node.recordIds = values.recordIds;
  node.fileNumber = values.layout.fileNumber;
  // The upper half of the object id: an id of 0x00030012 gives directory 3.
  node.directory = int16_t(uint32_t(target->id) >> 16);
  node.layout88 = values.layout.recordLength;
  node.layout90 = values.layout.offsetCounter;
  node.count = count;
  node.compute = compute;
  node.ownerUser = values.layout.ownerUser;
  node.ownerGroup = values.layout.ownerGroup;
  node.access = values.layout.access;
  node.serverStatement = server;
  node.name = targetName ? targetName : "";
  return NDNew(node);
}

// Builds the CHANGE node over an evaluated set. Unlike ADD it may span several items, some local
// and some on servers, so one statement can get both index records and server statements.
TreePoolHandle GSBuildChange(TreePoolHandle count, TreePoolHandle setEval, TreePoolHandle sourceEval,
                             TreePoolHandle chain, int promptMode, TreePoolHandle columns, TreePoolHandle promptList,
                             TreePoolHandle compute, SetSpecContext *context, int sourceFlag,
                             const char *targetName) {
  SetSpecHeader header;
  std::vector<int16_t> kept;
  if (!context || setEval == TR_NULL_HANDLE || !loadEval(setEval, &header, &kept)) return TR_NULL_HANDLE;
  if (checkChangeTargets(context) != 0) return TR_NULL_HANDLE;
  // With a source, a written field list joins the LET chain and the fill supplies other fields
  // from the source. Without such a list skipDefaults keeps the fill from adding assignments;
  // index records of derived fields are still made.
  bool skipDefaults = false;
  if (sourceFlag && promptList != TR_NULL_HANDLE)
    chain = joinChains(promptList, chain);
  else if (sourceFlag)
    skipDefaults = true;
  clearIndexUpdates();
  // Copied to locals and cleared before the fill, so that an error from here on cannot leave the
  // switches set for the next statement. indexBuild counts only together with rewrite.
  bool rewrite = GSDml().rewrite;
  bool indexBuild = rewrite && GSDml().indexBuild;
  GSDml().rewrite = false;
  GSDml().indexBuild = false;
  TreePoolHandle cols = columns;
  int items = header.itemsMinus1 + 1;
  // One byte per item, 1 for a local one. A null pointer makes the checks below treat the items as
  // local.
  const uint8_t *servers = NDPeek(header.servers, items > 0 ? items : 1);
  bool columnFlag = promptMode != GS_NO_PROMPT && promptList == TR_NULL_HANDLE;
  if (!rewrite && GSFillAssignments(&chain, context, sourceFlag, GS_FILL_CHANGE, promptMode, columnFlag, &cols,
                                    skipDefaults, true, servers))
    return TR_NULL_HANDLE;
  TreePoolHandle list = assignmentList(chain, false);
  NaryNode n;
  if (list == TR_NULL_HANDLE || NDLoad(list, n) != 0) return TR_NULL_HANDLE;
  // Slots are numbered through all contexts, GS_SLOTS_PER_CONTEXT to each. Taking off the base
  // gives the item's position: in context 2, slot 2 * GS_SLOTS_PER_CONTEXT + 1 is position 1.
  int contextBase = GSContextNumber(context) * GS_SLOTS_PER_CONTEXT;
  for (TreePoolHandle a : n.args) {
    TreePoolHandle ref = GSAssignmentTarget(a);
    if (ref == TR_NULL_HANDLE) continue;
    FieldRefNode f;
    if (NDLoad(ref, f) != 0) return TR_NULL_HANDLE;
    // The field is looked up just for its name in the message; when the lookup fails the name is
    // empty and 7039 is still raised.
    if (f.kind == EK_DOC_FIELD) {
      int16_t code = 0;
      DictObject *field = DIRFindById(nullptr, f.objectId, &code);
      return raiseNamed(GS_ERR_DOCUMENT_FIELD, field ? field->name : "");
    }
    int position = f.slot - contextBase;
    // After KEEP the slots count the kept sets, while the header's tables keep the old order. With
    // kept = {0, 2}, position 1 becomes item 2, and its server byte and file number are the ones
    // to read.
    if (position >= 0 && position < int(kept.size())) position = kept[size_t(position)];
    if (position < 0 || position >= items) continue;
    if (servers && servers[position] != 1) continue;
    GSIndexUpdate(NDWord(header.fileNumbers, 2 * position), f.slot, ref, 0, TR_NULL_HANDLE);
  }
  // Server items are changed by the gateway's UPDATEs.
  TreePoolHandle server = TR_NULL_HANDLE;
  if (compilesForServerSets() && CMPHooks().sqlTranslateChange) {
    int serverSet = 0;
    bool perMember = (targetName && *targetName) || compute != TR_NULL_HANDLE;
    if (!translated(CMPHooks().sqlTranslateChange(setEval, list, count, perMember ? 1 : 0, &server, &serverSet)))
      return TR_NULL_HANDLE;
  }
  // Follows the translation, as in ADD. Here the marking is asked for without defaults, so a
  // field's stored expression is not put in as a value.
  GSMarkTargets(list, false);
  ChangeNode node;
  node.setEval = setEval;
  node.assignments = list;
  node.indexChain = GSDml().firstUpdate;
  node.source = sourceEval;
  node.columns = cols;
  node.count = count;
  node.compute = compute;
  node.rewrite = rewrite ? 1 : 0;
  node.indexBuild = indexBuild ? 1 : 0;
  node.serverStatement = server;
  node.name = targetName ? targetName : "";
  return NDNew(node);
}

// Builds the DELETE node. No assignments are involved; the records of a local set lose their
// entries in the index of every indexed field, not just of fields the statement names.
TreePoolHandle GSBuildDelete(TreePoolHandle setEval, SetSpecContext *context, TreePoolHandle count,
                             TreePoolHandle columns, const char *targetName) {
  SetSpecHeader header;
  std::vector<int16_t> kept;
  if (!context || setEval == TR_NULL_HANDLE || !loadEval(setEval, &header, &kept)) return TR_NULL_HANDLE;
  // The first kept set comes first in the compacted table.
  SetTableEntry first;
  if (!GSGetEntry(context, 0, first) || !first.resolved) return TR_NULL_HANDLE;
  DictObject *set = first.resolved;
  if (header.documentFlag) return raiseNamed(GS_ERR_DELETE_DOCUMENT, set->name);
  TargetValues values;
  // The record list is not asked for, as the DELETE node has no place for it.
  if (readTarget(set, false, &values)) return TR_NULL_HANDLE;
  clearIndexUpdates();
  // Rows of a set on a server go with the gateway's DELETE; a local set's
  // records with their index entries.
  TreePoolHandle server = TR_NULL_HANDLE;
  if (values.layout.server > 1 && compilesForServerSets() && CMPHooks().sqlTranslateDelete) {
    int serverSet = 0;
    bool perMember = targetName && *targetName;
    if (!translated(CMPHooks().sqlTranslateDelete(setEval, count, perMember ? 1 : 0, &server, &serverSet)))
      return TR_NULL_HANDLE;
  } else if (GSDeleteIndexUpdates(set, values.layout.fileNumber, GSContextNumber(context))) {
    // The code has been raised by GSDeleteIndexUpdates, so nothing is raised again.
    return TR_NULL_HANDLE;
  }
  DeleteNode node;
  node.setEval = setEval;
  // Still 511 when the gateway took the statement, because the chain was emptied above and nothing
  // was appended.
  node.indexChain = GSDml().firstUpdate;
  node.count = count;
  node.columns = columns;
  node.ownerUser = values.layout.ownerUser;
  node.ownerGroup = values.layout.ownerGroup;
  node.access = values.layout.access;
  node.serverStatement = server;
  node.name = targetName ? targetName : "";
  return NDNew(node);
}
