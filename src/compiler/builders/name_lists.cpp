// The names a statement lists (see name_lists.h).
#include "compiler/builders/name_lists.h"

#include <cstring>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/field_lists.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/node_access.h"
#include "runtime/os/string_utils.h"

// Records the names a statement lists and touches the descriptors behind them. A stored set goes
// into a linked list of pending names kept in the shared set state, while variables and the
// members of forms or in-core entity sets get variable nodes. The list grows at its head, so this
// returns the name noted last.
TreePoolHandle GSPendingNames() { return GSSetSpecs().pendingNames; }

int16_t GSNoteSetName(const char *name, int length) {
  SetSpecState &s = GSSetSpecs();
  for (TreePoolHandle h = s.pendingNames; h != TR_NULL_HANDLE;) {
    int16_t n = NDWord(h, GS_PENDING_NAME_LENGTH);
    // The length is read first because the entry's size depends on it; an unreadable entry ends
    // the search and the name is then added.
    const uint8_t *p = NDPeek(h, GS_PENDING_NAME_SIZE + n);
    if (!p) break;
    if (UTCompareNoCase(reinterpret_cast<const char *>(p + GS_PENDING_NAME_TEXT), n, name, length) == 1) return 0;
    h = BYTGet16LE(p + GS_PENDING_NAME_NEXT);
  }
  // One byte beyond the text stays zero from the clearing below, ending the name: "ABC" takes 14 +
  // 3 + 1 = 18 bytes.
  int size = GS_PENDING_NAME_SIZE + length + 1;
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(2, size, &pool->front2);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, size);
  if (!p) return EC_NO_DICTIONARY_MEMORY;
  std::memset(p, 0, size_t(size));
  BYTPut16LE(p + GS_PENDING_NAME_NEXT, s.pendingNames);
  BYTPut16LE(p + GS_PENDING_NAME_TAG, 1);
  BYTPut16LE(p + GS_PENDING_NAME_LENGTH, uint16_t(length));
  std::memcpy(p + GS_PENDING_NAME_TEXT, name, size_t(length));
  // The head moves only once the entry is filled, so a failed allocation leaves the list as it
  // was.
  s.pendingNames = h;
  return 0;
}

int16_t GSDeclareNames(DictObject *object, int nodeKind) {
  if (!object) return 0;
  switch (object->kind) {
    case DD_KIND_SET:
      return GSNoteSetName(object->name, int(std::strlen(object->name)));
    case DD_KIND_VARIABLE:
      // The node's handle is not kept; only a failure to build it matters here.
      return CMPVariableNode(object, nodeKind) == TR_NULL_HANDLE ? int16_t(EC_NO_DICTIONARY_MEMORY) : int16_t(0);
    case DD_KIND_FORM:
    case DD_KIND_INCORE_ENTITY: {
      GSFieldList list;
      int16_t code = 0;
      // A list that does not open but gives no code counts as success with nothing to declare.
      if (!GSOpenFieldList(object, &list, &code)) {
        if (code) ERRRaise(code);
        return code;
      }
      for (DictObject *m = GSNextField(object, &list, &code); m; m = GSNextField(object, &list, &code))
        if (CMPVariableNode(m, EK_VARIABLE) == TR_NULL_HANDLE) return EC_NO_DICTIONARY_MEMORY;
      // Running out of fields is reported through the code, so that one value is the normal end
      // and becomes 0.
      return code == GS_END_OF_FIELDS ? int16_t(0) : code;
    }
    default:
      ERRPushText(2, object->name);
      ERRRaise(GS_ERR_NAME_KIND);
      return GS_ERR_NAME_KIND;
  }
}
