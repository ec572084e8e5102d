// Output columns (nodes/column_nodes.h) and, beside them, the process-wide
// list of connect descriptors: one text "%s:%s:%s:%d:%d:%s" per result
// column (set, column, type word, maximum length, decimals, null mode) that
// the XML result writer reads; and the list of trimmed value texts that the
// executor collects for the same output.
//
// Heading text of a column: the heading, a zero byte, "w", the column's
// connect descriptor and a zero byte; the heading length counts the heading
// alone.
#pragma once
#include <cstdint>
#include <string>

#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  GS_ERR_HEADING = 4063,     // a heading that is not a constant
};

enum : int {
  GS_DESC_TEXT_MAX = 128,    // characters of a descriptor text
  GS_VALUE_TEXT_MAX = 1024,  // characters of a value text
  GS_TAG_MAX = 10,
};

// One element of the descriptor list.
struct ColumnDescRecord {
  ColumnDescRecord *next;
  ColumnDescRecord *previous;
  int32_t zero1, zero2;
  ColumnDescRecord *link;          // set by the previous element to the new one
  ColumnDescRecord *previousLink;  // equal to the previous element
  char first[GS_TAG_MAX + 1];      // copied from a buffer that stays empty
  int32_t row;                     // 0
  int32_t id;                      // running, reset with the list
  char dataTag[GS_TAG_MAX + 1];    // "DATA"
  char text[GS_DESC_TEXT_MAX + 1];
  char typeTag[GS_TAG_MAX + 1];    // "CHAR"
  char value[GS_VALUE_TEXT_MAX + 1];
  int32_t last;                    // 0
};

// One element of the trimmed-text list.
struct TrimmedText {
  TrimmedText *next;
  char *text;
};

// A stored text of a field's descriptor (heading at 44, mask at 52):
// false when there is none or it cannot be read.
bool GSFieldText(DictObject *field, const uint8_t *descriptor, int offset, std::string &out);

// The descriptor of the unstructured line of a document.
constexpr const char *GS_DOCUMENT_LINE_DESC = "UNSTRUCDOC:Line:ALPHA:32000:0:NULLS:Unknown";
// Longest stored heading and mask texts of a field.
enum : int { GS_FIELD_TEXT_MAX = 80 };

// The process-wide state of the column builder.
struct ColumnBuildState {
  ColumnDescRecord *head = nullptr;
  ColumnDescRecord *tail = nullptr;
  TrimmedText *trimmedHead = nullptr;
  TrimmedText *trimmedTail = nullptr;
  int32_t columnCounter = 0;
  int32_t descriptorId = 0;
  char columnName[GS_DESC_TEXT_MAX + 1] = {};  // the name given to the next column
  char lastDescriptor[GS_DESC_TEXT_MAX + 1] = {};
  bool collectTrimmed = false;  // set while output goes to the XML result format
};
ColumnBuildState &GSColumns();

// Builds one output column over the expression: its handle, or 511 with the
// code in *error (4063; 6003 when the descriptor list is out of memory).
// heading is a constant node (headingIsExpression 0) or an expression whose
// handle the heading word keeps (1); 511 none. object: the dictionary
// object of a field or variable expression, or null (then found by the id
// the node holds). A field's column: in connect mode (1) its width is
// GSColumnWidth and its descriptor is made; otherwise, with the field-mask
// switch on, a stored mask wraps the expression in "$mask" and gives the
// width, a width of 0 becomes -3, and any other width makes the
// descriptor. Without a heading the field's stored heading, else the
// object's name, is the heading.
TreePoolHandle GSOutputColumn(DictObject *object, TreePoolHandle expression, int16_t *error, int connectMode,
                              TreePoolHandle heading, int headingIsExpression);
// Appends the descriptor of a column that is no field; 0 or 6003 (raised).
int16_t GSGenNameDesc(const char *name, int length);
// Appends a ready descriptor text (a compiled LIST that runs); 0 or 6003
// (raised).
int16_t GSGenRuntimeConnectDesc(const char *text);
// Appends the descriptor of a field from its descriptor record: the
// owner's name, the pending column name (then emptied) or else the field's
// name, the type word, length, decimals and null-mode word; the text is
// also left in the last-descriptor buffer. 0 or 6003 (raised).
int16_t GSGenConnectDesc(const uint8_t *descriptor, DictObject *field, char *columnName);
// The descriptor text of a field (what GSGenConnectDesc appends).
std::string GSFieldDescText(const uint8_t *descriptor, DictObject *field, const char *columnName);
// Replaces the text of the list element that holds oldText (the first one)
// by newText, or appends newText when none does; 0 or 6003 (raised).
int16_t GSReplaceConnectDesc(const char *oldText, const char *newText);
// The display width a connected client gets for the field: 0 for
// dictionary types 0, 10 and above and below 0; 8 for types 3 and 6; 12
// for 4; 17 for 5; otherwise the field's length.
int16_t GSColumnWidth(const uint8_t *descriptor);
// One output column for every field of every item of the context (the last
// index included), in item order and field order, chained; the first
// column, or 511 (*error 0 when there were no fields, else 7008 or the
// code raised).
TreePoolHandle GSDefaultColumns(int context, int16_t *error);
// Completes the column of the chain whose expression is the given handle,
// once a deferred field reference became the field's reference node; 0 or
// the code raised.
int16_t GSCompleteColumn(TreePoolHandle firstColumn, TreePoolHandle expression, DictObject *field);
// The heading record of a column: the heading, a zero byte, "w", the
// descriptor and a zero byte; its handle, or 511 when the pool is full.
TreePoolHandle GSHeadingRecord(const std::string &heading, const char *descriptor);
// A 6-byte list item {0, expression}; 511 for 511.
TreePoolHandle GSListItemNode(TreePoolHandle expression);
// The column over the unstructured line of a document (width -2, no
// marker), with its descriptor; 511 after the error was raised.
TreePoolHandle GSDocumentLineColumn();
// Frees both lists and resets both counters.
void GSFreeConnectDescs();
// Frees the trimmed-text list alone (once a row has been written).
void GSFreeTrimmedTexts();
// Appends a copy of the text without its leading and trailing blanks while
// trimmed texts are collected; 0 or 6003 (raised).
int16_t GSAddTrimmedText(const char *text, int length);
