// The XML side of document output: the column lists that the XML row
// writer reads (filled per statement from the columns' ready-made
// descriptors and per member from the data line's trimmed texts), and the
// handlers of the statements that name the row element (code 130), load a
// memory set (127) and set a connector (129).
#pragma once
#include <cstdint>

#include "runtime/io/text_channel.h"
#include "runtime/memory/tree_pool.h"

// Fills the run-time hook of memory sets (the file of a Document).
void XSInstallXmlOutput();
// Writes the current member as one XML row from the column lists (each
// descriptor with the value text beside it, as long as both lists have
// entries) and frees the value texts.
void write_xml_rows(TextChannel *channel, int style);
// Statement code 130 (SET XML ROWELEMENT; node: 0 code | 2 next | 4 0 |
// 6 the value expression): the value as a text of 255 characters names
// the row elements. 0, or the code the evaluation raised.
int16_t set_xml_row_tag(uint16_t statement);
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
