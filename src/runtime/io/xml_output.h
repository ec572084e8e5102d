// XML output of a set's rows: the document's header and footer in its two
// styles (0: one descriptive <column> element per column inside
// <rootDataObject><message_xml>; 1: one element named after each column
// inside <row-set>), one row of columns, the escaping of values, and the
// row element tags that SET XML ROWELEMENT names.
//
// A column descriptor is "set:column:type:maxlen:decimals:nulls"; it is
// split at its first five ":" and the sixth field ends at the next ":".
// The interpreter writes the rows (write_xml_rows) and evaluates the row
// element's name (set_xml_row_tag) with these pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/io/text_channel.h"

struct ValueDescriptor;

enum : int {
  XML_STYLE_COLUMNS = 0,  // descriptive <column> elements
  XML_STYLE_SIMPLE = 1,   // elements named after the columns
  XML_DESC_FIELDS = 6,
  XML_DESC_FIELD_MAX = 127,
};

// The text with the five special characters as entities, a carriage
// return as "&#13;", the other bytes below 32 (tab and line feed excepted)
// as "&#xFFFD;", every other byte as it is; then its trailing blanks cut,
// never the first character. The result lives in a buffer of this module
// that the next call overwrites.
const char *escape_xml(const char *text);
// escape_xml of n bytes (a text that may hold zero bytes).
const char *escape_xml_counted(const char *text, int n);
// escape_xml of a text value (a counted text by its count); null for a
// negative length.
const char *escape_xml_value(const ValueDescriptor *value);
// Appends the escaped text of n bytes to out (the same rules).
void XMLAppendEscaped(std::string &out, const char *text, size_t n);

// An element name made of a text: each character that an XML name cannot
// hold becomes "_", and "_" goes in front of a name that does not begin
// with a letter or "_".
std::string XMLElementName(const char *text, size_t n);

// The fields of a descriptor (missing ones empty, each at most 127
// characters).
struct XmlDescriptorFields {
  std::string field[XML_DESC_FIELDS];
};
XmlDescriptorFields XMLSplitDescriptor(const char *descriptor);

void write_xml_header(TextChannel *channel, int style);
void write_xml_footer(TextChannel *channel, int style);
// The text of one column of a row as the interpreter's write_xml_rows
// writes it.
void XMLAppendColumn(std::string &out, int style, const char *descriptor, const char *value);

// The row element tags: "<row>" and "</row>" until a name is set.
const char *XMLRowStartTag();
const char *XMLRowEndTag();
// Formats the tags from a name (its leading and trailing blanks dropped,
// made an element name); an empty name keeps the tags as they are.
void XMLSetRowName(const char *name, size_t n);
// Back to "<row>" and "</row>".
void XMLResetRowTags();
