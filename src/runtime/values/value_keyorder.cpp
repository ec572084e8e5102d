// The ordering of plain keys for the index search: same-typed integers read
// directly, texts through one weight table in a single loop (a byte compare
// when every character weighs its own byte). It gives what VALCompare gives
// for such pairs, trailing blanks included.
#include "runtime/values/collate.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

namespace {

inline int32_t get16(const uint8_t *p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
inline int32_t get32(const uint8_t *p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

inline void textOf(const ValueDescriptor *d, const uint8_t **text, int *length) {
  int n = d->length < 0 ? 0 : d->length;
  const uint8_t *p = d->data;
  if ((d->type & VAL_COUNTED_BIT) && p) {
    int count = get16(p);
    if (count < 0) count = 0;
    if (count > n) count = n;
    n = count;
    p += 2;
  }
  *text = p;
  *length = p ? n : 0;
}

// The rest of the longer text compared with blanks: its blanks are skipped
// up to its last character; the result is blank minus that character.
inline int blankTail(const uint8_t *t, int from, int n, const uint8_t *w) {
  const int blank = w ? w[' '] : ' ';
  int i = from;
  if (w) {
    while (i < n - 1 && w[t[i]] == blank) ++i;
    return blank - w[t[i]];
  }
  while (i < n - 1 && t[i] == blank) ++i;
  return blank - t[i];
}

int textOrder(const ValueDescriptor *left, const ValueDescriptor *right) {
  const bool ignoreCase = ((left->type | right->type) & VAL_NOCASE_BIT) != 0;
  const uint8_t *w = VALWeightTable(ignoreCase, (left->type & VAL_NOCOLLATE_BIT) == 0);
  const uint8_t *l, *r;
  int ln, rn;
  textOf(left, &l, &ln);
  textOf(right, &r, &rn);
  const int common = ln < rn ? ln : rn;
  if (w) {
    for (int i = 0; i < common; ++i) {
      const int a = w[l[i]], b = w[r[i]];
      if (a != b) return a - b;
    }
  } else {
    for (int i = 0; i < common; ++i)
      if (l[i] != r[i]) return int(l[i]) - int(r[i]);
  }
  if (ln == rn) return 0;
  return ln > rn ? -blankTail(l, common, ln, w) : blankTail(r, common, rn, w);
}

}  // namespace

bool VALKeyOrder(const ValueDescriptor *left, const ValueDescriptor *right, int *order) {
  if (left->state != VAL_STATE_VALUE || right->state != VAL_STATE_VALUE) return false;
  const uint8_t lt = valBaseType(left->type), rt = valBaseType(right->type);
  if (lt == rt && left->scale == right->scale && (lt == VAL_INT || lt == VAL_LONGINT)) {
    const int32_t a = lt == VAL_INT ? get16(left->data) : get32(left->data);
    const int32_t b = lt == VAL_INT ? get16(right->data) : get32(right->data);
    *order = a < b ? -1 : a > b ? 1 : 0;
    return true;
  }
  if ((lt == VAL_CHAR || lt == VAL_VARCHAR) && (rt == VAL_CHAR || rt == VAL_VARCHAR)) {
    *order = textOrder(left, right);
    return true;
  }
  return false;
}
