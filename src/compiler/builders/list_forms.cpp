// FORM SET LIST: a form's list variable filled from a set or a value;
// FORM SET SCROLL ... FROM: a named set scrolled behind a form (see
// form_builders.h and form_nodes.h).
#include "compiler/builders/form_builders.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/builders/form_internal.h"
#include "compiler/builders/session_builders.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"

#include <string>

namespace {

// Builds the pool nodes for list-form statements and returns their handles; a null handle means
// either missing input or an error already raised. The functions that take a set evaluation check
// the variable, let the server sets of the statement be resolved, and then allocate and fill the
// node. The scrolling form builds its cursor move first and links it into the form node. Nodes
// name dictionary objects by their ids, never by pointer.
void putHandle(uint8_t *p, int offset, TreePoolHandle h) { BYTPut16LE(p + offset, h); }

// The pending server sets of the statement, resolved when the server mode
// in force asks for it: 0, or the code raised.
int16_t resolveServerSets() {
  // The compile or the interpret switch applies, depending on compileMode. Only modes 2 and 3
  // resolve anything, and without a hook the answer is also 0, so 0 does not prove that sets were
  // resolved.
  int16_t mode = CMPFlags().compileMode ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
  if ((mode != 2 && mode != 3) || !CMPHooks().sqlResolveServerSets) return 0;
  TreePoolHandle server = TR_NULL_HANDLE;
  int16_t rc = CMPHooks().sqlResolveServerSets(TR_NULL_HANDLE, &server);
  if (rc) ERRRaise(rc);
  return rc;
}

// The columns of a chain (a loop or a broken chain ends the count).
int columnCount(TreePoolHandle h) {
  // The cap also keeps the result within the 16-bit count words that receive it. A node that
  // cannot be loaded is not counted: if the third of three fails, the count is 2.
  int n = 0;
  while (h != TR_NULL_HANDLE && n < INT16_MAX) {
    OutputColumn c;
    if (NDLoad(h, c) != 0) break;
    ++n;
    h = c.next;
  }
  return n;
}

// Kind and subkind must both fit; otherwise the error is raised here with the variable's name and
// the caller only returns a null handle.
bool formVariable(const DictObject *variable) {
  if (variable->kind == DD_KIND_VARIABLE && variable->subkind == DD_KIND_FORM) return true;
  CMPFormRaise(EC_OBJECT_MISPLACED, variable->name);
  return false;
}

}  // namespace

TreePoolHandle CMPListForm(DictObject *variable, TreePoolHandle subscript, TreePoolHandle setEval,
                           TreePoolHandle count, TreePoolHandle value, const DictObject *firstSet) {
  if (variable == nullptr) return TR_NULL_HANDLE;
  if (!formVariable(variable)) return TR_NULL_HANDLE;
  // The document rule holds only for a set without a value. A missing first set fails it too, and
  // then no name goes with the error.
  if (setEval != TR_NULL_HANDLE && value == TR_NULL_HANDLE &&
      (firstSet == nullptr || firstSet->kind != DD_KIND_DOCUMENT))
    return CMPFormRaise(CMP_ERR_LIST_NOT_DOCUMENT, firstSet ? firstSet->name : nullptr);
  if (setEval != TR_NULL_HANDLE && resolveServerSets()) return TR_NULL_HANDLE;
  TreePoolHandle h = TR_NULL_HANDLE;
  // In parameter mode the node has no words for owner, id or subscript, so the variable has only
  // been checked for its kind.
  if (CMPHooks().isParameterMode && CMPHooks().isParameterMode()) {
    uint8_t *p = CMPNewFormNode(ValueListNode::kSize, XS_LIST_FILL_RUN, &h);
    if (p == nullptr) return TR_NULL_HANDLE;
    putHandle(p, ValueListNode::kSet, setEval);
    putHandle(p, ValueListNode::kValue, value);
    putHandle(p, ValueListNode::kCount, setEval != TR_NULL_HANDLE ? count : TR_NULL_HANDLE);
    return h;
  }
  // Both codes share one layout; the subscript word is written in either case and holds the null
  // handle for the plain code.
  int16_t code = subscript != TR_NULL_HANDLE ? XS_LIST_FILL_2 : XS_LIST_FILL;
  uint8_t *p = CMPNewFormNode(ListFillNode::kSize, code, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  putHandle(p, ListFillNode::kSet, setEval);
  BYTPut32LE(p + ListFillNode::kOwner, uint32_t(variable->owner));
  BYTPut32LE(p + ListFillNode::kObject, uint32_t(variable->id));
  putHandle(p, ListFillNode::kValue, value);
  // A count belongs to a set; for a fill from a value alone it is dropped.
  putHandle(p, ListFillNode::kCount, setEval != TR_NULL_HANDLE ? count : TR_NULL_HANDLE);
  putHandle(p, ListFillNode::kSubscript, subscript);
  return h;
}

TreePoolHandle CMPFormFromSet(int rows, DictObject *form, const DictObject *set, TreePoolHandle change) {
  if (form == nullptr || set == nullptr || change == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // The row count is stored in a single byte, so 127 passes, while 128 is refused with its decimal
  // text as the error's argument.
  if (rows < 0 || rows > 127) return CMPFormRaise(CMP_ERR_OPTION_LETTER, std::to_string(rows).c_str());
  // The move is built before the form node is requested, so no pointer into a fresh node is held
  // while another one is allocated.
  TreePoolHandle move = GSCursorNode(XS_NEXT, set->name, CMPNumberNode("0", 1));
  if (move == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle h = TR_NULL_HANDLE;
  uint8_t *p = CMPNewFormNode(FormFromSetNode::kSize, XS_FORM_FROM_SET, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  BYTPut32LE(p + FormFromSetNode::kForm, uint32_t(form->id));
  p[FormFromSetNode::kRows] = uint8_t(rows);
  putHandle(p, FormFromSetNode::kMove, move);
  putHandle(p, FormFromSetNode::kChange, change);
  return h;
}

TreePoolHandle CMPListFormChange(DictObject *variable, TreePoolHandle subscript, TreePoolHandle setEval,
                                 TreePoolHandle columns) {
  if (variable == nullptr || setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (!formVariable(variable)) return TR_NULL_HANDLE;
  if (resolveServerSets()) return TR_NULL_HANDLE;
  // Set once the checks have passed but before the allocation, so it stays set when no node can be
  // made.
  GSSetSpecs().serverStatement = true;
  TreePoolHandle h = TR_NULL_HANDLE;
  uint8_t *p = CMPNewFormNode(DynamicListNode::kSize, XS_DYNAMIC_LIST, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  int count = columnCount(columns);
  putHandle(p, DynamicListNode::kColumns, columns);
  BYTPut32LE(p + DynamicListNode::kOwner, uint32_t(variable->owner));
  BYTPut32LE(p + DynamicListNode::kObject, uint32_t(variable->id));
  putHandle(p, DynamicListNode::kSubscript, subscript);
  // The same count goes into both words.
  BYTPut16LE(p + DynamicListNode::kCount, uint16_t(count));
  BYTPut16LE(p + DynamicListNode::kCount2, uint16_t(count));
  putHandle(p, DynamicListNode::kSet, setEval);
  return h;
}
