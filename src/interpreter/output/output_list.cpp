// RTOutputNode, XSOutputLine, XSOutputToClient (see output_list.h).
#include "interpreter/output/output_list.h"

#include <cstring>
#include <string>

#include "compiler/builders/output_columns.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/output/line_layout.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "interpreter/sets/set_eval.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/io/text_channel.h"

namespace {

constexpr int kHostOutput = 2;

// Binds every expression of the chain; false when binding raised an error.
bool bindColumns(TreePoolHandle chain) {
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE;) {
    OutputColumn c;
    if (NDLoad(h, c) != 0) return false;
    ValueDescriptor d{};
    EVBindNode(c.expression, &d, 0, nullptr, nullptr, 0);
    h = c.next;
  }
  return TRCurrentContext()->errorCode == 0;
}

// A list over a set: the plan prepared, the expressions bound to its
// record buffers, the set opened and positioned on its first member, every
// item null when it has none. Without a plan the expressions are bound
// alone. False ends the statement; a root left in *root is the caller's to
// release once the values are used.
bool bindAndPosition(const OutputNode &node, TreePoolHandle *root) {
  *root = TR_NULL_HANDLE;
  if (node.plan == TR_NULL_HANDLE) return bindColumns(node.list);
  SetRunParts run;
  *root = XSSetPrepare(node.plan, &run);
  if (*root == TR_NULL_HANDLE) return false;
  for (TreePoolHandle h = node.list; h != TR_NULL_HANDLE;) {
    OutputColumn c;
    if (NDLoad(h, c) != 0) return false;
    XSBindToMembers(c.expression, run);
    h = c.next;
  }
  if (TRCurrentContext()->errorCode != 0) return false;
  if (int16_t rc = XSSetOpen(*root)) {
    ERRRaise(rc);
    return false;
  }
  if (!XSSetRunOnce(*root)) XSNullItems(*root, 0, run.items);
  return true;
}

// Closes what bindAndPosition opened.
void releasePlan(TreePoolHandle root) {
  if (root != TR_NULL_HANDLE) XSSetRelease(root);
}

// In XML output: the line's values whole, as the data line collects them
// in its trimmed texts, separated by blanks. A list collected for a row
// that is being written around this statement is set aside meanwhile.
std::string xmlLine(const OutputNode &node, char *line, int length, const int16_t *info) {
  ColumnBuildState &s = GSColumns();
  TrimmedText *head = s.trimmedHead, *tail = s.trimmedTail;
  bool collecting = s.collectTrimmed;
  s.trimmedHead = s.trimmedTail = nullptr;
  s.collectTrimmed = true;
  XSDataLine(node.list, line, length, XSSettings().outputFormat, 0, info);
  std::string out;
  for (const TrimmedText *t = s.trimmedHead; t; t = t->next) {
    if (t != s.trimmedHead) out += ' ';
    out += t->text;
  }
  GSFreeTrimmedTexts();
  s.trimmedHead = head;
  s.trimmedTail = tail;
  s.collectTrimmed = collecting;
  return out + "\n";
}

void writeLine(const OutputNode &node) {
  const OutputSettings &set = XSSettings();
  int length = 0;
  int16_t *info = nullptr;
  char *line = XSLineLayout(node.list, 0, set.columnSpacing, &length, set.outputFormat, &info);
  if (!line) return;
  if (set.xmlOutput) {
    std::string text = xmlLine(node, line, length, info);
    CHNWriteLineFlush(&RTOutputChannel(), text.c_str());
    return;
  }
  XSDataLine(node.list, line, length, set.outputFormat, 0, info);
  if (node.lineEnd == 0) {
    if (set.outputFormat == XS_FORMAT_DELIMITED) {
      size_t n = std::strlen(line);
      if (n > 0 && line[n - 1] == '\n') line[n - 1] = 0;
    } else {
      line[length] = 0;
    }
  }
  CHNWriteLineFlush(&RTOutputChannel(), line);
}

void deliverRow(const OutputNode &node) {
  const InterpreterHooks &h = XSHooks();
  XSMemberCounter() = 1;
  if (h.setFetchedRows) h.setFetchedRows(1);
  int outputs = h.hostVarCount(kHostOutput);
  int n = 1;
  for (TreePoolHandle c = node.list; c != TR_NULL_HANDLE && n <= outputs; ++n) {
    OutputColumn column;
    if (NDLoad(c, column) != 0) return;
    c = column.next;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(column.expression, &v);
    if (h.setHostVarNull) h.setHostVarNull(n, v.state, 0);
    if (v.state != VAL_STATE_VALUE || !h.hostVarValue) continue;
    ValueDescriptor target{};
    h.hostVarValue(&target, kHostOutput, n, 0);
    if (!target.data) continue;
    target.state = VAL_STATE_VALUE;
    VALConvert(&v, &target);
  }
}

}  // namespace

int16_t XSOutputStatement(TreePoolHandle node, TreePoolHandle *) {
  const InterpreterHooks &h = XSHooks();
  if (h.hostVarCount && h.hostVarCount(kHostOutput) > 0)
    XSOutputToClient(node);
  else
    XSOutputLine(node);
  return XS_GROUP1;
}

TreePoolHandle RTOutputNode(TreePoolHandle, TreePoolHandle columns, int lineEnd, int) {
  OutputNode node;
  node.list = columns;
  node.lineEnd = int16_t(lineEnd);
  return NDNew(node);
}

void XSOutputLine(TreePoolHandle statement) {
  OutputNode node;
  if (NDLoad(statement, node) != 0) return;
  TreePoolHandle root = TR_NULL_HANDLE;
  const bool bound = bindAndPosition(node, &root);
  if (bound) writeLine(node);
  releasePlan(root);
}

void XSOutputToClient(TreePoolHandle statement) {
  const InterpreterHooks &h = XSHooks();
  // An output list delivers one row per client statement: a later list
  // leaves the row delivered, and its count, as they are.
  if (h.rowPosition && h.rowPosition() > 0) {
    XSMemberCounter() = 1;
    return;
  }
  XSMemberCounter() = 0;
  if (h.setFetchedRows) h.setFetchedRows(0);
  if (h.setRowPosition) h.setRowPosition(1);
  OutputNode node;
  if (NDLoad(statement, node) != 0) return;
  TreePoolHandle root = TR_NULL_HANDLE;
  if (bindAndPosition(node, &root)) deliverRow(node);
  releasePlan(root);
}

