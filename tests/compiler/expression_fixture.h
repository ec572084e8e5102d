// Test fixture of the expression grammar: the parser fixture with the
// runner's statement builders recorded (output node, assignment lists,
// INPUT, argument references, IF and WHILE conditions), variables with
// descriptors of their own, and the tree dumper's text of a compiled
// expression without its handles.
#pragma once
#include <regex>
#include <string>
#include <vector>

#include "compiler/builders/output_columns.h"
#include "runtime/values/bytes.h"
#include "compiler/names/object_descriptors.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_dump.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/parser/expression_actions.h"
#include "parser_fixture.h"

// What the runner's builders were given.
struct RunnerCall {
  std::string what;  // "output", "assign", "input", "if", "while"
  int code;
  TreePoolHandle handle;
  TreePoolHandle node = TR_NULL_HANDLE;  // the output node built
};

class ExpressionTest : public ParserTest {
 protected:
  static std::vector<RunnerCall> &runner() {
    static std::vector<RunnerCall> list;
    return list;
  }

  void SetUp() override {
    ParserTest::SetUp();
    runner().clear();
    CompilerHooks &h = CMPHooks();
    h.outputNode = [](TreePoolHandle, TreePoolHandle columns, int lineEnd, int) {
      OutputNode n;
      n.list = columns;
      n.lineEnd = int16_t(lineEnd);
      TreePoolHandle node = NDNew(n);
      runner().push_back({"output", lineEnd, columns, node});
      return node;
    };
    h.runAssignNode = [](int code, TreePoolHandle list, TreePoolHandle, int) {
      return runner().push_back({"assign", code, list}), int16_t(0);
    };
    h.setArguments = [](TreePoolHandle list) { return runner().push_back({"input", 39, list}), int16_t(0); };
    h.argRefNode = [](int n) {
      ArgNumberNode a;
      a.argument = int16_t(n);
      return NDNew(a);
    };
    h.control.rtIf = [](int code, TreePoolHandle cond, TreePoolHandle, int) {
      return runner().push_back({"if", code, cond}), int16_t(0);
    };
    h.control.rtWhile = [](TreePoolHandle cond, TreePoolHandle, int) {
      return runner().push_back({"while", 19, cond}), int16_t(0);
    };
  }

  // A dictionary variable of a field type (1 char .. 9 varalpha) with its
  // length, decimals and display length.
  DictObject *variable(const char *name, int fieldType, int length, int decimals = 0, int display = -1,
                       DictObject *directory = nullptr) {
    DictObject *o = nullptr;
    DescriptorSlot *s = nullptr;
    if (!directory) directory = root();
    EXPECT_EQ(DIRAddObject(name, DD_KIND_VARIABLE, directory, DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0) << name;
    if (!o) return nullptr;
    o->owner = directory->id;
    s->record[DD_OBJ_TYPE] = uint8_t(fieldType);
    BYTPut16LE(s->record + DD_OBJ_LENGTH, uint16_t(length));
    BYTPut16LE(s->record + DD_OBJ_DECIMALS, uint16_t(decimals));
    BYTPut16LE(s->record + DD_OBJ_DISPLAY, uint16_t(display < 0 ? length : display));
    EXPECT_EQ(DIRWriteObject(o, s), 0);
    return o;
  }

  // An open directory "Sales" numbered 7: its own object.
  DictObject *salesDirectory() {
    EXPECT_NE(makeDirectory("Sales", 7), nullptr);
    DictObject *own = DDLookupName("Sales", 5, nullptr, DD_LOOKUP_FIND, DD_KIND_DIRECTORY, nullptr);
    EXPECT_NE(own, nullptr);
    return own;
  }

  // The dump without its handles.
  static std::string shape(TreePoolHandle h) {
    static const std::regex handle(" @[0-9]+\\.[0-9]+");
    return std::regex_replace(NDDumpExpression(h), handle, "");
  }

  // The tree in one line: kind names with their operands in parentheses,
  // variables by name, constants by value, 511 operands as "-".
  static std::string tree(TreePoolHandle h) {
    if (h == TR_NULL_HANDLE) return "-";
    int16_t kind = NDWord(h, 0);
    if (kind == EK_CONST || kind == EK_NULL) {
      ConstNode c;
      if (NDLoad(h, c) != 0) return "?";
      if (kind == EK_NULL) return "null";
      if (c.isHostVariable()) return "host" + std::to_string(c.decimals);
      const uint8_t *d = NDConstData(c);
      if (c.type == 6 && d) {
        char t[40];
        std::snprintf(t, sizeof t, "%g", BYTGetDoubleLE(d));
        return t;
      }
      return "'" + std::string(reinterpret_cast<const char *>(d), size_t(c.length)) + "'";
    }
    if (kind == EK_VARIABLE || kind == EK_VAR_BY_NODE) {
      VarRefNode v;
      if (NDLoad(h, v) != 0) return "?";
      int16_t code = 0;
      DictObject *o = DIRFindById(nullptr, v.objectId, &code);
      std::string name = o ? o->name : std::to_string(v.objectId);
      return kind == EK_VARIABLE ? name : name + "[" + tree(v.target) + "]";
    }
    TreePoolHandle kids[64];
    int n = NDExprChildren(NDPeek(h, 2), NDRoom(h), kids, 64);
    const char *name = NDKindName(kind);
    std::string out = name ? name : "kind-" + std::to_string(kind);
    out += "(";
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + tree(kids[i]);
    return out + ")";
  }

  // The last call of the runner's builders of that kind (null when none).
  static const RunnerCall *last(const std::string &what) {
    for (auto it = runner().rbegin(); it != runner().rend(); ++it)
      if (it->what == what) return &*it;
    return nullptr;
  }

  // The first output column of "OUTPUT (text)" and its expression.
  TreePoolHandle value(const std::string &text) {
    runner().clear();
    if (run({"output (" + text + ")"}) != PRS_PARSED) return TR_NULL_HANDLE;
    const RunnerCall *c = last("output");
    if (!c) return TR_NULL_HANDLE;
    OutputColumn column;
    if (NDLoad(c->handle, column) != 0) return TR_NULL_HANDLE;
    return column.expression;
  }
  // The condition "IF text" hands the runner.
  TreePoolHandle condition(const std::string &text) {
    runner().clear();
    if (run({"if " + text}) != PRS_PARSED) return TR_NULL_HANDLE;
    const RunnerCall *c = last("if");
    return c ? c->handle : TR_NULL_HANDLE;
  }
};
