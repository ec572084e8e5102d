// The field side of output columns (see output_columns.h): display widths
// for connected clients, the connect descriptors of fields, the stored
// headings and masks of fields, the default columns of a set context, the
// completion of a deferred column, list items and the column over a
// document's unstructured line.
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/builders/field_lists.h"
#include "compiler/builders/field_refs.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/names/object_descriptors.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/objects/object_cache.h"
#include "storage/records/record_address.h"

namespace {

// Type words of the dictionary's field types 1 to 10.
const char *const kTypeWords[] = {"CHAR", "NUMERIC", "INT",     "LONGINT",  "VASTINT",
                                  "DATE", "VARCHAR", "ALPHA",   "VARALPHA", "OBJVALUE"};

// The table starts at FC_CHAR, so type 1 takes entry 0 and type 10 entry 9; a type outside the
// range gets a word of its own instead of an index past the table.
const char *typeWord(int type) { return type >= FC_CHAR && type <= FC_OBJECT ? kTypeWords[type - 1] : "UNKNOWN"; }

// A mode without a word, such as 0 or 4, gives an empty text, which leaves the last part of the
// connect text empty but keeps its colon.
const char *nullModeWord(int mode) {
  switch (mode) {
    case 1:
      return "NULLS";
    case 2:
      return "NONULLS";
    case 3:
      return "READONLY";
    case 5:
      return "SEQUENCE";
    default:
      return "";
  }
}

// The type bytes of a computed column over the unstructured line: text of
// 256 bytes.
constexpr int kDocumentLineLength = 256;

}  // namespace

// The type byte is read as signed, so a byte of 128 or more turns negative and gets width 0, as
// object values do. Integers and dates have fixed widths; other types are as wide as their stored
// length.
int16_t GSColumnWidth(const uint8_t *descriptor) {
  int type = int8_t(descriptor[DD_OBJ_TYPE]);
  if (type <= 0 || type >= FC_OBJECT) return 0;
  switch (type) {
    case FC_INT:
    case FC_DATE:
      return 8;
    case FC_LONGINT:
      return 12;
    case FC_VASTINT:
      return 17;
    default:
      return int16_t(BYTGet16LE(descriptor + DD_OBJ_LENGTH));
  }
}

// An address with block -1 means that the field has no such text. False is also the answer for a
// text that turns out empty; out is then empty too, while the earlier failures leave it as it was.
bool GSFieldText(DictObject *field, const uint8_t *descriptor, int offset, std::string &out) {
  RecordAddress at = RAGet(descriptor + offset);
  if (at.TblockNum == -1) return false;
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(field, 0, &code);
  if (!slot) return false;
  uint8_t text[GS_FIELD_TEXT_MAX + 1] = {};
  int length = 0;
  if (!DDReadAuxRecord(slot, &at, text, &length, &code)) return false;
  // Both limits come before the cast below: a negative length would become a huge size_t, and one
  // above the maximum would let strnlen run past the buffer.
  if (length > GS_FIELD_TEXT_MAX) length = GS_FIELD_TEXT_MAX;
  if (length < 0) length = 0;
  out.assign(reinterpret_cast<char *>(text), strnlen(reinterpret_cast<char *>(text), size_t(length)));
  return !out.empty();
}

// Builds owner:column:type:length:decimals:mode. A NUMERIC field PRICE of ORDERS with length 9, 2
// decimals and null mode 2 gives "ORDERS:PRICE:NUMERIC:9:2:NONULLS". A non-empty columnName wins
// over the field's own name, and without a field or a found owner the first part stays empty.
std::string GSFieldDescText(const uint8_t *d, DictObject *field, const char *columnName) {
  int16_t code = 0;
  DictObject *owner = field ? DIRFindById(field, field->owner, &code) : nullptr;
  const char *column = columnName && *columnName ? columnName : (field ? field->name : "");
  char text[GS_DESC_TEXT_MAX * 2];
  std::snprintf(text, sizeof text, "%s:%s:%s:%d:%d:%s", owner ? owner->name : "", column,
                typeWord(int8_t(d[DD_OBJ_TYPE])), int(int16_t(BYTGet16LE(d + DD_OBJ_LENGTH))),
                int(int16_t(BYTGet16LE(d + DD_OBJ_DECIMALS))), nullModeWord(d[DD_FIELD_NULL_MODE]));
  return text;
}

int16_t GSGenConnectDesc(const uint8_t *descriptor, DictObject *field, char *columnName) {
  std::string text = GSFieldDescText(descriptor, field, columnName);
  // The name is used up by this one column. It may be cleared only after the text was built from
  // it, and it is gone even when the call below reports an error.
  if (columnName) columnName[0] = 0;
  return GSGenRuntimeConnectDesc(text.c_str());
}

// Walks the context's entries in order and chains one output column per field, so the columns
// follow table order and then field order. A null result alone does not mean failure: an unknown
// context or one without resolved entries gives null with *error 0.
TreePoolHandle GSDefaultColumns(int context, int16_t *error) {
  int16_t dummy = 0;
  if (!error) error = &dummy;
  *error = 0;
  SetSpecContext *c = GSContext(context);
  if (!c) return TR_NULL_HANDLE;
  TreePoolHandle first = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
  for (int i = 0; i <= c->lastItem; ++i) {
    SetTableEntry e;
    if (!GSGetEntry(c, i, e) || !e.resolved) continue;
    GSFieldList list;
    int16_t code = 0;
    if (!GSOpenFieldList(e.resolved, &list, &code)) {
      *error = EC_FIELD_REFERENCE;
      ERRRaise(*error);
      return TR_NULL_HANDLE;
    }
    for (DictObject *f = GSNextField(e.resolved, &list, &code); f; f = GSNextField(e.resolved, &list, &code)) {
      // The count taken here tells below whether a callee has already reported the failure, so
      // that one fault is not raised twice.
      int errors = ERRStatementErrorCount();
      TreePoolHandle ref = CMPFieldRefNode(f, context, i);
      TreePoolHandle column = TR_NULL_HANDLE;
      if (ref != TR_NULL_HANDLE) column = GSOutputColumn(f, ref, error, 0, TR_NULL_HANDLE, 0);
      if (column == TR_NULL_HANDLE) {
        // A code set by GSOutputColumn is kept; the general one fills in when no reference node
        // was made or no code was given.
        if (ref == TR_NULL_HANDLE || *error == 0) *error = EC_FIELD_REFERENCE;
        if (ERRStatementErrorCount() == errors) ERRRaise(*error);
        GSCloseFieldList(e.resolved, &list);
        return TR_NULL_HANDLE;
      }
      // The chain is kept in the nodes themselves: each new column is written into the next field
      // of the one before it, and only the first becomes the result.
      if (last != TR_NULL_HANDLE) {
        if (uint8_t *p = NDPeek(last, OutputColumn::kSize)) BYTPut16LE(p + OutputColumn::kNext, column);
      } else {
        first = column;
      }
      last = column;
    }
    GSCloseFieldList(e.resolved, &list);
    // GSNextField returns null both at the end and on a failure; only the code tells them apart,
    // so a list that broke off is not taken for a short one.
    if (code != GS_END_OF_FIELDS) {
      *error = EC_FIELD_REFERENCE;
      ERRRaise(*error);
      return TR_NULL_HANDLE;
    }
  }
  return first;
}

// Finds the column by the handle of its expression, not by its name, and gives it the width,
// heading and connect text of the field now known. No matching column is no error: the result is
// 0. The guard ends the walk after 4096 columns, even on a chain that loops.
int16_t GSCompleteColumn(TreePoolHandle firstColumn, TreePoolHandle expression, DictObject *field) {
  int guard = 0;
  for (TreePoolHandle h = firstColumn; h != TR_NULL_HANDLE && guard < 4096; ++guard) {
    OutputColumn column;
    if (NDLoad(h, column) != 0) return EC_NODE_OUTSIDE_PAGE;
    if (column.expression != expression) {
      h = column.next;
      continue;
    }
    int16_t code = 0;
    DescriptorSlot *slot = DIRReadDescriptor(field, 0, &code);
    if (!slot) {
      if (code) ERRRaise(code);
      return code ? code : int16_t(EC_FIELD_REFERENCE);
    }
    uint8_t d[FD_SIZE];
    // Works on a copy, so that the owner look-up in GSFieldDescText cannot matter to the bytes
    // used afterwards.
    std::memcpy(d, slot->record, sizeof d);
    // The descriptor the column was given while its name was deferred.
    std::string old;
    const uint8_t *heading = column.heading == TR_NULL_HANDLE ? nullptr : NDPeek(column.heading, 1);
    int room = column.heading == TR_NULL_HANDLE ? 0 : NDRoom(column.heading);
    if (heading && column.headingLength >= 0) {
      const char *text = reinterpret_cast<const char *>(heading);
      size_t n = strnlen(text, size_t(room));
      // The heading record holds the heading, a NUL, the letter w and the connect text. For
      // "PRICE" n is 5, the w is at 6 and the old text starts at 7. A heading without a NUL within
      // the room gives n equal to room and fails the first test, so nothing is read past the end.
      if (n + 2 < size_t(room) && text[n + 1] == 'w') old.assign(text + n + 2, strnlen(text + n + 2, size_t(room) - n - 2));
    }
    std::string desc = GSFieldDescText(d, field, field->name);
    // The old text is the key to the entry being replaced, so it has to be read before
    // column.heading is set to the new record.
    if (int16_t rc = GSReplaceConnectDesc(old.c_str(), desc.c_str())) return rc;
    // These changes are made to the local copy; the node in the pool keeps its old content until
    // NDStore, also when no heading record can be made.
    column.marker = ND_COLUMN_MARKER;
    column.width = int16_t(BYTGet16LE(d + DD_OBJ_DISPLAY));
    column.heading = GSHeadingRecord(field->name, desc.c_str());
    column.headingLength = int16_t(std::strlen(field->name));
    if (column.heading == TR_NULL_HANDLE) return EC_NO_MEMORY;
    return NDStore(h, column);
  }
  return 0;
}

TreePoolHandle GSListItemNode(TreePoolHandle expression) {
  if (expression == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  ListItem item;
  item.expression = expression;
  return NDNew(item);
}

// The expression is a constant of 256 blanks, which gives the column its type and length. The
// connect text is generated before the column node is made, so an error there returns null without
// a column.
TreePoolHandle GSDocumentLineColumn() {
  std::string blank(kDocumentLineLength, ' ');
  TreePoolHandle line = NDNewConstant(EK_CONST, 1, blank.data(), kDocumentLineLength, 0);
  if (line == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (GSGenRuntimeConnectDesc(GS_DOCUMENT_LINE_DESC)) return TR_NULL_HANDLE;
  OutputColumn column;
  column.marker = 0;
  column.expression = line;
  column.heading = TR_NULL_HANDLE;
  column.headingLength = 0;
  column.width = ND_WIDTH_DOCUMENT_LINE;
  return NDNew(column);
}
