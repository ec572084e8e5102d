// The grammar actions of the REPORT statement: its options, its lines and
// the options of its items, handed to the builders of
// builders/report_builders.h. Internal to the parser.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The settings of the report options (ReportNode::Setting).
enum : int {
  PRS_REPORT_PAGE_SIZE = 0,
  PRS_REPORT_PAGE_LINES = 1,
  PRS_REPORT_PAGE_WIDTH = 2,
  PRS_REPORT_TOP_MARGIN = 3,
  PRS_REPORT_BOTTOM_MARGIN = 4,
  PRS_REPORT_LEFT_MARGIN = 5,
  PRS_REPORT_SPACING = 6,
  PRS_REPORT_PAUSE = 7,
  PRS_REPORT_FORMAT = 8,
};
enum : int { PRS_REPORT_XML = 1, PRS_REPORT_GRAPH = 2 };
// A section's FORMAT as written.
enum : int { PRS_FORMAT_DOWN = 0, PRS_FORMAT_ACROSS = 1, PRS_NO_FORMAT = 2 };
enum : int {
  PRS_SECTION_DETAIL = 1,
  PRS_SECTION_PAGE_HEADING = 3,
  PRS_SECTION_GROUP_HEADING = 4,
  PRS_SECTION_REPORT_HEADING = 5,
  PRS_SECTION_PAGE_FOOTING = 6,
  PRS_SECTION_GROUP_FOOTING = 7,
  PRS_SECTION_REPORT_FOOTING = 8,
  PRS_SECTION_PAGE_LEFT = 9,
  PRS_SECTION_PAGE_RIGHT = 10,
};
enum : int { PRS_ITEM_MASK = 1, PRS_ITEM_HEADING = 2 };

// The REPORT keyword: no report and no settings yet.
void PRSReportBegin();
void PRSReportSetting(int which, TreePoolHandle value);
// PAGELINES, TOPMARGIN and BOTTOMMARGIN by their sub-code (3, 4, 5).
void PRSReportPageSetting(int subCode, TreePoolHandle value);
void PRSReportFormat(int form);
// The report record at the end of the first line; PRS_CONTINUE or
// PRS_FAILED.
int PRSReportStart(TreePoolHandle count, TreePoolHandle setEval, TreePoolHandle compute, const char *target);
// The built report at REPORT END (511 after an error).
TreePoolHandle PRSReportEnd();

// A report line's section; PRS_CONTINUE or PRS_FAILED.
int PRSReportSection(int kind, TreePoolHandle firstItem, int headingMode, int format, TreePoolHandle condition);
// The headings or footings of BREAK or COLUMN BREAK (kinds 4 and 7; kinds
// 11 and 12 for COLUMN BREAK, chosen by PRSReportAcrossLevel).
TreePoolHandle PRSReportGroupSection(int kind, TreePoolHandle firstItem);
int PRSReportBreak(int level, TreePoolHandle expression, TreePoolHandle headings, TreePoolHandle footings);
int PRSReportAcrossLevel(int level, TreePoolHandle headings, TreePoolHandle footings);

// The items of a line: an item begins over its expression, takes its
// options and ends; the first item of the line is kept.
void PRSReportItem(TreePoolHandle expression);
TreePoolHandle PRSReportItemDone();
TreePoolHandle PRSReportFirstItem(TreePoolHandle item);
void PRSReportNoPrint();
// OLDLINE 3, CENTER 4, WRAP 5, SUPPRESS 6, SPAN 7.
void PRSReportItemFlag(int subCode);
// NEWPAGE 3 and NEWLINE 4 with their count (-1 none).
void PRSReportItemBreak(int subCode, int count);
// SPACES 3 and WIDTH 4.
void PRSReportItemSize(int subCode, int n);
void PRSReportItemLine(int n);
void PRSReportItemColumn(int n);
void PRSReportItemText(int which, TreePoolHandle text);
void PRSReportItemUnderline();
