// Codes 46, 47 and 89 (see parameter_values.h): a numbered entry of the
// set table, and expressions evaluated into 16-bit integers stored in the
// node.
#include "interpreter/parameter_values.h"

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/sets/set_table.h"
#include "runtime/values/values.h"

namespace {

// Executes three node codes that prepare numbers for later nodes. One stores a number and value
// from its node in the set table; the other two share evaluate, which turns expression handles in
// a node into 16-bit values written back to that node. Pool pointers are fetched anew around
// evaluations, since these may move the pool.
enum : int {
  kNumber = 4,
  kNumberedValue = 8,
  kNumberedBytes = 10,
  kList = 4,
  kParameters = 4,
  kParameterValues = 16,
  kNextReference = 12
};
constexpr int kWord = 2;

// Evaluates `expressions` words from `at` of the node into the words from
// `values`; false when an evaluation raised an error.
bool evaluate(TreePoolHandle node, int at, int values, int expressions,
              int size) {
  // Expression i pairs with value slot i: for code 89, i = 2 reads the handle at byte 8 and writes
  // its value at byte 20. Slots filled before a failure keep their new values.
  for (int i = 0; i < expressions; ++i) {
    const uint8_t *p = NDFetch(node, size);
    if (!p)
      return false;
    TreePoolHandle expression = BYTGet16LE(p + at + i * kWord);
    if (expression == TR_NULL_HANDLE)
      continue;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
    // Comparing with this count, not with zero, keeps an error counted earlier in the statement
    // from stopping this evaluation.
    int errorsBefore = ERRStatementErrorCount();
    ValueDescriptor bound{};
    EVBindNode(expression, &bound, 0, nullptr, nullptr, 0);
    EVEvalNode(expression, &v);
    if (ERRStatementErrorCount() != errorsBefore)
      return false;
    alignas(8) uint8_t number[8] = {};
    ValueDescriptor target{VAL_INT, VAL_STATE_VALUE, 0, 2, number};
    if (v.state == VAL_STATE_VALUE)
      VALConvert(&v, &target);
    if (ERRStatementErrorCount() != errorsBefore)
      return false;
    int16_t value =
        v.state == VAL_STATE_VALUE && target.state == VAL_STATE_VALUE
            ? int16_t(BYTGet16LE(number))
            : 0;
    // The evaluation may have moved the pool: the node is looked up again.
    uint8_t *q = NDPeek(node, size);
    if (!q)
      return false;
    BYTPut16LE(q + values + i * kWord, uint16_t(value));
  }
  return true;
}

} // namespace

int16_t XSSetNumberedEntry(TreePoolHandle node, TreePoolHandle *) {
  const uint8_t *p = NDFetch(node, kNumberedBytes);
  if (!p)
    return XS_GROUP1;
  int16_t rc = XSSetNumbered(int32_t(BYTGet32LE(p + kNumber)),
                             int16_t(BYTGet16LE(p + kNumberedValue)));
  // A nonzero code from the set table is passed on; zero becomes XS_GROUP1.
  return rc != 0 ? rc : XS_GROUP1;
}

int16_t XSEvaluateCoordinates(TreePoolHandle node, TreePoolHandle *) {
  const uint8_t *p = NDFetch(node, kList + kWord);
  if (!p)
    return XS_GROUP1;
  TreePoolHandle reference = BYTGet16LE(p + kList);
  while (reference != TR_NULL_HANDLE) {
    if (!evaluate(reference, 0, XS_REFERENCE_SUBSCRIPTS * kWord,
                  XS_REFERENCE_SUBSCRIPTS, XS_REFERENCE_BYTES))
      return XS_GROUP1;
    // The link is read only after the subscripts are evaluated, through a fresh pointer.
    const uint8_t *r = NDFetch(reference, XS_REFERENCE_BYTES);
    if (!r)
      return XS_GROUP1;
    reference = BYTGet16LE(r + kNextReference);
  }
  return XS_GROUP1;
}

int16_t XSEvaluateParameters(TreePoolHandle node, TreePoolHandle *) {
  // The outcome is ignored: a failed evaluation shows only in the statement's error count, not in
  // the return code.
  evaluate(node, kParameters, kParameterValues, XS_PARAMETER_COUNT,
           XS_PARAMETER_NODE_BYTES);
  return XS_GROUP1;
}

