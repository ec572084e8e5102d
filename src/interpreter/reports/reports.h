// The report writer: statement code 7 (nodes/report_nodes.h) prints the
// members of a set as a report with page, report and break headings and
// footings, column headings, totals, page breaks, blocks side by side
// (across) or XML. Fatal report errors end the report where it stands;
// its pending lines and page buffer are freed on every way out.
#pragma once
#include "runtime/memory/tree_pool.h"

// Runs the report node.
void RPTRun(TreePoolHandle node);
// The executor's handler of code 7.
int16_t XSReportStatement(TreePoolHandle node, TreePoolHandle *out);
