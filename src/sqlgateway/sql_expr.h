// SQL text of expression trees: the walk that writes an expression for the
// translation's current server through the templates of its dialect, the
// template routines the column lists share, and the oracle conversion
// marks on parameters.
//
// Templates (the texts of the dialect's entries):
//   "#1" "#2" "#3"  operand 1, 2 or 3 of a fixed-class node (the digit
//                   selects it, so operands may be reordered or repeated)
//   "!1" "!2" "!3"  the same operand, written in table mode when the node
//                   is written as a join condition
//   a trailing "i"  the operand is an integer: a numeric bind parameter
//                   there is bound as a 32-bit integer without scale
//   n-ary nodes     "#1" to "#9" are taken in order, one per operand,
//                   whatever their digit; "#n" is the repeat point: the text
//                   between the previous placeholder and "#n" is written
//                   again before each further operand, the text after it
//                   once at the end
//   "#{...}"        (kind 240 only) expanded before the walk: the text
//                   before it, the group's inside and a blank (operand
//                   count - 1) times, the text after the "}"
// Every other character is copied as it is. An expanded or join-prefixed
// template may grow to 4000 characters; a longer one is refused with 8201.
//
// Parameters (kinds 12 and 13, IndirectNode: operand = the replaced
// expression, container, type expression, conversion) are written as "?".
// The conversion word is the handle of an int32 code width * 10 + form
// (width 0 counts as 1), 511 none:
//   1 CAST(? AS CHAR(w))     2 ZEVARUV.TOCHAR(?, w)    3 RTRIM(?)
//   4 LPAD(RTRIM(CAST(? AS CHAR(w))),w,' ')             6 ZEVARUV.VRTRIM(?)
//   5 the replaced text constant as a quoted literal: CAST('text' AS
//     CHAR(w)), or CAST(' ' AS CHAR(w)) when it is empty
// A form-5 parameter is the constant itself and carries no "?" mark: the
// binder gives it no input column. Without a conversion a parameter standing for NOT of an IS NULL test is
// written "? = 0", for another NOT or for an IS NULL test "? = 1" (the
// truth value it carries), else "?".
//
// What the binder (the input columns of a statement) reads: every
// parameter node is one "?" mark, in the order of the walk; the operands a
// fixed-class node's template selects come from SQLTemplateOperand in
// table mode (nothing written), whose cursor tells for each whether its
// placeholder carries the "i" (bind a numeric parameter there as a 32-bit
// integer). Constants are never parameters: they are written as literals,
// every text constant as a quoted literal (SQLAppendText).
//
// Names: a field is written by the object-name writer (sql_object_names.h),
// which refuses a name that is not a plain identifier (8237); an alias of
// the statement is checked the same way.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"

enum : int16_t {
  SQL_ERR_NO_TEMPLATE = 8201,       // a node kind without dialect entry or template
  SQL_ERR_CHAR_ARITHMETIC = 8202,   // raised: sqlserver arithmetic on two character parameters
  SQL_ERR_CONSTANT_TYPE = 8222,     // a constant of a type that cannot be written
  SQL_ERR_SERVER_FUNCTION = 8240,   // $serverfunction whose first operand is no char constant
};

// Qualification modes.
enum : int {
  SQL_MODE_COLUMN = 0,     // field references as the column name
  SQL_MODE_QUALIFIED = 1,  // alias.column, or owner.table.column without alias
  SQL_MODE_TABLE = 2,      // only the table item of the first field met, once
};

// Conversion forms of a parameter.
enum : int {
  SQL_CONV_CAST_CHAR = 1,
  SQL_CONV_TOCHAR = 2,
  SQL_CONV_RTRIM = 3,
  SQL_CONV_PAD = 4,
  SQL_CONV_CONSTANT = 5,
  SQL_CONV_VRTRIM = 6,
  SQL_CONV_WIDTH_UNIT = 10,  // code = width * 10 + form
};

constexpr int SQL_TEMPLATE_MAX = 4000;  // longest expanded template
constexpr int SQL_PLACEHOLDER_END = 9;  // SQLNextPlaceholder: none left

// Join kinds of an item as the writer reads them (the compiler's table
// entries): 0 outer, 3 inner, 2 its join prefix is written.
enum : uint8_t { SQL_JOIN_OUTER = 0, SQL_JOIN_WRITTEN = 2, SQL_JOIN_INNER = 3 };

// Writes the SQL text of the tree (511 writes nothing) in a mode, as a
// join condition when join is set. 0 or the first error: 8201, 8222,
// 8240, 5002 (no room for a rewritten node), a code of the text buffer or
// of the object-name writer; 8202 is raised and the text goes on.
int16_t SQLGenExpr(TreePoolHandle node, int mode, int join);
// The table item of a set item (context * 20 + position): owner and table
// joined by ".", a blank and the alias when the statement gave it one;
// with aliasOnly the alias alone when there is one. 0, a code of the
// writers, or 3003 when the statement has no such item.
int16_t SQLAppendTableItem(int item, bool aliasOnly);
// The set item (context * 20 + position) of the first field reference met,
// -1 for none (constants, parameters, $serverfunction); 8201 when a node
// kind has no template (every result above the largest item index is that
// error).
int16_t SQLExprServer(TreePoolHandle node);

// A scan position in a template.
struct SQLTemplateCursor {
  std::string text;      // the template (expanded, or with its join prefix)
  size_t pos = 0;        // where the next scan starts
  int placeholder = 0;   // last placeholder: operand 1-3, negative for "!", 9 at the end
  bool integer = false;  // the last placeholder carried "i"
};

// From pos: the next "#d" or "!d" (d 1 to 3) with its optional "i". Its
// digit (negative for "!"), or 9 when none is left; *pos moves behind it
// (to the end when none), *begin (may be null) is where it starts (the end
// when none), *integer reports the "i".
int SQLNextPlaceholder(const std::string &text, size_t *pos, bool *integer, size_t *begin);
// The operand the next placeholder of a fixed-class node selects (511 at
// the end of the template, or for a 511 operand); the text before it is
// written unless mode is 2, the rest of the template at the end. 0 or the
// first error (*rc); an operand beyond the node's class is 8201.
TreePoolHandle SQLTemplateOperand(TreePoolHandle node, SQLTemplateCursor *cursor, int mode, int16_t *rc);
// The "#{" group of a kind-240 template expanded for count operands; false
// (8201) when the result would be longer than 4000 characters.
bool SQLExpandRepeat(const std::string &text, int count, std::string *out);
// n-ary walk: writes (unless mode 2) the text up to the next operand's
// place and gives the mode for the operand (the caller's for "#", table
// mode for "!"); -1 when the template has no place left for it (the
// operand is not written). With final set: writes the text after "#n" or
// after the last placeholder, and gives 0. *rc receives a text error.
int SQLTemplateNext(SQLTemplateCursor *cursor, int mode, bool final, int16_t *rc);

// Oracle conversion marks over a comparison and its operands: parameters
// get conversion codes for a field of width (see the header of
// sql_expr_oracle.cpp); likeRight marks the right side of LIKE.
int16_t SQLMarkCharParams(TreePoolHandle node, int width, bool likeRight);
// Gives a parameter node (kind 12; anything else is left alone) the
// conversion of the form (SQL_CONV_*) without width; 0 or 5002.
int16_t SQLSetParamConversion(TreePoolHandle parameter, int form);
// Gives every parameter of the tree form 3 and every constant the trim mark.
int16_t SQLMarkTrimParams(TreePoolHandle node);

// The writer of a sub-select: the parenthesised SELECT of a kind-246
// comparison, appended after the comparison's left operand, operator and
// quantifier; filled in by the SELECT generator; unset: 8201.
using SQLSubSelectWriter = int16_t (*)(TreePoolHandle subquery, int mode);
SQLSubSelectWriter &SQLSubSelect();
