// The XML side of document output: the column lists that the XML row
// writer reads (filled per statement from the columns' ready-made
// descriptors and per member from the data line's trimmed texts), and the
// handlers of the statements that name the row element (code 130), load a
// memory set (127) and set a connector (129).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// Fills the run-time hooks of the XML writer and of memory sets.
void XSInstallXmlOutput();
// The executor's handlers of codes 127, 129 and 130.
int16_t XSMemorySetStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSConnectorStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSRowElementStatement(TreePoolHandle node, TreePoolHandle *out);
// Rebuilds the column descriptor list from the printed columns of the
// chain (info: the line layout's column array): a column with the marker
// gives the descriptor its heading carries, a whole-line column without a
// heading the document-line descriptor. Starts the collection of trimmed
// texts.
void XSXmlBeginColumns(TreePoolHandle columns, const int16_t *info);
// Ends the collection and empties both lists.
void XSXmlEndColumns();
