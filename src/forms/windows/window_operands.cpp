// The operand expressions of the window statements: a short text, a file
// name with its prefix expanded, a 16-bit number.
#include <cstring>

#include "forms/windows/window_statements.h"
#include "interpreter/eval/eval.h"
#include "runtime/os/paths.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

namespace {

// WMEvalPath cuts at 256 characters both before and after the expansion; the 320 bytes give
// ARExpandPath room for a result that is still over that limit.
constexpr size_t kTextLimit = 64, kPathLimit = 256, kPathBuffer = 320;
constexpr int kScratch = 64;

// The expression's value as text; false when it gives none.
bool textOf(TreePoolHandle expression, std::string *out) {
  // Cleared first because WMEvalText and WMEvalPath ignore the result: no value gives them an
  // empty string.
  out->clear();
  if (expression == kNoOperand || expression == TR_NULL_HANDLE) return false;
  alignas(8) uint8_t scratch[EV_SCRATCH + kScratch];
  // Starts as null, so an evaluation that stores nothing counts as no value.
  ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  ValueDescriptor bound{};
  EVBindNode(expression, &bound, 0, nullptr, nullptr, 0);
  EVEvalNode(expression, &v);
  if (v.state != VAL_STATE_VALUE) return false;
  int16_t length = 0;
  const uint8_t *text = nullptr;
  EVTextOf(&v, &length, &text, scratch);
  // An empty value leaves the string empty but still returns true, unlike a missing one.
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
  // Trimmed after the cut, so blanks that the cut leaves at the end go too.
  trimRight(&text);
  return text;
}

std::string WMEvalPath(TreePoolHandle expression) {
  std::string name;
  textOf(expression, &name);
  // Trimmed before the cut here, so trailing blanks do not use up the 256 characters.
  trimRight(&name);
  if (name.size() > kPathLimit) name.resize(kPathLimit);
  char buffer[kPathBuffer];
  const std::string path = ARExpandPath(name.c_str(), 0, buffer, sizeof buffer);
  return path.size() > kPathLimit ? path.substr(0, kPathLimit) : path;
}

bool WMEvalInteger(TreePoolHandle expression, int bytes, int32_t *out) {
  *out = 0;
  if (expression == kNoOperand || expression == TR_NULL_HANDLE) return false;
  alignas(8) uint8_t scratch[EV_SCRATCH + kScratch];
  ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  ValueDescriptor bound{};
  EVBindNode(expression, &bound, 0, nullptr, nullptr, 0);
  EVEvalNode(expression, &v);
  if (v.state != VAL_STATE_VALUE) return false;
  alignas(8) uint8_t number[8] = {};
  // The target is as wide as the caller asks. With two bytes the result is sign-extended: FF FF
  // gives -1, not 65535.
  ValueDescriptor target{VAL_INT, VAL_STATE_VALUE, 0, int16_t(bytes), number};
  VALConvert(&v, &target);
  if (target.state != VAL_STATE_VALUE) return false;
  *out = bytes == 2 ? int32_t(int16_t(BYTGet16LE(number))) : int32_t(BYTGet32LE(number));
  return true;
}

int16_t WMEvalShort(TreePoolHandle expression, bool *given) {
  int32_t n = 0;
  const bool evaluated = WMEvalInteger(expression, 2, &n);
  // A failure also returns 0, so only this flag tells it from a real zero.
  if (given) *given = evaluated;
  return int16_t(n);
}
