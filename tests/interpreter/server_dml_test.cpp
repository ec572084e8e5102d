// ADD, CHANGE and DELETE with server statements, run in process over the
// data statements' fixture: each statement is compiled by the real parser
// over a local set, and the INSERT, UPDATE or DELETE statement that the
// gateway runs is built by hand and put into the node's server-statement
// word before the executor runs it. The call-level interface runs with a
// recording back end: what each operation received (the values an
// execute sent) and the outcome scripted for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "cpi_fixture.h"
#include "data_run_fixture.h"
#include "interpreter/dml/dml_common.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "server_column_chains.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/descriptors/dsc_dml.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_gateway.h"
#include "storage/files/file_names.h"

namespace {

constexpr int kServer = 20;
constexpr int32_t kDuplicate = -100102, kNotFound = -100100, kServerError = -42;
// Emp's record: 0 state | 1 name (10) | 11 state | 12 deptcode (3) |
// 15 state | 16 age.
constexpr int16_t kNameOffset = 1, kDeptOffset = 12, kAgeOffset = 16;

// The server statement a test puts into the next ADD, CHANGE or DELETE:
// made from the compiled node once it exists (it names the node's field
// references).
using StatementMaker = std::function<TreePoolHandle(TreePoolHandle node)>;

class ServerDml : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
    savedHooks_ = XSHooks();
    ASSERT_EQ(SQLInit(), 0);
    SQLInstallDmlRunHooks();
    XSHooks().sqlRollback = SQLRollback;
    XSHooks().sqlEndWork = SQLEndWork;
    installRecordingBackEnds();
    ASSERT_EQ(CPIInit(CPI_SQL_ARENA_SIZE, &status_), 0);
    int index = cpiConnect("PG1", "tarvosk");
    ASSERT_GE(index, 0);
    SQLGatewayState &g = SQLState();
    g.cpiStarted = true;
    g.status = status_;
    g.front = SQL_ARENA_FRONT;
    g.connection[kServer] = int16_t(index);
    backEndCalls().clear();
    maker() = nullptr;
    CMPHooks().executeStatement = [](TreePoolHandle h) {
      int16_t code = NDWord(h, 0);
      if (maker() && (code == XS_ADD || code == XS_CHANGE || code == XS_DELETE)) {
        int at = code == XS_ADD ? AddNode::kServerStatement
                                : code == XS_CHANGE ? ChangeNode::kServerStatement : DeleteNode::kServerStatement;
        TreePoolHandle s = maker()(h);
        if (uint8_t *p = NDPeek(h, at + 2)) BYTPut16LE(p + at, s);
        maker() = nullptr;
      }
      TreePoolHandle out = TR_NULL_HANDLE;
      XSMemberCounter() = 0;
      XSExec(h, &out);
      // The statement's end: its server work is committed or rolled back.
      XSSqlEndWork();
      return int16_t(0);
    };
    add({{"name", "Ann"}, {"deptcode", "A"}, {"age", "30"}});
    add({{"name", "Bob"}, {"deptcode", "B"}, {"age", "41"}});
    add({{"name", "Cid"}, {"deptcode", "A"}, {"age", "25"}});
  }
  void TearDown() override {
    maker() = nullptr;
    if (CPIStarted()) CPIDisconnectAll();
    SQLTerminate();
    removeRecordingBackEnds();
    XSHooks() = savedHooks_;
    DataRunTest::TearDown();
  }

  static StatementMaker &maker() {
    static StatementMaker m;
    return m;
  }

  // A copy of a field reference of the node (the same field of the same
  // item), or the model changed to another field of its record.
  static TreePoolHandle copyOf(TreePoolHandle field) {
    FieldRefNode f;
    EXPECT_EQ(NDLoad(field, f), 0);
    return NDNew(f);
  }
  static TreePoolHandle otherField(TreePoolHandle model, uint8_t type, int16_t length, int16_t offset,
                                   const DictObject *object = nullptr) {
    FieldRefNode f;
    EXPECT_EQ(NDLoad(model, f), 0);
    f.type = type;
    f.length = length;
    f.recordOffset = offset;
    if (object) f.objectId = object->id;
    return NDNew(f);
  }
  // The column of a field reference, typed as the gateway types it.
  static ServerColumn column(TreePoolHandle field) {
    FieldRefNode f;
    EXPECT_EQ(NDLoad(field, f), 0);
    ServerColumn c;
    c.expression = field;
    c.valueType = f.type;
    c.valueLength = f.length;
    switch (f.type) {
      case VAL_INT: c.cpiType = 8, c.elementSize = 2; break;
      case VAL_LONGINT: c.cpiType = 10, c.elementSize = 4; break;
      case VAL_ALPHA: c.cpiType = 30, c.elementSize = int16_t(f.length + 1); break;
      default: c.cpiType = 2, c.elementSize = int16_t(f.length + 1); break;
    }
    return c;
  }
  static TreePoolHandle serverStatement(const std::string &text, std::vector<ServerColumn> outputs,
                                  std::vector<ServerColumn> keys, std::vector<ServerColumn> inputs = {}) {
    ServerStatement s;
    s.server = kServer;
    s.kind = SRV_KIND_POSTGRES;
    s.planned = ServerStatement::kPlannedMark;
    s.outputs = chainColumns(outputs);
    s.inputs = chainColumns(inputs);
    s.keys = chainColumns(keys);
    s.text = SQLStoreChunks(text.c_str(), int32_t(text.size() + 1));
    s.textLength = int16_t(text.size());
    return NDNew(s);
  }
  // The target field reference of assignment i of an ADD or CHANGE.
  static TreePoolHandle target(TreePoolHandle node, int i) {
    TreePoolHandle list = TreePoolHandle(NDWord(node, NDWord(node, 0) == XS_ADD ? AddNode::kAssignments
                                                                               : ChangeNode::kAssignments));
    BinaryNode a;
    EXPECT_EQ(NDLoad(XSListArg(list, i), a), 0);
    return a.left;
  }

  // The calls of the operations as their numbers, in order.
  static std::string calls(std::initializer_list<int> operations) {
    std::string out;
    for (const BackEndCall &c : backEndCalls())
      for (int op : operations)
        if (c.operation == op) out += (out.empty() ? "" : " ") + std::to_string(op);
    return out;
  }
  // The values of each execute, "a,b" per execute.
  static std::vector<std::string> executes() {
    std::vector<std::string> out;
    for (const BackEndCall &c : backEndCalls()) {
      if (c.operation != CPI_OP_EXECUTE) continue;
      std::string v;
      for (const std::string &s : c.executeInputs) v += (v.empty() ? "" : ",") + s;
      out.push_back(v);
    }
    return out;
  }
  // The members of a named set, each its items' bytes.
  static std::vector<std::string> members(const char *name) {
    std::vector<std::string> out;
    int16_t rc = 0;
    SetEntry *e = XSSetFindName(name, &rc);
    if (!e) return {"no set"};
    e->currentMember = 0;
    SetReadCursor cursor;
    if (XSSetOpenRead(e, e->itemCount, &cursor) != 0) return {"not readable"};
    std::vector<uint8_t> member(size_t(e->memberSize));
    while (XSSetNextMember(e, &cursor, member.data()) == 0)
      out.push_back(std::string(reinterpret_cast<const char *>(member.data()), member.size()));
    return out;
  }
  // A member item of a server row: server, state, two zeros, key bytes.
  static std::string serverItem(const std::string &key) { return std::string{char(kServer), 1, 0, 0} + key; }

  // The key field of the node's unique index on name (a field reference
  // of the set's item), or another field of its record made from it.
  static TreePoolHandle nameField(TreePoolHandle node) {
    if (NDWord(node, 0) == XS_CHANGE) return otherField(target(node, 0), VAL_CHAR, 10, kNameOffset);
    IndexUpdateRecord r;
    EXPECT_EQ(NDLoad(TreePoolHandle(NDWord(node, DeleteNode::kIndexChain)), r), 0);
    return copyOf(r.field);
  }

  // The names and ages of Emp's records in name order.
  std::vector<std::string> ages() {
    lines();
    EXPECT_EQ(statement("LIST ALL Emp ORDER BY name FORMAT name age"), 0);
    std::vector<std::string> out;
    for (std::string l : lines()) {
      if (l.empty() || l.rfind("name", 0) == 0) continue;
      std::string collapsed;
      for (char ch : l)
        if (ch != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed += ch;
      out.push_back(collapsed);
    }
    return out;
  }

  uint8_t *status_ = nullptr;

 private:
  InterpreterHooks savedHooks_;
};


// ADD of a server row per source member: the INSERT sends each row's
// values; a duplicate on the server is refused with 8007 and the statement
// goes on; the named set holds the added rows' member items made from the
// key values (the key width: title's 10 bytes), the refused one not; the
// INSERT is prepared once and released at the end.
TEST_F(ServerDml, AddSendsEachRowAndKeepsTheAddedRowsByKey) {
  maker() = [](TreePoolHandle node) {
    TreePoolHandle code = target(node, 0), title = target(node, 1);
    return serverStatement("INSERT INTO public.dept (code, title) VALUES (?, ?)", {column(copyOf(code)), column(copyOf(title))},
                     {column(copyOf(title))});
  };
  scriptCalls(CPI_OP_EXECUTE, 1, 1, kDuplicate, "duplicate key");
  EXPECT_EQ(statement("ADD Dept FROM Emp LET code = deptcode title = name -> Added"),
            EC_RECORD_REFUSED);
  EXPECT_EQ(executes(), (std::vector<std::string>{"A,Ann", "B,Bob", "A,Cid"}));
  EXPECT_EQ(memberCount(), 2);
  EXPECT_EQ(members("Added"), (std::vector<std::string>{serverItem("Ann       "), serverItem("Cid       ")}));
  EXPECT_EQ(calls({CPI_OP_PREPARE, CPI_OP_EXECUTE, CPI_OP_RELEASE}), "5 11 11 11 9");
  // Nothing went to the local file.
  EXPECT_EQ(statement("LIST ALL Dept FORMAT code"), 0);
  EXPECT_EQ(lines().size(), 3u);
}

// A single ADD: counted when the server took it, refused with 8007 (and
// 2501 with its 8252 before it) when it is a duplicate; a failure of the
// server's own is raised and the row is not counted; the INSERT is
// released in every case.
TEST_F(ServerDml, AddOfOneRow) {
  struct Case {
    int32_t code;
    int16_t raised;
    int32_t count;
  };
  for (const Case &c : {Case{0, 0, 1}, Case{kDuplicate, EC_RECORD_REFUSED, 0}, Case{kServerError, 8252, 0}}) {
    SCOPED_TRACE(c.code);
    backEndCalls().clear();
    backEndScript().clear();
    if (c.code) scriptCalls(CPI_OP_EXECUTE, 0, -1, c.code, "refused");
    maker() = [](TreePoolHandle node) {
      TreePoolHandle code = target(node, 0);
      return serverStatement("INSERT INTO public.dept (code) VALUES (?)", {column(copyOf(code))}, {column(copyOf(code))});
    };
    clearOutcome();
    EXPECT_EQ(statement("ADD Dept LET code = \"Z\""), c.raised);
    EXPECT_EQ(memberCount(), c.count);
    EXPECT_EQ(calls({CPI_OP_EXECUTE, CPI_OP_RELEASE}), "11 9");
    lines();
  }
}

// CHANGE runs its keyed UPDATE per member, the new values and the key as
// read: a duplicate on the server refuses that member with 8007 and the
// statement goes on; $MemberCount counts the changed members.
TEST_F(ServerDml, ChangeRunsTheUpdatePerMember) {
  maker() = [](TreePoolHandle node) {
    return serverStatement("UPDATE public.emp SET age = ? WHERE name IN (?)", {column(copyOf(target(node, 0)))},
                     {column(nameField(node))});
  };
  scriptCalls(CPI_OP_EXECUTE, 1, 1, kDuplicate, "duplicate key");
  EXPECT_EQ(statement("CHANGE ALL Emp LET age = age + 1"), EC_RECORD_REFUSED);
  EXPECT_EQ(executes(), (std::vector<std::string>{"31,Ann", "42,Bob", "26,Cid"}));
  EXPECT_EQ(memberCount(), 2);
  EXPECT_EQ(calls({CPI_OP_PREPARE, CPI_OP_EXECUTE, CPI_OP_RELEASE}), "5 11 11 11 9");
}

// An UPDATE's or DELETE's failure other than a duplicate ends the loop
// and is raised; the statement is released also then.
TEST_F(ServerDml, AFailureOfTheServerEndsTheLoop) {
  struct Case {
    const char *text;
    bool update;
  };
  for (const Case &c : {Case{"CHANGE ALL Emp LET age = 1", true},
                        Case{"DELETE ALL Emp", false}}) {
    SCOPED_TRACE(c.text);
    backEndCalls().clear();
    backEndScript().clear();
    scriptCalls(CPI_OP_EXECUTE, 1, 1, kServerError, "no such table");
    bool update = c.update;
    maker() = [update](TreePoolHandle node) {
      ServerColumn key = column(nameField(node));
      return update ? serverStatement("UPDATE public.emp SET age = ? WHERE name IN (?)", {column(copyOf(target(node, 0)))},
                                {key})
                    : serverStatement("DELETE FROM public.emp WHERE name IN (?)", {}, {key});
    };
    clearOutcome();
    EXPECT_EQ(statement(c.text), 8252);
    EXPECT_EQ(executes().size(), 2u);
    EXPECT_EQ(memberCount(), 1);
    EXPECT_EQ(calls({CPI_OP_PREPARE, CPI_OP_EXECUTE, CPI_OP_RELEASE}), "5 11 11 9");
    lines();
  }
}

// A member whose key has no value is refused with 8270 naming the set:
// nothing is sent for it, it is not counted, and the statement goes on.
TEST_F(ServerDml, AMemberWithoutKeyValueIsRefused) {
  add({{"name", "Dan"}, {"age", "50"}});
  struct Case {
    const char *text;
    bool update;
  };
  for (const Case &c : {Case{"CHANGE ALL Emp LET age = 7", true},
                        Case{"DELETE ALL Emp -> Gone", false}}) {
    SCOPED_TRACE(c.text);
    backEndCalls().clear();
    bool update = c.update;
    const DictObject *deptcode = field(emp, "deptcode");
    maker() = [update, deptcode](TreePoolHandle node) {
      ServerColumn key = column(otherField(nameField(node), VAL_CHAR, 3, kDeptOffset, deptcode));
      return update ? serverStatement("UPDATE public.emp SET age = ? WHERE deptcode IN (?)",
                                {column(copyOf(target(node, 0)))}, {key})
                    : serverStatement("DELETE FROM public.emp WHERE deptcode IN (?)", {}, {key});
    };
    clearOutcome();
    EXPECT_EQ(statement(c.text), EC_SERVER_NO_VALUE);
    EXPECT_EQ(std::string(ERRLastMessage()), "A value or key of Emp to send to the server has no value; nothing is sent for it.");
    EXPECT_EQ(executes().size(), 3u);
    EXPECT_EQ(memberCount(), 3);
    if (!update) {
      EXPECT_EQ(members("Gone").size(), 3u);
    }
    lines();
  }
}

// An UPDATE or DELETE without key columns changes the whole set on the
// server: it runs once, no member is read (the local records keep their
// values), a set without rows (8250) is no failure, and $MemberCount
// stays 0.
TEST_F(ServerDml, ASetWideStatementRunsOnce) {
  struct Case {
    const char *text;
    const char *sql;
  };
  for (const Case &c : {Case{"CHANGE ALL Emp LET age = 5", "UPDATE public.emp SET age = 5"},
                        Case{"DELETE ALL Emp", "DELETE FROM public.emp"}}) {
    for (int32_t outcome : {0, kNotFound}) {
      SCOPED_TRACE(std::string(c.text) + " " + std::to_string(outcome));
      backEndCalls().clear();
      backEndScript().clear();
      if (outcome) scriptCalls(CPI_OP_EXECUTE, 0, -1, outcome);
      std::string sql = c.sql;
      maker() = [sql](TreePoolHandle) { return serverStatement(sql, {}, {}); };
      clearOutcome();
      EXPECT_EQ(statement(c.text), 0);
      EXPECT_EQ(memberCount(), 0);
      EXPECT_EQ(calls({CPI_OP_PREPARE, CPI_OP_EXECUTE, CPI_OP_RELEASE}), "5 11 9");
      EXPECT_EQ(ages(), (std::vector<std::string>{"Ann 30", "Bob 41", "Cid 25"}));
    }
  }
}

// DELETE with a result-set name keeps the deleted members as a named set;
// each member's DELETE carries its key.
TEST_F(ServerDml, DeleteKeepsTheDeletedMembers) {
  maker() = [](TreePoolHandle node) {
    return serverStatement("DELETE FROM public.emp WHERE name IN (?)", {}, {column(nameField(node))});
  };
  EXPECT_EQ(statement("DELETE ALL Emp WHERE age > 26 -> Gone"), 0);
  EXPECT_EQ(executes(), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(memberCount(), 2);
  EXPECT_EQ(members("Gone").size(), 2u);
}

// The item of a CHANGE stands for a server row: the layout of the
// statement's set run marks it as lying on the server once the UPDATE is
// prepared (its file opened here, since the set's open leaves a server
// item alone: the records stand in for the rows the server's SELECT
// would fetch). When the UPDATE is released, after the last member, the
// age in the member's record buffer is noted.
int16_t (*gatewayPrepare)(uint16_t, int, const ServerDmlBinding *) = nullptr;
int16_t (*gatewayRelease)(uint16_t) = nullptr;
TreePoolHandle changedRoot = TR_NULL_HANDLE;
int16_t ageAtRelease = -1;
int16_t prepareAsServerItem(uint16_t statement, int purpose, const ServerDmlBinding *binding) {
  int16_t rc = gatewayPrepare(statement, purpose, binding);
  const SetView *v = XSView(changedRoot);
  if (rc != 0 || !v || !v->run) return rc;
  char name[AR_NAME_SIZE];
  EXPECT_EQ(ARDbFileName(name, v->fileNumber(0), v->directory(0)), 0);
  EXPECT_EQ(EIOOpen(name, 0, int16_t(BYTGet16LE(v->modes)), &v->files[0]), 0);
  v->opened[0] = 1;
  v->run->item[0].server = kServer;
  return 0;
}
int16_t releaseNotingTheAge(uint16_t statement) {
  if (const SetView *v = XSView(changedRoot)) ageAtRelease = int16_t(BYTGet16LE(v->record(0) + kAgeOffset));
  return gatewayRelease(statement);
}

// After the UPDATE of a server row the member's record buffer holds the
// new record (what the expressions after it read); nothing is written to
// a local file for a server item.
TEST_F(ServerDml, TheNewRecordOfAServerRowIsCopiedIntoTheMembersBuffer) {
  ageAtRelease = -1;
  gatewayPrepare = XSHooks().sqlDmlPrepare;
  gatewayRelease = XSHooks().sqlDmlRelease;
  XSHooks().sqlDmlPrepare = prepareAsServerItem;
  XSHooks().sqlDmlRelease = releaseNotingTheAge;
  maker() = [](TreePoolHandle node) {
    changedRoot = TreePoolHandle(NDWord(node, ChangeNode::kSetEval));
    return serverStatement("UPDATE public.emp SET age = ? WHERE name IN (?)", {column(copyOf(target(node, 0)))},
                           {column(nameField(node))});
  };
  EXPECT_EQ(statement("CHANGE ALL Emp LET age = age + 10"), 0);
  XSHooks().sqlDmlPrepare = gatewayPrepare;
  XSHooks().sqlDmlRelease = gatewayRelease;
  EXPECT_EQ(executes(), (std::vector<std::string>{"40,Ann", "51,Bob", "35,Cid"}));
  EXPECT_EQ(memberCount(), 3);
  EXPECT_EQ(ageAtRelease, 35);
  EXPECT_EQ(ages(), (std::vector<std::string>{"Ann 30", "Bob 41", "Cid 25"}));
}

// Cursor keys are shared while the UPDATE's descriptor is built and
// prepared, and not while it runs; a prepare that fails switches the
// sharing off too, runs nothing and releases the statement.
TEST_F(ServerDml, SharingOfCursorKeysEndsWithThePreparation) {
  auto make = [](TreePoolHandle node) {
    return serverStatement("UPDATE public.emp SET age = ? WHERE name IN (?)", {column(copyOf(target(node, 0)))},
                     {column(nameField(node))});
  };
  maker() = make;
  EXPECT_EQ(statement("CHANGE ALL Emp LET age = 3"), 0);
  std::string sharing;
  for (const BackEndCall &c : backEndCalls())
    if (c.operation == CPI_OP_PREPARE || c.operation == CPI_OP_EXECUTE)
      sharing += std::to_string(c.operation) + (c.sharing ? "+ " : "- ");
  EXPECT_EQ(sharing, "5+ 11- 11- 11- ");
  EXPECT_FALSE(SQLState().keySharing);

  backEndCalls().clear();
  scriptCalls(CPI_OP_PREPARE, 0, -1, kServerError, "syntax error");
  maker() = make;
  clearOutcome();
  EXPECT_EQ(statement("CHANGE ALL Emp LET age = 4"), 8252);
  EXPECT_FALSE(SQLState().keySharing);
  EXPECT_EQ(calls({CPI_OP_EXECUTE}), "");
  EXPECT_EQ(memberCount(), 0);
}

}  // namespace

namespace {

// The server work of a statement is its own server transaction, committed
// at its end; inside the language's transaction it belongs to that one,
// which its commit or rollback ends (the statement's end commits nothing).
// (A PostgreSQL connection is sent no begin of its own for a statement.)
TEST_F(ServerDml, ServerWorkJoinsTheExplicitTransaction) {
  auto make = [](TreePoolHandle node) {
    return serverStatement("UPDATE public.emp SET age = ? WHERE name IN (?)", {column(copyOf(target(node, 0)))},
                           {column(nameField(node))});
  };
  const std::initializer_list<int> frame = {CPI_OP_BEGIN, CPI_OP_EXECUTE, CPI_OP_COMMIT, CPI_OP_ROLLBACK};
  maker() = make;
  EXPECT_EQ(statement("CHANGE ALL Emp WHERE name = \"Ann\" LET age = 3"), 0);
  EXPECT_EQ(calls(frame), "11 14");
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    backEndCalls().clear();
    ASSERT_EQ(XSSqlBeginTransaction(1), 0);
    maker() = make;
    EXPECT_EQ(statement("CHANGE ALL Emp WHERE name = \"Ann\" LET age = 4"), 0);
    maker() = make;
    EXPECT_EQ(statement("CHANGE ALL Emp WHERE name = \"Bob\" LET age = 5"), 0);
    EXPECT_EQ(calls(frame), "13 11 11");
    EXPECT_EQ(commit ? XSSqlCommit(1) : XSSqlRollback(), 0);
    EXPECT_EQ(calls(frame), commit ? "13 11 11 14" : "13 11 11 15");
    // The next statement is on its own again.
    backEndCalls().clear();
    maker() = make;
    EXPECT_EQ(statement("CHANGE ALL Emp WHERE name = \"Cid\" LET age = 6"), 0);
    EXPECT_EQ(calls(frame), "11 14");
  }
}

}  // namespace
