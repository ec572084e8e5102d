// The LIKE analysis over a constant pattern: an equality when the pattern
// has no wildcard, else the range of its prefix (see optimizer.h). A '\'
// that is not the last character escapes the next one.
#include <cstring>
#include <string>

#include "compiler/builders/expr_builders.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/optimizer/optimizer.h"
#include "runtime/values/values.h"

namespace {

// Turns a LIKE over constant text into something cheaper to search: an equality when no wildcard
// is left, else a range on the text before the first wildcard. Either way the caller's pattern
// descriptor is changed.
constexpr char kEscape = '\\';

// The characters with every escaping '\' removed.
std::string unescape(const char *text, int length) {
  std::string out;
  out.reserve(size_t(length));
  for (int i = 0; i < length; ++i) {
    // An escape in last place has nothing to protect and is kept as a plain character.
    if (text[i] == kEscape && i + 1 < length) ++i;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

int16_t OPTLikePrefix(ValueDescriptor *pattern, TreePoolHandle like, TreePoolHandle *range, bool *prefixOnly) {
  *range = TR_NULL_HANDLE;
  // A counted text carries its length in its first two bytes, so its characters begin at offset 2.
  bool counted = (pattern->type & VAL_COUNTED_BIT) != 0;
  char *text = reinterpret_cast<char *>(pattern->data + (counted ? 2 : 0));
  int length = counted ? int16_t(BYTGet16LE(pattern->data)) : pattern->length;
  if (length < 0) length = 0;
  int wildcard = -1;
  for (int i = 0; i < length; ++i) {
    if (text[i] == kEscape && i + 1 < length) {
      ++i;
    } else if (text[i] == '_' || text[i] == '%') {
      wildcard = i;
      break;
    }
  }
  if (wildcard < 0) {
    if (uint8_t *p = NDPeek(like, 2)) BYTPut16LE(p, uint16_t(EK_EQUAL));
    std::string plain = unescape(text, length);
    // Unescaping never lengthens the text, so it fits where it stood; only the length must follow.
    std::memcpy(text, plain.data(), plain.size());
    if (counted)
      BYTPut16LE(pattern->data, uint16_t(plain.size()));
    else
      pattern->length = int16_t(plain.size());
    return 0;
  }
  // The flag is only ever cleared here, so the caller sets it beforehand. For ab\%c% the wildcard
  // found is the last character, at 5 of length 6: the flag stays and the prefix is ab%c.
  if (text[wildcard] != '%' || wildcard != length - 1) *prefixOnly = false;
  std::string prefix = unescape(text, wildcard);
  TreePoolHandle constant = CMPTextNode(prefix.data(), int(prefix.size()));
  ConstNode c;
  if (constant == TR_NULL_HANDLE || NDLoad(constant, c) != 0) return ERRRaise(EC_NO_POOL_MEMORY), EC_NO_POOL_MEMORY;
  pattern->type = uint8_t(pattern->type & ~VAL_COUNTED_BIT);
  pattern->length = int16_t(prefix.size());
  // The descriptor now points into the constant node's own bytes and depends on that node staying
  // in place.
  pattern->data = const_cast<uint8_t *>(NDConstData(c));
  TernaryNode r;
  r.kind = EK_RANGE;
  r.a = TreePoolHandle(NDWord(like, BinaryNode::kLeft));
  r.b = constant;
  r.c = TR_NULL_HANDLE;
  *range = NDNew(r);
  if (*range == TR_NULL_HANDLE) return ERRRaise(EC_NO_POOL_MEMORY), EC_NO_POOL_MEMORY;
  return 0;
}
