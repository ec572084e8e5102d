// FMCheckFieldRefs and FMQueryFieldAttribute.
//
// The subscripts go through statement 47 on references of its own layout,
// one per form reference that has a subscript (14 bytes: 0, 2, 4 the
// three subscript expressions, 511 absent | 6, 8, 10 their values |
// 12 the next reference); the values come back into the form references.
#include "forms/statements/field_refs.h"

#include <vector>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/statements/executor_statement.h"
#include "interpreter/parameter_values.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"

namespace {

enum : uint8_t { kRefForm = 1, kRefDisplay = 3, kRefExpressions = 4 };  // form reference kinds
constexpr int kSubscriptNode = 6;  // statement 47: 0 code | 2 next | 4 the reference list
constexpr int kWord = 2;

// A component of the live buffer loaded at the current level.
bool loadedComponent(const FormBuffer *b, uint32_t object) {
  for (int s = 0; s <= b->lastUsed; ++s)
    if (b->slots[size_t(s)].object == object && b->slots[size_t(s)].state == FM_STATE_CURRENT) return true;
  return false;
}

// The subscript expressions of a reference: the first for a reference to
// an object, all three for one given by expressions.
int subscriptsOf(const uint8_t *r) {
  return r[FormRefNode::kKind] == kRefExpressions ? XS_REFERENCE_SUBSCRIPTS : 1;
}

// Evaluates the subscripts of the references that have one into their
// value words; the statement region is as before afterwards.
int16_t evaluateSubscripts(const std::vector<TreePoolHandle> &withSubscripts) {
  const TreePoolHandle front = TRGetFront(1);
  std::vector<TreePoolHandle> nodes;
  TreePoolHandle next = TR_NULL_HANDLE;
  for (auto at = withSubscripts.rbegin(); at != withSubscripts.rend(); ++at) {
    const uint8_t *r = NDFetch(*at, FormRefNode::kSize);
    if (!r) return EC_STATEMENT_FAILED;
    uint8_t n[XS_REFERENCE_BYTES];
    const int count = subscriptsOf(r);
    for (int i = 0; i < XS_REFERENCE_SUBSCRIPTS; ++i) {
      const uint16_t expression = i < count ? BYTGetU16LE(r + FormRefNode::kFirst + i * kWord) : TR_NULL_HANDLE;
      BYTPut16LE(n + i * kWord, expression);
      BYTPut16LE(n + (XS_REFERENCE_SUBSCRIPTS + i) * kWord, uint16_t(-1));
    }
    BYTPut16LE(n + 2 * XS_REFERENCE_SUBSCRIPTS * kWord, next);
    next = TRAllocCopy(n, XS_REFERENCE_BYTES);
    if (next == TR_NULL_HANDLE) return TRSetFront(1, front), int16_t(EC_FORMS_NO_MEMORY);
    nodes.insert(nodes.begin(), next);
  }
  uint8_t statement[kSubscriptNode];
  BYTPut16LE(statement, XS_EVALUATE_COORDINATES);
  BYTPut16LE(statement + 2, TR_NULL_HANDLE);
  BYTPut16LE(statement + 4, next);
  const TreePoolHandle s = TRAllocCopy(statement, kSubscriptNode);
  int16_t rc = s == TR_NULL_HANDLE ? int16_t(EC_FORMS_NO_MEMORY) : FMRunExecutorStatement(s, false, nullptr);
  for (size_t i = 0; rc == 0 && i < nodes.size(); ++i) {
    const uint8_t *n = NDFetch(nodes[i], XS_REFERENCE_BYTES);
    uint8_t *r = NDFetch(withSubscripts[i], FormRefNode::kSize);
    if (!n || !r) break;
    for (int k = 0; k < XS_REFERENCE_SUBSCRIPTS; ++k)
      BYTPut16LE(r + FormRefNode::kMinus1 + k * kWord, BYTGetU16LE(n + (XS_REFERENCE_SUBSCRIPTS + k) * kWord));
  }
  TRSetFront(1, front);
  return rc;
}

}  // namespace

int16_t FMCheckFieldRefs(TreePoolHandle references) {
  const FormBuffer *b = FMTables().live;
  if (!b || !b->open) return FM_ERR_NO_FORM;
  std::vector<TreePoolHandle> withSubscripts;
  for (TreePoolHandle at = references; at != TR_NULL_HANDLE;) {
    const uint8_t *r = NDFetch(at, FormRefNode::kSize);
    if (!r) return EC_STATEMENT_FAILED;
    const uint32_t object = BYTGetU32LE(r + FormRefNode::kObject);
    switch (r[FormRefNode::kKind]) {
      case kRefDisplay:
        if (object != b->currentDisplay) return FM_ERR_OUTSIDE;
        break;
      case kRefForm:
        if (!loadedComponent(b, object)) return FM_ERR_OUTSIDE;
        break;
      default:
        break;
    }
    for (int i = 0; i < subscriptsOf(r); ++i)
      if (BYTGetU16LE(r + FormRefNode::kFirst + i * kWord) != TR_NULL_HANDLE) {
        withSubscripts.push_back(at);
        break;
      }
    at = BYTGetU16LE(r + FormRefNode::kLink);
  }
  return withSubscripts.empty() ? int16_t(0) : evaluateSubscripts(withSubscripts);
}

int FMQueryFieldAttribute(TreePoolHandle reference, int attribute, char *text) {
  if (FMCheckFieldRefs(reference) != 0) return 0;
  return FMQueryAttribute(reference, attribute, text);
}
