// The XML column lists and the statements of XML output and memory sets
// (see xml_rows.h).
#include "interpreter/output/xml_rows.h"

#include <cstring>
#include <string>

#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_descriptors.h"
#include "dictionary/dict_objects.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "dictionary/objects/object_cache.h"
#include "interpreter/output/line_layout.h"
#include "runtime/memory/memory_set.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/os/paths.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/io/xml_output.h"

namespace {

// Writes members as XML rows from two parallel lists in the shared GSColumns() state: column
// descriptors, built once from the printed columns, and trimmed value texts, gathered while
// collection is on. XSXmlBeginColumns must run before the rows are written and XSXmlEndColumns
// after them; write_xml_rows frees the values after each row but keeps the descriptors for the
// next. The statement handlers and the document path lookup stand apart from that sequence.
constexpr size_t kPathRoom = 600;

enum : int {
  XML_ROW_NAME_ROOM = 255,  // the text the row element's name is converted into
  XML_ROW_NODE_VALUE = 6,   // offset of the value expression in node 130
};

// Resolves a document's name to the path in its dictionary entry. On false, path is left
// untouched: the name is unknown, the entry has no path or the result does not fit.
bool documentFile(const char *name, int length, char *path, size_t room) {
  std::string n(name, size_t(length));
  int16_t code = 0;
  DictObject *object = DDLookupName(n.c_str(), 0, nullptr, DD_LOOKUP_FIND, DD_KIND_DOCUMENT, &code);
  if (!object || object->kind != DD_KIND_DOCUMENT) return false;
  SlotLayout layout;
  if (GSReadSlotLayout(object, &layout) != 0 || layout.path.empty()) return false;
  char expanded[kPathRoom];
  ARExpandPath(layout.path.c_str(), object->id >> 16, expanded, sizeof expanded);
  const char *p = expanded;
  if (*p && uint8_t(*p) <= 16) ++p;  // a leading flag byte
  // The extra one is the terminating zero: with room 600 a path of 599 characters fits, and a
  // longer one is refused, not cut.
  if (std::strlen(p) + 1 > room) return false;
  std::strcpy(path, p);
  return true;
}

}  // namespace

void XSInstallXmlOutput() {
  RuntimeHooks &h = RTHooks();
  h.documentFile = documentFile;
}

void write_xml_rows(TextChannel *channel, int style) {
  const ColumnBuildState &s = GSColumns();
  std::string text = XMLRowStartTag();
  text += '\n';
  const ColumnDescRecord *d = s.head;
  const TrimmedText *v = s.trimmedHead;
  // The lists are paired by position alone, so values must be collected in the order of the
  // descriptors; what the longer list has left over is not written.
  for (; d && v; d = d->next, v = v->next) XMLAppendColumn(text, style, d->text, v->text);
  GSFreeTrimmedTexts();
  text += XMLRowEndTag();
  text += '\n';
  CHNWriteLineFlush(channel, text.c_str());
}

int16_t set_xml_row_tag(uint16_t statement) {
  const uint8_t *node = static_cast<const uint8_t *>(TRHandleToPtr(statement));
  if (!node) return 0;
  uint16_t expression = uint16_t(BYTGet16LE(node + XML_ROW_NODE_VALUE));
  if (expression == TR_NULL_HANDLE) return 0;
  ValueDescriptor v{};
  if (int16_t rc = EVEvalOperand(expression, &v)) return rc;
  // A null name leaves the row tag as it was.
  if (v.state != VAL_STATE_VALUE) return 0;
  char text[XML_ROW_NAME_ROOM];
  ValueDescriptor t{VAL_CHAR, VAL_STATE_VALUE, -1, int16_t(sizeof text), reinterpret_cast<uint8_t *>(text)};
  VALConvert(&v, &t);
  XMLSetRowName(text, sizeof text);
  return 0;
}

int16_t XSRowElementStatement(TreePoolHandle node, TreePoolHandle *) {
  set_xml_row_tag(node);
  return XS_GROUP1;
}
int16_t XSConnectorStatement(TreePoolHandle node, TreePoolHandle *) {
  set_connector(node);
  return XS_GROUP1;
}
int16_t XSMemorySetStatement(TreePoolHandle node, TreePoolHandle *) {
  MSRunCreate(node);
  return XS_GROUP1;
}

void XSXmlBeginColumns(TreePoolHandle columns, const int16_t *info) {
  GSFreeConnectDescs();
  int i = 0;
  for (TreePoolHandle h = columns; h != TR_NULL_HANDLE; ++i) {
    OutputColumn c;
    if (NDLoad(h, c) != 0) break;
    h = c.next;
    // i counts unprinted columns too, since the array has an entry for each: the third column, i =
    // 2, has its width at info[6].
    if (info[i * XS_COLUMN_INFO + XS_INFO_WIDTH] == XS_NOT_PRINTED) continue;
    if (c.marker == ND_COLUMN_MARKER && c.heading != TR_NULL_HANDLE && c.headingLength >= 0) {
      int room = NDRoom(c.heading);
      const uint8_t *p = NDPeek(c.heading, room);
      int at = c.headingLength;
      // A zero byte and 'w' behind the heading's characters announce a descriptor: with
      // headingLength 4 they sit at 4 and 5, and its text starts at 6. The test against room keeps
      // both reads inside the node.
      if (p && at + 1 < room && p[at] == 0 && p[at + 1] == 'w') {
        const char *text = reinterpret_cast<const char *>(p + at + 2);
        size_t n = strnlen(text, size_t(room - at - 2));
        GSGenRuntimeConnectDesc(std::string(text, n).c_str());
      }
    } else if (c.width == ND_WIDTH_DOCUMENT_LINE && c.heading == TR_NULL_HANDLE) {
      GSGenRuntimeConnectDesc(GS_DOCUMENT_LINE_DESC);
    }
  }
  GSColumns().collectTrimmed = true;
}

void XSXmlEndColumns() {
  GSColumns().collectTrimmed = false;
  GSFreeConnectDescs();
}
