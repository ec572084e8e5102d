// The statistics statements (see statistics_builders.h).
#include "compiler/builders/statistics_builders.h"

#include "compiler/builders/expr_builders.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_options.h"

namespace {

constexpr double kNoValue = 1.0;

double numberOf(TreePoolHandle value) {
  double d = kNoValue;
  // For 511 the conversion is skipped and 1.0 stays.
  if (value != TR_NULL_HANDLE) CMPConstNumber(value, &d);
  return d;
}

}  // namespace

int16_t GSSetStatistics(DictObject *object, TreePoolHandle first, TreePoolHandle second, TreePoolHandle third) {
  // The count is taken first because success is judged by it: if it has grown once
  // OBJSetStatistics returns, an error was raised and the result is 1.
  int before = ERRStatementErrorCount();
  if (!object) {
    if (ERRStatementErrorCount() == before) ERRRaise(EC_NO_SUCH_OBJECT);
    return 1;
  }
  OBJSetStatistics(object, numberOf(first), numberOf(second), numberOf(third));
  return ERRStatementErrorCount() > before ? int16_t(1) : int16_t(0);
}
