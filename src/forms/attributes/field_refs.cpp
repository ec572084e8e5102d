// Reading the attribute nodes, evaluating an expression to an integer and
// walking a field-reference list (see attribute_change.h).
#include "forms/attributes/attribute_change.h"

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/fields/field_table.h"
#include "forms/windows/window_statements.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

namespace {

enum : int8_t { kRefComponent = 1, kRefField = 2, kRefDisplay = 3, kRefNumbers = 4 };
// An expression that evaluates to -1 therefore also selects any.
constexpr int kAny = -1;
// Bounds the number of nodes followed, so a chain that loops back on itself still ends.
constexpr int kChainGuard = 4096;

TreePoolHandle handleAt(const uint8_t *p, int offset) { return BYTGetU16LE(p + offset); }

// The number an expression of a reference gives; -1 (any) for 511 or no value.
int refNumber(TreePoolHandle expression) {
  int32_t n = 0;
  // A value of 0 is kept as a number and is not taken as "any".
  return FMEvalInteger(expression, &n) ? int(n) : kAny;
}

// A copy of the node's content, so nothing points into the pool while callbacks run.
struct Ref {
  int8_t kind = 0;
  uint32_t object = 0;
  int numbers[3] = {kAny, kAny, kAny};
  TreePoolHandle next = TR_NULL_HANDLE;
};

bool readRef(TreePoolHandle h, Ref *r) {
  const uint8_t *p = NDFetch(h, FormRefNode::kSize);
  if (!p) return false;
  r->kind = int8_t(p[FormRefNode::kKind]);
  r->object = BYTGetU32LE(p + FormRefNode::kObject);
  r->next = handleAt(p, FormRefNode::kLink);
  const TreePoolHandle e[3] = {handleAt(p, FormRefNode::kFirst), handleAt(p, FormRefNode::kSecond),
                               handleAt(p, FormRefNode::kThird)};
  // The reference check has put the subscripts' values into the value
  // words (-1 until then): those are taken, the others evaluated here. The
  // evaluation may move the pool: the node's words were read first.
  int16_t stored[3];
  for (int i = 0; i < 3; ++i) stored[i] = int16_t(BYTGetU16LE(p + FormRefNode::kMinus1 + i * 2));
  // With stored words 3, -1, -1 the first number is 3 and the other two come from their
  // expressions. A stored 0 counts as a value.
  for (int i = 0; i < 3; ++i) r->numbers[i] = stored[i] != -1 ? int(stored[i]) : refNumber(e[i]);
  return true;
}

}  // namespace

int FMFormNumber(const FieldInstance &f) {
  const UICacheEntry *e = f.definition ? f.definition->entry : nullptr;
  // A missing definition or entry, or a number not above 0, is treated like a form alone.
  return e && e->tabNumber > 0 ? e->tabNumber : 1;
}

int FMFieldNumber(const FieldInstance &f) {
  if (!f.definition) return 0;
  const int number = BYTGet16LE(f.definition->record + CFR_NUMBER);
  // A definition with number 0 and sequence 7 is field 7.
  return number > 0 ? number : BYTGet16LE(f.definition->record + CFR_SEQUENCE);
}

bool FMEvalInteger(TreePoolHandle expression, int32_t *out) { return WMEvalInteger(expression, 4, out); }

// Fills every member, so *c needs no preparation, and leaves it untouched when the node cannot be
// read. Expressions are copied as handles only; FMSetAttributes evaluates them for each field it
// is given.
bool FMReadChange(TreePoolHandle node, AttributeChange *c) {
  const uint8_t *p = NDFetch(node, AttributeNode::kSize);
  if (!p) return false;
  using A = AttributeNode;
  c->code = int16_t(BYTGet16LE(p));
  c->set = BYTGetU32LE(p + A::kSet);
  c->clear = BYTGetU32LE(p + A::kClear);
  c->extraSet = BYTGetU32LE(p + A::kExtraSet);
  c->extraClear = BYTGetU32LE(p + A::kExtraClear);
  c->background = p[A::kBackground];
  c->foreground = p[A::kForeground];
  c->list = handleAt(p, A::kList);
  c->label = handleAt(p, A::kLabel);
  c->maximum = handleAt(p, A::kScrollMaximum);
  c->minimum = handleAt(p, A::kScrollMinimum);
  c->pageStep = handleAt(p, A::kPageStep);
  c->lineStep = handleAt(p, A::kLineStep);
  return true;
}

bool FMPrepareShortChange(TreePoolHandle node, AttributeChange *c) {
  const uint8_t *p = NDFetch(node, ShortChangeNode::kSize);
  if (!p) return false;
  using S = ShortChangeNode;
  *c = AttributeChange{};
  // The record was reset just before, because the short node has no extra flags, label or scroll
  // expressions and old ones would be applied with it.
  c->code = XS_FORM_ATTRIBUTES;
  c->set = BYTGetU32LE(p + S::kSet);
  c->clear = BYTGetU32LE(p + S::kClear);
  c->background = p[S::kBackground];
  c->foreground = p[S::kForeground];
  c->list = handleAt(p, S::kList);
  return true;
}

bool FMPrepareChange(TreePoolHandle node, AttributeChange *c) {
  if (!FMReadChange(node, c)) return false;
  // Replaces the code read from the node, so the caller sees one code whichever statement the node
  // came from.
  c->code = XS_FORM_ATTRIBUTES;
  return true;
}

bool FMClearsSecret(const AttributeChange &c) { return c.clear & FM_ATTR_SECRET; }

// Takes the nodes one after another and goes through the whole table for each, so a field that two
// nodes select gets two callbacks. Without a live display the result is 0.
int16_t FMForEachField(TreePoolHandle list, FMFieldCallback callback, void *data, bool includeDisplayFields) {
  FormRuntimeState *s = FMLive();
  if (!s) return 0;
  int guard = 0;
  for (TreePoolHandle at = list; at != TR_NULL_HANDLE && guard < kChainGuard; ++guard) {
    Ref r;
    // A node that cannot be read ends the walk without an error.
    if (!readRef(at, &r)) break;
    at = r.next;
    // Kept per node: a match by an earlier node does not excuse a later one that selects nothing.
    bool examined = false, selected = false;
    for (int i = 0; i < s->nextInstance; ++i) {
      FieldInstance *f = s->table[size_t(i)];
      if (!f || !f->definition) continue;
      if (!includeDisplayFields && FMIsDisplayField(*f->definition)) continue;
      examined = true;
      // The stored occurrence counts from 0, references count from 1: a reference to occurrence 2
      // matches a stored 1.
      const int occurrence = f->occurrence + 1;
      bool match = false, last = false;
      switch (r.kind) {
        case kRefComponent: {
          const UICacheEntry *e = f->definition->entry;
          match = e && e->object == r.object && (r.numbers[0] == kAny || r.numbers[0] == occurrence);
          break;
        }
        case kRefField:
          match = uint32_t(f->definition->variable) == r.object &&
                  (r.numbers[0] == kAny || r.numbers[0] == occurrence);
          // A variable with a definite occurrence names a single field, so the search stops at the
          // first match.
          last = match && r.numbers[0] != kAny;
          break;
        case kRefDisplay:
          match = true;
          break;
        case kRefNumbers:
          // All three numbers must agree: 2, any, 1 selects the first occurrence of every field in
          // form 2.
          match = (r.numbers[0] == kAny || r.numbers[0] == FMFormNumber(*f)) &&
                  (r.numbers[1] == kAny || r.numbers[1] == FMFieldNumber(*f)) &&
                  (r.numbers[2] == kAny || r.numbers[2] == occurrence);
          break;
        default:
          break;
      }
      if (!match) continue;
      selected = true;
      callback(data, f, i);
      if (last) break;
    }
    // An unknown kind matches nothing and ends here too. Callbacks already made for earlier nodes
    // are not undone.
    if (!selected && examined && r.kind != kRefComponent) return FM_ERR_NO_FIELD;
  }
  return 0;
}
