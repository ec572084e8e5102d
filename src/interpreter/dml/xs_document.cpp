// Document output (see xs_document.h).
#include "interpreter/dml/xs_document.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "interpreter/dml/dml_common.h"
#include "runtime/errors/errors.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "interpreter/output/line_layout.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/output/xml_rows.h"
#include "interpreter/output_settings.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sets/sort_node.h"
#include "interpreter/sys_vars.h"
#include "runtime/io/xml_output.h"

namespace {

// Writes the members of a set as text lines or XML rows. XSOutputPrepare binds the columns and the
// LET chain to the prepared set, and XSDocumentOutput then lays out the heading, opens the set
// and, for each member, evaluates LET, appends to the named set if there is one, formats the line
// and pages. Agent cursors use XSOutputPrepare too, without the line output. The line buffer and
// the column info come from the layout step and are reused for every row, so the layout must
// precede the loop.
constexpr const char *kPause = "!!VQUIT!!\n";
constexpr int kItemsPerContext = 20;

// Rounds up: 81 characters on a width of 80 take 2 lines. A width of 0 or less counts as one line,
// which avoids a division by zero.
int ceilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 1; }

void write(const char *text) { CHNWriteLineFlush(&RTOutputChannel(), text); }

// The end of a page: vakrun's pager (true: the user answered q and the
// output ends), the agent's pause line.
bool pageBreak() {
  if (XSHooks().consolePause) return XSPagerQuits();
  write(kPause);
  return false;
}

void writeHeadings(const char *heading) {
  write("\n");
  write(heading);
  write("\n");
}

void spare(int lines) {
  // A count of 0 or less writes nothing; the trimmed paging can arrive here with a negative rest.
  for (int i = 0; i < lines; ++i) write("\n");
}

// The length of a line without its trailing blanks and line end.
int usedLength(const char *line) {
  // A line of blanks alone gives 0, which the caller raises to one output line.
  int n = int(std::strlen(line));
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == ' ')) --n;
  return n;
}

// Tells from the first file number in the set's header whether item 0 is a document. An unreadable
// node counts as no document.
bool documentFirst(TreePoolHandle root) {
  const uint8_t *p = NDPeek(XSSetEvalOf(root), SetEvalNode::kSize);
  SetSpecHeader header;
  if (!p || NDLoad(TreePoolHandle(BYTGet16LE(p + SetEvalNode::kHeader)), header) != 0) return false;
  int16_t file = 0;
  NDArrayWord(header.fileNumbers, 0, &file);
  return file == SetSpecHeader::kDocumentCompiled || file == SetSpecHeader::kDocumentNotCompiled;
}

}  // namespace

XSPageLayout XSPageRows(int pageLength, int pageWidth, bool headings, int headingWidth, int rowWidth) {
  // The heading takes its wrapped lines plus the empty lines that writeHeadings puts before and
  // after it. Page length 22, width 80, heading 100 and row 170 give h = 2 + 2 = 4, c = 22 - 4 - 2
  // = 16 and r = 3, hence 5 rows per page and 1 spare line.
  int h = headings ? ceilDiv(headingWidth, pageWidth) + 2 : 0;
  int c = pageLength - h - 2;
  int r = ceilDiv(rowWidth, pageWidth);
  if (r < 1) r = 1;
  XSPageLayout p;
  p.rowsPerPage = c / r;
  p.spareLines = c % r;
  // A page too short for even one row still gets one; with 0 the row counter in XSDocumentOutput
  // would never equal rowsPerPage and no page would end.
  if (p.rowsPerPage <= 0) {
    p.rowsPerPage = 1;
    p.spareLines = 0;
  }
  return p;
}

namespace {

// A LIST over a sort reads nothing of the records after the sort but its
// columns: the sort carries the bytes they read. Not with computations
// (LET) or groupings, which may read or write more.
void carryListReads(const ListNode &n, TreePoolHandle root) {
  SetView v;
  if (n.let != TR_NULL_HANDLE || n.grouping != TR_NULL_HANDLE || !v.load(root)) return;
  std::vector<RecordRange> reads;
  const int context = XSContextOf(v);
  for (TreePoolHandle h = n.columns; h != TR_NULL_HANDLE;) {
    OutputColumn c;
    // One expression whose reads cannot be determined abandons the whole attempt, since a partial
    // list would leave the sort without bytes that a column needs.
    if (NDLoad(h, c) != 0 || !XSRecordReads(c.expression, context, &reads)) return;
    h = c.next;
  }
  XSSortCarryReads(root, reads);
}

}  // namespace

TreePoolHandle XSOutputPrepare(TreePoolHandle node) {
  ListNode n;
  if (NDLoad(node, n) != 0) return TR_NULL_HANDLE;
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(n.setEval, &run);
  if (root == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  for (TreePoolHandle h = n.columns; h != TR_NULL_HANDLE;) {
    OutputColumn c;
    if (NDLoad(h, c) != 0) break;
    // Only a constant expression with the document-line width over a document set is replaced;
    // other columns keep their compiled expression.
    if (c.width == ND_WIDTH_DOCUMENT_LINE && NDWord(c.expression, 0) == EK_CONST && documentFirst(root)) {
      // The unstructured document's line: a field of the whole line of
      // item 0.
      FieldRefNode line;
      line.kind = EK_DOC_FIELD;
      line.type = VAL_CHAR;
      SetView v;
      int room = v.load(root) ? v.bufferLength(0) : 0;
      // The field is no longer than the record buffer of item 0, so a large line-length setting
      // cannot make it read past the buffer. If the view does not load, the length is 0.
      line.length = int16_t(std::min<int>(XSSettings().documentLineLength, room));
      // Slots are numbered 20 to a context, so context 2 starts at slot 40, its item 0.
      line.slot = int16_t(run.context * kItemsPerContext);
      TreePoolHandle f = NDNew(line);
      if (f != TR_NULL_HANDLE) {
        c.expression = f;
        NDStore(h, c);
      }
    }
    // Binding follows the replacement above, so that a new document field is bound as well.
    XSBindToMembers(c.expression, run);
    h = c.next;
  }
  for (TreePoolHandle h = n.let; h != TR_NULL_HANDLE;) {
    const uint8_t *p = NDPeek(h, ComputeItem::kSize);
    if (!p) break;
    XSBindToMembers(TreePoolHandle(BYTGet16LE(p + ComputeItem::kExpression)), run);
    h = TreePoolHandle(BYTGet16LE(p + ComputeItem::kNext));
  }
  return root;
}

int16_t XSDocumentOutput(TreePoolHandle node, TreePoolHandle *) {
  ListNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  TreePoolHandle root = XSOutputPrepare(node);
  if (root == TR_NULL_HANDLE) return XS_GROUP1;
  // This has to happen before the set is opened, because the sort must know which bytes to carry
  // before it takes in records.
  carryListReads(n, root);
  XSResetProcessed();
  XSSetRecordLimit(n.count, 1);
  int32_t limit = XSRecordLimit();
  const OutputSettings &set = XSSettings();
  int format = set.outputFormat;
  int headingLength = 0, length = 0;
  int16_t *info = nullptr;
  char *heading = XSHeadingLine(n.columns, set.headings, set.columnSpacing, &headingLength, format);
  char *line = heading ? XSLineLayout(n.columns, set.headings, set.columnSpacing, &length, format, &info) : nullptr;
  if (!line) return XS_GROUP1;
  bool xml = set.xmlOutput;
  if (xml) XSXmlBeginColumns(n.columns, info);

  // Paging.
  bool document = documentFirst(root);
  // Rows of a document are paged as if each filled exactly one page width, whatever the length of
  // the laid-out line.
  int headingWidth = document ? set.pageWidth : headingLength;
  int rowWidth = document ? set.pageWidth : length;
  XSPageLayout page = XSPageRows(set.pageLength, set.pageWidth, set.headings, headingWidth, rowWidth);
  int c = set.pageLength - (set.headings ? ceilDiv(headingWidth, set.pageWidth) + 2 : 0) - 2;
  // spareLines has two meanings: with trimming it is the number of lines still free on the current
  // page, otherwise the fixed number of blank lines that fill up each page.
  int spareLines = set.outputTrim ? c : page.spareLines;
  int onPage = 0;

  if (xml && set.xmlHeader)
    write_xml_header(&RTOutputChannel(), set.xmlStyle);
  else if (!xml && set.headings)
    writeHeadings(heading);
  SetEntry entry;
  bool named = !n.name.empty();
  if (named && XSBeginNamedSet(root, n.name.c_str(), &entry) != 0) {
    if (xml) XSXmlEndColumns();
    return XS_GROUP1;
  }
  uint8_t member[XS_SET_BLOCK];
  int32_t count = 0;
  if (int16_t rc = XSSetOpen(root)) {
    ERRRaise(rc);
  } else {
    for (int32_t j = 0; j < limit && !RTBreakFlag(); ++j) {
      if (!XSSetRunOnce(root)) break;
      // LET is evaluated before the line is formatted, so the columns can show its results for
      // this member.
      XSEvalChain(n.let);
      if (named) {
        XSMemberBytes(root, member);
        if (int16_t rc = XSSetAppendMember(&entry, member)) {
          ERRRaise(rc);
          break;
        }
        // Counted only after a successful append, so a set cut short by an error covers just the
        // members stored.
        entry.lastMember += 1;
      }
      XSDataLine(n.columns, line, length, format, j, info);
      if (xml) {
        write_xml_rows(&RTOutputChannel(), set.xmlStyle);
      } else if (set.pagePause && set.outputTrim) {
        int lines = ceilDiv(usedLength(line), set.pageWidth);
        if (lines < 1) lines = 1;
        // The line no longer fits, so the page is filled up and broken before the line is written.
        // With 16 free lines and rows of 7, the rest goes 16, 9, 2; the third row writes 2 blank
        // lines, breaks the page and leaves 16 - 7 = 9. A line taller than a page leaves a
        // negative rest, which makes the next line break again.
        if (lines > spareLines) {
          spare(spareLines);
          if (pageBreak()) break;
          if (set.headings) writeHeadings(heading);
          spareLines = c - lines;
        } else {
          spareLines -= lines;
        }
      }
      if (!xml) write(line);
      // Without trimming each row has the same height, so rows are counted and the break follows
      // the last row of the page.
      if (!xml && set.pagePause && !set.outputTrim && ++onPage == page.rowsPerPage) {
        spare(spareLines);
        if (pageBreak()) break;
        if (set.headings) writeHeadings(heading);
        onPage = 0;
      }
      ++count;
      EVSetCellInt32(SV_MEMBER_COUNT, count);
    }
  }
  XSMemberCounter() = count;
  if (xml) {
    XSXmlEndColumns();
    if (set.xmlHeader) write_xml_footer(&RTOutputChannel(), set.xmlStyle);
  }
  if (set.showProcessed) XSShowProcessed(true);
  if (named) {
    // The set is entered even when the loop ended early or the set did not open, holding the
    // members appended so far.
    XSSetReleaseBlock();
    int16_t rc = 0;
    XSSetEnter(entry, &rc);
    if (rc) ERRRaise(rc);
  }
  XSSetRelease(root);
  return XS_GROUP1;
}
