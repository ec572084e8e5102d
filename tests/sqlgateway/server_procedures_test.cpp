// Server procedures of compiled programs: finished server statements made
// procedures over the JDBC back end's recording stand-in (the area opened
// once per server, the call text kept as the statement's description, a
// long description read back whole, failures that keep the text and the
// 8235 of the end), the variables' types, and the program's number and
// procedure-area name kept in its structure record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler_switches.h"
#include "compiler/nodes/compiler_flags.h"
#include "jdb_fixture.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/values/bytes.h"
#include "server_column_chains.h"
#include "server_names_fixture.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/planning/pln_procedures.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_text.h"

namespace {

// Finishes hand-built server statements and checks what reaches the back end and what stays in the
// statement node. Two recorders placed in the back end's operation table copy the descriptor of an
// area opening or a procedure creation, then pass the call on to the real operation. A usual test
// scripts the replies with begin, builds a node with statement, finishes it with complete, then
// calls SQLProgramEnd before finish. The second fixture needs no connection: it runs
// SQLProgramStart on a dictionary program and reads back the number stored for it.
constexpr int kProcServer = 20;

// What the back end was given to open an area and to create a procedure.
struct Opened {
  // The count is the whole descriptor's; type and length are those of its first input, the one
  // that carries the area's name.
  int16_t inputs, type, length;
  std::string name;
};
struct Created {
  std::string sql, procedure;
  struct Variable {
    int16_t type, length;
  };
  std::vector<Variable> inputs, outputs;
  // Arena offset of the key block, 0 when the descriptor has none; only compared with 0, since the
  // arena may differ later.
  int32_t keys;
  int16_t arraySize;
};
// Global because the recorders are plain functions without access to the fixture. They outlive a
// test, so SetUp empties both.
std::vector<Opened> opened;
std::vector<Created> created;

void recordOpen(const CPICall &k) {
  // Descriptors and variables are offsets into the arena, not pointers; the name has to be copied
  // out as a string to outlive the call.
  int32_t v = CPIVariableAt(k.descriptor, 0, false);
  opened.push_back({CPIGet16(k.descriptor + CPI_D_INPUT_COUNT), CPIGet16(v + CPI_V_TYPE), CPIGet16(v + CPI_V_LENGTH),
                    reinterpret_cast<const char *>(CPIArena() + CPIGet32(v + CPI_V_DATA))});
  // Forwarding keeps the back end's own state right: without it no area would be open for the
  // procedures that follow.
  JDBOpenProcedureArea(k);
}
void recordCreate(const CPICall &k) {
  int32_t d = k.descriptor;
  Created c;
  c.sql = reinterpret_cast<const char *>(CPIArena() + CPIGet32(d + CPI_D_SQL));
  // The length decides whether a description was passed in, so a zero length leaves procedure
  // empty. It is copied by count, which keeps its final zero byte as part of the string.
  if (int16_t n = CPIGet16(d + CPI_D_PROC_LENGTH); n > 0) c.procedure = bytesAt(CPIGet32(d + CPI_D_PROC), n);
  // Inputs first, then outputs. The flag picks both the count to loop over and the list
  // CPIVariableAt indexes.
  for (bool output : {false, true})
    for (int i = 0; i < CPIGet16(d + (output ? CPI_D_OUTPUT_COUNT : CPI_D_INPUT_COUNT)); ++i) {
      int32_t v = CPIVariableAt(d, i, output);
      (output ? c.outputs : c.inputs).push_back({CPIGet16(v + CPI_V_TYPE), CPIGet16(v + CPI_V_LENGTH)});
    }
  c.keys = CPIGet32(d + CPI_D_KEYS);
  c.arraySize = CPIGet16(d + CPI_D_ARRAY_SIZE);
  created.push_back(c);
  // Called last, so created holds what was passed in. What comes back can differ: in
  // ALongDescriptionIsReadBackWhole 5001 bytes go in and the statement's own text is stored
  // afterwards.
  JDBCreateProcedure(k);
}

// Reached through a function so that the message hook, a lambda without captures, can add to the
// list.
std::vector<int> &shownCodes() {
  static std::vector<int> codes;
  return codes;
}

// Scale is not a parameter; a test that needs one sets valueScale on the result.
ServerColumn column(int16_t cpiType, int16_t length, int16_t nullable = 0, int32_t indicator = 0) {
  ServerColumn c;
  c.cpiType = cpiType;
  c.valueLength = length;
  c.nullable = nullable;
  c.indicator = indicator;
  return c;
}

class ServerProcedures : public JDBScriptTest {
 protected:
  void SetUp() override {
    JDBScriptTest::SetUp();
    // The gateway is stopped, the alias file written and the gateway started again, in that order,
    // so that it starts with server 20 among its aliases.
    SQLTerminate();
    writeAliases("20 tarvosk pg\n");
    ASSERT_EQ(SQLInit(), 0);
    ASSERT_EQ(TRInitPool(), 0);
    CPIBackEnd &b = CPIJdbcBackEnd();
    b.op[CPI_OP_OPEN_AREA] = recordOpen;
    b.op[CPI_OP_CREATE_PROCEDURE] = recordCreate;
    opened.clear();
    created.clear();
    // Sets the state directly instead of through SQLProgramStart: procedures on, number 123 and
    // its area name. The expected procedure names, such as VAK001231, are this area name followed
    // by a running number.
    SQLProcedures() = SQLProcedureState{true, 0, 123, "VAK00123"};
  }
  void TearDown() override {
    SQLProcedures() = SQLProcedureState{};
    JDBScriptTest::TearDown();
  }
  // Connects with the replies and gives server 20 the connection.
  void begin(const std::vector<std::string> &replies) {
    // The replies are scripted before the server is marked connected. A statement the back end
    // keeps as text needs none, so the list can be shorter than the number of statements.
    start(replies);
    connectedGateway(status, 0, {kProcServer});
  }
  static TreePoolHandle statement(std::vector<ServerColumn> outputs, std::vector<ServerColumn> inputs,
                                  std::vector<ServerColumn> keys = {}, int32_t batch = 0) {
    ServerStatement s;
    s.server = kProcServer;
    s.kind = SRV_KIND_POSTGRES;
    s.outputs = chainColumns(std::move(outputs));
    s.inputs = chainColumns(std::move(inputs));
    s.keys = chainColumns(std::move(keys));
    s.batch = batch;
    // The node is a copy of s in the pool. Tests see later changes only by loading it again
    // through the handle.
    return NDNew(s);
  }
  // Finishes the statement with the text in two buffers; its return code.
  static int16_t complete(TreePoolHandle h, const std::string &text, bool withKeys = false,
                        TreePoolHandle *procedure = nullptr) {
    SQLResetText();
    // Splitting the text over two blocks makes each finish join them: the 30 characters of the
    // UPDATE go in as 15 and 15.
    size_t half = text.size() / 2;
    EXPECT_EQ(SQLAppendText(SQL_TEXT_RAW, text.data(), int16_t(half)), 0);
    EXPECT_EQ(SQLNewTextBlock(), 0);
    EXPECT_EQ(SQLAppendText(SQL_TEXT_RAW, text.data() + half, int16_t(text.size() - half)), 0);
    return SQLFinishStatement(h, CPI_OUTPUT, withKeys, procedure);
  }
  // The statement's stored description (length word and bytes) or text.
  static std::string description(TreePoolHandle h) {
    ServerStatement s = loadStatement(h);
    std::string out;
    // procedureLength counts the two bytes of the length word as well as the description.
    EXPECT_TRUE(SQLReadChunks(s.procedure, s.procedureLength, &out));
    return out;
  }
  static std::string storedText(TreePoolHandle h) {
    ServerStatement s = loadStatement(h);
    std::string out;
    // textLength leaves out the final zero byte that is stored with the text, hence the one more.
    EXPECT_TRUE(SQLReadChunks(s.text, s.textLength + 1, &out));
    return out;
  }
  // A statement finished after the failure: its text kept, one failed
  // procedure, the raised error, and 8235 at the end.
  void expectTextKept(int16_t raised) {
    clearOutcome();
    std::vector<int> &shown = shownCodes();
    shown.clear();
    // Collects the code of each message as it is shown. The error counters can't serve here,
    // because they are expected to stay unchanged.
    RTHooks().messageOutput = [](const char *, int) { shownCodes().push_back(ERRArgBuffer().code); };
    // Taken before the statement is finished, to prove that the failure adds nothing to the count.
    int errors = ERRErrorsRaised();
    TreePoolHandle h = statement({}, {column(10, 4)});
    // Finishing still returns 0: losing the procedure does not fail the statement, which falls
    // back to its text.
    ASSERT_EQ(complete(h, "DELETE FROM t WHERE a = ?"), 0);
    RTHooks().messageOutput = nullptr;
    EXPECT_EQ(loadStatement(h).procedure, TR_NULL_HANDLE);
    EXPECT_EQ(storedText(h), std::string("DELETE FROM t WHERE a = ?") + '\0');
    EXPECT_EQ(SQLProcedures().failed, 1);
    // Shown, but no error of the statement.
    EXPECT_EQ(shown, std::vector<int>{raised});
    EXPECT_EQ(ERRErrorsRaised(), errors);
    EXPECT_EQ(lastRaised(), 0);
    // The failure turns into an error only here, once for the program, and is both returned and
    // raised.
    EXPECT_EQ(SQLProgramEnd(), SQL_ERR_PROCEDURES_FAILED);
    EXPECT_EQ(lastRaised(), SQL_ERR_PROCEDURES_FAILED);
  }
  static std::string stored(const std::string &text) {
    std::string out(2, '\0');
    // The length word is little-endian and counts the final zero: a call text of 23 characters
    // gives 24, and 26 bytes in all.
    BYTPut16LE(reinterpret_cast<uint8_t *>(out.data()), uint16_t(text.size() + 1));
    return out + text + std::string(1, '\0');
  }
};

TEST_F(ServerProcedures, StatementsBecomeProceduresInOneAreaPerServer) {
  // Two replies for three statements: the SELECT is kept as its own text and sends no request.
  begin({statusReply(0, 0), statusReply(0, 0)});
  // The second column is nullable, which adds one to its type: 10 is expected as 11 below.
  TreePoolHandle update = statement({}, {column(2, 10), column(10, 4, 1)});
  TreePoolHandle procedure = TR_NULL_HANDLE;
  ASSERT_EQ(complete(update, "UPDATE t SET a = ? WHERE b = ?", false, &procedure), 0);
  TreePoolHandle select = statement({column(10, 4)}, {});
  ASSERT_EQ(complete(select, "SELECT a FROM t"), 0);
  TreePoolHandle plain = statement({}, {});
  ASSERT_EQ(complete(plain, "DELETE FROM t"), 0);

  // The first statement opens the area and the other two reuse it.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].inputs, 1);
  EXPECT_EQ(opened[0].type, SQL_AREA_NAME_TYPE);
  EXPECT_EQ(opened[0].length, SQL_AREA_NAME_LENGTH);
  EXPECT_EQ(opened[0].name, "VAK00123");
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[0].sql, "UPDATE t SET a = ? WHERE b = ?");
  ASSERT_EQ(created[0].inputs.size(), 2u);
  EXPECT_EQ(created[0].inputs[0].type, 2);
  EXPECT_EQ(created[0].inputs[1].type, 11);
  EXPECT_EQ(created[0].inputs[1].length, 4);

  // Each keeps the description the server gave: the call for the UPDATE,
  // the SELECT's own text; no text of its own.
  ServerStatement s = loadStatement(update);
  EXPECT_EQ(s.text, TR_NULL_HANDLE);
  EXPECT_EQ(s.procedure, procedure);
  EXPECT_EQ(s.procedureLength, 2 + 24);
  // The length of the UPDATE's text stays known although the text itself is not kept.
  EXPECT_EQ(s.textLength, 30);
  EXPECT_EQ(description(update), stored("{CALL VAK001231 (?, ?)}"));
  EXPECT_EQ(description(select), stored("SELECT a FROM t"));
  // The name ends in 3, not 2: the SELECT used up a number even though it got no procedure.
  EXPECT_EQ(description(plain), stored("{CALL VAK001233 ()}"));
  EXPECT_EQ(SQLProcedures().failed, 0);

  // At run time the descriptor names the call text.
  ASSERT_EQ(SQLBuildDescriptor(update, SQL_PURPOSE_UPDATE), 0);
  int32_t d = loadStatement(update).descriptor;
  // The descriptor carries the call text without its length word, 26 - 2 = 24, still with the
  // final zero that the string comparison relies on.
  ASSERT_EQ(CPIGet16(d + CPI_D_PROC_LENGTH), 24);
  EXPECT_STREQ(reinterpret_cast<const char *>(CPIArena() + CPIGet32(d + CPI_D_PROC)), "{CALL VAK001231 (?, ?)}");

  // The end closes the area (the stand-in refuses to disconnect while it is open).
  EXPECT_EQ(SQLState().procedureArea[kProcServer], 0);
  EXPECT_EQ(SQLProgramEnd(), 0);
  EXPECT_EQ(SQLState().procedureArea[kProcServer], SQL_PROC_AREA_CLOSED);
  EXPECT_FALSE(SQLProcedures().enabled);
  finish();
  // One fewer than the three recorded creations, because the recorder sees the SELECT before the
  // back end decides to send nothing.
  EXPECT_EQ(requests(CPI_OP_CREATE_PROCEDURE).size(), 2u);
}

TEST_F(ServerProcedures, ALongDescriptionIsReadBackWhole) {
  begin({});
  std::string carried(5000, 'x');
  // A running alphabet instead of one repeated letter, so that a piece lost or put in the wrong
  // place shows up in the comparison.
  for (size_t i = 0; i < carried.size(); ++i) carried[i] = char('a' + i % 26);
  std::string bytes = stored(carried);
  ServerStatement s = loadStatement(statement({}, {}));
  // Gives the statement a description before it is finished, 5000 + 1 + 2 = 5003 bytes, which
  // finishing has to read back and hand to the back end.
  s.procedure = SQLStoreChunks(bytes.data(), int32_t(bytes.size()));
  s.procedureLength = int16_t(bytes.size());
  TreePoolHandle h = NDNew(s);
  ASSERT_EQ(complete(h, "DELETE FROM t WHERE CURRENT OF c"), 0);
  ASSERT_EQ(created.size(), 1u);
  // The length word is gone but the final zero stays, so 5001 bytes arrive.
  EXPECT_EQ(created[0].procedure, carried + std::string(1, '\0'));
  // The back end keeps such a statement as its text.
  EXPECT_EQ(description(h), stored("DELETE FROM t WHERE CURRENT OF c"));
  EXPECT_EQ(SQLProgramEnd(), 0);
  finish();
}

TEST_F(ServerProcedures, BoundKeysGoAsArrayInputsForABatch) {
  begin({statusReply(0, 0), statusReply(0, 0)});
  // The middle key is marked unbound and must not become an input, which leaves two.
  std::vector<ServerColumn> keys = {column(10, 4), column(10, 4, 0, SQL_KEY_UNBOUND), column(2, 6)};
  ASSERT_EQ(complete(statement({}, {column(10, 4)}, keys, 3), "DELETE FROM t WHERE a = ? AND k = ?", true), 0);
  ASSERT_EQ(complete(statement({}, {}, keys, 1), "DELETE FROM t WHERE k = ?", true), 0);
  ASSERT_EQ(created.size(), 2u);
  // One input column and two bound keys. With a batch of 3 the descriptor also gets a key block
  // and an array size.
  EXPECT_EQ(created[0].inputs.size(), 3u);
  EXPECT_NE(created[0].keys, 0);
  EXPECT_EQ(created[0].arraySize, 3);
  EXPECT_EQ(created[1].inputs.size(), 2u);
  // With a batch of 1 the same two keys go as ordinary inputs, without a key block.
  EXPECT_EQ(created[1].keys, 0);
  EXPECT_EQ(SQLProgramEnd(), 0);
  finish();
}

TEST_F(ServerProcedures, WithoutAConnectionTheTextIsKept) {
  begin({});
  // Undoes the connection begin made, so the failure comes before an area is opened and neither
  // recorder runs.
  SQLState().connection[kProcServer] = SQL_NOT_CONNECTED;
  expectTextKept(SQL_ERR_NOT_CONNECTED);
  EXPECT_EQ(argText(2), "pg");
  EXPECT_TRUE(opened.empty());
  finish();
}

// A program compiled before any CONNECT: the interface never started.
TEST_F(ServerProcedures, WithoutAStartedInterfaceTheEndStillReports) {
  SQLState().cpiStarted = false;
  expectTextKept(SQL_ERR_NOT_CONNECTED);
}

TEST_F(ServerProcedures, ARefusedProcedureKeepsTheText) {
  // The single reply refuses the creation, not the opening: the area opens without using one up.
  begin({statusReply(7, 0, "42000", "refused")});
  expectTextKept(8252);  // the server's state
  EXPECT_EQ(created.size(), 1u);
  finish();
}

TEST_F(ServerProcedures, WithoutThemTheTextIsStored) {
  begin({});
  // Switched off after SetUp turned it on. Finishing then stores the text straight away, and the
  // end has no failure to report.
  SQLProcedures().enabled = false;
  TreePoolHandle h = statement({}, {});
  ASSERT_EQ(complete(h, "DELETE FROM t"), 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(storedText(h), std::string("DELETE FROM t") + '\0');
  EXPECT_EQ(SQLProgramEnd(), 0);
  finish();
}

TEST_F(ServerProcedures, VariablesTakeTheProcedureTypes) {
  begin({});
  // type is the expected result. An input without a type becomes 2, or 3 when nullable, while an
  // output stays 0. For the agent, type 14 takes in its scale: 14 * 1000 + 2 = 14002, and nullable
  // with scale 3 gives 15 * 1000 + 3 = 15003. Elsewhere 14 stays 14 and the scale is left out.
  struct Case {
    int kind;
    int16_t serverKind, cpiType, nullable, scale;
    int32_t batch;
    int16_t type;
  } cases[] = {
      {CPI_INPUT, SRV_KIND_POSTGRES, 0, 0, 0, 0, 2},    {CPI_INPUT, SRV_KIND_POSTGRES, 0, 1, 0, 0, 3},
      {CPI_OUTPUT, SRV_KIND_POSTGRES, 0, 0, 0, 0, 0},   {CPI_INPUT, SRV_KIND_POSTGRES, 10, 0, 0, 0, 10},
      {CPI_INPUT, SRV_KIND_AGENT, 14, 0, 2, 0, 14002},  {CPI_OUTPUT, SRV_KIND_AGENT, 14, 1, 3, 0, 15003},
      {CPI_INPUT, SRV_KIND_POSTGRES, 14, 0, 2, 0, 14},  {CPI_ARRAY_KEY, SRV_KIND_POSTGRES, 10, 0, 0, 4, 10},
      // Alpha types: kept by another agent, char types elsewhere.
      {CPI_INPUT, SRV_KIND_AGENT, 28, 0, 0, 0, 30},     {CPI_OUTPUT, SRV_KIND_AGENT, 30, 1, 0, 0, 31},
      {CPI_INPUT, SRV_KIND_POSTGRES, 28, 0, 0, 0, 2},   {CPI_OUTPUT, SRV_KIND_POSTGRES, 30, 1, 0, 0, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.serverKind << " " << c.cpiType << " " << c.nullable);
    ServerStatement s;
    s.kind = c.serverKind;
    s.batch = c.batch;
    ServerColumn col = column(c.cpiType, 8, c.nullable);
    col.valueScale = c.scale;
    int32_t d = CPIBeginDescriptor(1, nullptr, nullptr);
    ASSERT_GE(SQLAddProcVariable(c.kind, s, col), 0) << CPIStatusCode();
    CPIEndDescriptor();
    // An array key is looked up among the inputs; only CPI_OUTPUT uses the other list.
    int32_t v = CPIVariableAt(d, 0, c.kind == CPI_OUTPUT);
    EXPECT_EQ(CPIGet16(v + CPI_V_TYPE), c.type);
    EXPECT_EQ(CPIGet16(v + CPI_V_LENGTH), 8);
    if (c.kind == CPI_ARRAY_KEY) {
      // The array size comes from the statement's batch, 4 in the one case that has a key.
      EXPECT_EQ(CPIGet16(d + CPI_D_ARRAY_SIZE), c.batch);
    }
  }
  finish();
}

// The program's number and its area's name.
class ServerProcedureNumbers : public ServerNamesTest {
 protected:
  void SetUp() override {
    ServerNamesTest::SetUp();
    // Copied before the changes so that TearDown can put the switches back for later tests.
    // compileMode lives in CMPFlags and is reset separately.
    saved = CMPSwitches();
    // This mode, skipSkippable and compileMode together turn procedures on in SQLProgramStart; the
    // last test takes them away one at a time.
    CMPSwitches().serverModeCompile = 2;
    CMPSwitches().skipSkippable = true;
    CMPFlags().compileMode = true;
    program = object("report", DD_KIND_DOCUMENT);
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(program, 2, &code);
    ASSERT_NE(s, nullptr);
    // The helper adds a linked structure record only to relationships, so the document gets its
    // own here; the program's number is kept in it.
    ASSERT_NE(DIRAddStructure(s, &code), nullptr) << code;
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
  }
  void TearDown() override {
    CMPSwitches() = saved;
    CMPFlags().compileMode = false;
    SQLProcedures() = SQLProcedureState{};
    ServerNamesTest::TearDown();
  }
  // Reads the number from the linked record, not from SQLProcedures. It returns 0 for a record
  // that can't be read as well as for a program without a number.
  uint16_t storedNumber() {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(program, 1, &code);
    DescriptorSlot *linked = s ? DIRReadLinkedDescriptor(s, 1, &code) : nullptr;
    return linked ? BYTGetU16LE(linked->record + SQL_PROGRAM_NUMBER_AT) : 0;
  }
  CompilerSwitches saved;
  DictObject *program = nullptr;
};

TEST_F(ServerProcedureNumbers, AProgramKeepsItsNumberAndArea) {
  DIRRootEntry()->header.nameCounter = 123;
  CNFSetValue(OPT_SQL_DATABASE_NAME, "AB");
  ASSERT_EQ(SQLProgramStart(program), 0);
  EXPECT_TRUE(SQLProcedures().enabled);
  EXPECT_EQ(SQLProcedures().number, 123);
  EXPECT_EQ(SQLProcedures().area, "AB00123");
  EXPECT_EQ(storedNumber(), 123);
  // The counter holds the next free number: 123 is taken and 124 left.
  EXPECT_EQ(DIRRootEntry()->header.nameCounter, 124);
  CNFSetValue(OPT_SQL_DATABASE_NAME, "");
  // The second start finds 123 in the program's record and takes no new number, so the counter
  // stays at 124. The area name is built again from the current setting.
  ASSERT_EQ(SQLProgramStart(program), 0);
  EXPECT_EQ(SQLProcedures().number, 123);
  EXPECT_EQ(SQLProcedures().area, "VAK00123");
  EXPECT_EQ(DIRRootEntry()->header.nameCounter, 124);
}

TEST_F(ServerProcedureNumbers, NumbersUnder100AreReplaced) {
  struct Case {
    uint16_t counter;
    int16_t raised;
  } cases[] = {{0, SQL_ERR_NO_PROGRAM_NUMBER}, {57, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.counter);
    DescriptorSlot *s = namesSlot(program);
    DescriptorSlot *linked = nullptr;
    int16_t code = 0;
    ASSERT_NE(linked = DIRReadLinkedDescriptor(s, 2, &code), nullptr);
    // Clears the number the previous round stored; otherwise the second case would reuse 100 and
    // never look at the counter.
    BYTPut16LE(linked->record + SQL_PROGRAM_NUMBER_AT, 0);
    ASSERT_EQ(DIRWriteDescriptor(linked), 0);
    DIRWriteDescriptor(s);
    clearOutcome();
    DIRRootEntry()->header.nameCounter = c.counter;
    // The start succeeds even when the error is raised, since a usable number was found.
    ASSERT_EQ(SQLProgramStart(program), 0);
    EXPECT_EQ(lastRaised(), c.raised);
    EXPECT_EQ(SQLProcedures().number, 100);
    EXPECT_EQ(storedNumber(), 100);
    EXPECT_EQ(DIRRootEntry()->header.nameCounter, 101);
  }
}

TEST_F(ServerProcedureNumbers, ALongPrefixIsCut) {
  DIRRootEntry()->header.nameCounter = 4567;
  CNFSetValue(OPT_SQL_DATABASE_NAME, "ABCD");
  ASSERT_EQ(SQLProgramStart(program), 0);
  EXPECT_EQ(lastRaised(), SQL_ERR_PREFIX_LONG);
  // Three letters of prefix and five digits, padded with a zero, make the eight characters of the
  // name.
  EXPECT_EQ(SQLProcedures().area, "ABC04567");
  // The cut is written back to the setting too, not only applied to this program's area.
  EXPECT_STREQ(CNFValue(OPT_SQL_DATABASE_NAME), "ABC");
}

TEST_F(ServerProcedureNumbers, OffWithoutTheSwitchOrOutsideACodeFile) {
  struct Case {
    bool compiling, switched;
    int16_t mode;
  } cases[] = {{false, true, 2}, {true, false, 3}, {true, true, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.compiling << c.switched << c.mode);
    CMPFlags().compileMode = c.compiling;
    CMPSwitches().skipSkippable = c.switched;
    CMPSwitches().serverModeCompile = c.mode;
    ASSERT_EQ(SQLProgramStart(program), 0);
    EXPECT_FALSE(SQLProcedures().enabled);
    // With procedures off no number is given to the program either.
    EXPECT_EQ(storedNumber(), 0);
  }
}

}  // namespace
