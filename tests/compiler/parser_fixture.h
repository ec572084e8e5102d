// Test fixture of the parser: a template-generator root with an entity
// set, a field, a variable, a Document, a menu and a Constant; a recording
// fake of the runner's control-flow actions; the executor's and the form
// run time's recorded codes; each reported code with its arguments 1 and 2.
// run() drives one statement as the statement loop does.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/constant_descriptor.h"
#include "dictionary/dict_objects.h"
#include "compiler/dispatcher/dispatcher.h"
#include "lexer_fixture.h"
#include "dictionary/objects/object_cache.h"
#include "compiler/nodes/node_access.h"
#include "compiler/parser/parser.h"
#include "compiler/parser/parser_state.h"
#include "storage/records/record_address.h"

// One reported error.
struct Report {
  int code;
  std::string arg1, arg2;
  bool hasArg1;
  std::string arg3 = "";
};

// What the control-flow fake was asked.
struct ControlCall {
  std::string action;
  int number;
  std::string text;
  bool operator==(const ControlCall &o) const { return action == o.action && number == o.number && text == o.text; }
};
inline std::ostream &operator<<(std::ostream &out, const ControlCall &c) {
  return out << "{" << c.action << " " << c.number << " \"" << c.text << "\"}";
}

// A statement as the dispatcher's hooks saw it: its code and its bytes.
struct Dispatched {
  std::vector<uint8_t> bytes;
  int cls;   // 0 executor, 1 form run time
  int keep;  // the StmtContext's keep flag as the run time found it
  int16_t word(int i) const { return int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8); }
};

class ParserTest : public DictionaryLexerTest {
 protected:
  DictObject *emp = nullptr, *salary = nullptr, *rate = nullptr, *doc = nullptr, *menu = nullptr, *maxRows = nullptr;
  // A fixture of its own dictionary objects sets this false before SetUp.
  bool sampleObjects = true;

  static std::vector<Report> &reports() {
    static std::vector<Report> list;
    return list;
  }
  static std::vector<ControlCall> &calls() {
    static std::vector<ControlCall> list;
    return list;
  }
  static std::vector<Dispatched> &dispatched() {
    static std::vector<Dispatched> list;
    return list;
  }
  static int16_t &executorResult() {
    static int16_t rc = 0;
    return rc;
  }

  void SetUp() override {
    DictionaryLexerTest::SetUp();
    // Each test is a session of its own: no current set from another one.
    CMPExprState() = ExprBuildState();
    if (sampleObjects) {
      emp = make("Emp", DD_KIND_ENTITY_SET);
      salary = make("Salary", DD_KIND_FIELD);
      rate = make("Rate", DD_KIND_VARIABLE);
      doc = document("PB", "\"pb.vak");
      menu = make("Main", DD_KIND_MENU);
      maxRows = constant("MaxRows", "12", DD_CONST_NUMERIC_TYPE, 12);
    }
    reports().clear();
    calls().clear();
    dispatched().clear();
    executorResult() = 0;
    RTHooks().messageOutput = [](const char *, int) {
      const ErrorArgBuffer &b = ERRArgBuffer();
      ErrArgRef args[20];
      int last = 0;
      ERRParseArgs(args, &last, b.entries, b.used);
      Report r{b.code, "", "", false};
      for (int i = 0; i < last; ++i) {
        std::string v(reinterpret_cast<const char *>(args[i].value), size_t(args[i].length));
        if (args[i].code == 1) r.arg1 = v, r.hasArg1 = true;
        if (args[i].code == 2) r.arg2 = v;
        if (args[i].code == 3) r.arg3 = v;
      }
      reports().push_back(r);
    };
    installControlFake();
    CMPHooks().executeStatement = [](TreePoolHandle h) { return record(h, 0), executorResult(); };
    CMPHooks().runFormStatement = [](TreePoolHandle h) { return record(h, 1), executorResult(); };
    TRCurrentContext()->group = 1;
  }

  static void record(TreePoolHandle h, int cls) {
    Dispatched d;
    d.cls = cls;
    d.keep = TRCurrentContext()->keepFlag;
    int room = NDRoom(h);
    const uint8_t *p = NDPeek(h, room > 64 ? 64 : room);
    d.bytes.assign(p, p + (room > 64 ? 64 : room));
    dispatched().push_back(d);
  }

  static void installControlFake() {
    ControlFlowHooks &c = CMPHooks().control;
    c.rtElse = [](int code) { return calls().push_back({"else", code, ""}), int16_t(0); };
    c.rtEndIf = [] { return calls().push_back({"endif", 0, ""}), int16_t(0); };
    c.rtWhile = [](TreePoolHandle cond, TreePoolHandle, int) { return calls().push_back({"while", cond, ""}), int16_t(0); };
    c.rtEndWhile = [](int code) { return calls().push_back({"endwhile", code, ""}), int16_t(0); };
    c.rtLoopExit = [](int code) { return calls().push_back({"exit", code, ""}), int16_t(0); };
    c.rtOnBlock = [](int cls) { return calls().push_back({"on", cls, ""}), int16_t(0); };
    c.rtOnResume = [](int code) { return calls().push_back({"endon", code, ""}), int16_t(0); };
    c.rtGoto = [](int code, const char *label) { return calls().push_back({"goto", code, label}), int16_t(0); };
    c.rtEmitEndMarker = [] { return calls().push_back({"pause", 41, ""}), int16_t(0); };
    c.rtEmitNodeReset = [](int code) { return calls().push_back({"emit", code, ""}), int16_t(0); };
    c.rtReturnValue = [](const char *name) { return calls().push_back({"return", 135, name}), int16_t(0); };
    c.rtEnterLocal = [](int kind, const char *name, int mode) {
      return calls().push_back({kind == 1 ? "parameter" : "local", mode, name}), int16_t(0);
    };
    c.rtEmitNode = [](int code) { return calls().push_back({"node", code, ""}), int16_t(0); };
    c.rtEmitNamedNodeReset = [](int code, const char *name) {
      return calls().push_back({"named", code, name}), int16_t(0);
    };
  }

  // A Document with its path text.
  DictObject *document(const char *name, const char *path) {
    DictObject *o = nullptr;
    DescriptorSlot *s = nullptr;
    EXPECT_EQ(DIRAddObject(name, DD_KIND_DOCUMENT, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
    if (!o) return nullptr;
    o->owner = root()->id;
    RecordAddress text;
    EXPECT_EQ(DDAddAuxRecord(s, &text, reinterpret_cast<const uint8_t *>(path), int(std::strlen(path)) + 1), 0);
    RAPut(s->record + 16, text);
    s->record[24] = 2;
    EXPECT_EQ(DIRWriteObject(o, s), 0);
    return o;
  }

  // One statement as the statement loop runs it: the pool's reset, the
  // lexer's reset, the first token (its text pushed as argument 1), yyparse.
  static int next() {
    CMPResetStatementPool();
    ERRResetArgs();
    PRSResetStatement(0);
    int first = yylex();
    ERRPushText(1, PRSTokenText());
    return yyparse(first);
  }
  int run(const std::vector<std::string> &lines) {
    lx.memorySource(lines);
    return next();
  }
  std::vector<int> reportedCodes() const {
    std::vector<int> out;
    for (const Report &r : reports()) out.push_back(r.code);
    return out;
  }
};
