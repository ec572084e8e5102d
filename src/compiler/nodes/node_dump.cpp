// The tree dumper: statement chains and expression trees as indented text.
#include "compiler/nodes/node_dump.h"

#include "compiler/compiler_hooks.h"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/values/bytes.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/pointer_table.h"
#include "compiler/nodes/report_nodes.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/set_option_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "compiler/nodes/stmt_head.h"
#include "runtime/values/values.h"

namespace {

// Turns a statement chain or an expression tree into indented text, one line per node or record,
// with children two blanks deeper. The two entry points at the end each start a fresh Dumper,
// which appends to one output string. Statements lead to expressions, and subqueries lead back to
// statements, so both kinds share one path of open nodes that stops loops and limits nesting.
// Damaged nodes become lines starting with "!!" and the dump goes on where it can. A line limit
// ends dumps that grow too large.
constexpr int kMaxDepth = 64;
constexpr int kMaxLines = 20000;
// Limits the bytes shown, not the bytes checked: dataText still requires the full length to lie in
// the page.
constexpr int kMaxValueBytes = 64;

std::string num(long v) { return std::to_string(v); }

// Keeps the output on one line and unambiguous: quotes and backslashes get a backslash, and bytes
// outside 32 to 126 become hexadecimal, so a newline prints as \x0A. The length is explicit, so
// embedded zero bytes are shown and do not end the text.
std::string quoted(const uint8_t *p, int n) {
  std::string s = "\"";
  for (int i = 0; i < n; ++i) {
    uint8_t c = p[i];
    if (c == '"' || c == '\\') {
      s += '\\';
      s += char(c);
    } else if (c >= 32 && c < 127) {
      s += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s + "\"";
}
std::string quoted(const std::string &t) { return quoted(reinterpret_cast<const uint8_t *>(t.data()), int(t.size())); }

// Tells four cases apart: no pointer, an index PTName gives no name for (marked stale), an entry
// with an empty name (shown by number alone), and a named entry.
std::string pointerText(PtrIndex index) {
  if (index == PT_NONE) return "none";
  const char *name = PTName(index);
  if (name == nullptr) return "#" + std::to_string(index) + "(stale)";
  if (*name == '\0') return "#" + std::to_string(index);
  return quoted(name);
}

// An unknown kind still gets a printable name, such as kind-999, so a damaged node can be dumped
// without a null string reaching the text.
std::string kindName(int kind) {
  const char *n = NDKindName(kind);
  return n != nullptr ? n : "kind-" + num(kind);
}

std::string codeName(int code) {
  const char *n = XSCodeName(code);
  return n != nullptr ? n : "code-" + num(code);
}

// Holds the state of one dump: the text so far, the path of open nodes, the line count and the cut
// flag. Methods that open a node call enter() first and leave() on each way out after it
// succeeded. Record chains hanging from a node skip the path and detect loops with a local set of
// handles.
class Dumper {
 public:
  std::string out;

  // Follows next handles in a loop and not by recursion, so a long chain uses no nesting. The
  // local set catches a chain that returns to an earlier sibling, which the path cannot see
  // because that sibling has already been left. The role labels the first statement alone. A
  // statement that cannot be opened or read gives 511 and so ends the chain.
  void statementChain(TreePoolHandle first, int depth, const std::string &role) {
    std::unordered_set<TreePoolHandle> seen;
    TreePoolHandle h = first;
    std::string r = role;
    while (h != TR_NULL_HANDLE) {
      if (!seen.insert(h).second) return problem(depth, "loop in the chain at " + NDHandleText(h));
      TreePoolHandle next = statement(h, depth, r);
      r.clear();
      h = next;
    }
  }

  // Prints one expression node, then its operands. The operands are first collected with their
  // roles, because the node's own line must come before theirs. Null operands may be collected
  // freely, as they are dropped when the list is walked.
  void expression(TreePoolHandle h, int depth, const std::string &role) {
    if (!enter(h, depth)) return;
    // Two bytes are enough for the kind word, which must be known before the node's full size can
    // be worked out.
    const uint8_t *p = NDPeek(h, 2);
    int room = NDRoom(h);
    if (p == nullptr) {
      outside(h, depth, role);
      return leave();
    }
    int kind = BYTGet16LE(p);
    // A negative size means the node does not fit in the rest of its page. This test comes before
    // the switch, whose decodes and direct reads do not check the room again.
    int size = NDExprNodeSize(p, room);
    if (size < 0) {
      problem(depth, role + kindName(kind) + " " + NDHandleText(h) + " reaches past its page");
      return leave();
    }
    ExprLayout l = NDExprLayout(kind);
    std::string text = role + kindName(kind) + " " + NDHandleText(h);
    std::vector<std::pair<std::string, TreePoolHandle>> kids;
    TreePoolHandle subStatement = TR_NULL_HANDLE;
    switch (l.cls) {
      case ELC_CONSTANT: {
        ConstNode c;
        ConstNode::decode(p, room, c);
        text += constantText(c);
        break;
      }
      case ELC_FIELD_REF: {
        FieldRefNode f;
        FieldRefNode::decode(p, room, f);
        text += " type=" + num(f.type) + " length=" + num(f.length) + " decimals=" + num(f.decimals) +
                " offset=" + num(f.recordOffset) + " slot=" + num(f.slot) + " key-mode=" + num(f.keyMode) +
                " index=" + num(f.indexNumber) + " access=" + num(f.accessWord) +
                " server-column=" + num(f.serverColumn) + " object=" + num(f.objectId) +
                " address=" + pointerText(f.address);
        kids.push_back({"expression: ", f.expression});
        break;
      }
      case ELC_VARIABLE:
      case ELC_VAR_BY_NODE: {
        VarRefNode v;
        VarRefNode::decode(p, room, v);
        text += " type=" + num(v.type) + " length=" + num(v.length) + " decimals=" + num(v.decimals) +
                " object=" + num(v.objectId) + " attributes=" + num(v.attributes);
        // Both variable classes share one layout, but the target is followed just for the class
        // that names its variable through another node.
        if (l.cls == ELC_VAR_BY_NODE) kids.push_back({"target: ", v.target});
        break;
      }
      case ELC_SET_SLOT: {
        SetSlotNode s;
        SetSlotNode::decode(p, room, s);
        text += " slot=" + num(s.slot) + " address=" + pointerText(s.address);
        break;
      }
      case ELC_ARG_NUMBER:
        text += " argument=" + num(BYTGet16LE(p + ArgNumberNode::kArgument));
        break;
      case ELC_INDIRECT: {
        IndirectNode n;
        IndirectNode::decode(p, room, n);
        // Container and conversion are shown as handles and not followed; the operand and the type
        // expression are the parts dumped below.
        text += " container=" + NDHandleText(n.container) + " conversion=" + NDHandleText(n.conversion);
        kids.push_back({"operand: ", n.operand});
        kids.push_back({"type: ", n.typeExpression});
        break;
      }
      case ELC_DEFERRED: {
        DeferredNameNode d;
        DeferredNameNode::decode(p, room, d);
        text += " length=" + num(d.length) + " copy=" + NDHandleText(d.copy);
        break;
      }
      case ELC_SQL_TEXT: {
        SqlTextNode s;
        SqlTextNode::decode(p, room, s);
        text += " length=" + num(s.length) + " text=" + dataText(s.text, s.length);
        break;
      }
      case ELC_TEXT_ITEM:
        text += " field=" + NDHandleText(BYTGetU16LE(p + 2)) + " attribute=" + num(BYTGet16LE(p + 4));
        break;
      case ELC_SUBQUERY: {
        SubqueryNode s;
        SubqueryNode::decode(p, room, s);
        text += " quantifier=" + num(s.quantifier) + " comparison=" + kindName(s.comparison);
        kids.push_back({"left: ", s.left});
        kids.push_back({"column: ", s.column});
        // The set evaluation is a statement, not an expression, so it is kept apart from the
        // operands and dumped after them through statementChain.
        subStatement = s.setEval;
        break;
      }
      case ELC_NARY: {
        int count = BYTGet16LE(p + NaryNode::kCount);
        text += " count=" + num(count);
        // Arguments are consecutive 16-bit handles and are numbered from 1 in the text: i = 2 is
        // read at kArgs + 4 and labelled "argument 3". A zero or negative count adds no operands.
        for (int i = 0; i < count; ++i)
          kids.push_back({"argument " + num(i + 1) + ": ", BYTGetU16LE(p + NaryNode::kArgs + 2 * i)});
        break;
      }
      default: {
        static const char *const binary[] = {"left: ", "right: "};
        static const char *const range[] = {"value: ", "low: ", "high: "};
        static const char *const three[] = {"first: ", "second: ", "third: "};
        static const char *const target[] = {"target: ", "value: "};
        // The remaining classes take their operands from the layout's offset table. A role list
        // must have at least childCount entries for its class, since the loop below indexes it
        // without a check. Classes with no list label each operand "operand".
        const char *const *roles = l.cls == ELC_BINARY         ? binary
                                   : l.cls == ELC_RANGE        ? range
                                   : l.cls == ELC_FUNCTION3    ? three
                                   : l.cls == ELC_TARGET_VALUE ? target
                                                               : nullptr;
        for (int i = 0; i < l.childCount; ++i)
          kids.push_back({roles != nullptr ? roles[i] : "operand: ", BYTGetU16LE(p + l.childOffsets[i])});
        break;
      }
    }
    // A negative resultSlot means the kind has no such word. A handle found there is printed but
    // not followed.
    if (l.resultSlot >= 0 && BYTGetU16LE(p + l.resultSlot) != TR_NULL_HANDLE)
      text += " result=" + NDHandleText(BYTGetU16LE(p + l.resultSlot));
    line(depth, text);
    // The node stays on the path while its operands are dumped, so an operand that leads back to
    // it is reported as a loop.
    for (const auto &[r, k] : kids)
      if (k != TR_NULL_HANDLE) expression(k, depth + 1, r);
    if (subStatement != TR_NULL_HANDLE) statementChain(subStatement, depth + 1, "set evaluation: ");
    leave();
  }

 private:
  // Grows by one for each successful enter() and shrinks with each leave(). An exit that misses
  // leave() would make later, unrelated visits to that node look like loops.
  std::vector<TreePoolHandle> path_;  // the nodes being dumped, outermost first
  int lines_ = 0;
  // Once set, line() drops further text and enter() refuses further nodes, so the walk unwinds
  // quickly.
  bool cut_ = false;

  void line(int depth, const std::string &text) {
    if (cut_) return;
    if (++lines_ > kMaxLines) {
      cut_ = true;
      out += "!! dump cut short\n";
      return;
    }
    // Depth is a level, not a column: depth 3 gives six blanks.
    out.append(size_t(2 * depth), ' ');
    out += text;
    out += '\n';
  }
  void problem(int depth, const std::string &text) { line(depth, "!! " + text); }

  // A chain of server statements, in the gateway's lines.
  void serverStatements(TreePoolHandle first, int depth) {
    // The hook is optional; without one, the handles printed on the node's own line are all that
    // is shown of the server statements.
    if (first == TR_NULL_HANDLE || !CMPHooks().dumpServerStatements) return;
    std::string text = CMPHooks().dumpServerStatements(first);
    // Splits the returned text at newlines and passes each piece through line(), so that it counts
    // towards the line limit and takes on the indentation of this dump.
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      size_t blanks = text.find_first_not_of(' ', at);
      // A last line made up of blanks has no other character to find. Clamping to its end gives an
      // empty text and keeps the length passed to substr at zero.
      if (blanks == std::string::npos || blanks > end) blanks = end;
      // Leading blanks are turned back into levels, two to a level: with depth 1, a line starting
      // with four blanks is printed at depth 3.
      line(depth + int(blanks - at) / 2, text.substr(blanks, end - blanks));
      // Steps over the newline. After a last line without one, the position is past the end and
      // the loop stops; a final newline adds no empty line.
      at = end + 1;
    }
  }
  void outside(TreePoolHandle h, int depth, const std::string &role) {
    // A negative room means the handle itself names no place in the pool. Otherwise the place
    // exists, but too few bytes follow it in the page.
    if (NDRoom(h) < 0)
      problem(depth, role + "handle " + NDHandleText(h) + " is outside the pool");
    else
      problem(depth, role + "node " + NDHandleText(h) + " reaches past its page");
  }

  // False (after an error line) when h is already being dumped or the tree
  // is too deep; else h is on the path until leave().
  bool enter(TreePoolHandle h, int depth) {
    // A false result leaves the path unchanged, so the caller must return without calling leave().
    if (cut_) return false;
    // Just the open ancestors are searched, so a node shared by two branches is printed in both
    // and is not taken for a loop. The depth limit keeps this search short.
    for (TreePoolHandle a : path_)
      if (a == h) {
        problem(depth, "loop back to " + NDHandleText(h));
        return false;
      }
    // Measures open nodes, not the indentation, which also grows for records that are not on the
    // path. With 64 nodes open, the next one is refused, which bounds the recursion even in a tree
    // without loops.
    if (int(path_.size()) >= kMaxDepth) {
      problem(depth, "nesting too deep at " + NDHandleText(h));
      return false;
    }
    path_.push_back(h);
    return true;
  }
  // Removes the innermost node, so calls must be nested in the reverse order of enter().
  void leave() { path_.pop_back(); }

  std::string dataText(TreePoolHandle data, int length) {
    if (data == TR_NULL_HANDLE) return "none";
    // Tested before shown is worked out, because a negative length would otherwise be passed on to
    // quoted() as its byte count.
    if (length < 0) return "!!length";
    int shown = length < kMaxValueBytes ? length : kMaxValueBytes;
    // The full length is checked although fewer bytes may be printed, so a value running past its
    // page is reported and not shown in part. A length of 100 that fits prints 64 bytes and "...".
    const uint8_t *d = NDPeek(data, length);
    if (d == nullptr) return "!!" + NDHandleText(data) + "(outside its page)";
    return quoted(d, shown) + (shown < length ? "..." : "");
  }

  std::string constantText(const ConstNode &c) {
    std::string t = " type=" + num(c.type) + " length=" + num(c.length) + " decimals=" + num(c.decimals);
    int number = 0;
    // A nonzero direction means the constant stands for a host variable, so its number is printed
    // and the data handle is not looked at.
    int direction = c.hostVariable(&number);
    if (direction != 0) return t + (direction == 1 ? " input-variable=" : " output-variable=") + num(number);
    if (c.data == TR_NULL_HANDLE) return t + " data=none";
    // A negative length or data outside the page leaves d null, and dataText then words the
    // matching error.
    const uint8_t *d = c.length >= 0 ? NDPeek(c.data, c.length) : nullptr;
    if (d == nullptr) return t + " value=" + dataText(c.data, c.length);
    char buf[64];
    // Numbers are decoded only when the stored length covers the bytes to be read. A shorter
    // value, such as a VAL_LONGINT of length 2, leaves the switch and is printed as quoted bytes,
    // as are the other types.
    switch (c.type) {
      case VAL_DOUBLE:
      case VAL_VASTINT:
      case VAL_DATE:
        if (c.length < 8) break;
        // The three types of this group are all stored as 8-byte doubles, so dates and vast
        // integers print as plain numbers. Fifteen digits keep 0.1 from printing as a longer
        // binary approximation.
        std::snprintf(buf, sizeof buf, "%.15g", BYTGetDoubleLE(d));
        return t + " value=" + buf;
      case VAL_INT:
        if (c.length < 2) break;
        return t + " value=" + num(BYTGet16LE(d));
      case VAL_LONGINT:
        if (c.length < 4) break;
        return t + " value=" + num(BYTGet32LE(d));
      default:
        break;
    }
    return t + " value=" + dataText(c.data, c.length);
  }

  // Lists and chains hanging from statements.
  void columns(TreePoolHandle h, int depth, const std::string &role) {
    // Columns do not go on the path, so this set is what stops a chain that loops. Their headings
    // and expressions do go through enter().
    std::unordered_set<TreePoolHandle> seen;
    std::string r = role;
    // The test of cut_ belongs here because the columns themselves do not pass through enter();
    // without it the rest of a long chain would be read with nothing printed.
    while (h != TR_NULL_HANDLE && !cut_) {
      if (!seen.insert(h).second) return problem(depth, "loop in the columns at " + NDHandleText(h));
      OutputColumn c;
      const uint8_t *p = NDPeek(h, OutputColumn::kSize);
      // The next handle lies in the bytes that could not be read, so the chain has to end here.
      if (p == nullptr) return outside(h, depth, r);
      OutputColumn::decode(p, NDRoom(h), c);
      std::string t = r + "column " + NDHandleText(h) + " width=" + num(c.width);
      if (c.marker != ND_COLUMN_MARKER) t += " marker=" + num(long(c.marker));
      // A heading length of -1 marks the heading handle as an expression, dumped below the
      // column's line. With other lengths it points to text, which is printed on the line itself.
      if (c.headingLength == -1)
        t += " heading=expression";
      else if (c.heading != TR_NULL_HANDLE)
        t += " heading=" + dataText(c.heading, c.headingLength);
      line(depth, t);
      if (c.headingLength == -1 && c.heading != TR_NULL_HANDLE) expression(c.heading, depth + 1, "heading: ");
      if (c.expression != TR_NULL_HANDLE) expression(c.expression, depth + 1, "expression: ");
      h = c.next;
      // The role introduces the list, so it is cleared after the first column.
      r.clear();
    }
  }

  // Walks a chain of records of one type. The chainItem overload for that type prints the record
  // with its children and returns the handle of the next one, so a new record type needs its own
  // overload and a kSize and decode in the usual form. The what text appears in the loop message
  // alone.
  template <class Node>
  void simpleChain(TreePoolHandle h, int depth, const std::string &role, const char *what) {
    std::unordered_set<TreePoolHandle> seen;
    std::string r = role;
    while (h != TR_NULL_HANDLE && !cut_) {
      if (!seen.insert(h).second) return problem(depth, std::string("loop in the ") + what + " chain at " + NDHandleText(h));
      const uint8_t *p = NDPeek(h, Node::kSize);
      if (p == nullptr) return outside(h, depth, r);
      Node n;
      Node::decode(p, NDRoom(h), n);
      // The record is decoded into a local copy, and the overload's result replaces h, so each
      // overload decides what counts as the end of its chain.
      h = chainItem(n, h, depth, r);
      r.clear();
    }
  }

  TreePoolHandle chainItem(const SortKey &k, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "sort-key " + NDHandleText(h) + " direction=" + num(k.direction) + " type=" + num(k.valueType) +
                    " length=" + num(k.valueLength));
    if (k.expression != TR_NULL_HANDLE) expression(k.expression, depth + 1, "expression: ");
    return k.next;
  }
  TreePoolHandle chainItem(const ComputeItem &c, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "compute-item " + NDHandleText(h));
    if (c.expression != TR_NULL_HANDLE) expression(c.expression, depth + 1, "expression: ");
    return c.next;
  }
  TreePoolHandle chainItem(const ListItem &i, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "list-item " + NDHandleText(h) + " display-length=" + num(i.displayLength));
    if (i.expression != TR_NULL_HANDLE) expression(i.expression, depth + 1, "expression: ");
    // This list has its own end test, so an end mark is turned into 511, the value the loop in
    // simpleChain stops at.
    return ListItem::isEnd(i.next) ? TR_NULL_HANDLE : i.next;
  }
  // Used for the index chains of several statements and for the index part of a key range. The
  // second handle is printed but not followed; the field is dumped as an expression.
  TreePoolHandle chainItem(const IndexUpdateRecord &u, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "index-update " + NDHandleText(h) + " file=" + num(u.fileNumber) + " index=" +
                    num(u.indexNumber) + " key-mode=" + num(u.keyMode) + " position=" + num(u.position) +
                    " directory=" + num(u.directory) + " derived=" + num(u.derived) +
                    " second=" + NDHandleText(u.second));
    if (u.field != TR_NULL_HANDLE) expression(u.field, depth + 1, "field: ");
    return u.next;
  }
  // The records of a report.
  TreePoolHandle chainItem(const ReportItem &i, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "report-item " + NDHandleText(h) + " prints=" + num(i.prints) + " aggregate=" +
                    num(i.aggregate) + " heading-length=" + num(i.headingLength));
    expr(i.expression, depth + 1, "expression: ");
    expr(i.heading, depth + 1, "heading: ");
    // The attributes are an optional node of their own. If they cannot be read, an error line
    // takes their place and the item chain still goes on, since its next handle comes from the
    // item.
    if (i.attrs != TR_NULL_HANDLE) {
      const uint8_t *p = NDPeek(i.attrs, ReportItemAttrs::kSize);
      if (p == nullptr) {
        outside(i.attrs, depth + 1, "attributes: ");
      } else {
        ReportItemAttrs a;
        ReportItemAttrs::decode(p, NDRoom(i.attrs), a);
        line(depth + 1, "attributes: report-attributes " + NDHandleText(i.attrs) + " line-mode=" + num(a.lineMode) +
                            " column-mode=" + num(a.columnMode) + " flow=" + num(a.flow) + " suppress=" +
                            num(a.suppress) + " underline=" + num(a.underline) + " value-type=" + num(a.valueType) +
                            " newpage=" + num(a.newPage) + " line=" + num(a.lineNumber) + " column=" + num(a.column) +
                            " width=" + num(a.width) + " wrap=" + NDHandleText(a.wrapState) +
                            " compiled-mask=" + NDHandleText(a.compiledMask) +
                            " suppression=" + NDHandleText(a.suppressState));
        // One level deeper than the other operands, because the mask belongs to the attributes
        // line and not to the item's.
        expr(a.mask, depth + 2, "mask: ");
      }
    }
    return i.next;
  }
  // Dumps the section's items as a nested chain. Records nest in a fixed order, from break group
  // to section to item, so their recursion is bounded by the types. Deeper trees are reached
  // through expressions, which go on the path.
  TreePoolHandle chainItem(const ReportSection &s, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "report-section " + NDHandleText(h) + " kind=" + num(s.kind) + " first-line=" +
                    NDHandleText(s.firstLine) + " suppression=" + NDHandleText(s.suppress) + " heading-mode=" +
                    num(s.headingMode) + " placement=" + num(s.placement) + " evaluate-only=" + num(s.evalOnly) +
                    " widest=" + num(s.widest) + " declared-width=" + num(s.declaredWidth) +
                    " breakable-level=" + num(s.breakLevel));
    expr(s.condition, depth + 1, "condition: ");
    simpleChain<ReportItem>(s.firstItem, depth + 1, "items: ", "report item");
    return s.next;
  }
  // Headings and footings are two separate section chains, each with its own loop check. The
  // previous and across handles are printed but not followed; the walk goes forward along next.
  TreePoolHandle chainItem(const ReportBreak &b, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "break-group " + NDHandleText(h) + " level=" + num(b.level) + " previous=" +
                    NDHandleText(b.previous) + " changed=" + num(b.changed) + " across=" + NDHandleText(b.across));
    expr(b.expression, depth + 1, "expression: ");
    simpleChain<ReportSection>(b.headings, depth + 1, "headings: ", "report section");
    simpleChain<ReportSection>(b.footings, depth + 1, "footings: ", "report section");
    return b.next;
  }
  TreePoolHandle chainItem(const ReportBreakExpr &a, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "across-level " + NDHandleText(h) + " level=" + num(a.operand));
    simpleChain<ReportSection>(a.headings, depth + 1, "row heading: ", "report section");
    simpleChain<ReportSection>(a.footings, depth + 1, "row footing: ", "report section");
    return a.next;
  }

  TreePoolHandle chainItem(const DocPathRecord &d, TreePoolHandle h, int depth, const std::string &r) {
    line(depth, r + "document " + NDHandleText(h) + " item=" + num(d.item) + " directory=" + num(d.directory) +
                    " path=" + quoted(d.path));
    return d.next;
  }

  // DISPOSE's list: an n-ary node whose arguments are 4-byte id copies.
  void idList(TreePoolHandle h, int depth) {
    // The arguments are not expression nodes, so passing them to expression() would misread the id
    // bytes as a kind. They are read here as plain 4-byte values.
    if (h == TR_NULL_HANDLE) return;
    const uint8_t *p = NDPeek(h, NaryNode::kSize);
    NaryNode n;
    if (p == nullptr || !NaryNode::decode(p, NDRoom(h), n)) return outside(h, depth, "list: ");
    std::string t = "list: " + std::string(NDKindName(n.kind) ? NDKindName(n.kind) : "kind") + " " +
                    NDHandleText(h) + " ids=";
    for (size_t i = 0; i < n.args.size(); ++i) {
      // Each id is checked on its own, so one bad handle costs one entry: the list may read
      // 12,!!,40.
      const uint8_t *id = NDPeek(n.args[i], 4);
      t += (i ? "," : "") + (id ? num(long(int32_t(BYTGet32LE(id)))) : std::string("!!"));
    }
    line(depth, t);
  }

  // Prints the set's header on one line. The per-item arrays are shown as handles, without their
  // elements; the server statements alone are expanded below.
  void header(TreePoolHandle h, int depth) {
    SetSpecHeader s;
    const uint8_t *p = NDPeek(h, SetSpecHeader::kSize);
    if (p == nullptr) return outside(h, depth, "header: ");
    SetSpecHeader::decode(p, NDRoom(h), s);
    // The stored count is one less than the number of items, so a stored 2 prints as items=3.
    line(depth, "header: set " + NDHandleText(h) + " items=" + num(s.itemsMinus1 + 1) +
                    " document=" + num(s.documentFlag) + " access=" + NDHandleText(s.access) +
                    " owner-users=" + NDHandleText(s.ownerUsers) + " owner-groups=" + NDHandleText(s.ownerGroups) +
                    " files=" + NDHandleText(s.fileNumbers) + " directories=" + NDHandleText(s.directories) +
                    " record-lengths=" + NDHandleText(s.recordLengths) +
                    " record-rooms=" + NDHandleText(s.recordRooms) + " field-lists=" + NDHandleText(s.fieldLists) +
                    " servers=" + NDHandleText(s.servers) +
                    " server-statements=" + NDHandleText(s.serverStatements));
    serverStatements(s.serverStatements, depth + 1);
  }

  // Decodes a node of a known layout at h; false (after an error line) when
  // it reaches past its page.
  template <class Node>
  bool load(TreePoolHandle h, const uint8_t *p, int depth, const std::string &role, Node &n) {
    // The caller has checked the fixed statement head already, which makes the code word readable
    // for the error text even when the rest of the node does not fit.
    if (Node::decode(p, NDRoom(h), n)) return true;
    problem(depth, role + codeName(BYTGet16LE(p)) + " " + NDHandleText(h) + " reaches past its page");
    return false;
  }

  // A null handle means an absent operand and prints nothing. The test is needed here because
  // expression() itself does not treat null as absent.
  void expr(TreePoolHandle h, int depth, const std::string &role) {
    if (h != TR_NULL_HANDLE) expression(h, depth, role);
  }
  void stmt(TreePoolHandle h, int depth, const std::string &role) {
    if (h != TR_NULL_HANDLE) statementChain(h, depth, role);
  }

  // Dumps one statement node; gives its next node (511 at the end).
  TreePoolHandle statement(TreePoolHandle h, int depth, const std::string &role) {
    // When enter() refuses the node, the null result also ends the chain the node belongs to.
    if (!enter(h, depth)) return TR_NULL_HANDLE;
    // The body has several ways out. Keeping it in a method of its own lets one leave() here cover
    // them all.
    TreePoolHandle next = statementBody(h, depth, role);
    leave();
    return next;
  }

  // Reads the code word and prints the statement by its layout. Most cases have the same shape:
  // load the node, print its own fields on one line, then dump what its handles lead to one level
  // deeper.
  TreePoolHandle statementBody(TreePoolHandle h, int depth, const std::string &role) {
    const uint8_t *p = NDPeek(h, StmtNode::kSize);
    if (p == nullptr) {
      outside(h, depth, role);
      return TR_NULL_HANDLE;
    }
    int code = BYTGet16LE(p);
    // Read from the checked head before the node is decoded. If load() then fails, the case breaks
    // with this value intact, and the chain continues after the error line. Codes without a next
    // word end the chain.
    TreePoolHandle next = XSHasNextWord(code) ? BYTGetU16LE(p + StmtNode::kNext) : TR_NULL_HANDLE;
    std::string t = role + codeName(code) + " " + NDHandleText(h);
    int d = depth + 1;
    switch (code) {
      // The order of these calls is the order of the output, and each role names the handle it
      // came from, so the text can be matched to the node's fields.
      case XS_LIST: {
        ListNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " target=" + quoted(n.name));
        expr(n.count, d, "count: ");
        columns(n.columns, d, "columns: ");
        expr(n.let, d, "let: ");
        simpleChain<SortKey>(n.grouping, d, "grouping: ", "sort key");
        stmt(n.setEval, d, "set evaluation: ");
        break;
      }
      case XS_ADD: {
        AddNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " file=" + num(n.fileNumber) + " directory=" + num(n.directory) + " layout=" +
                        num(n.layout88) + "/" + num(n.layout90) + " owner-user=" +
                        num(n.ownerUser) + " owner-group=" + num(n.ownerGroup) + " access=" + num(n.access) +
                        " record-ids=" + NDHandleText(n.recordIds) + " server=" + NDHandleText(n.serverStatement) +
                        " target=" + quoted(n.name));
        // The server handle appears twice in the output: as a handle on the statement's line and,
        // when the hook is set, as the text it leads to.
        serverStatements(n.serverStatement, d);
        expr(n.count, d, "count: ");
        expr(n.assignments, d, "assignments: ");
        simpleChain<IndexUpdateRecord>(n.indexChain, d, "index updates: ", "index update");
        columns(n.columns, d, "columns: ");
        simpleChain<ComputeItem>(n.compute, d, "compute: ", "compute");
        // The source is dumped as a statement chain, so statements can nest here, and the path
        // guards against a source that leads back to this node.
        stmt(n.source, d, "source: ");
        break;
      }
      case XS_CHANGE: {
        ChangeNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " rewrite=" + num(n.rewrite) + " server=" + NDHandleText(n.serverStatement) +
                        " target=" + quoted(n.name));
        serverStatements(n.serverStatement, d);
        expr(n.count, d, "count: ");
        expr(n.assignments, d, "assignments: ");
        simpleChain<IndexUpdateRecord>(n.indexChain, d, "index updates: ", "index update");
        columns(n.columns, d, "columns: ");
        simpleChain<ComputeItem>(n.compute, d, "compute: ", "compute");
        stmt(n.setEval, d, "set evaluation: ");
        stmt(n.source, d, "source: ");
        break;
      }
      case XS_DELETE: {
        DeleteNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " owner-user=" + num(n.ownerUser) + " owner-group=" + num(n.ownerGroup) + " access=" +
                        num(n.access) + " server=" + NDHandleText(n.serverStatement) + " target=" + quoted(n.name));
        serverStatements(n.serverStatement, d);
        expr(n.count, d, "count: ");
        simpleChain<IndexUpdateRecord>(n.indexChain, d, "index updates: ", "index update");
        columns(n.columns, d, "columns: ");
        stmt(n.setEval, d, "set evaluation: ");
        break;
      }
      // Both codes share one node layout; the code name at the start of the line tells them apart.
      case XS_FIND:
      case XS_COMPUTE: {
        FindNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " target=" + quoted(n.name));
        expr(n.count, d, "count: ");
        simpleChain<ComputeItem>(n.compute, d, "compute: ", "compute");
        stmt(n.setEval, d, "set evaluation: ");
        break;
      }
      case XS_LOCATE: {
        LocateNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " set=" + quoted(n.name));
        expr(n.count, d, "count: ");
        stmt(n.setEval, d, "set evaluation: ");
        break;
      }
      case XS_SORT: {
        SortNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " set=" + quoted(n.name));
        // The ordering is a statement of its own and not a bare list of sort keys, so it is dumped
        // through the chain of statements.
        stmt(n.order, d, "ordering: ");
        break;
      }
      case XS_OUTPUT: {
        OutputNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " line-end=" + num(n.lineEnd));
        columns(n.list, d, "columns: ");
        stmt(n.plan, d, "plan: ");
        break;
      }
      case XS_SET_EVAL: {
        SetEvalNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " join=" + num(n.joinMode) + " state=" + num(n.state));
        // The header comes before the steps, because the slot numbers printed by the steps are
        // easier to follow once the set's items are known.
        header(n.header, d);
        stmt(n.firstStep, d, "steps: ");
        simpleChain<IndexUpdateRecord>(n.indexChain, d, "index updates: ", "index update");
        simpleChain<DocPathRecord>(n.docPaths, d, "documents: ", "document");
        break;
      }
      case XS_KEEP: {
        KeepNode n;
        if (!load(h, p, depth, role, n)) break;
        // Stored as one less than the count, like the items of a set header: a stored 0 prints
        // kept=1.
        line(depth, t + " kept=" + num(n.keptMinus1 + 1) + " positions=" + NDHandleText(n.positions) +
                        " mode=" + num(n.mode));
        stmt(n.setEval, d, "set evaluation: ");
        break;
      }
      case XS_GROUP: {
        GroupNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t);
        columns(n.columns, d, "columns: ");
        simpleChain<SortKey>(n.orderBy, d, "order by: ", "sort key");
        simpleChain<SortKey>(n.groupBy, d, "group by: ", "sort key");
        expr(n.having, d, "having: ");
        expr(n.distinct, d, "distinct: ");
        stmt(n.setEval, d, "set evaluation: ");
        break;
      }
      case XS_DISTINCT:
      case XS_ORDER: {
        ListStmtNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t);
        // The two codes share a layout, but the list handle leads to different records: output
        // columns for one and sort keys for the other. Choosing by the code is essential, as the
        // bytes do not show which they are.
        if (code == XS_DISTINCT)
          columns(n.list, d, "columns: ");
        else
          simpleChain<SortKey>(n.list, d, "keys: ", "sort key");
        stmt(n.setEval, d, "set evaluation: ");
        break;
      }
      case XS_SET_ALGEBRA: {
        SetAlgebraNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " operator=" + num(n.op) + " sets=" + num(n.setCount));
        header(n.header, d);
        stmt(n.firstOperand, d, "operands: ");
        break;
      }
      // Three step kinds share one layout, but not every field applies to each. The tests on the
      // code below decide which fields are printed and followed.
      case XS_SCAN_STEP:
      case XS_SET_SCAN_STEP:
      case XS_DOCUMENT_STEP: {
        RetrievalStep n;
        if (!load(h, p, depth, role, n)) break;
        t += " slot=" + num(n.firstSlot);
        if (code == XS_SCAN_STEP) t += " object=" + num(n.objectId);
        if (code == XS_SET_SCAN_STEP)
          t += " slots=" + num(n.slotCount) + " signature=" + num(long(n.signature)) + " set=" + quoted(n.name);
        if (code != XS_DOCUMENT_STEP) t += " server=" + NDHandleText(n.serverItem);
        // Printed as a handle and not followed; the step's predicate, and its key range for a scan
        // step, are the parts dumped below.
        t += " set-evaluation=" + NDHandleText(n.setEval);
        line(depth, t);
        if (code != XS_DOCUMENT_STEP) serverStatements(n.serverItem, d);
        expr(n.predicate, d, "predicate: ");
        // The key range is looked at for a scan step alone; for the two other codes the field is
        // neither printed nor followed.
        if (code == XS_SCAN_STEP && n.keyRange != TR_NULL_HANDLE) keyRange(n.keyRange, d);
        break;
      }
      case XS_FILTER: {
        FilterNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " set-evaluation=" + NDHandleText(n.setEval));
        expr(n.condition, d, "condition: ");
        break;
      }
      case XS_REPORT: {
        ReportNode n;
        if (!load(h, p, depth, role, n)) break;
        // This setting is either one of two marker values, null, or the handle of an expression.
        // The markers must be recognised before the value is treated as a handle.
        TreePoolHandle format = n.settings[ReportNode::FORMAT];
        std::string formatText = format == RPT_FORMAT_XML     ? "xml"
                                 : format == RPT_FORMAT_GRAPH ? "graph"
                                 : format == TR_NULL_HANDLE   ? "down"
                                                              : "across";
        line(depth, t + " previous-copies=" + num(long(n.prevCopies)) + " current-copies=" +
                        num(long(n.curCopies)) + " format=" + formatText + " repeat-level=" + num(n.repeatLevel) +
                        " last-break=" + NDHandleText(n.lastBreak) + " target=" + quoted(n.name));
        // The labels are indexed by setting number, so their order and count must match the
        // settings of ReportNode. A setting added there needs its label at the same position.
        static const char *const kSettings[] = {"page-size: ",     "page-lines: ",  "page-width: ",
                                                "top-margin: ",    "bottom-margin: ", "left-margin: ",
                                                "column-spacing: ", "pause: ",       "format: "};
        // The format is followed just when it is a real expression, the "across" case. The xml and
        // graph markers would otherwise be dumped as if they were node handles.
        for (int i = 0; i < ReportNode::SETTINGS; ++i)
          if (i != ReportNode::FORMAT || formatText == "across") expr(n.settings[i], d, kSettings[i]);
        expr(n.count, d, "count: ");
        simpleChain<ComputeItem>(n.compute, d, "compute: ", "compute");
        // The sections are printed in a fixed order from report heading to report footing, with
        // the break groups before the detail. An empty chain prints nothing, so a missing label
        // means a null handle.
        simpleChain<ReportSection>(n.reportHeading, d, "report heading: ", "report section");
        simpleChain<ReportSection>(n.pageHeading, d, "page heading: ", "report section");
        simpleChain<ReportSection>(n.pageLeft, d, "page left: ", "report section");
        simpleChain<ReportSection>(n.pageRight, d, "page right: ", "report section");
        simpleChain<ReportBreak>(n.firstBreak, d, "break groups: ", "break group");
        simpleChain<ReportSection>(n.detail, d, "detail: ", "report section");
        simpleChain<ReportSection>(n.pageFooting, d, "page footing: ", "report section");
        simpleChain<ReportSection>(n.reportFooting, d, "report footing: ", "report section");
        simpleChain<ReportBreakExpr>(n.across, d, "across levels: ", "across level");
        stmt(n.setEval, d, "set evaluation: ");
        break;
      }
      case XS_DISPOSE: {
        DisposeNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " mode=" + num(n.mode));
        idList(n.list, d);
        break;
      }
      // The four cursor statements share one layout and differ in the output by code name alone,
      // apart from their field values.
      case XS_NEXT:
      case XS_PREVIOUS:
      case XS_TOP:
      case XS_BOTTOM: {
        CursorNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " set=" + quoted(n.name));
        expr(n.count, d, "count: ");
        break;
      }
      case XS_TRANSACTION:
      case XS_END_TRANSACTION:
      case XS_QUIT_TRANSACTION: {
        TransactionNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " operand=" + num(n.operand));
        break;
      }
      case XS_CONNECT:
      case XS_DISCONNECT: {
        ConnectNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t);
        expr(n.alias, d, "server: ");
        // The statement word is printed as a plain number and not followed. ND_NULL marks it as
        // absent, and then the line is left out.
        if (n.statement != ND_NULL) line(d, "statement: " + num(n.statement));
        break;
      }
      case XS_SYSTEM: {
        SystemNode n;
        if (!load(h, p, depth, role, n)) break;
        // Only the low byte is printed as the kind, while the two flags are tested on the whole
        // word and add their own text after it.
        line(depth, t + " kind=" + num(n.kind & 0xFF) + ((n.kind & XS_SYSTEM_KEEP_SCREEN) ? " 28" : "") +
                        ((n.kind & XS_SYSTEM_BACKGROUND) ? " background" : ""));
        expr(n.text, d, "text: ");
        break;
      }
      case XS_EDIT: {
        EditNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " directory=" + num(n.directory) + " background=" + num(n.background) +
                        " path=" + quoted(n.path));
        break;
      }
      case XS_PRINT: {
        PrintNode n;
        if (!load(h, p, depth, role, n)) break;
        line(depth, t + " id=" + num(n.id) + " kind=" + num(n.kind) + " path=" + quoted(n.path));
        break;
      }
      case XS_OUTPUT_FILE:
      case XS_FORM_STARTUP:
      case XS_WINDOW_STARTUP: {
        StartupNode n;
        if (!load(h, p, depth, role, n)) break;
        // One layout serves all three codes, but a window startup is described by its rows and
        // columns and the other two by a name.
        if (code == XS_WINDOW_STARTUP)
          line(depth, t + " rows=" + num(n.rows) + " columns=" + num(n.columns));
        else
          line(depth, t + " name=" + quoted(n.name));
        break;
      }
      case XS_SET:
      case XS_FORM_SET:
      case XS_WINDOW_CONSOLE: {
        SetOptionNode n;
        if (!load(h, p, depth, role, n)) break;
        // The value goes through dataText, so an invalid length or data outside the page shows up
        // as "!!" within this line, and the expression below is still dumped.
        line(depth, t + " size=" + num(SetOptionNode::kSize) + " expression=" + NDHandleText(n.expression) +
                        " option=" + num(n.option) + " value=" + dataText(n.value, n.length) +
                        " length=" + num(n.length));
        expr(n.expression, d, "expression: ");
        break;
      }
      default:
        // Codes without a case above are looked up in the table of form layouts. There the next
        // handle comes from the layout's own fields, so it replaces the one read from the head.
        if (const FormLayout *l = FNStatementLayout(code)) {
          next = formNode(*l, h, depth, role, t);
          break;
        }
        // A code with no known layout still gets its line, and the next handle read from the head
        // lets the chain go on.
        line(depth, t);
        break;
    }
    return next;
  }

  // A node of the form statements' layouts: its size and every field in
  // order, then what its handles lead to. Gives its next node.
  TreePoolHandle formNode(const FormLayout &l, TreePoolHandle h, int depth, const std::string &role,
                          const std::string &head) {
    // The whole size of the layout is checked once, so the field offsets below can be read without
    // further checks as long as each field lies within that size.
    const uint8_t *p = NDPeek(h, l.size);
    if (p == nullptr) {
      outside(h, depth, role);
      return TR_NULL_HANDLE;
    }
    std::string t = head + " size=" + num(l.size);
    // Children wait here until all fields have been added to the line, so the node's text is
    // complete before anything deeper is printed.
    std::vector<std::pair<const FormField *, TreePoolHandle>> kids;
    TreePoolHandle next = TR_NULL_HANDLE;
    for (int i = 0; i < l.count; ++i) {
      const FormField &f = l.fields[i];
      const uint8_t *q = p + f.offset;
      t += std::string(" ") + f.name + "=";
      switch (f.type) {
        case FF_WORD: t += num(BYTGet16LE(q)); break;
        // The byte is taken as signed: 0xFF prints as -1, not 255.
        case FF_BYTE: t += num(int8_t(*q)); break;
        case FF_LONG: t += num(long(BYTGet32LE(q))); break;
        case FF_HANDLE: {
          TreePoolHandle k = BYTGetU16LE(q);
          t += NDHandleText(k);
          // A handle whose field has no child kind is shown in the line but not followed.
          if (f.child != FC_NONE && k != TR_NULL_HANDLE) kids.push_back({&f, k});
          // Both the offset and the name must match. A handle at that offset under another name is
          // then not mistaken for the link to the next statement.
          if (f.offset == StmtNode::kNext && std::string(f.name) == "next") next = k;
          break;
        }
        // Bytes the layout does not set print as "-" when all are zero. Otherwise each byte is
        // listed, so that stray content stays visible: 0 and 5 print as 0,5.
        case FF_UNSET: {
          bool zero = true;
          for (int b = 0; b < f.width; ++b) zero = zero && q[b] == 0;
          if (zero) {
            t += "-";
          } else {
            for (int b = 0; b < f.width; ++b) t += (b ? "," : "") + num(q[b]);
          }
          break;
        }
      }
    }
    line(depth, t);
    for (const auto &[f, k] : kids) {
      std::string r = std::string(f->name) + ": ";
      // The layout table decides how a handle is read, so a wrong child kind there would make the
      // dumper decode the target as another sort of node.
      switch (f->child) {
        case FC_EXPRESSION: expression(k, depth + 1, r); break;
        case FC_STATEMENT: statementChain(k, depth + 1, r); break;
        case FC_FORM_REFS: formChain(FNFormRefLayout(), k, FormRefNode::kLink, depth + 1, r); break;
        case FC_KEY_ITEMS: formChain(FNKeyItemLayout(), k, KeyItemNode::kPrevious, depth + 1, r); break;
        // The key codes do not carry their own count; it is taken from this parent node. A layout
        // using this child kind must therefore have its count at KeyListNode::kCount.
        case FC_KEY_CODES: keyCodes(k, BYTGet16LE(p + KeyListNode::kCount), depth + 1, r); break;
        case FC_COLUMNS: columns(k, depth + 1, r); break;
        case FC_NONE: break;
      }
    }
    return next;
  }

  // A chain of sub-nodes of one layout, linked through the word at link.
  void formChain(const FormLayout &l, TreePoolHandle h, int link, int depth, const std::string &role) {
    // This set finds a chain that returns to an earlier item, which enter() would miss because
    // each item is left before the next is opened.
    std::unordered_set<TreePoolHandle> seen;
    std::string r = role;
    while (h != TR_NULL_HANDLE && !cut_) {
      if (!seen.insert(h).second) return problem(depth, "loop in the " + std::string(l.name) + " chain at " + NDHandleText(h));
      // Unlike the items in simpleChain, these go on the path, because formNode can follow their
      // handles into further nodes that might lead back here.
      if (!enter(h, depth)) return;
      // The result is ignored: these chains are linked through the word at link, which may be a
      // backward link, and not through a statement's next field.
      formNode(l, h, depth, r, r + l.name + " " + NDHandleText(h));
      leave();
      // Checked again because formNode reports an unreadable item without telling this loop. A
      // null pointer then ends the chain after that one error line.
      const uint8_t *p = NDPeek(h, l.size);
      h = p ? BYTGetU16LE(p + link) : TR_NULL_HANDLE;
      r.clear();
    }
  }

  void keyCodes(TreePoolHandle h, int count, int depth, const std::string &role) {
    // Each code takes two bytes, so a count of 3 needs 6 bytes in the page. A zero or negative
    // count leaves p null and takes the same error line.
    const uint8_t *p = count > 0 ? NDPeek(h, 2 * count) : nullptr;
    if (p == nullptr) return problem(depth, role + "key list " + NDHandleText(h) + " reaches past its page");
    std::string t = role + "keys";
    for (int i = 0; i < count; ++i) t += (i ? "," : " ") + num(BYTGet16LE(p + 2 * i));
    line(depth, t);
  }

  void keyRange(TreePoolHandle h, int depth) {
    const uint8_t *p = NDPeek(h, KeyRangeRecord::kSize);
    // An unreadable key range costs one error line; the scan step that holds it has already been
    // printed, and its chain goes on.
    if (p == nullptr) return outside(h, depth, "key range: ");
    KeyRangeRecord k;
    KeyRangeRecord::decode(p, NDRoom(h), k);
    line(depth, "key range: key-range " + NDHandleText(h));
    // The index part is an index update record, so it is printed by the same overload as the index
    // chains of the statements.
    simpleChain<IndexUpdateRecord>(k.indexUpdate, depth + 1, "index: ", "index update");
    expr(k.keyNode, depth + 1, "key: ");
  }
};

}  // namespace

// Gives page and offset, so page 3 and offset 40 read @3.40. No node bytes are touched, which
// makes this usable for handles that lead nowhere.
std::string NDHandleText(TreePoolHandle handle) {
  if (handle == TR_NULL_HANDLE) return "none";
  return "@" + std::to_string(TRHandlePage(handle)) + "." + std::to_string(TRHandleOffset(handle));
}

// Starts with an empty path and a line count of zero, so the limits apply to each dump separately.
// A null handle gives the line "none" and not an empty text.
std::string NDDumpStatement(TreePoolHandle first) {
  Dumper d;
  if (first == TR_NULL_HANDLE)
    d.out = "none\n";
  else
    d.statementChain(first, 0, "");
  return d.out;
}

std::string NDDumpExpression(TreePoolHandle root) {
  Dumper d;
  // The null root is handled here because expression() would try to read it as a node.
  if (root == TR_NULL_HANDLE)
    d.out = "none\n";
  else
    d.expression(root, 0, "");
  return d.out;
}
