// Calls between compiled and interpreted programs through the real
// vakdbagent on a database made by vakinit with "multiuser create" yes:
// PA calls PB, which calls PC; with PA and PC compiled and PB interpreted,
// and with all three compiled, every way PC can end (RETURN, BYE, STOP,
// RETURN TO a running program or to one that is not) gives the lines and
// status of the all-interpreted run. TRANSFORM out of compiled code and a
// compiled program's local procedure.
#include <sys/stat.h>

#include "users_fixture.h"

namespace {

class AgentRemoteCallsTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    ::mkdir((db_ + "/vak0001.ws").c_str(), 0770);
  }
  static std::string source(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    return text;
  }
  // Every compiled program ran from its code: nothing fell back to its source.
  void TearDown() override {
    const std::string log = serverLog();
    EXPECT_EQ(log.find("The compiled code cannot be used"), std::string::npos) << log;
    EXPECT_EQ(log.find("compiled-procedure run time"), std::string::npos) << log;
    UsersAgentTest::TearDown();
  }
  // The lines and status of the program in a session of its own, after the commands.
  Outcome runAfter(const std::vector<std::string> &commands, const std::string &program) {
    auto c = session();
    for (const std::string &command : commands) EXPECT_EQ(run(*c, command).code, 0) << command;
    Outcome o = run(*c, program);
    endSession(*c);
    return o;
  }
};

TEST_F(AgentRemoteCallsTest, CompiledAndInterpretedProgramsNestLikeInterpretedOnes) {
  documents({{"PA", {"OUTPUT \"A1\"", "PB", "OUTPUT \"A2\""}},
             {"PB", {"OUTPUT \"B1\"", "PC", "OUTPUT \"B2\""}},
             {"PC", {"OUTPUT \"C1\"", "RETURN", "OUTPUT \"C2\""}},
             {"PD", {"OUTPUT \"D1\""}}});
  struct Case {
    std::string x;
    std::vector<std::string> lines;
    int code;
  };
  const Case cases[] = {
      {"RETURN", {"A1", "B1", "C1", "B2", "A2"}, 0},
      {"BYE", {"A1", "B1", "C1"}, 0},
      {"STOP", {"A1", "B1", "C1"}, 0},
      {"RETURN TO PA", {"A1", "B1", "C1", "A2"}, 0},
      {"RETURN TO PD", {"A1", "B1", "C1"}, 4453},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.x);
    writeFile(db_ + "/PC.vak", source({"OUTPUT \"C1\"", k.x, "OUTPUT \"C2\""}));
    Outcome interpreted = runAfter({}, "PA");
    EXPECT_EQ(interpreted.lines, k.lines);
    EXPECT_EQ(interpreted.code, k.code);
    Outcome mixed = runAfter({"COMPILE PA", "COMPILE PC"}, "PA");
    // The code runs, not the source.
    writeFile(db_ + "/PC.vak", "OUTPUT \"source\"\n");
    EXPECT_EQ(mixed.lines, interpreted.lines);
    EXPECT_EQ(mixed.code, interpreted.code);
    Outcome compiled = runAfter({"COMPILE PB"}, "PA");
    EXPECT_EQ(compiled.lines, interpreted.lines) << serverLog();
    EXPECT_EQ(compiled.code, interpreted.code);
    runAfter({"UNCOMPILE PA", "UNCOMPILE PB", "UNCOMPILE PC"}, "OUTPUT 1");
  }
}

// A RETURN TO that compiled code passes on to an interpreted program is the
// interpreter's from there: a later RETURN TO of that program, back through
// compiled frames, goes to its own target, not to the earlier one.
TEST_F(AgentRemoteCallsTest, AReturnToHandedToTheInterpreterLeavesNoNameBehind) {
  documents({{"P0", {"OUTPUT \"01\"", "PA", "OUTPUT \"02\""}},
             {"PA", {"OUTPUT \"A1\"", "PB", "OUTPUT \"A2\"", "RETURN TO P0", "OUTPUT \"A3\""}},
             {"PB", {"OUTPUT \"B1\"", "PC", "OUTPUT \"B2\""}},
             {"PC", {"OUTPUT \"C1\"", "RETURN TO PA", "OUTPUT \"C2\""}}});
  Outcome interpreted = runAfter({}, "P0");
  EXPECT_EQ(interpreted.lines, (std::vector<std::string>{"01", "A1", "B1", "C1", "A2", "02"}));
  EXPECT_EQ(interpreted.code, 0);
  Outcome mixed = runAfter({"COMPILE P0", "COMPILE PB", "COMPILE PC"}, "P0");
  EXPECT_EQ(mixed.lines, interpreted.lines) << serverLog();
  EXPECT_EQ(mixed.code, interpreted.code);
}

TEST_F(AgentRemoteCallsTest, ACompiledTransformNeverComesBack) {
  documents({{"PT", {"OUTPUT \"T1\"", "TRANSFORM PR2", "OUTPUT \"T2\""}}, {"PR2", {"OUTPUT \"R\""}}});
  const std::vector<std::string> lines = {"T1", "R"};
  EXPECT_EQ(runAfter({}, "PT").lines, lines);
  EXPECT_EQ(runAfter({"COMPILE PT", "COMPILE PR2"}, "OUTPUT 1").code, 0);
  // What runs now is the code.
  writeFile(db_ + "/PT.vak", "OUTPUT \"source\"\n");
  writeFile(db_ + "/PR2.vak", "OUTPUT \"source\"\n");
  EXPECT_EQ(runAfter({}, "PT").lines, lines);
  // PR2 interpreted again.
  writeFile(db_ + "/PR2.vak", "OUTPUT \"R\"\n");
  EXPECT_EQ(runAfter({"UNCOMPILE PR2"}, "PT").lines, lines);
}

TEST_F(AgentRemoteCallsTest, ACompiledLocalProcedureRunsEachTimeItIsCalled) {
  documents({{"PL", {"LOCALPROCEDURE L1()", "OUTPUT \"L\"", "ENDPROCEDURE", "OUTPUT \"m\"", "L1()", "L1()",
                     "OUTPUT \"e\""}}});
  const std::vector<std::string> lines = {"m", "L", "L", "e"};
  EXPECT_EQ(runAfter({}, "PL").lines, lines);
  EXPECT_EQ(runAfter({"COMPILE PL"}, "OUTPUT 1").code, 0);
  writeFile(db_ + "/PL.vak", "OUTPUT \"source\"\n");
  Outcome o = runAfter({}, "PL");
  EXPECT_EQ(o.lines, lines);
  EXPECT_EQ(o.code, 0);
}

// With trace calls on (SET FLOW ON), the run time writes its lines for a
// call out of compiled code, the return into it and a transfer out of it.
TEST_F(AgentRemoteCallsTest, TraceCallsShowTheCompiledCalls) {
  documents({{"PA", {"OUTPUT \"A1\"", "PB", "TRANSFORM PR2", "OUTPUT \"A2\""}},
             {"PB", {"OUTPUT \"B1\""}},
             {"PR2", {"OUTPUT \"R\""}},
             {"PT", {"SET ECHO OUTPUT Trc", "SET FLOW ON", "PA"}}});
  writeDictionary([&](DictObject *root) { ASSERT_EQ(DWDocument("Trc", "\"trc.txt", root), 0); });
  Outcome o = runAfter({"COMPILE PA"}, "PT");
  EXPECT_EQ(o.lines, (std::vector<std::string>{"A1", "B1", "R"}));
  const std::string trace = TempDir::read(db_ + "/trc.txt");
  const size_t call = trace.find("[rt-1] --> PB - called from compiled procedure.\n");
  const size_t back = trace.find("[rt-1] <-- PB - returning to compiled procedure.\n");
  const size_t transfer = trace.find("[rt-1] --> PR2 - transformed from compiled procedure.\n");
  ASSERT_NE(call, std::string::npos) << trace;
  ASSERT_NE(back, std::string::npos) << trace;
  ASSERT_NE(transfer, std::string::npos) << trace;
  EXPECT_LT(call, back);
  EXPECT_LT(back, transfer);
}

}  // namespace
