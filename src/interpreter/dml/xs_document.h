// Document output (statement code 1, LIST): the members of a set written
// to the output channel as lines of text, one per member with a column per
// output expression under a heading line, in fixed columns or delimited,
// with paging ("!!VQUIT!!" and the headings again at each page's end) and
// the listed members kept as a named set when the statement names one.
// The node is the compiler's ListNode (nodes/retrieval_nodes.h).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// Prepares the statement's plan and binds its output columns and its LET
// list to the member; the prepared root, or 511 (6003 raised).
TreePoolHandle XSOutputPrepare(TreePoolHandle node);
// The handler of code 1.
int16_t XSDocumentOutput(TreePoolHandle node, TreePoolHandle *out);

// The page arithmetic of paged output without trimming: lines for rows c =
// page length - heading height - 2, rows per page = c / row height (at
// least 1) and the spare lines c mod row height.
struct XSPageLayout {
  int rowsPerPage = 0;
  int spareLines = 0;
};
XSPageLayout XSPageRows(int pageLength, int pageWidth, bool headings, int headingWidth, int rowWidth);
