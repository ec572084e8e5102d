// Completing the assignments of ADD and CHANGE over the fields of their
// target sets: values from a source set's field of the same name, the
// oldest assignment written without target, or a null constant; output
// columns of PROMPT and FORMAT; index update records of derived fields.
#include <cstring>
#include <vector>

#include "compiler/builders/dml_builders.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/builders/field_lists.h"
#include "compiler/builders/field_refs.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/os/string_utils.h"

namespace {

// Decides, for each writable field of the target items that has no assignment yet, what value it
// gets, and puts the new assignment in front of the caller's chain. GSFillAssignments drives this:
// it lists an item's fields with GSFieldsOf, skips those in the target tree, and asks
// GSFindSourceField, the open values of the chain and GSNullDefault in that order. The fields the
// statement assigned must therefore be in the target tree before the fill runs. Derived fields get
// no assignment, only index records appended to the chain of GSDml().
constexpr int kArgName = 2;
constexpr uint8_t kNoNulls = 2, kReadOnly = 3;
constexpr uint8_t kNoIndex = 1;
constexpr int kSourceContext = 1;  // the slot context of a source field
constexpr uint8_t kServerLocal = 1;

struct FieldFacts {
  uint8_t nullMode = 0;
  bool derived = false;
  bool indexed = false;
};

int16_t factsOf(DictObject *field, FieldFacts *out) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(field, 0, &code);
  // The code is returned unraised; callers raise it. 3013 covers a failed read that gave no code.
  if (!s) return code ? code : int16_t(3013);
  out->nullMode = s->record[FD_NULL_MODE];
  out->derived = s->record[FD_VIRTUAL] != 0;
  // Index kinds 0 and 1 both count as no index.
  out->indexed = s->record[FD_INDEX_KIND] > kNoIndex;
  return 0;
}

// Gives the code back, so that a caller can raise and return it in one statement.
int16_t raiseNamed(int16_t code, const char *name) {
  ERRPushText(kArgName, name ? name : "");
  ERRRaise(code);
  return code;
}

// The chain's elements, newest first.
std::vector<TreePoolHandle> pairsOf(TreePoolHandle chain) {
  std::vector<TreePoolHandle> pairs;
  // The cap of 4096 pairs ends the walk even if a damaged chain runs in a circle.
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE && pairs.size() < 4096;) {
    ChainPair p;
    if (NDLoad(h, p) != 0) break;
    pairs.push_back(h);
    h = p.next;
  }
  return pairs;
}

// The oldest {76} of the chain that has a value and no target, or 511.
TreePoolHandle oldestWithoutTarget(TreePoolHandle chain) {
  std::vector<TreePoolHandle> pairs = pairsOf(chain);
  // The pairs come newest first, so the reverse walk meets the oldest first. Values written as 10,
  // 20, 30 are found in that order: once the fill gives 10 a target, the next call returns 20.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    ChainPair p;
    BinaryNode a;
    if (NDLoad(*it, p) != 0 || NDWord(p.element, 0) != EK_ASSIGN || NDLoad(p.element, a) != 0) continue;
    if (a.left == TR_NULL_HANDLE && a.right != TR_NULL_HANDLE) return p.element;
  }
  return TR_NULL_HANDLE;
}

// Appends a column in connect mode for the field reference.
int16_t appendColumn(DictObject *field, TreePoolHandle ref, TreePoolHandle *columns) {
  int16_t error = 0;
  TreePoolHandle column = GSOutputColumn(field, ref, &error, 1, TR_NULL_HANDLE, 0);
  if (column == TR_NULL_HANDLE) {
    if (error) ERRRaise(error);
    // A null column without a code is reported as lack of memory, so that the caller does not go
    // on as if the column were there.
    return error ? error : int16_t(EC_NO_DICTIONARY_MEMORY);
  }
  if (*columns == TR_NULL_HANDLE) {
    *columns = column;
    return 0;
  }
  TreePoolHandle last = *columns;
  // Columns go to the end, so they show in field order, while the assignment pairs go to the front
  // of their chain.
  for (OutputColumn c; NDLoad(last, c) == 0 && c.next != TR_NULL_HANDLE;) last = c.next;
  OutputColumn tail;
  if (NDLoad(last, tail) != 0) return EC_NO_DICTIONARY_MEMORY;
  tail.next = column;
  return NDStore(last, tail);
}

// The source is one document whose members were not compiled.
bool uncompiledDocumentSource(const SetSpecContext *source) {
  // lastItem is the index of the last item, so 0 means exactly one.
  if (!source || source->lastItem != 0) return false;
  SetTableEntry e;
  if (!GSGetEntry(source, 0, e) || !e.resolved || e.resolved->kind != DD_KIND_DOCUMENT) return false;
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(e.resolved, 0, &code);
  // When the descriptor cannot be read the answer is false, and the fill goes on to look for
  // fields by name.
  return s && s->record[GS_DOC_COMPILED] != GS_DOC_MEMBERS_COMPILED;
}

}  // namespace

int16_t GSFieldsOf(DictObject *owner, std::vector<DictObject *> *fields) {
  fields->clear();
  GSFieldList list;
  int16_t code = 0;
  if (!GSOpenFieldList(owner, &list, &code)) return code ? code : int16_t(3013);
  // The loop ends on a null field for the normal end and for an error alike; only the code tells
  // them apart. The list is closed in both cases, and GS_END_OF_FIELDS becomes 0.
  for (DictObject *f = GSNextField(owner, &list, &code); f; f = GSNextField(owner, &list, &code)) fields->push_back(f);
  GSCloseFieldList(owner, &list);
  return code == GS_END_OF_FIELDS ? 0 : code;
}

DictObject *GSFindSourceField(DictObject *field, const SetSpecContext *source, int lastIndex, int *position,
                              int16_t *error) {
  *error = 0;
  *position = -1;
  DictObject *found = nullptr;
  // The search goes on after a hit, because a second one makes the name ambiguous: a field found
  // in items 0 and 2 raises 7041 rather than taking item 0. A null source gives no hit and no
  // error.
  for (int i = 0; source && i <= lastIndex; ++i) {
    SetTableEntry e;
    if (!GSGetEntry(source, i, e) || !e.resolved) continue;
    int16_t code = 0;
    DictObject *hit = DIRFindByName(field->name, e.resolved, &code);
    // An object of that name that is not a present field does not count, nor does it make the name
    // ambiguous.
    if (!hit || hit->state != DD_PRESENT || hit->kind != DD_KIND_FIELD) continue;
    if (found) {
      *error = raiseNamed(GS_ERR_SOURCE_AMBIGUOUS, field->name);
      return nullptr;
    }
    found = hit;
    *position = i;
  }
  return found;
}

TreePoolHandle GSNullDefault(DictObject *field, int16_t *error) {
  *error = 0;
  FieldFacts f;
  if (int16_t rc = factsOf(field, &f)) {
    *error = rc;
    ERRRaise(rc);
    return TR_NULL_HANDLE;
  }
  // A derived field passes even when its null mode is NONULLS, as its value is not stored by an
  // assignment.
  if (!f.derived && f.nullMode == kNoNulls) {
    *error = raiseNamed(GS_ERR_NOT_NULL, field->name);
    return TR_NULL_HANDLE;
  }
  return CMPNullNode();
}

int16_t GSFillAssignments(TreePoolHandle *chain, SetSpecContext *context, int sourceFlag, int mode, int promptMode,
                          bool columnFlag, TreePoolHandle *columns, bool skipDefaults, bool secondReference,
                          const uint8_t *serverBytes) {
  int contextNumber = GSContextNumber(context);
  // The source is found by number alone, so its context has to follow directly on the target's.
  SetSpecContext *source = sourceFlag ? GSContext(contextNumber + 1) : nullptr;
  bool documentSource = uncompiledDocumentSource(source);
  for (int item = 0; item <= context->lastItem; ++item) {
    SetTableEntry e;
    if (!GSGetEntry(context, item, e) || !e.resolved) continue;
    std::vector<DictObject *> fields;
    if (int16_t rc = GSFieldsOf(e.resolved, &fields)) return ERRRaise(rc), rc;
    SlotLayout layout;
    bool local = !serverBytes || serverBytes[item] == kServerLocal;
    for (DictObject *field : fields) {
      if (field->kind != DD_KIND_FIELD) continue;
      FieldFacts f;
      if (int16_t rc = factsOf(field, &f)) return ERRRaise(rc), rc;
      // Comes before the derived test, so a read-only field gets neither an assignment nor an
      // index record.
      if (f.nullMode == kReadOnly) continue;
      if (f.derived) {
        // A derived field's index follows its defining expression.
        if (!f.indexed || !local) continue;
        // Read when the item's first indexed derived field needs it; file number 0 marks a layout
        // not read yet.
        if (layout.fileNumber == 0 && GSReadSlotLayout(e.resolved, &layout) != 0) layout.fileNumber = 0;
        TreePoolHandle ref = CMPFieldRefNode(field, contextNumber, item);
        if (ref == TR_NULL_HANDLE) return raiseNamed(EC_FIELD_REFERENCE, field->name);
        TreePoolHandle second = TR_NULL_HANDLE;
        // CHANGE asks for a separate second reference node; for ADD it stays 511, and the record
        // then uses ref for both.
        if (secondReference) {
          second = CMPFieldRefNode(field, contextNumber, item);
          if (second == TR_NULL_HANDLE) return raiseNamed(EC_FIELD_REFERENCE, field->name);
        }
        // Flag 1 marks the record of a derived field; records of directly assigned fields carry 0.
        GSIndexUpdate(layout.fileNumber, int16_t(item), ref, 1, second);
        continue;
      }
      TreePoolHandle parent = TR_NULL_HANDLE;
      int comparison = 0;
      // With skipDefaults a CHANGE leaves each stored field here. The test stands below the
      // derived branch so that index records are made all the same.
      if ((mode == GS_FILL_CHANGE && skipDefaults) || GSFindTarget(field, &parent, &comparison) != TR_NULL_HANDLE)
        continue;
      TreePoolHandle value = TR_NULL_HANDLE;
      // Tells "no value found yet" from "settled without a value": a field that is decided while
      // value is still 511 becomes a target-only node below.
      bool decided = false;
      if (source && documentSource) {
        // CHANGE leaves a field the prompt does not name as it is: a null
        // for it would overwrite every member's value.
        if (mode == GS_FILL_CHANGE) continue;
        decided = true;
        // PROMPT gives the field a null constant, or fails with 7012 for a NONULLS field. In other
        // modes value stays 511.
        if (promptMode == GS_PROMPT) {
          int16_t error = 0;
          value = GSNullDefault(field, &error);
          if (error) return error;
        }
      } else if (source) {
        int position = -1;
        int16_t error = 0;
        DictObject *from = GSFindSourceField(field, source, source->lastItem, &position, &error);
        if (error) return error;
        if (from) {
          value = CMPFieldRefNode(from, kSourceContext, position);
          if (value == TR_NULL_HANDLE) return raiseNamed(EC_FIELD_REFERENCE, from->name);
          decided = true;
        }
      }
      if (!decided) {
        // A CHANGE leaves a field without a source value untouched; the steps below are for ADD.
        if (mode == GS_FILL_CHANGE) continue;
        TreePoolHandle open = oldestWithoutTarget(*chain);
        if (open != TR_NULL_HANDLE) {
          TreePoolHandle ref = CMPFieldRefNode(field, contextNumber, item);
          if (ref == TR_NULL_HANDLE) return raiseNamed(EC_FIELD_REFERENCE, field->name);
          BinaryNode a;
          // The open assignment is already in the chain and is completed in place, so no pair and
          // no column is added. For fields a and b and open values 10 and 20, a takes 10 and b
          // takes 20.
          if (NDLoad(open, a) == 0) {
            a.left = ref;
            NDStore(open, a);
          }
          continue;
        }
        int16_t error = 0;
        value = GSNullDefault(field, &error);
        if (error) return error;
      }
      TreePoolHandle ref = CMPFieldRefNode(field, contextNumber, item);
      if (ref == TR_NULL_HANDLE) return raiseNamed(EC_FIELD_REFERENCE, field->name);
      TreePoolHandle assignment = value == TR_NULL_HANDLE ? CMPUnaryNode(EK_TARGET_VALUE, ref)
                                                          : CMPBinaryNode(EK_ASSIGN, ref, value);
      if (assignment == TR_NULL_HANDLE) return EC_NO_DICTIONARY_MEMORY;
      // The pair becomes the new head before the next field is looked at, so a later search for
      // open values walks the current chain.
      TreePoolHandle pair = CMPPersistPair(assignment, *chain);
      if (pair == TR_NULL_HANDLE) return EC_NO_DICTIONARY_MEMORY;
      *chain = pair;
      if (promptMode != GS_NO_PROMPT && columnFlag)
        if (int16_t rc = appendColumn(field, ref, columns)) return rc;
    }
  }
  return 0;
}
