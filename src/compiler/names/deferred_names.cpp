// Deferred references: placeholders for the field names of an SQL-style
// statement's result list, resolved once its set description is complete
// (see local_names.h).
#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Parks field references as placeholder nodes and later overwrites them with resolved nodes.
// CMPStartDeferral sets the switch in the shared CMPNames() state; while it is on, CMPResolveField
// and CMPResolveQualified pass a name or an encoded record to CMPDeferReference, which links a
// placeholder into the pending list. CMPResolveDeferred clears the switch, walks the list and
// calls the same two resolvers, which then do the real lookup. Since results are copied into the
// placeholders, handles already stored elsewhere in the tree keep pointing at the right node.
enum : int { kQualifier = 0, kMember = 4, kText = 8, kTextLength = 10 };
constexpr int kConstantSize = 12, kFieldSize = 40, kOtherSize = 24;

// A copy of the bytes in the persistent region; 511 when the pool is full.
TreePoolHandle keep(const void *data, int length) {
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(2, length, &pool->front2);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, length);
  if (!p) return TR_NULL_HANDLE;
  std::memcpy(p, data, size_t(length));
  return h;
}

DictObject *objectAt(const uint8_t *p) {
  return static_cast<DictObject *>(PTGetKind(BYTGet32LE(p), PT_KIND_DICT_OBJECT));
}

}  // namespace

void CMPEncodeQualified(const QualifiedNameRef &name, uint8_t *r) {
  // Bytes 12 to 15 get no value below, so clearing the record first keeps stray stack bytes out of
  // the stored copy.
  std::memset(r, 0, CMP_QUALIFIED_RECORD_SIZE);
  auto index = [](DictObject *o) { return o ? PTRegister(o, PT_SCOPE_STATEMENT, PT_KIND_DICT_OBJECT, o->name) : PT_NONE; };
  BYTPut32LE(r + kQualifier, index(name.qualifier));
  BYTPut32LE(r + kMember, index(name.member));
  TreePoolHandle text = TR_NULL_HANDLE;
  int16_t length = 0;
  if (!name.qualifier && name.qualifierText) {
    length = int16_t(std::strlen(name.qualifierText));
    // The copy includes the NUL but the length field does not: "abc" stores 4 bytes and length 3.
    text = keep(name.qualifierText, length + 1);
  }
  BYTPut16LE(r + kText, text);
  BYTPut16LE(r + kTextLength, uint16_t(length));
}

void CMPStartDeferral() {
  CMPNames().deferral = true;
  CMPNames().pending = TR_NULL_HANDLE;
}

void CMPEndDeferral() {
  CMPNames().deferral = false;
  CMPNames().pending = TR_NULL_HANDLE;
}

TreePoolHandle CMPPendingReferences() { return CMPNames().pending; }

TreePoolHandle CMPDeferReference(const char *data, int length, int kind) {
  // The bytes must be copied because the caller's buffer may be short-lived; CMPResolveQualified
  // passes a record on its stack.
  TreePoolHandle copy = keep(data, length);
  if (copy == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  DeferredNameNode n;
  n.kind = int16_t(kind);
  n.length = int16_t(length);
  n.copy = copy;
  TreePoolHandle h = NDNew(n);
  if (h == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle pair = CMPPersistPair(h, CMPNames().pending);
  if (pair == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // The head moves only after the copy, the node and the pair all exist, so a failure leaves the
  // pending list as it was.
  CMPNames().pending = pair;
  return h;
}

int16_t CMPResolveDeferred() {
  // This must precede the resolver calls, which would otherwise create new placeholders instead of
  // resolving.
  CMPNames().deferral = false;
  TreePoolHandle chain = CMPNames().pending;
  CMPNames().pending = TR_NULL_HANDLE;
  for (TreePoolHandle pairHandle = chain; pairHandle != TR_NULL_HANDLE;) {
    ChainPair pair;
    if (NDLoad(pairHandle, pair) != 0) return EC_NODE_OUTSIDE_PAGE;
    DeferredNameNode placeholder;
    if (NDLoad(pair.element, placeholder) != 0) return EC_NODE_OUTSIDE_PAGE;
    const uint8_t *data = NDPeek(placeholder.copy, placeholder.length);
    if (!data) return EC_NODE_OUTSIDE_PAGE;
    int errors = ERRStatementErrorCount();
    TreePoolHandle resolved = TR_NULL_HANDLE;
    if (placeholder.kind == EK_DEFERRED_NAME) {
      std::string name(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data),
                                                                     size_t(placeholder.length)));
      resolved = CMPResolveField(name.c_str(), CMP_FIELD_DEFERRED);
    } else {
      QualifiedNameRef ref;
      ref.qualifier = objectAt(data + kQualifier);
      ref.member = objectAt(data + kMember);
      TreePoolHandle text = BYTGet16LE(data + kText);
      int16_t length = int16_t(BYTGet16LE(data + kTextLength));
      const uint8_t *t = text == TR_NULL_HANDLE ? nullptr : NDPeek(text, length + 1);
      // This string has to outlive the CMPResolveQualified call, because ref.qualifierText points
      // into it.
      std::string qualifier = t ? std::string(reinterpret_cast<const char *>(t), size_t(length)) : std::string();
      if (t) ref.qualifierText = qualifier.c_str();
      resolved = CMPResolveQualified(ref);
    }
    // A handle alone does not prove success: with the bare-word warning on, a word raises 4409 and
    // still yields a text node, which the error count reveals.
    if (resolved == TR_NULL_HANDLE || ERRStatementErrorCount() > errors) {
      int16_t code = TRCurrentContext()->errorCode;
      return code ? code : int16_t(EC_NODE_OUTSIDE_PAGE);
    }
    int kind = NDWord(resolved, 0);
    int size = kind == EK_CONST || kind == EK_NULL            ? kConstantSize
               : kind == EK_FIELD || kind == EK_DOC_FIELD ? kFieldSize
                                                             : kOtherSize;
    const uint8_t *from = NDPeek(resolved, size);
    uint8_t *to = NDPeek(pair.element, kFieldSize);
    if (!from || !to) return EC_NODE_OUTSIDE_PAGE;
    // The placeholder's 40 bytes hold the largest of the three sizes. A 12-byte constant leaves
    // bytes 12 to 39 with their old content.
    std::memmove(to, from, size_t(size));
    pairHandle = pair.next;
  }
  return 0;
}
