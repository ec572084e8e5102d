// The column lists of a server statement (see ana_columns.h): bound types,
// key columns, output and value columns, and the input columns of the
// parameters that go to the server.
#include "sqlgateway/analysis/ana_columns.h"

#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/expr_typing.h"
#include "compiler/builders/field_lists.h"
#include "compiler/builders/field_refs.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/stored_expressions.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "dictionary/objects/id_list.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_conditions.h"
#include "sqlgateway/analysis/ana_internal.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_translation.h"

namespace {

// Turns fields, assigned values and parameters into ServerColumn nodes, chained in the key, output
// and input lists of the shared SQLAnalysis() state. Fields get their type from the dictionary or
// from a reference node, and SQLServerColumnType maps it to the binding type and buffer size.
// Input columns come from a recursive walk that follows the order of the "?" marks in the
// statement text, so the order of the walk must match the order of writing. The check of server
// set keys uses the key list as scratch space and leaves it empty, so it has to run before key
// columns are built. Output columns depend on the field registrations, which must be in place
// first.
constexpr int kDateTimeLength = 10;
constexpr int kNumberLength = 8;
constexpr int kMaxWalk = 200;
constexpr int kMaxOperands = 64;
// Field attributes of a dictionary definition.
constexpr uint8_t kNulls = 1, kNoNulls = 2;
constexpr uint8_t kIndexUnique = 3, kIndexKey = 4;
constexpr uint8_t kStoredList = 2;  // a derived field's record list mode

struct FieldAttributes {
  DictObject *field = nullptr;
  uint8_t type = 0;
  int16_t length = 0, decimals = 0;
  uint8_t nullMode = 0, indexKind = 0;
  bool isVirtual = false;
};

// Copies what is needed out of the descriptor record, so callers hold no pointer into it. A
// derived field counts as virtual too, since it has no column of its own to bind.
bool attributes(DictObject *field, FieldAttributes *out) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(field, 0, &code);
  if (!s) return false;
  const uint8_t *d = s->record;
  out->field = field;
  out->type = d[FD_TYPE];
  out->length = int16_t(BYTGet16LE(d + FD_LENGTH));
  out->decimals = int16_t(BYTGet16LE(d + FD_DECIMALS));
  out->nullMode = d[FD_NULL_MODE];
  out->indexKind = d[FD_INDEX_KIND];
  out->isVirtual = d[FD_VIRTUAL] != 0 || d[int(FD_RECORD_LIST) + int(IDL_MODE)] == kStoredList;
  return true;
}

// The fields of a set in field order, with their attributes.
int16_t fieldsOf(DictObject *set, std::vector<FieldAttributes> *out) {
  GSFieldList list;
  int16_t code = 0;
  if (!GSOpenFieldList(set, &list, &code)) return code;
  for (DictObject *f = GSNextField(set, &list, &code); f; f = GSNextField(set, &list, &code)) {
    FieldAttributes a;
    if (attributes(f, &a)) out->push_back(a);
  }
  GSCloseFieldList(set, &list);
  return code == GS_END_OF_FIELDS ? 0 : code;
}

// The null handle gives -1, so callers can compare the kind without testing the handle first.
int kindOf(TreePoolHandle h) { return h == TR_NULL_HANDLE ? -1 : NDWord(h, 0); }

bool isText(int16_t cpi) { return cpi == 2 || cpi == 3 || cpi == 30 || cpi == 31; }

// The table object of a table position of the context, or null.
DictObject *itemObject(int context, int position) {
  SetTableEntry e;
  SetSpecContext *c = GSContext(context);
  return c && GSGetEntry(c, position, e) ? e.resolved : nullptr;
}

// An item counts in a distinct context or under a pending server set only
// with the compiler's kept mark.
bool active(const ServerContextState *c, int position) {
  // In the ordinary case every item counts. Otherwise a position beyond the item count is treated
  // as not kept.
  if (!c || (!c->distinct && c->pendingServerSet == TR_NULL_HANDLE)) return true;
  return position < c->itemCount && c->items[position].kept() != 0;
}

int16_t typeOfRef(TreePoolHandle ref, SQLColumnType *type, int16_t *scale) {
  ValueDescriptor d{};
  CMPTypeOfNode(ref, &d);
  *scale = d.scale;
  return SQLServerColumnType(SQL_TYPE_OF_VALUE, d.type, d.length, d.scale, type);
}

// A column for a field of an item, appended to a list.
int16_t fieldColumn(SQLRecordList *list, DictObject *field, int context, int item, int nullable, int32_t indicator,
                    bool blankPadded) {
  TreePoolHandle ref = CMPFieldRefNode(field, context, item);
  if (ref == TR_NULL_HANDLE) return EC_FIELD_REFERENCE;
  // With server sets switched on, the reference is also registered, so building a column can
  // lengthen the registration list while a caller is working with it.
  if (CMPSwitches().serverSets)
    if (int16_t rc = SQLScanExprFields(ref)) return rc;
  SQLColumnType type;
  int16_t scale = 0;
  if (int16_t rc = typeOfRef(ref, &type, &scale)) return rc;
  if (blankPadded && isText(type.cpiType)) type.cpiType = int16_t(type.cpiType - CPI_BLANK_PADDED_DELTA);
  return SQLAppendColumn(list, ref, type, scale, nullable, indicator);
}

// One item's key by the rules of SQLFindKeyColumns; *found whether a key
// was found by index, *isVirtual whether it is a virtual field.
int16_t itemKey(int context, int item, uint8_t selection, bool *found, bool *isVirtual) {
  DictObject *set = itemObject(context, item);
  std::vector<FieldAttributes> fields;
  if (!set) return 0;
  if (int16_t rc = fieldsOf(set, &fields)) return rc;
  *found = false;
  for (const FieldAttributes &f : fields) {
    if (f.indexKind != kIndexKey) continue;
    int16_t rc = SQLAddKeyField(SQL_KEY_BUILD, f.field, context, item, selection);
    // A field that cannot serve as a key is passed over and the next candidate is tried; other
    // errors stop the search.
    if (rc == SQL_ERR_BAD_KEY_FIELD) continue;
    if (rc) return rc;
    *found = true;
    *isVirtual = f.isVirtual;
    return 0;
  }
  for (const FieldAttributes &f : fields) {
    if (f.indexKind != kIndexUnique) continue;
    int16_t rc = SQLAddKeyField(SQL_KEY_BUILD, f.field, context, item, selection);
    if (rc == SQL_ERR_BAD_KEY_FIELD) continue;
    if (rc) return rc;
    *found = true;
    *isVirtual = *isVirtual || f.isVirtual;
    if (f.nullMode == kNoNulls || f.isVirtual) return 0;
  }
  if (*found || fields.empty()) return 0;
  // Without any usable index the first field stands in as the key, and keyUnknown tells the rest
  // of the analysis that it may not be unique. *found stays false.
  SQLAnalysis().keyUnknown = true;
  return SQLAddKeyField(SQL_KEY_BUILD, fields[0].field, context, item, selection);
}

int16_t registerNode(TreePoolHandle *slot, int reg, int integer, int depth);

// A parameter node: its input column.
int16_t registerParameter(TreePoolHandle *slot, int reg, int integer) {
  IndirectNode p;
  if (int16_t rc = NDLoad(*slot, p)) return rc;
  // A constant written as a literal in place of its parameter has no "?".
  if (p.conversion != TR_NULL_HANDLE) {
    const uint8_t *code = NDPeek(p.conversion, 4);
    if (code && BYTGet32LE(code) % SQL_CONV_WIDTH_UNIT == SQL_CONV_CONSTANT) return 0;
  }
  ValueDescriptor typed{}, replaced{};
  CMPTypeOfNode(p.typeExpression, &typed);
  if (p.operand != TR_NULL_HANDLE) CMPTypeOfNode(p.operand, &replaced);
  // The type of the replaced operand wins over that of the type expression, unless the operand has
  // no type or the type expression is a date.
  ValueDescriptor d = replaced.type != 0 && typed.type != VAL_DATE ? replaced : typed;
  bool unknown = d.type == 0;
  if (unknown) d = ValueDescriptor{VAL_DOUBLE, VAL_STATE_VALUE, 0, kNumberLength, nullptr};
  // An empty text still gets one character, so that the column is not bound with length 0.
  if (d.type == VAL_CHAR && d.length == 0) d.length = 1;
  // Set for a placeholder that asks for an integer: wider numeric types are sent as a long integer
  // without decimals.
  if (integer && (d.type == VAL_VASTINT || d.type == VAL_NUMTEXT || d.type == VAL_DOUBLE)) {
    d.type = VAL_LONGINT;
    d.scale = 0;
  }
  if (!reg) {
    int kind = kindOf(p.operand);
    if (kind == EK_CONST || kind == EK_NULL) *slot = p.operand;
    return 0;
  }
  SQLColumnType type;
  if (int16_t rc = SQLServerColumnType(SQL_TYPE_OF_VALUE, d.type, d.length, d.scale, &type)) return rc;
  int container = kindOf(p.container);
  // A text compared with a field drops the blank-padded type, as key columns do. LIKE is left out
  // although it lies within the range of comparison kinds.
  bool compared = (container >= EK_LESS && container <= EK_STAR_EQUAL && container != EK_LIKE) ||
                  container == EK_IN_LIST || container == EK_RANGE;
  if (isText(type.cpiType) && kindOf(p.typeExpression) == EK_FIELD && compared)
    type.cpiType = int16_t(type.cpiType - CPI_BLANK_PADDED_DELTA);
  // The column takes the bare parameter node, so it must be appended before the slot is changed to
  // the "= 1" test below.
  if (int16_t rc = SQLAppendColumn(&SQLAnalysis().inputs, *slot, type, d.scale, 1, 0)) return rc;
  if (!unknown) return 0;
  // A truth value of unknown type is sent as a double and tested "= 1".
  double one = 1.0;
  TreePoolHandle constant = NDNewConstant(EK_CONST, VAL_DOUBLE, &one, kNumberLength, 0);
  BinaryNode test;
  test.kind = EK_EQUAL;
  test.left = *slot;
  test.right = constant;
  TreePoolHandle h = constant == TR_NULL_HANDLE ? TR_NULL_HANDLE : NDNew(test);
  // Both a failed constant and a failed comparison node arrive here as the null handle, with the
  // slot not yet changed.
  if (h == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  *slot = h;
  return 0;
}

// The guard of a first-non-null operand: {75, operand, NOT IS NULL of it}.
TreePoolHandle nullGuard(TreePoolHandle operand) {
  UnaryNode isNull;
  isNull.kind = EK_IS_NULL;
  isNull.operand = operand;
  UnaryNode notNull;
  notNull.kind = EK_NOT;
  notNull.operand = NDNew(isNull);
  BinaryNode where;
  where.kind = EK_WHERE_VALUE;
  where.left = operand;
  where.right = notNull.operand == TR_NULL_HANDLE ? TR_NULL_HANDLE : NDNew(notNull);
  return where.right == TR_NULL_HANDLE ? TR_NULL_HANDLE : NDNew(where);
}

// Registers the operands from left to right and writes each one back, since the walk may have
// replaced it. Operand 0 of a server function is skipped, as in SQLBuildValueColumns.
int16_t registerList(TreePoolHandle node, int kind, int reg, int depth) {
  int count = NDWord(node, ELC_NARY_COUNT_OFFSET);
  if (count < 0 || count > kMaxOperands) return NDReportBad(node);
  for (int i = kind == EK_SERVERFUNCTION ? 1 : 0; i < count; ++i) {
    int offset = ELC_NARY_ARGS_OFFSET + 2 * i;
    TreePoolHandle operand = TreePoolHandle(NDWord(node, offset));
    // Every operand but the last gets a guard, so of a, b, c only a and b are wrapped; one that is
    // already guarded is left alone. The guard goes in before registration, so the walk covers the
    // guarded form.
    if (kind == EK_FIRST_VALUE && i + 1 < count && kindOf(operand) != EK_WHERE_VALUE) {
      operand = nullGuard(operand);
      if (operand == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
    }
    if (int16_t rc = registerNode(&operand, reg, 0, depth + 1)) return rc;
    // The node is looked up again after the walk, which can create nodes, instead of using a
    // pointer taken before it.
    if (uint8_t *p = NDPeek(node, offset + 2)) BYTPut16LE(p + offset, operand);
  }
  return 0;
}

// A comparison with a sub-select, in the order of its "?" marks: the left
// operand, then the condition of the sub-select's context (the first
// item's server condition, which its SELECT writes).
int16_t registerSubquery(TreePoolHandle node, int reg, int depth) {
  TreePoolHandle left = TreePoolHandle(NDWord(node, SubqueryNode::kLeft));
  if (int16_t rc = registerNode(&left, reg, 0, depth + 1)) return rc;
  if (uint8_t *p = NDPeek(node, SubqueryNode::kLeft + 2)) BYTPut16LE(p + SubqueryNode::kLeft, left);
  int context = SQLSubqueryContext(node, SQLTranslation().currentServer);
  if (context < 0) return 0;
  // The slot lies in the state of the sub-select's context, so a replaced root is stored there
  // directly.
  return registerNode(&SQLContextState(context)->serverCondition[0], reg, 0, depth + 1);
}

// Dispatches on the node kind: parameters become input columns, sub-selects and lists have their
// own walks, and other operators are walked through their dialect template. The slot is passed by
// address because a parameter may be replaced by a constant or by a test, and the parent must then
// point at the new node.
int16_t registerNode(TreePoolHandle *slot, int reg, int integer, int depth) {
  if (*slot == TR_NULL_HANDLE || depth > kMaxWalk) return 0;
  int kind = kindOf(*slot);
  if (kind == EK_INDIRECT) return registerParameter(slot, reg, integer);
  if (kind == EK_INDIRECT_ALT) {
    // Without registration this kind stays as it is; unlike a parameter node it is not replaced by
    // its operand.
    if (!reg) return 0;
    TreePoolHandle value = TreePoolHandle(NDWord(*slot, IndirectNode::kOperand));
    ValueDescriptor d{};
    CMPTypeOfNode(value, &d);
    SQLColumnType type;
    if (int16_t rc = SQLServerColumnType(SQL_TYPE_OF_VALUE, d.type, d.length, d.scale, &type)) return rc;
    // Here text drops the blank-padded type whatever it is used in, while a parameter node does so
    // only when compared with a field.
    if (isText(type.cpiType)) type.cpiType = int16_t(type.cpiType - CPI_BLANK_PADDED_DELTA);
    return SQLAppendColumn(&SQLAnalysis().inputs, *slot, type, d.scale, 1, 0);
  }
  if (kind <= EK_SQL_TEXT) return 0;
  if (kind == EK_SUBQUERY) return registerSubquery(*slot, reg, depth);
  const DialectEntry *e = SQLDialectEntry(kind);
  if (!e) return SQL_ERR_NO_TEMPLATE;
  if (e->cls == DIALECT_NARY) return registerList(*slot, kind, reg, depth);
  if (e->cls == DIALECT_OPERAND) return 0;
  if (!e->hasText) return SQL_ERR_NO_TEMPLATE;
  // The operands in the order of their placeholders, each with its "i".
  SQLTemplateCursor cursor;
  cursor.text = e->text;
  for (;;) {
    int16_t rc = 0;
    TreePoolHandle operand = SQLTemplateOperand(*slot, &cursor, SQL_MODE_TABLE, &rc);
    if (rc) return rc;
    if (cursor.placeholder == SQL_PLACEHOLDER_END) return 0;
    // A placeholder without an operand needs no input column, but the cursor goes on to the next
    // one.
    if (operand == TR_NULL_HANDLE) continue;
    // Placeholder numbers start at 1 and may be negative; the operands are two bytes each behind
    // the two-byte kind. Placeholders 3 and -3 both give offset 6.
    int offset = 2 + 2 * ((cursor.placeholder < 0 ? -cursor.placeholder : cursor.placeholder) - 1);
    TreePoolHandle registered = operand;
    if ((rc = registerNode(&registered, reg, cursor.integer ? 1 : 0, depth + 1)) != 0) return rc;
    if (registered != operand)
      if (uint8_t *p = NDPeek(*slot, offset + 2)) BYTPut16LE(p + offset, registered);
  }
}

}  // namespace

// Maps a value type to the column type and the size of one buffer element. On an unbindable type
// *out is left untouched and the type number becomes error argument 2.
int16_t SQLServerColumnType(int mode, int type, int length, int scale, SQLColumnType *out) {
  if (mode == SQL_TYPE_OF_FIELD) type = CMPFieldTypeToValueType(type);
  SQLColumnType t;
  switch (type) {
    // Fixed text has one byte more than its length, which is where AGTFinishOutput puts the NUL.
    case VAL_CHAR: t = {VAL_CHAR, int16_t(length), CPI_CHAR, int16_t(length + 1)}; break;
    case VAL_ALPHA: t = {VAL_ALPHA, int16_t(length), CPI_ALPHA, int16_t(length + 1)}; break;
    case VAL_VASTINT:
    case VAL_DOUBLE: t = {uint8_t(type), kNumberLength, CPI_DOUBLE, kNumberLength}; break;
    case VAL_NUMTEXT: t = {VAL_VASTINT, kNumberLength, CPI_DOUBLE, kNumberLength}; break;
    case VAL_INT:
    case VAL_LONGINT:
      // Integers with decimals travel as doubles: a VAL_INT of scale 2 takes 8 bytes, one of scale
      // 0 takes 2.
      if (scale != 0) t = {VAL_VASTINT, kNumberLength, CPI_DOUBLE, kNumberLength};
      else if (type == VAL_INT) t = {VAL_INT, 2, CPI_SHORT, 2};
      else t = {VAL_LONGINT, 4, CPI_LONG, 4};
      break;
    // The 11 bytes hold "yyyy-mm-dd" and its NUL, as AGTDateNumberToText writes them.
    case VAL_DATE: t = {VAL_DATETIME, kDateTimeLength, CPI_DATETIME, kDateTimeLength + 1}; break;
    case VAL_VARCHAR: t = {VAL_VARCHAR, int16_t(length), CPI_VARCHAR, int16_t(length + 2)}; break;
    case VAL_VARALPHA: t = {VAL_VARALPHA, int16_t(length), CPI_VARALPHA, int16_t(length + 2)}; break;
    default:
      ERRPushInt16(2, int16_t(type));
      return SQL_ERR_UNBINDABLE;
  }
  *out = t;
  return 0;
}

int16_t SQLAppendColumn(SQLRecordList *list, TreePoolHandle expression, const SQLColumnType &type, int scale,
                        int nullable, int32_t indicator, TreePoolHandle *column) {
  ServerColumn c;
  c.expression = expression;
  c.cpiType = type.cpiType;
  c.valueType = type.valueType;
  c.valueState = VAL_STATE_VALUE;
  c.valueScale = int16_t(scale);
  c.valueLength = type.length;
  c.elementSize = type.elementSize;
  c.indicator = indicator;
  c.nullable = int16_t(nullable);
  TreePoolHandle h = NDNew(c);
  // The list is changed only after the node exists, so a failure leaves the chain intact.
  if (h == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  // An empty list is recognised by its last handle; otherwise the old last node is linked to the
  // new one.
  if (list->last == TR_NULL_HANDLE) list->first = h;
  else if (uint8_t *p = NDPeek(list->last, ServerColumn::kSize)) BYTPut16LE(p + ServerColumn::kNext, h);
  list->last = h;
  if (column) *column = h;
  return 0;
}

// A plain field gives one key column; a virtual one must be a concatenation of fields and gives
// one column for each part, in order.
int16_t SQLAddKeyField(int mode, DictObject *field, int context, int item, uint8_t selection) {
  FieldAttributes f;
  if (!attributes(field, &f)) return EC_FIELD_REFERENCE;
  SQLRecordList &keys = SQLAnalysis().keys;
  int32_t indicator = selection == 0 ? -1 : 0;
  // This happens in check mode too: the column of a plain field is appended, and
  // SQLCheckServerSetKeys reads it from the list.
  if (!f.isVirtual) return fieldColumn(&keys, field, context, item, 0, indicator, true);
  StoredBase base;
  base.context = context;
  base.position = item;
  int16_t code = 0;
  TreePoolHandle definition = GSLoadStoredExpression(GS_LOAD_FIELD, field, base, &code);
  // A definition that does not fit only rules the field out as a key, so error arguments set while
  // loading it must not stay behind for a later message.
  ERRResetArgs();
  if (kindOf(definition) != EK_CONCAT) return SQL_ERR_BAD_KEY_FIELD;
  int count = NDWord(definition, ELC_NARY_COUNT_OFFSET);
  std::vector<DictObject *> parts;
  for (int i = 0; i < count && i < kMaxOperands; ++i) {
    TreePoolHandle operand = TreePoolHandle(NDWord(definition, ELC_NARY_ARGS_OFFSET + 2 * i));
    FieldRefNode ref;
    if (kindOf(operand) != EK_FIELD || NDLoad(operand, ref) != 0) return SQL_ERR_BAD_KEY_FIELD;
    DictObject *part = DIRFindById(nullptr, ref.objectId, &code);
    if (!part) return SQL_ERR_BAD_KEY_FIELD;
    parts.push_back(part);
  }
  if (parts.empty()) return SQL_ERR_BAD_KEY_FIELD;
  // The parts have all been looked up before the first is added, so an unsuitable part leaves the
  // key list as it was. In check mode a virtual key adds nothing at all.
  if (mode == SQL_KEY_CHECK) return 0;
  for (DictObject *part : parts)
    if (int16_t rc = fieldColumn(&keys, part, context, item, 0, indicator, true)) return rc;
  return 0;
}

// Appends to the key list without emptying it first. keyUnknown is cleared here and set again as
// soon as one item has to fall back on its first field.
int16_t SQLFindKeyColumns(int first, int count, int context, const uint8_t *selection, int *virtualKey) {
  ServerAnalysis &a = SQLAnalysis();
  a.keyUnknown = false;
  const ServerContextState *c = SQLContextState(context);
  bool anyVirtual = false;
  for (int item = first; item < first + count; ++item) {
    if (!active(c, item)) continue;
    bool found = false, isVirtual = false;
    // The selection is indexed by the item's position in the context, not counted from first;
    // without a selection every item counts as selected.
    if (int16_t rc = itemKey(context, item, selection ? selection[item] : 1, &found, &isVirtual)) return rc;
    anyVirtual = anyVirtual || (found && isVirtual);
  }
  if (virtualKey) *virtualKey = anyVirtual ? 1 : 0;
  return 0;
}

// Looks for a field that can identify a row. With check 0 a plain indexed field qualifies unseen
// and the key list is not touched; with check set, its column is appended under context 0, item 0.
int16_t SQLCheckRelations(DictObject *set, int check, int warn) {
  std::vector<FieldAttributes> fields;
  if (int16_t rc = fieldsOf(set, &fields)) return rc;
  bool qualified = false;
  for (const FieldAttributes &f : fields) {
    if (f.indexKind != kIndexUnique && f.indexKind != kIndexKey) continue;
    if (f.isVirtual || check) {
      int16_t rc = SQLAddKeyField(SQL_KEY_CHECK, f.field, 0, 0, 1);
      if (rc == SQL_ERR_BAD_KEY_FIELD) continue;
      if (rc) return rc;
    }
    qualified = true;
    // A unique field that allows nulls qualifies, but the search goes on for a stronger one.
    if (f.indexKind == kIndexKey || f.nullMode == kNoNulls || f.isVirtual) break;
  }
  if (qualified || !warn) return 0;
  ERRPushText(2, set->name);
  // A missing key is only a warning: the result is still 0.
  ERRRaise(SQL_WARN_NO_KEY);
  return 0;
}

// The registrations of the context stay only if each names the first key field of its set.
// Otherwise all of them are detached, and SQLBuildOutputColumns, finding none, lists all stored
// fields. With a key field id, registrations of id and name are both detached because of name.
void SQLCheckServerSetKeys(int context, TreePoolHandle setSpec) {
  (void)setSpec;
  ServerAnalysis &a = SQLAnalysis();
  bool allFirst = true;
  // The handles are collected before any key is checked, because that check can itself register
  // fields and lengthen the chain.
  std::vector<TreePoolHandle> entries;
  for (TreePoolHandle h = a.registrations.first; h != TR_NULL_HANDLE && entries.size() < size_t(kMaxWalk);) {
    FieldRegistration r;
    if (NDLoad(h, r) != 0) break;
    if (r.context == context) entries.push_back(h);
    h = r.next;
  }
  for (TreePoolHandle h : entries) {
    FieldRegistration r;
    FieldRefNode ref;
    if (NDLoad(h, r) != 0 || NDLoad(r.field, ref) != 0) continue;
    DictObject *set = itemObject(context, r.item);
    if (!set) {
      // Context -1 matches no context, so the entry drops out of later searches while the chain
      // stays linked.
      r.context = -1;
      NDStore(h, r);
      allFirst = false;
      continue;
    }
    // The list is emptied for each set, so that its first column belongs to this set and not to
    // the one before.
    a.keys = SQLRecordList();
    bool keyed = SQLCheckRelations(set, 1, 0) == 0 && a.keys.first != TR_NULL_HANDLE;
    ServerColumn key;
    FieldRefNode keyRef;
    keyed = keyed && NDLoad(a.keys.first, key) == 0 && NDLoad(key.expression, keyRef) == 0;
    if (!keyed || keyRef.objectId != ref.objectId) allFirst = false;
  }
  a.keys = SQLRecordList();
  if (allFirst) return;
  for (TreePoolHandle h : entries) {
    FieldRegistration r;
    if (NDLoad(h, r) != 0) continue;
    r.context = -1;
    NDStore(h, r);
  }
}

// Counts only the items that take part, so the result can be lower than the table position: with
// items 0 to 2 and item 1 not kept, item 2 is at position 1. An alias matches by its named or its
// resolved object; -1 means not found.
int SQLItemPosition(DictObject *alias, int first, int count, int context) {
  const ServerContextState *c = SQLContextState(context);
  SetSpecContext *compiler = GSContext(context);
  if (!compiler) return -1;
  int position = 0;
  for (int item = first; item < first + count; ++item) {
    if (!active(c, item)) continue;
    SetTableEntry e;
    if (GSGetEntry(compiler, item, e) && (e.named == alias || e.resolved == alias)) return position;
    ++position;
  }
  return -1;
}

// Has three sources, in this order: the grouping columns alone if there is a grouping, all stored
// fields if the context has no registrations, else just the registered fields.
int16_t SQLBuildOutputColumns(int first, int count, int context, TreePoolHandle grouping) {
  ServerAnalysis &a = SQLAnalysis();
  const ServerContextState *c = SQLContextState(context);
  if (grouping != TR_NULL_HANDLE) {
    int n = NDWord(grouping, ELC_NARY_COUNT_OFFSET);
    for (int i = 0; i < n && i < kMaxOperands; ++i) {
      TreePoolHandle column = TreePoolHandle(NDWord(grouping, ELC_NARY_ARGS_OFFSET + 2 * i));
      // A grouped column stands for item 0 of its context.
      if (kindOf(column) == EK_FIELD)
        if (uint8_t *p = NDPeek(column, FieldRefNode::kSize)) {
          int slot = int16_t(BYTGet16LE(p + FieldRefNode::kSlot));
          // Taking off the remainder leaves the first slot of the context: with N slots per
          // context, 2N + 3 becomes 2N. The node itself is changed, not a copy.
          BYTPut16LE(p + FieldRefNode::kSlot, uint16_t(slot - slot % GS_SLOTS_PER_CONTEXT));
        }
      SQLColumnType type;
      int16_t scale = 0;
      if (int16_t rc = typeOfRef(column, &type, &scale)) return rc;
      if (int16_t rc = SQLAppendColumn(&a.outputs, column, type, scale, 0, 0)) return rc;
    }
    return 0;
  }
  bool entries = false;
  for (TreePoolHandle h = a.registrations.first; h != TR_NULL_HANDLE;) {
    FieldRegistration r;
    if (NDLoad(h, r) != 0) break;
    // An entry counts here even if its item lies outside the requested range; such a range then
    // gets no columns instead of all fields.
    entries = entries || r.context == context;
    h = r.next;
  }
  if (!entries) {
    for (int item = first; item < first + count; ++item) {
      if (!active(c, item)) continue;
      DictObject *set = itemObject(context, item);
      std::vector<FieldAttributes> fields;
      if (!set) continue;
      if (int16_t rc = fieldsOf(set, &fields)) return rc;
      for (const FieldAttributes &f : fields) {
        // Virtual fields are left out, as there is no stored column to fetch for them.
        if (f.isVirtual) continue;
        if (int16_t rc = fieldColumn(&a.outputs, f.field, 0, item, f.nullMode == kNulls, 0, false)) return rc;
      }
    }
    return 0;
  }
  for (TreePoolHandle h = a.registrations.first; h != TR_NULL_HANDLE;) {
    FieldRegistration r;
    if (NDLoad(h, r) != 0) break;
    // The next handle is taken before the filter, so that a skipped entry still moves the loop on.
    h = r.next;
    if (r.context != context || r.item < first || r.item >= first + count || !active(c, r.item)) continue;
    FieldRefNode ref;
    int16_t code = 0;
    DictObject *field = NDLoad(r.field, ref) == 0 ? DIRFindById(nullptr, ref.objectId, &code) : nullptr;
    FieldAttributes f;
    if (!field || !attributes(field, &f)) return EC_FIELD_REFERENCE;
    // The slot combines context and item, and it is set on a copy so that the registered reference
    // keeps its own.
    ref.slot = int16_t(context * GS_SLOTS_PER_CONTEXT + r.item);
    TreePoolHandle copy = NDNew(ref);
    if (copy == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
    SQLColumnType type;
    int16_t scale = 0;
    if (int16_t rc = typeOfRef(copy, &type, &scale)) return rc;
    if (int16_t rc = SQLAppendColumn(&a.outputs, copy, type, scale, f.nullMode == kNulls, 0)) return rc;
  }
  return 0;
}

// Handles only the assignments whose target belongs to the item. The column normally describes the
// target field and not the assigned value, so the type comes from the field's definition.
int16_t SQLBuildValueColumns(TreePoolHandle values, int item) {
  ServerAnalysis &a = SQLAnalysis();
  int n = values == TR_NULL_HANDLE ? 0 : NDWord(values, ELC_NARY_COUNT_OFFSET);
  for (int i = 0; i < n && i < kMaxOperands; ++i) {
    TreePoolHandle assign = TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i));
    TreePoolHandle target = TreePoolHandle(NDWord(assign, BinaryNode::kLeft));
    TreePoolHandle value = TreePoolHandle(NDWord(assign, BinaryNode::kRight));
    FieldRefNode ref;
    if (kindOf(target) != EK_FIELD || NDLoad(target, ref) != 0 || ref.slot % GS_SLOTS_PER_CONTEXT != item) continue;
    if (kindOf(value) == EK_SERVERFUNCTION) {
      int args = NDWord(value, ELC_NARY_COUNT_OFFSET);
      // A server function is given its arguments, so these are bound in place of the target field.
      // Operand 0 is not an argument, and each column is nullable.
      for (int k = 1; k < args && k < kMaxOperands; ++k) {
        TreePoolHandle arg = TreePoolHandle(NDWord(value, ELC_NARY_ARGS_OFFSET + 2 * k));
        SQLColumnType type;
        int16_t scale = 0;
        if (int16_t rc = typeOfRef(arg, &type, &scale)) return rc;
        if (int16_t rc = SQLAppendColumn(&a.outputs, arg, type, scale, 1, 0)) return rc;
      }
      continue;
    }
    int16_t code = 0;
    DictObject *field = DIRFindById(nullptr, ref.objectId, &code);
    FieldAttributes f;
    if (!field || !attributes(field, &f)) return EC_FIELD_REFERENCE;
    SQLColumnType type;
    if (int16_t rc = SQLServerColumnType(SQL_TYPE_OF_FIELD, f.type, f.length, f.decimals, &type)) return rc;
    if (int16_t rc = SQLAppendColumn(&a.outputs, target, type, f.decimals, f.nullMode == kNulls, 0)) return rc;
  }
  return 0;
}

// Without a dialect for the current server there is nothing to check and the result is 0. An error
// is both raised and returned, so the caller need not raise it again.
int16_t SQLCheckColumnUpdate(TreePoolHandle column) {
  FieldRefNode ref;
  const DialectTable *dialect = SRVDialectOf(SQLTranslation().currentServer);
  if (!dialect || NDLoad(column, ref) != 0) return 0;
  int16_t error = 0;
  // The stricter rule is tested first: where only plain updates are allowed, a date column is
  // refused with that error and not with the date error.
  if (SRVPlainUpdatesOnly(dialect->header) && (ref.type & SQL_VALUE_TYPE_MASK) != VAL_CHAR) error = SQL_ERR_NOT_PLAIN_UPDATE;
  else if (!SRVDateUpdates(dialect->header) && ref.type == VAL_DATE) error = SQL_ERR_DATE_UPDATE;
  if (error) ERRRaise(error);
  return error;
}

// The caller's expression may get a new root, so it must go on with the handle left in
// *expression.
int16_t SQLRegisterParams(TreePoolHandle *expression, int registerSwitch, int integerSwitch) {
  return registerNode(expression, registerSwitch, integerSwitch, 0);
}

// Each join condition is first parameterized and then registered, item by item, so the input
// columns follow the order of the items.
int16_t SQLRegisterJoinParams(int context, int first, int count, const uint8_t *selection) {
  SetSpecContext *compiler = GSContext(context);
  if (!compiler) return 0;
  for (int item = first; item < first + count; ++item) {
    if (selection && selection[item] == 0) continue;
    SetTableEntry e;
    if (!GSGetEntry(compiler, item, e) || e.joinCondition == TR_NULL_HANDLE) continue;
    TreePoolHandle condition = e.joinCondition;
    bool independent = false;
    if (int16_t rc = SQLParameterize(context, &condition, condition, TR_NULL_HANDLE, &independent, 0)) return rc;
    if (int16_t rc = SQLRegisterParams(&condition, 1, 0)) return rc;
    e.joinCondition = condition;
    // The entry was read into a local copy, so the new condition takes effect only once it is put
    // back; on an error the table keeps the old one.
    GSPutEntry(compiler, item, e);
  }
  return 0;
}

int16_t SQLRegisterSortParams(int context) {
  const ServerContextState *c = SQLContextState(context);
  ServerSortKey *keys = SQLSortKeys(context);
  if (!c || !keys) return 0;
  for (int i = 0; i < c->sortKeys; ++i) {
    // A sort key that is a plain field holds no parameter; the other expressions are walked and
    // replaced in the key array itself.
    if (kindOf(keys[i].expression) == EK_FIELD) continue;
    if (int16_t rc = SQLRegisterParams(&keys[i].expression, 1, 0)) return rc;
  }
  return 0;
}
