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

#include "dict_types.h"
#include "tree_pool.h"

enum : int16_t {
  GS_ERR_HEADING = 4063,     // a heading that is not a constant
  GS_ERR_NO_MEMORY = 6003,   // the descriptor lists ran out of memory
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
// object of a variable expression, or null.
TreePoolHandle GSOutputColumn(DictObject *object, TreePoolHandle expression, int16_t *error, int connectMode,
                              TreePoolHandle heading, int headingIsExpression);
// Appends the descriptor of a column that is no field; 0 or 6003 (raised).
int16_t GSGenNameDesc(const char *name, int length);
// Frees both lists and resets both counters.
void GSFreeConnectDescs();
// Appends a copy of the text without its leading and trailing blanks while
// trimmed texts are collected; 0 or 6003 (raised).
int16_t GSAddTrimmedText(const char *text, int length);
