// Assignments to text slots: a program argument ('<n>', kind 7) or a named
// text parameter ('<name>', kind 8) carries no data address, so the value's
// text is copied into the statement region and noted under the target node
// until the statement's runner copies it into the slot (see eval.h).
#include <cstring>
#include <vector>

#include "interpreter/eval/eval.h"
#include "interpreter/eval/eval_internal.h"

namespace {

struct TextResult {
  TreePoolHandle target;
  const uint8_t *text;
  int16_t length;
};

std::vector<TextResult> &results() {
  static std::vector<TextResult> list;
  return list;
}

}  // namespace

void EVAssignText(TreePoolHandle target, ValueDescriptor *r, const ValueDescriptor *value) {
  const uint8_t *copy = nullptr;
  int16_t length = 0;
  if (value->state == VAL_STATE_VALUE) {
    alignas(8) uint8_t scratch[24];
    const uint8_t *text = nullptr;
    EVTextOf(value, &length, &text, scratch);
    if (length < 0) length = 0;
    copy = EVStmtAlloc(text, length);
    if (!copy) length = 0;
  }
  r->type = VAL_CHAR;
  r->scale = 0;
  r->length = length;
  r->state = VAL_STATE_VALUE;
  if (copy) r->data = const_cast<uint8_t *>(copy);
  for (TextResult &t : results())
    if (t.target == target) {
      t.text = copy;
      t.length = length;
      return;
    }
  results().push_back({target, copy, length});
}

void EVClearTextResults() { results().clear(); }

bool EVTextResult(TreePoolHandle target, const uint8_t **text, int16_t *length) {
  for (const TextResult &t : results())
    if (t.target == target) {
      *text = t.text;
      *length = t.length;
      return true;
    }
  return false;
}
