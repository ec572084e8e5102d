// Server statements as lines of the tree dumper (see node_dump.h).
#include <string>
#include <unordered_set>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/node_dump.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/sql_chunks.h"

namespace {

// Turns a chain of server statements into readable text: a header line per statement, then its
// output, input and key columns, then its SELECT text. The walk follows the next handles and
// remembers those it has met, so a chain that loops or holds an unreadable node ends with a line
// marked "!!" after everything read before it. A damaged column list ends only itself, and the
// statement's other lists are still printed.
std::string num(long v) { return std::to_string(v); }

// Puts a backslash before quotes and backslashes, so the closing quote stays recognisable: a"b is
// written as "a\"b". Other characters, line breaks included, pass unchanged.
std::string quotedText(const std::string &t) {
  std::string s = "\"";
  for (char c : t) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

std::string expressionText(TreePoolHandle h) {
  std::string t = " expression=" + NDHandleText(h);
  FieldRefNode f;
  // A field node that fails to load falls through to the branch below and is shown by its kind; a
  // kind without a name prints as "?".
  if (NDWord(h, FieldRefNode::kKind) == EK_FIELD && NDLoad(h, f) == 0)
    t += " field=" + num(f.objectId) + " slot=" + num(f.slot);
  else if (h != TR_NULL_HANDLE && NDPeek(h, 2) != nullptr)
    t += " kind=" + std::string(NDKindName(NDWord(h, 0)) ? NDKindName(NDWord(h, 0)) : "?");
  return t;
}

void columns(std::string &out, const char *role, TreePoolHandle first) {
  std::unordered_set<TreePoolHandle> seen;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE;) {
    ServerColumn c;
    // The insert comes first, so a handle met a second time is reported as unreadable instead of
    // being followed round the loop. The size is checked before decode reads the record.
    if (!seen.insert(h).second || NDPeek(h, ServerColumn::kSize) == nullptr ||
        !ServerColumn::decode(NDPeek(h, ServerColumn::kSize), NDRoom(h), c)) {
      out += "  !! " + std::string(role) + "column " + NDHandleText(h) + " cannot be read\n";
      return;
    }
    out += "  " + std::string(role) + "column " + NDHandleText(h) + expressionText(c.expression) +
           " cpi-type=" + num(c.cpiType) + " type=" + num(c.valueType) + " length=" + num(c.valueLength) +
           " scale=" + num(c.valueScale) + " element=" + num(c.elementSize) + " nullable=" + num(c.nullable) +
           " indicator=" + num(long(c.indicator)) + "\n";
    h = c.next;
  }
}

}  // namespace

std::string SQLDumpServerStatements(TreePoolHandle first) {
  std::string out;
  std::unordered_set<TreePoolHandle> seen;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE;) {
    ServerStatement s;
    const uint8_t *p = NDPeek(h, ServerStatement::kSize);
    if (!seen.insert(h).second || p == nullptr || !ServerStatement::decode(p, NDRoom(h), s)) {
      out += "!! server statement " + NDHandleText(h) + " cannot be read\n";
      break;
    }
    out += "server-statement " + NDHandleText(h) + " server=" + num(s.server) + " kind=" + num(s.kind) +
           " planned=" + num(long(s.planned)) + " batch=" + num(long(s.batch)) + " class=" + num(s.statementClass) +
           " target=" + num(s.target) + " server-set=" + num(s.serverSet) + " limit=" + NDHandleText(s.limitNode) +
           " procedure=" + NDHandleText(s.procedure) + "\n";
    columns(out, "output: ", s.outputs);
    columns(out, "input: ", s.inputs);
    columns(out, "key: ", s.keys);
    // A text that cannot be read costs only its own line; the walk goes on with the next
    // statement.
    if (s.text != TR_NULL_HANDLE) {
      std::string text;
      if (SQLReadChunks(s.text, int32_t(s.textLength), &text))
        out += "  text: " + quotedText(text) + "\n";
      else
        out += "  !! text " + NDHandleText(s.text) + " cannot be read\n";
    }
    h = s.next;
  }
  return out;
}
