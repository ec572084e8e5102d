// The builders of the REPORT statement: the report record over the set
// evaluation with its page settings, the sections over their item lists
// (detail sections chained in order, break headings and footings chained
// among themselves), the break groups in a list sorted by level, the break
// expression records and the across levels of COLUMN BREAK, the items and
// their attribute records. Layouts: nodes/report_nodes.h.
//
// A detail section whose column headings are on gives each item without a
// heading over a field, document field or variable the field's stored
// edit mask (unless the item has a MASK) and its stored heading, or the
// object's name without one.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The report being built (511 none).
TreePoolHandle GSCurrentReport();
// Forgets the report being built and its pending settings (statement start).
void GSResetReport();
// The end of the statement: when the session compiles for server sets the
// pending server sets are resolved with the report's count. The report, or
// 511 after the raised failure (the statement is dropped).
TreePoolHandle GSReportEnd(TreePoolHandle report);

// A page setting read before the report record exists: kept and written
// into the record by GSReportNode (a later one overwrites an earlier one).
// which is ReportNode::Setting; value the handle (FORMAT: the special
// handles of report_nodes.h or the count of ACROSS; 511 for DOWN).
void GSReportSetting(int which, TreePoolHandle value);

// The report record: code 7, the set evaluation, the pending settings (511
// where none), 1 at offset 50, the count, the COMPUTE list and the result
// set's name; it becomes the current report. 511 when the pool is full.
TreePoolHandle GSReportNode(TreePoolHandle setEval, TreePoolHandle count, TreePoolHandle compute, const char *name);

// A section of kind over the item chain: headingMode is the detail
// section's column-headings mode (0 on, -1 OFF, or the level) or the page
// heading's BREAK HEADINGS setting (1 when not written, -1 OFF, else the
// level); placement the FORMAT written (RPT_PLACE_UNSET none). It is stored
// in its word of the report (detail sections chained in order); break
// headings and footings (kinds 4 and 7) and the across-level sections (11
// and 12) are only made. 511 after an error (raised).
TreePoolHandle GSReportSection(int kind, TreePoolHandle firstItem, int headingMode, int placement,
                               TreePoolHandle condition, TreePoolHandle report);

// A break group of level over the expression with its heading and footing
// sections, inserted before the first group of a higher level.
TreePoolHandle GSReportBreak(int level, TreePoolHandle expression, TreePoolHandle headings, TreePoolHandle footings,
                             TreePoolHandle report);
// COLUMN BREAK level: the 10-byte record of an across level (the level at
// 4, its row heading section at 6 and row footing section at 8), appended
// to the report's list at offset 48.
TreePoolHandle GSReportBreakExpr(int level, TreePoolHandle headings, TreePoolHandle footings, TreePoolHandle report);

// An item over the expression; prints 0 for NOPRINT; aggregate 1 when the
// expression holds an aggregate function.
TreePoolHandle GSReportItem(TreePoolHandle expression, int prints, int aggregate);
// The attribute record of the item, made with the defaults and linked to
// it when missing; its handle (511 when the pool is full).
TreePoolHandle GSReportItemAttrs(TreePoolHandle item);
// Appends item to the chain that ends at last; gives item.
TreePoolHandle GSAppendReportItem(TreePoolHandle last, TreePoolHandle item);
// The item's heading: a text constant.
void GSReportItemHeading(TreePoolHandle item, TreePoolHandle text);
