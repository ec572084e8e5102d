// The SET statement from its text to the setting it changes: every option
// code through the real parser and the executor's SET routine, with its
// range error (the setting left as it was), the program switches that act
// while parsing or compile into a node, and the words that name no option.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/set_builders.h"
#include "interpreter/eval/delimited_input.h"
#include "interpreter/eval/field_assign.h"
#include "compiler/compiler_switches.h"
#include "data_run_fixture.h"
#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_state.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/set_option_nodes.h"
#include "runtime/io/null_terminal.h"
#include "runtime/start/options.h"
#include "interpreter/program_runner.h"
#include "interpreter/set_option.h"
#include "interpreter/signals.h"
#include "interpreter/statement_exec.h"
#include "runtime/values/values.h"
#include "interpreter/xs_session_value.h"

namespace {

// Runs SET statements through the data-run fixture and judges them by the codes they report and by
// the settings they leave. Many options change state that outlives the fixture object, so a test
// that changes something new needs its reset in TearDown as well.
class SetOptionTest : public DataRunTest {
 protected:
  // The hooks that carry out SET go in after the base fixture is up. The report list is emptied
  // last, so that nothing reported during the set-up is counted against the first statement.
  void SetUp() override {
    DataRunTest::SetUp();
    XSInstallSetOptionHooks();
    reports().clear();
  }
  // SET reaches well beyond XSSettings(): compiler switches, session options, transaction
  // defaults, the lock timeout, the date check and the runtime globals. Each is put back here,
  // before the base fixture goes down, or the next test would start with the value this one left.
  void TearDown() override {
    CMPResetSwitches();
    XSSessionOptions() = SessionOptions();
    XSTransactions().defaultMode = 1;
    XSTransactions().statementTransactions = false;
    MU().lockTimeout = 300;
    VALSetDateCheck(0);
    XSSetSessionValue(0);
    RTGlobals().traceCalls = RTGlobals().echoLines = RTGlobals().echoStatements = 0;
    // Unlike the flags above, this one rests at 1: its row in the option table turns it off.
    RTGlobals().useCompiled = 1;
    RTGlobals().stopErrors = RTGlobals().haltAfterEach = false;
    // The letters E, F and G go back to 1 because the rows that turn messages off silence them,
    // and a later test that expects a code would then see none. The letter r goes to 0.
    for (char letter : {'E', 'F', 'G', 'r'}) ERRSetSwitch(letter, letter == 'r' ? 0 : 1);
    DataRunTest::TearDown();
  }
  // The codes reported by one statement.
  std::vector<int> codes(const std::string &text) {
    // Emptying the list first makes the result belong to this statement alone. An empty result
    // means that the statement was accepted without a report.
    reports().clear();
    statement(text);
    return reportedCodes();
  }
};

// One row per option reached by a word: the statement that sets it, a
// statement whose value is out of range (empty: none), the code that
// refusal reports, and the reading of the setting.
struct OptionRow {
  // Written as a user would type it, so the row covers the parser as well as the executor.
  const char *set;
  const char *refused;
  // Zero means that the row has no refused statement, and the second half of the loop is skipped.
  int refusal;
  // Called after the accepted statement and again after the refused one. Both calls must give the
  // expected value, which is how a refusal that still changed the setting would show.
  std::function<int()> reading;
  int expected;
};

// The rows run in order on the same settings, without a reset between them, so a row starts from
// what the earlier ones left. The empty delimiter, for example, is tried while ';' is in force and
// must turn it into a space.
TEST_F(SetOptionTest, EveryOptionReachesItsSetting) {
  OutputSettings &s = XSSettings();
  // Some readings pack two values into one number. Setting plus twice the owner's switch is 0 only
  // when both are off, and a 2 would mean that the owner was missed. Length times 256 plus the
  // first character checks a text: "-" gives 256 + '-'. A lock timeout of 5 reads 5 + 1000 * 5 =
  // 5005. Long texts are cut, 26 letters to 18 and "<br>xyz" to 5 characters, and a read lock
  // limit of 10 reads back as 9.
  const OptionRow rows[] = {
      {"set delimiter \";\"", "", 0, [&] { return int(s.delimiter); }, ';'},
      {"set delimiter \"\"", "", 0, [&] { return int(s.delimiter); }, ' '},
      {"set headings off", "", 0, [&] { return int(s.headings); }, 0},
      {"set label off", "", 0, [&] { return int(s.headings); }, 0},
      {"set column 3", "set column -1", 4809, [&] { return int(s.columnSpacing); }, 3},
      {"set columnspacing 4", "", 0, [&] { return int(s.columnSpacing); }, 4},
      {"set information off", "", 0, [&] { return int(s.informational) + 2 * ERRGetSwitch(-3); }, 0},
      {"set errors off", "", 0, [&] { return int(s.errors) + 2 * ERRGetSwitch(-1); }, 0},
      {"set warnings off", "", 0, [&] { return int(s.warnings) + 2 * ERRGetSwitch(-2); }, 0},
      {"set messages off", "", 0, [&] { return int(s.errors) + s.warnings + s.informational; }, 0},
      {"set pause on", "", 0, [&] { return int(s.pagePause); }, 1},
      {"set pagesize 30", "set pagesize 0", 4809, [&] { return int(s.pageLength); }, 30},
      {"set pagewidth 100", "set pagewidth 0", 4809, [&] { return int(s.pageWidth); }, 100},
      {"set nulltext \"-\"", "", 0, [&] { return s.nullTextLength * 256 + s.nullText[0]; }, 256 + '-'},
      {"set nulltext \"abcdefghijklmnopqrstuvwxyz\"", "", 0, [&] { return int(s.nullTextLength); }, 18},
      {"set deadlockretry on", "", 0, [&] { return int(s.retryAllowed); }, 1},
      {"set progress on", "", 0, [&] { return int(s.showProcessed); }, 1},
      {"set progressstep 50", "set progressstep 0", 4809, [&] { return int(s.processedInterval); }, 50},
      {"set transaction flow on", "", 0, [&] { return int(s.transactionFlow); }, 1},
      {"set changehooks off", "", 0, [&] { return int(s.changeHooks); }, 0},
      {"set requiredcheck off", "", 0, [&] { return int(s.requiredCheck) + 2 * EVRequiredCheck(); }, 0},
      {"set enclosure \"*\"", "", 0, [&] { return int(s.enclosing); }, '*'},
      {"set linefeed \"<br>xyz\"", "", 0, [&] { return s.lineFeedLength * 256 + s.lineFeedText[0]; }, 5 * 256 + '<'},
      {"set document format 2", "set document format 3", 4811, [&] { return int(s.documentFormat); }, 2},
      {"set escapes off", "", 0, [&] { return int(s.escapes); }, 0},
      {"set linelength 500", "set linelength 0", 4809, [&] { return int(s.documentLineLength); }, 500},
      {"set locktimeout 5", "set locktimeout -2", 4809, [&] { return int(s.lockWait) + 1000 * MU().lockTimeout; }, 5005},
      {"set output trim on", "", 0, [&] { return int(s.outputTrim); }, 1},
      {"set output format 32", "set output format 33", 4810, [&] { return int(s.outputFormat); }, 32},
      {"set in format 32", "set in format 30", 4810, [&] { return int(s.inputFormat); }, 32},
      {"set output derived off", "", 0, [&] { return int(s.derivedFields); }, 0},
      {"set output widths off", "", 0, [&] { return int(s.declaredWidths); }, 0},
      {"set messages window on", "", 0, [&] { return int(s.messagesWindow); }, 1},
      {"set transaction defaulttype read", "", 0, [&] { return int(XSTransactions().defaultMode); }, 3},
      {"set readlocks 10", "set readlocks 32001", 4809, [&] { return MU().opt.maxReadonlyLocks; }, 9},
      {"set locklimit 20", "set locklimit -1", 4809, [&] { return MU().opt.maxLocks; }, 20},
      {"set statementtx on", "", 0, [&] { return int(XSTransactions().statementTransactions); }, 1},
      {"set keytimeout 7", "set keytimeout -2", 4809, [&] { return TRMNullTimeout(); }, 7},
      {"set xmlheader on", "", 0, [&] { return int(s.xmlHeader); }, 1},
      {"set for update on", "", 0, [&] { return int(XSSessionOptions().forUpdate); }, 1},
      {"set validdate on", "", 0, [&] { return VALDateCheck(); }, 1},
      {"set serversets on", "", 0, [&] { return int(CMPSwitches().serverSets); }, 1},
      {"set nullslast off", "", 0, [&] { return int(XSSessionOptions().nullsLast); }, 0},
      {"set javatrace on", "", 0, [&] { return int(XSSessionValue()); }, 1},
      {"set blockfactor 100", "set blockfactor 0", 4809, [&] { return int(CMPSwitches().blockFactor); }, 100},
      {"set servermode 3", "set servermode 4", 4807, [&] { return int(CMPSwitches().serverModeInterpret); }, 3},
      {"set barewords on", "", 0, [&] { return int(CMPSwitches().bareWordWarning); }, 1},
      {"set hexescapes off", "", 0, [&] { return int(CMPSwitches().hexEscapes); }, 0},
      {"set masks on", "", 0, [&] { return int(CMPSwitches().fieldMasks); }, 1},
      {"set membercheck on", "", 0, [&] { return int(CMPSwitches().checkSetMembers); }, 1},
      {"set sqltrace on", "", 0, [&] { return int(CMPSwitches().sqlTrace); }, 1},
      {"set xref on", "", 0, [&] { return int(CMPSwitches().crossReference); }, 1},
      {"set dependency on", "", 0, [&] { return int(CMPSwitches().recordDependencies); }, 1},
      {"set stop errors on", "", 0, [&] { return int(RTGlobals().stopErrors); }, 1},
      {"set singlestep on", "", 0, [&] { return int(RTGlobals().haltAfterEach); }, 1},
      {"set flow on", "", 0, [&] { return int(RTGlobals().traceCalls); }, 1},
      {"set echo on", "", 0, [&] { return int(RTGlobals().echoLines); }, 1},
      {"set echostatements on", "", 0, [&] { return int(RTGlobals().echoStatements); }, 1},
      {"set compiled off", "", 0, [&] { return int(RTGlobals().useCompiled); }, 0},
  };
  for (const OptionRow &row : rows) {
    SCOPED_TRACE(row.set);
    // The lock timeout option writes a line to standard error when it succeeds. The capture keeps
    // it out of the test output, and the text is dropped here because a test of its own compares
    // it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(codes(row.set), std::vector<int>{});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(row.reading(), row.expected);
    // The messages are on again, so that the refusals are reported.
    for (char letter : {'E', 'F', 'G'}) ERRSetSwitch(letter, 1);
    if (row.refusal) {
      SCOPED_TRACE(row.refused);
      EXPECT_EQ(codes(row.refused), std::vector<int>{row.refusal});
      // The same expected value as before the refusal: after "set column -1" the spacing must
      // still be 3.
      EXPECT_EQ(row.reading(), row.expected);
    }
  }
}

// The comparison covers everything written while the statement runs, the line end included, so
// further output to standard error would fail it too.
TEST_F(SetOptionTest, LockTimeoutIsWrittenToStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(codes("set locktimeout 5"), std::vector<int>{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MUTime=5 460 merged/vsetopt\n");
}

// The steps build on each other: the first turns XML output on, the second picks a style, and the
// numeric format must then turn XML output off without being told to.
TEST_F(SetOptionTest, OutputFormatSwitchesXmlOff) {
  EXPECT_EQ(codes("set output format xml"), std::vector<int>{});
  EXPECT_TRUE(XSSettings().xmlOutput);
  EXPECT_EQ(codes("set output format xmlsimple"), std::vector<int>{});
  EXPECT_EQ(XSSettings().xmlStyle, XS_XML_SIMPLE);
  EXPECT_EQ(codes("set output format 32"), std::vector<int>{});
  EXPECT_FALSE(XSSettings().xmlOutput);
}

// The column spacing goes 3, saved, then 5, and back to 3 on restore. Reset does not return to the
// saved 3 but to the default of 1.
TEST_F(SetOptionTest, SaveRestoreAndReset) {
  EXPECT_EQ(codes("set column 3"), std::vector<int>{});
  EXPECT_EQ(codes("set save"), std::vector<int>{});
  EXPECT_EQ(codes("set column 5"), std::vector<int>{});
  EXPECT_EQ(codes("set restore"), std::vector<int>{});
  EXPECT_EQ(XSSettings().columnSpacing, 3);
  // The restore before this one used up the only save, so there is nothing left to go back to and
  // 6006 is reported.
  EXPECT_EQ(codes("set restore"), std::vector<int>{6006});
  EXPECT_EQ(codes("set reset"), std::vector<int>{});
  EXPECT_EQ(XSSettings().columnSpacing, 1);
}

// A switch kept by its owner (the required check, the message service, the
// delimited-line splitter, the multi-user layer) comes back with SET RESTORE
// and goes to its default with SET RESET.
TEST_F(SetOptionTest, RestoreAndResetReachTheOwnersOfSwitches) {
  struct Row {
    const char *change;
    // Reads the copy held by the owning module, not the field in XSSettings(). A restore or reset
    // that put back only the field would pass a check of the settings and fail here.
    std::function<int()> owner;
    // The value after the change, and the value after a reset. For the lock timeout the latter is
    // taken from the configuration, so the row holds whatever timeout is configured.
    int changed, fresh;
  } rows[] = {
      {"set requiredcheck off", [] { return int(EVRequiredCheck()); }, 0, 1},
      {"set errors off", [] { return ERRGetSwitch(-1); }, 0, 1},
      {"set warnings off", [] { return ERRGetSwitch(-2); }, 0, 1},
      {"set information off", [] { return ERRGetSwitch(-3); }, 0, 1},
      {"set messages window on", [] { return ERRGetSwitch(-5); }, 1, 0},
      {"set escapes off", [] { return int(EVEscapeMode()); }, 0, 1},
      {"set locktimeout 5", [] { return int(MU().lockTimeout); }, 5, int(CNFNumber(OPT_TIMEOUT))},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.change);
    testing::internal::CaptureStderr();
    // The reset gives the row a known start, which is also the state that the save below records
    // and the restore must bring back.
    EXPECT_EQ(codes("set reset"), std::vector<int>{});
    EXPECT_EQ(row.owner(), row.fresh);
    codes("set save");
    codes(row.change);
    EXPECT_EQ(row.owner(), row.changed);
    codes("set restore");
    EXPECT_EQ(row.owner(), row.fresh);
    // The change is made a second time because the restore has already brought the fresh value
    // back. Without it the reset would have nothing to undo and the last check would prove
    // nothing.
    codes(row.change);
    codes("set reset");
    EXPECT_EQ(row.owner(), row.fresh);
    testing::internal::GetCapturedStderr();
  }
}

// A SET node whose value is an expression, run by the executor.
TreePoolHandle expressionNode(int option, TreePoolHandle expression) {
  // Only the option and the expression are filled in, so the value has to be worked out when the
  // node runs. A compiled program switch is the opposite case: it carries a value and a null
  // expression.
  SetOptionNode n;
  n.option = int16_t(option);
  n.expression = expression;
  return NDNew(n);
}

TEST_F(SetOptionTest, ValuesFromExpressions) {
  // The order of the rows matters, since a refused row expects the value set before it: "yes" must
  // leave the 0 from "Off", and "forty" and "0" must leave the 40 from " 40 ". The accepted rows
  // show that blanks around a value and its case are ignored, that ";;" gives only its first
  // character and that an empty delimiter becomes a space.
  struct Row {
    int option;
    const char *text;
    int code;
    std::function<int()> reading;
    int expected;
  } rows[] = {
      {67, " ON", 0, [] { return int(XSSettings().headings); }, 1},
      {67, "Off", 0, [] { return int(XSSettings().headings); }, 0},
      {67, "yes", 4803, [] { return int(XSSettings().headings); }, 0},
      {75, " 40 ", 0, [] { return int(XSSettings().pageLength); }, 40},
      {75, "forty", 4802, [] { return int(XSSettings().pageLength); }, 40},
      {75, "0", 4809, [] { return int(XSSettings().pageLength); }, 40},
      {78, "semi", 0, [] { return int(std::strlen(XSSettings().nullText)); }, 4},
      {66, "", 0, [] { return int(XSSettings().delimiter); }, ' '},
      {66, ";;", 0, [] { return int(XSSettings().delimiter); }, ';'},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    // The pool is reset before the row's node is built, never between building and running it,
    // because the handle passed to XSExec points into that pool.
    CMPResetStatementPool();
    reports().clear();
    TreePoolHandle out = TR_NULL_HANDLE;
    XSExec(expressionNode(row.option, CMPTextNode(row.text, int(std::strlen(row.text)))), &out);
    EXPECT_EQ(reportedCodes(), row.code ? std::vector<int>{row.code} : std::vector<int>{});
    EXPECT_EQ(row.reading(), row.expected);
  }
  // A number where a text is needed, and the other way round.
  CMPResetStatementPool();
  reports().clear();
  TreePoolHandle out = TR_NULL_HANDLE;
  // Headings take a word, so the number 1 is refused with 4803 and not read as "on". The page
  // width in the next call accepts its number, which is why one code is expected for the two
  // calls.
  XSExec(expressionNode(67, CMPDoubleConstant(1, 0)), &out);
  XSExec(expressionNode(76, CMPDoubleConstant(132, 0)), &out);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4803});
  EXPECT_EQ(XSSettings().pageWidth, 132);
}

TEST_F(SetOptionTest, VariablesAsValues) {
  variable("tw", 1, 10);  // char 10
  variable("nw", 4, 4);   // longint
  // Program switches need the value written out; a variable without a
  // value is neither "on" nor a number.
  EXPECT_EQ(codes("set echo nw"), std::vector<int>{4804});
  // The same lack of a value is reported by what the option needs: 4803 where "on" or "off" is
  // expected, 4802 where a number is.
  EXPECT_EQ(codes("set headings tw"), std::vector<int>{4803});
  EXPECT_EQ(codes("set pagesize nw"), std::vector<int>{4802});
  // Nothing in this test sets a page length, so 24 is the starting value, untouched by the refused
  // statement.
  EXPECT_EQ(XSSettings().pageLength, 24);
}

TEST_F(SetOptionTest, WordsThatNameNoOption) {
  struct Row {
    // The argument is the word the message must name, spelled as typed and without its quotes.
    // Where a keyword leads to a second word, as in "set output nosuch on", the second one is
    // named. A null pointer leaves the argument unchecked.
    const char *text;
    int code;
    const char *argument;
  } rows[] = {
      {"set headings \"yes\"", 4803, "yes"},
      {"set NOSUCH on", 4805, "NOSUCH"},
      {"set WRITE on", 4805, "WRITE"},
      {"set output nosuch on", 4805, "nosuch"},
      {"set transaction defaulttype nosuch", 4805, "nosuch"},
      {"set local headings on", 4806, nullptr},
      {"set local nulltext \"x\"", 4806, nullptr},
      {"set echo yes", 4803, "yes"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    reports().clear();
    statement(row.text);
    // An assertion that ends the test on failure, since the lines below read the first report and
    // there might be none.
    ASSERT_EQ(reportedCodes(), std::vector<int>{row.code});
    if (row.argument) {
      EXPECT_EQ(reports()[0].arg2, row.argument);
    }
  }
  // A code that names no option is named by its number.
  reports().clear();
  // Called directly with a number instead of a statement, because the fallback for an unknown code
  // is what is tested. No node is built and the null handle comes back.
  EXPECT_EQ(CMPSetNode(999, TR_NULL_HANDLE), TR_NULL_HANDLE);
  ASSERT_EQ(reportedCodes(), std::vector<int>{4805});
  EXPECT_EQ(reports()[0].arg2, "999");
}

TEST_F(SetOptionTest, ProgramSwitchesActAtOnceOrCompileIntoANode) {
  EXPECT_EQ(codes("set transaction defaulttype write"), std::vector<int>{});
  EXPECT_EQ(XSTransactions().defaultMode, 1);
  // Interpreted: the switch acts while parsing and builds no node.
  EXPECT_EQ(codes("set FLOW On"), std::vector<int>{});
  EXPECT_EQ(RTGlobals().traceCalls, 1);
  // Compiled: a node with the option code and "1" or "0"; nothing acts.
  struct Case {
    // Option 4 is the call trace that "set FLOW On" has just turned on. Its "OFF" case is the one
    // that would show if compiling a switch also carried it out.
    int option;
    const char *word;
    char value;
  } cases[] = {{32, "on", '1'}, {4, "OFF", '0'}, {34, "on", '1'}, {2, "off", '0'}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option);
    CMPResetStatementPool();
    CMPFlags().compileMode = true;
    TreePoolHandle h = CMPSetNode(c.option, CMPTextNode(c.word, int(std::strlen(c.word))));
    // Cleared right after the call and ahead of the assertions, so that a failed one cannot leave
    // the test with compile mode still on.
    CMPFlags().compileMode = false;
    SetOptionNode n;
    ASSERT_EQ(NDLoad(h, n), 0);
    EXPECT_EQ(n.option, c.option);
    EXPECT_EQ(n.expression, TR_NULL_HANDLE);
    ASSERT_NE(n.value, TR_NULL_HANDLE);
    // The word has been reduced to a single character whatever its case: "on" is stored as '1' and
    // "OFF" as '0'.
    EXPECT_EQ(*NDPeek(n.value, 1), uint8_t(c.value));
  }
  // Still 1 from the interpreted statement, although a node that turns the trace off was compiled
  // in the loop.
  EXPECT_EQ(RTGlobals().traceCalls, 1);
  // The compiled node switches when it runs ("1" reads as on).
  CMPResetStatementPool();
  CMPFlags().compileMode = true;
  TreePoolHandle off = CMPSetNode(4, CMPTextNode("off", 3));
  CMPFlags().compileMode = false;
  TreePoolHandle out = TR_NULL_HANDLE;
  // Only running the node has an effect: its stored '0' takes the trace from 1 to 0.
  XSExec(off, &out);
  EXPECT_EQ(RTGlobals().traceCalls, 0);
}

}  // namespace
