// Lines of text from a chain of output columns (nodes/column_nodes.h): the
// layout of a line, the heading line, the data line of the current values,
// and blank lines. Two formats: fixed columns (31), where every column has
// its place and width, and delimited (32), where each value is written
// after the other, texts between the enclosing character, followed by the
// field delimiter.
//
// The layout's per-run column array (statement region), three int16 per
// column of the chain in order: the width (-3 for a column that is not
// printed), the column's offset in the line, and the value type of its
// bound expression.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int { XS_COLUMN_INFO = 3, XS_INFO_WIDTH = 0, XS_INFO_OFFSET = 1, XS_INFO_TYPE = 2 };
constexpr int16_t XS_NOT_PRINTED = -3;

// Lays out the line: the widths and places of the printed columns and a
// buffer of *lineLength + 2 bytes in the statement region; *columnInfo
// (may be null) gets the column array. Null when the statement region is
// full (its error raised).
char *XSLineLayout(TreePoolHandle columns, int headings, int spacing, int *lineLength, int format,
                   int16_t **columnInfo);
// The heading line, ended by a line feed and a zero byte; with headings
// off, the layout's buffer unfilled. Null as for XSLineLayout.
char *XSHeadingLine(TreePoolHandle columns, int headings, int spacing, int *lineLength, int format);
// Fills the line (of the layout's length) with the current values of the
// columns; columnInfo is the layout's array.
void XSDataLine(TreePoolHandle columns, char *line, int lineLength, int format, int row, const int16_t *columnInfo);
// Copies a text of length characters into buffer (room bytes) with each
// line feed replaced by the replacement text of SET option 90, padded with
// blanks to length; the number of characters written.
int XSExpandLineFeeds(const char *text, int length, char *buffer, int room);
// n blanks, a line feed and a zero byte.
void XSBlankLine(char *buffer, int n);
