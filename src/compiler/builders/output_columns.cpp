// Output columns and the connect-descriptor and trimmed-text lists (see
// output_columns.h).
#include "compiler/builders/output_columns.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "runtime/memory/allocator.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/compiler_switches.h"
#include "dictionary/definitions/creators.h"
#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/names/object_descriptors.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/string_utils.h"
#include "runtime/values/values.h"

namespace {

// The text of a constant node (a number with its written decimals); false
// for any other node.
bool constantText(TreePoolHandle h, std::string &out) {
  ConstNode c;
  const uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, ConstNode::kSize);
  if (!p || !ConstNode::decode(p, NDRoom(h), c) || (c.kind != EK_CONST && c.kind != EK_NULL)) return false;
  // A host variable has no value yet at compile time, so it cannot supply a text.
  if (c.isHostVariable()) return false;
  const uint8_t *data = NDConstData(c);
  if (c.type == VAL_DOUBLE && data && c.length >= 8) {
    char text[64];
    // Negative decimals count as none: 12.5 with two decimals gives "12.50", and 7 with -1 gives
    // "7".
    std::snprintf(text, sizeof text, "%.*f", c.decimals < 0 ? 0 : int(c.decimals), BYTGetDoubleLE(data));
    out = text;
    return true;
  }
  out.assign(data ? reinterpret_cast<const char *>(data) : "", data ? size_t(c.length) : 0);
  return true;
}

// Room includes the closing zero and must be at least 1: ten characters into a room of 8 keep the
// first seven.
void copyBounded(char *to, const std::string &from, size_t room) {
  size_t n = from.size() < room - 1 ? from.size() : room - 1;
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

// The heading record: the heading, a zero byte, "w", the descriptor and a
// zero byte.
TreePoolHandle headingRecord(const std::string &heading, const char *descriptor) {
  std::string stored = heading;
  stored += '\0';
  stored += 'w';
  stored += descriptor;
  stored += '\0';
  // The record has zero bytes inside, so its size comes from the string object and not from a
  // search for the end. Heading "Name" with descriptor "D" takes 4 + 1 + 1 + 1 + 1 = 8 bytes.
  return TRAllocCopy(stored.data(), int32_t(stored.size()));
}

int16_t noMemory() {
  ERRRaise(EC_NO_MEMORY);
  return EC_NO_MEMORY;
}

// Appends a ready descriptor text to the list; 0 or 6003 (raised).
int16_t appendDescriptor(const std::string &text) {
  ColumnBuildState &s = GSColumns();
  void *memory = MEMAlloc(sizeof(ColumnDescRecord));
  if (!memory) return noMemory();
  // Clearing the record leaves both forward links null, which marks it as the end of the list.
  std::memset(memory, 0, sizeof(ColumnDescRecord));
  auto *r = static_cast<ColumnDescRecord *>(memory);
  // Each record carries two pairs of links that always get the same values; a change to the
  // chaining has to keep both in step.
  r->previous = s.tail;
  r->previousLink = s.tail;
  if (s.tail) {
    s.tail->next = r;
    s.tail->link = r;
  } else {
    s.head = r;
  }
  s.tail = r;
  // Ids start at 1 and continue until GSFreeConnectDescs resets the counter.
  r->id = ++s.descriptorId;
  copyBounded(r->dataTag, "DATA", sizeof r->dataTag);
  copyBounded(r->typeTag, "CHAR", sizeof r->typeTag);
  copyBounded(r->text, text, sizeof r->text);
  // GSOutputColumn later reads this copy to put the descriptor into the column's heading record.
  copyBounded(s.lastDescriptor, text, sizeof s.lastDescriptor);
  return 0;
}

// The dictionary object a field or variable reference names (by the id in
// the node); null when it cannot be found.
DictObject *objectOfNode(TreePoolHandle expression, int16_t kind) {
  int16_t code = 0;
  // Field references and variable references keep the object id in different layouts, so the kind
  // decides which one is read.
  if (kind == EK_FIELD || kind == EK_DOC_FIELD) {
    FieldRefNode f;
    if (NDLoad(expression, f) != 0) return nullptr;
    return DIRFindById(nullptr, f.objectId, &code);
  }
  const uint8_t *p = NDPeek(expression, VarRefNode::kSize);
  return p ? DIRFindById(nullptr, int32_t(BYTGet32LE(p + VarRefNode::kObjectId)), &code) : nullptr;
}

}  // namespace

TreePoolHandle GSHeadingRecord(const std::string &heading, const char *descriptor) {
  return headingRecord(heading, descriptor);
}

// A null text still appends a record, with an empty descriptor.
int16_t GSGenRuntimeConnectDesc(const char *text) { return appendDescriptor(text ? text : ""); }

int16_t GSReplaceConnectDesc(const char *oldText, const char *newText) {
  ColumnBuildState &s = GSColumns();
  // An empty or null old text matches nothing, so the new text is appended instead.
  for (ColumnDescRecord *r = s.head; r && oldText && *oldText; r = r->next) {
    if (std::strcmp(r->text, oldText) != 0) continue;
    // Only the first match is rewritten; it keeps its id and its place in the list.
    copyBounded(r->text, newText, sizeof r->text);
    copyBounded(s.lastDescriptor, newText, sizeof s.lastDescriptor);
    return 0;
  }
  return appendDescriptor(newText);
}

ColumnBuildState &GSColumns() {
  // One state for the whole process, created on first use; the descriptor list, trimmed texts and
  // column counter in it carry over from call to call.
  static ColumnBuildState state;
  return state;
}

int16_t GSGenNameDesc(const char *name, int length) {
  std::string n(name ? name : "", size_t(length < 0 ? 0 : length));
  // The name "Qty" gives "NoSetName:Qty:CHAR:0:0:READONLY"; a negative length gives an empty name.
  return appendDescriptor("NoSetName:" + n + ":CHAR:0:0:READONLY");
}

void GSFreeTrimmedTexts() {
  ColumnBuildState &s = GSColumns();
  for (TrimmedText *t = s.trimmedHead; t;) {
    // The link is read before the record holding it is released.
    TrimmedText *next = t->next;
    MEMFree(t->text);
    MEMFree(t);
    t = next;
  }
  s.trimmedHead = s.trimmedTail = nullptr;
}

void GSFreeConnectDescs() {
  ColumnBuildState &s = GSColumns();
  for (ColumnDescRecord *r = s.head; r;) {
    ColumnDescRecord *next = r->next;
    MEMFree(r);
    r = next;
  }
  // The trimmed texts go with the descriptors, and the counters return to 0, so the next unnamed
  // column is Column001 again. The collectTrimmed switch is left alone.
  GSFreeTrimmedTexts();
  s.head = s.tail = nullptr;
  s.columnCounter = 0;
  s.descriptorId = 0;
  s.columnName[0] = 0;
  s.lastDescriptor[0] = 0;
}

int16_t GSAddTrimmedText(const char *text, int length) {
  ColumnBuildState &s = GSColumns();
  if (!s.collectTrimmed) return 0;
  // The blanks are cut by moving two indexes: "  ab " gives start 2 and end 4, so three bytes are
  // needed with the closing zero. A text of blanks alone is still added, as an empty one.
  int start = 0, end = length < 0 ? 0 : length;
  while (start < end && text[start] == ' ') ++start;
  while (end > start && text[end - 1] == ' ') --end;
  auto *t = static_cast<TrimmedText *>(MEMAlloc(sizeof(TrimmedText)));
  char *copy = static_cast<char *>(MEMAlloc(size_t(end - start) + 1));
  // Either allocation can fail alone, so both are released before the error is raised.
  if (!t || !copy) {
    MEMFree(t);
    MEMFree(copy);
    return noMemory();
  }
  std::memcpy(copy, text + start, size_t(end - start));
  copy[end - start] = 0;
  t->next = nullptr;
  t->text = copy;
  if (s.trimmedTail)
    s.trimmedTail->next = t;
  else
    s.trimmedHead = t;
  s.trimmedTail = t;
  return 0;
}

// Settles the heading first, then width and descriptor from the referenced object, and last the
// heading record, which needs the descriptor. On failure the code goes into *error and the result
// is a null handle; the column has been counted by then.
TreePoolHandle GSOutputColumn(DictObject *object, TreePoolHandle expression, int16_t *error, int connectMode,
                              TreePoolHandle heading, int headingIsExpression) {
  int16_t dummy = 0;
  if (!error) error = &dummy;
  *error = 0;
  ColumnBuildState &s = GSColumns();
  ++s.columnCounter;
  // Cleared so that a column which generates no descriptor does not carry the previous column's
  // text into its heading record.
  s.lastDescriptor[0] = 0;
  OutputColumn column;
  column.expression = expression;
  std::string headingText;
  bool haveHeading = false;
  if (headingIsExpression) {
    column.heading = heading;
    // A length of -1 marks a heading that is an expression; for such a column no heading record
    // and no name descriptor are made.
    column.headingLength = heading == TR_NULL_HANDLE ? 0 : -1;
  } else if (heading != TR_NULL_HANDLE) {
    if (!constantText(heading, headingText)) {
      *error = GS_ERR_HEADING;
      return TR_NULL_HANDLE;
    }
    haveHeading = true;
    // The name is kept in the shared state because both the field descriptor and the fallback name
    // below read it.
    copyBounded(s.columnName, headingText, sizeof s.columnName);
  }
  const uint8_t *p = expression == TR_NULL_HANDLE ? nullptr : NDPeek(expression, 2);
  int16_t kind = p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
  bool field = kind == EK_FIELD || kind == EK_DOC_FIELD;
  // An object passed by the caller is used as it is; otherwise it is found through the id in the
  // reference node.
  if (!object && (field || kind == EK_VARIABLE || kind == EK_VAR_BY_NODE)) object = objectOfNode(expression, kind);
  // For any other expression the object is ignored, even when one was passed.
  if (object && (field || kind == EK_VARIABLE || kind == EK_VAR_BY_NODE)) {
    int16_t code = 0;
    DescriptorSlot *slot = DIRReadDescriptor(object, 0, &code);
    if (!slot) {
      *error = code ? code : int16_t(EC_NO_MEMORY);
      return TR_NULL_HANDLE;
    }
    uint8_t d[FD_SIZE];
    std::memcpy(d, slot->record, sizeof d);
    column.width = int16_t(BYTGet16LE(d + DD_OBJ_DISPLAY));
    if (object->kind == DD_KIND_FIELD) {
      bool describe = false;
      std::string mask;
      // Connect mode takes its own width, applies no mask and describes the field even when its
      // display width is 0.
      if (connectMode) {
        column.width = GSColumnWidth(d);
        describe = true;
      } else {
        if (CMPSwitches().fieldMasks && GSFieldText(object, d, FD_OPTION_TEXT, mask)) {
          TreePoolHandle text = CMPTextNode(mask.data(), int(mask.size()));
          // The mask becomes part of the column's expression, so the column yields the masked
          // value and not the field itself.
          TreePoolHandle masked = text == TR_NULL_HANDLE ? TR_NULL_HANDLE : CMPBinaryNode(EK_MASK, expression, text);
          if (masked == TR_NULL_HANDLE) {
            *error = EC_NO_DICTIONARY_MEMORY;
            return TR_NULL_HANDLE;
          }
          column.expression = masked;
          // The mask's length replaces the display width, 8 becoming 10 for a ten-character mask,
          // but a width of 0 is kept because the next test reads it as not displayed.
          if (column.width != 0) column.width = int16_t(mask.size());
        }
        // A field with display width 0 gets no descriptor, and its width is replaced by the marker
        // for no display.
        if (column.width != 0)
          describe = true;
        else
          column.width = ND_WIDTH_NO_DISPLAY;
      }
      if (describe) {
        if (int16_t rc = GSGenConnectDesc(d, object, s.columnName)) {
          *error = rc;
          return TR_NULL_HANDLE;
        }
      }
      // The heading given in the statement comes first, then the field's own heading text, then
      // the object's name.
      if (!haveHeading && !headingIsExpression && GSFieldText(object, d, FD_HEAD_TEXT, headingText))
        haveHeading = true;
    }
    if (!haveHeading && !headingIsExpression) {
      headingText = object->name;
      haveHeading = true;
    }
  }
  if (!headingIsExpression) {
    // No object set a width, so the column is described by name only: the heading if there was
    // one, else its number, as in Column003 for the third.
    if (column.width == ND_WIDTH_NOT_FIELD) {
      char name[GS_DESC_TEXT_MAX + 1];
      if (s.columnName[0])
        copyBounded(name, s.columnName, sizeof name);
      else
        std::snprintf(name, sizeof name, "Column%03d", int(s.columnCounter));
      if (int16_t rc = GSGenNameDesc(name, int(std::strlen(name)))) {
        *error = rc;
        return TR_NULL_HANDLE;
      }
    }
    // Cleared only after its last use above; left in place, it would name the next column that has
    // no heading of its own.
    s.columnName[0] = 0;
    column.heading = headingRecord(headingText, s.lastDescriptor);
    if (column.heading == TR_NULL_HANDLE) {
      *error = EC_NO_MEMORY;
      return TR_NULL_HANDLE;
    }
    // Only the heading text counts here, not the descriptor behind it: "Name" gives 4.
    column.headingLength = int16_t(haveHeading ? headingText.size() : 0);
  }
  return NDNew(column);
}
