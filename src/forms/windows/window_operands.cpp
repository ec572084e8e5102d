// The operand expressions of the window statements: a short text, a file
// name with its prefix expanded, a 16-bit number.
#include <cstring>

#include "forms/windows/window_statements.h"
#include "interpreter/eval/eval.h"
#include "runtime/os/paths.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

namespace {

constexpr size_t kTextLimit = 64, kPathLimit = 256, kPathBuffer = 320;
constexpr int kScratch = 64;

// The expression's value as text; false when it gives none.
bool textOf(TreePoolHandle expression, std::string *out) {
  out->clear();
  if (expression == kNoOperand || expression == TR_NULL_HANDLE) return false;
  alignas(8) uint8_t scratch[EV_SCRATCH + kScratch];
  ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  ValueDescriptor bound{};
  EVBindNode(expression, &bound, 0, nullptr, nullptr, 0);
  EVEvalNode(expression, &v);
  if (v.state != VAL_STATE_VALUE) return false;
  int16_t length = 0;
  const uint8_t *text = nullptr;
  EVTextOf(&v, &length, &text, scratch);
  if (text && length > 0) out->assign(reinterpret_cast<const char *>(text), size_t(length));
  return true;
}

void trimRight(std::string *s) {
  while (!s->empty() && s->back() == ' ') s->pop_back();
}

}  // namespace

std::string WMEvalText(TreePoolHandle expression) {
  std::string text;
  textOf(expression, &text);
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  trimRight(&text);
  return text;
}

std::string WMEvalPath(TreePoolHandle expression) {
  std::string name;
  textOf(expression, &name);
  trimRight(&name);
  if (name.size() > kPathLimit) name.resize(kPathLimit);
  char buffer[kPathBuffer];
  const std::string path = ARExpandPath(name.c_str(), 0, buffer, sizeof buffer);
  return path.size() > kPathLimit ? path.substr(0, kPathLimit) : path;
}

int16_t WMEvalShort(TreePoolHandle expression, bool *given) {
  if (given) *given = false;
  if (expression == kNoOperand || expression == TR_NULL_HANDLE) return 0;
  alignas(8) uint8_t scratch[EV_SCRATCH + kScratch];
  ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  ValueDescriptor bound{};
  EVBindNode(expression, &bound, 0, nullptr, nullptr, 0);
  EVEvalNode(expression, &v);
  if (v.state != VAL_STATE_VALUE) return 0;
  alignas(8) uint8_t bytes[8] = {};
  ValueDescriptor target{VAL_INT, VAL_STATE_VALUE, 0, 2, bytes};
  VALConvert(&v, &target);
  if (target.state != VAL_STATE_VALUE) return 0;
  if (given) *given = true;
  return int16_t(BYTGet16LE(bytes));
}
