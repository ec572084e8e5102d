// The grammar actions of the REPORT statement (see report_actions.h).
#include "compiler/parser/report_actions.h"

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/report_builders.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/report_nodes.h"
#include "compiler/parser/set_actions.h"
#include "compiler/parser/statement_actions.h"

namespace {

// Turns the clauses of a REPORT statement into nodes while it is parsed. PRSReportBegin clears the
// earlier report, PRSReportStart makes the report node, and later sections and breaks go to their
// builders together with GSCurrentReport until PRSReportEnd. The items of a line pass one by one
// through the file-wide state: PRSReportItem opens an item, the option functions change its
// records, and PRSReportItemDone links it behind the one before.
struct ItemState {
  TreePoolHandle item = TR_NULL_HANDLE;   // the item being read
  TreePoolHandle last = TR_NULL_HANDLE;   // the last item of the line
  bool acrossLine = false;                // the line is a COLUMN BREAK
};
ItemState items;

// Applies change to the attribute record of the item being read.
template <class Change>
void attrs(Change change) {
  if (PRSHalted() || items.item == TR_NULL_HANDLE) return;
  TreePoolHandle h = GSReportItemAttrs(items.item);
  ReportItemAttrs a;
  if (h == TR_NULL_HANDLE || NDLoad(h, a) != 0) return;
  change(a);
  // The change was made to a local copy, so it reaches the node only through this store.
  NDStore(h, a);
}

// A node that was built still counts as failed when the statement has halted meanwhile.
int result(TreePoolHandle h) { return h == TR_NULL_HANDLE || PRSHalted() ? PRS_FAILED : PRS_CONTINUE; }

}  // namespace

void PRSReportBegin() {
  GSResetReport();
  items = ItemState();
  // An aggregate flag left by an earlier expression would otherwise be charged to the first item.
  CMPExprState().aggregated = false;
}

void PRSReportSetting(int which, TreePoolHandle value) { GSReportSetting(which, value); }

void PRSReportPageSetting(int subCode, TreePoolHandle value) {
  int which = subCode == 3 ? PRS_REPORT_PAGE_LINES : subCode == 4 ? PRS_REPORT_TOP_MARGIN : PRS_REPORT_BOTTOM_MARGIN;
  GSReportSetting(which, value);
}

void PRSReportFormat(int form) {
  GSReportSetting(PRS_REPORT_FORMAT, form == PRS_REPORT_XML ? RPT_FORMAT_XML : RPT_FORMAT_GRAPH);
}

int PRSReportStart(TreePoolHandle count, TreePoolHandle setEval, TreePoolHandle compute, const char *target) {
  if (PRSHalted() || setEval == TR_NULL_HANDLE) return PRS_FAILED;
  DictObject *set = target && *target ? PRSTargetSet(target) : nullptr;
  // Looking up the target can itself halt the statement, hence the second check.
  if (PRSHalted()) return PRS_FAILED;
  return result(GSReportNode(setEval, count, compute, set ? set->name : ""));
}

TreePoolHandle PRSReportEnd() { return PRSHalted() ? TR_NULL_HANDLE : GSReportEnd(GSCurrentReport()); }

int PRSReportSection(int kind, TreePoolHandle firstItem, int headingMode, int format, TreePoolHandle condition) {
  if (PRSHalted()) return PRS_FAILED;
  // The finished line is already chained from firstItem, so the item state can be cleared for the
  // next line.
  items = ItemState();
  return result(GSReportSection(kind, firstItem, headingMode, format, condition, GSCurrentReport()));
}

TreePoolHandle PRSReportGroupSection(int kind, TreePoolHandle firstItem) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  // Ends the chain here, so that the footings after a list of headings start a chain of their own.
  items.last = TR_NULL_HANDLE;
  // Headings and footings are made here; the line's rule links them.
  return GSReportSection(kind, firstItem, kind == PRS_SECTION_GROUP_FOOTING ? 0 : -1, PRS_NO_FORMAT,
                         TR_NULL_HANDLE, GSCurrentReport());
}

int PRSReportBreak(int level, TreePoolHandle expression, TreePoolHandle headings, TreePoolHandle footings) {
  if (PRSHalted()) return PRS_FAILED;
  items = ItemState();
  return result(GSReportBreak(level, expression, headings, footings, GSCurrentReport()));
}

int PRSReportAcrossLevel(int level, TreePoolHandle headings, TreePoolHandle footings) {
  if (PRSHalted()) return PRS_FAILED;
  items = ItemState();
  // Both lists were made as group sections before the COLUMN BREAK was known, so each is given its
  // row kind now. A footing made with heading mode 0 ends with -1, like a heading.
  for (TreePoolHandle h : {headings, footings}) {
    ReportSection s;
    if (h == TR_NULL_HANDLE || NDLoad(h, s) != 0) continue;
    s.kind = h == headings ? RPT_ROW_HEADING : RPT_ROW_FOOTING;
    s.headingMode = -1;
    NDStore(h, s);
  }
  return result(GSReportBreakExpr(level, headings, footings, GSCurrentReport()));
}

void PRSReportItem(TreePoolHandle expression) {
  if (PRSHalted()) return;
  // The expression is complete by now, so the flag tells whether this item holds an aggregate; it
  // is then cleared for the next item.
  items.item = GSReportItem(expression, 1, CMPExprState().aggregated ? 1 : 0);
  CMPExprState().aggregated = false;
}

TreePoolHandle PRSReportItemDone() {
  TreePoolHandle item = items.item;
  // For items a and b, the first call passes null and a, the second a and b, and last ends as b.
  GSAppendReportItem(items.last, item);
  items.last = item;
  items.item = TR_NULL_HANDLE;
  return item;
}

TreePoolHandle PRSReportFirstItem(TreePoolHandle item) { return item; }

void PRSReportNoPrint() {
  if (PRSHalted() || items.item == TR_NULL_HANDLE) return;
  ReportItem i;
  if (NDLoad(items.item, i) != 0) return;
  // This mark lies in the item node itself, not in its attribute record, so attrs cannot set it.
  i.prints = 0;
  NDStore(items.item, i);
}

void PRSReportItemFlag(int subCode) {
  // WRAP and SPAN share the flow field, so the later of the two wins.
  attrs([&](ReportItemAttrs &a) {
    switch (subCode) {
      case 3: a.lineMode = RPT_LINE_OVER; break;
      case 4: a.columnMode = RPT_COLUMN_CENTER; break;
      case 5: a.flow = RPT_FLOW_WRAP; break;
      case 6: a.suppress = RPT_ON; break;
      case 7: a.flow = RPT_FLOW_SPAN; break;
      default: break;
    }
  });
}

void PRSReportItemBreak(int subCode, int count) {
  attrs([&](ReportItemAttrs &a) {
    if (subCode == 3) {
      // A missing count arrives as -1 and is stored as 1; a written 0 stays 0.
      a.newPage = int16_t(count < 0 ? 1 : count);
    } else {
      a.lineMode = RPT_LINE_NEW;
      a.lineNumber = int16_t(count < 0 ? 1 : count);
    }
  });
}

void PRSReportItemSize(int subCode, int n) {
  attrs([&](ReportItemAttrs &a) {
    if (subCode == 3) {
      // Shares the column field with PRSReportItemColumn; the mode tells a gap from a position.
      a.columnMode = RPT_COLUMN_SPACES;
      a.column = int16_t(n);
    } else {
      a.width = int16_t(n);
    }
  });
}

void PRSReportItemLine(int n) {
  attrs([&](ReportItemAttrs &a) {
    a.lineMode = RPT_LINE_ABSOLUTE;
    a.lineNumber = int16_t(n);
  });
}

void PRSReportItemColumn(int n) {
  attrs([&](ReportItemAttrs &a) {
    a.columnMode = RPT_COLUMN_AT;
    a.column = int16_t(n);
  });
}

void PRSReportItemText(int which, TreePoolHandle text) {
  if (PRSHalted() || items.item == TR_NULL_HANDLE || text == TR_NULL_HANDLE) return;
  if (which == PRS_ITEM_HEADING) {
    GSReportItemHeading(items.item, text);
    return;
  }
  attrs([&](ReportItemAttrs &a) { a.mask = text; });
}

void PRSReportItemUnderline() {
  attrs([&](ReportItemAttrs &a) { a.underline = RPT_ON; });
}
