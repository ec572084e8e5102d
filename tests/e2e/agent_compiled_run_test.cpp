// Compiled programs through the real vakdbagent on a database made by
// vakinit with "multiuser create" yes: a program COMPILE turned into a code
// file runs from that file with the lines of its source run, also after
// its source changed, until UNCOMPILE; a code file the run time cannot use
// (a wrong magic, the other server-statement mode, damage) is reported and
// the source runs instead. v1 is a longint variable of the root directory.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "runtime/values/bytes.h"
#include "loop_program.h"
#include "users_fixture.h"

namespace {

namespace fs = std::filesystem;

class AgentCompiledRunTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    enter([] { ASSERT_EQ(DWVariable("v1", "longint ", 0, DIRRootObject()), 0); });
    folder = db_ + "/vak0001.ws";
    ::mkdir(folder.c_str(), 0770);
  }
  std::string folder;

  static std::vector<uint8_t> bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string &path, const std::vector<uint8_t> &b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
  }
  // The program's lines run from its source, then from its code file.
  // messages: what opcode 15 tells after each run, when given.
  void expectSameCompiled(const std::string &program, const std::vector<std::string> &expected,
                          const char *messages = nullptr) {
    SCOPED_TRACE(program);
    auto c = session();
    EXPECT_EQ(run(*c, program).lines, expected);
    if (messages) {
      EXPECT_EQ(lastErrorText(*c), messages);
    }
    EXPECT_EQ(run(*c, "COMPILE " + program).code, 0) << lastErrorText(*c) << serverLog();
    endSession(*c);
    ASSERT_TRUE(fs::exists(folder + "/" + program + ".vak"));
    // The source is gone: what runs now is the code.
    fs::remove(db_ + "/" + program + ".vak");
    c = session();
    Outcome o = run(*c, program);
    EXPECT_EQ(o.lines, expected);
    EXPECT_EQ(o.code, 0);
    if (messages) {
      EXPECT_EQ(lastErrorText(*c), messages);
    }
    endSession(*c);
    EXPECT_EQ(serverLog().find("The compiled code cannot be used"), std::string::npos);
  }
};

TEST_F(AgentCompiledRunTest, ACompiledProgramRunsItsCodeUntilUncompiled) {
  documents({{"PR", kLoop}});
  auto c = session();
  EXPECT_EQ(run(*c, "PR").lines, loopLines());
  EXPECT_EQ(run(*c, "COMPILE PR").code, 0);
  Outcome o = run(*c, "PR");
  EXPECT_EQ(o.lines, loopLines());
  EXPECT_EQ(o.code, 0);
  endSession(*c);
  // The source says "new" now; the code still says "end".
  std::string source;
  for (size_t i = 0; i + 1 < kLoop.size(); ++i) source += kLoop[i] + "\n";
  writeFile(db_ + "/PR.vak", source + "OUTPUT \"new\"\n");
  c = session();
  EXPECT_EQ(run(*c, "PR").lines, loopLines());
  EXPECT_EQ(run(*c, "UNCOMPILE PR").code, 0);
  EXPECT_EQ(run(*c, "PR").lines, (std::vector<std::string>{right("1", 12), "two", right("3", 12), "new"}));
  endSession(*c);
}

TEST_F(AgentCompiledRunTest, SetsManyStatementsAndHandlersRunAsFromTheSource) {
  std::vector<std::string> forty, fortyLines;
  for (int i = 1; i <= 40; ++i) {
    forty.push_back("OUTPUT \"l" + std::to_string(i) + "\"");
    fortyLines.push_back("l" + std::to_string(i));
  }
  documents({{"PF", {"FIND Emp WHERE dept = \"A\"", "OUTPUT $SetCount"}},
             {"P40", forty},
             {"PE", {"ON ERRORS", "OUTPUT \"handler\"", "ENDON", "OUTPUT \"one\"", "OUTPUT (1 / 0)",
                     "OUTPUT \"two\""}}});
  expectSameCompiled("PF", {right("2", 12)});
  expectSameCompiled("P40", fortyLines);
  // The division fails after its line is written, as from the source.
  expectSameCompiled("PE", {"one", right("0", 17), "handler", "two"});
}

TEST_F(AgentCompiledRunTest, FailuresBeforeTheLastStatementAreToldAsFromTheSource) {
  documents({{"PD", {"OUTPUT (1 / 0)", "OUTPUT (2 / 0)", "OUTPUT \"two\""}},
             {"PH", {"ON ERRORS", "OUTPUT \"handler\"", "ENDON", "OUTPUT (1 / 0)", "OUTPUT \"two\""}}});
  expectSameCompiled("PD", {right("0", 17), right("0", 17), "two"}, "Division by zero.\nDivision by zero.");
  expectSameCompiled("PH", {right("0", 17), "handler", "two"}, " ");
}

// The source says "new" where the code says "end": which of them ran shows.
TEST_F(AgentCompiledRunTest, CodeTheRunTimeCannotUseRunsTheSource) {
  documents({{"PR", kLoop}});
  EXPECT_EQ(as("super", "COMPILE PR").code, 0);
  const std::string code = folder + "/PR.vak";
  const std::vector<uint8_t> good = bytes(code);
  std::string source;
  for (size_t i = 0; i + 1 < kLoop.size(); ++i) source += kLoop[i] + "\n";
  writeFile(db_ + "/PR.vak", source + "OUTPUT \"new\"\n");
  const std::vector<std::string> fromSource = {right("1", 12), "two", right("3", 12), "new"};
  const std::vector<std::string> fromCode = loopLines();

  std::vector<uint8_t> b = good;
  BYTPut32LE(b.data() + 16, 0);
  put(code, b);
  auto c = session();
  Outcome o = run(*c, "PR");
  EXPECT_EQ(o.lines, fromSource);
  endSession(*c);
  std::string log = serverLog();
  EXPECT_NE(log.find("EE [Vak Agent, ] The code file vak0001.ws/PR.vak has the wrong magic number 0.\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("WE [Vak Agent, ] The compiled code cannot be used; the source of the program is run instead."),
            std::string::npos);

  // Damage the check finds before anything runs: 9330 with the path, and the source.
  const int32_t first = int32_t(BYTGet32LE(good.data() + 32));
  struct Damage {
    const char *what;
    size_t at;
    int32_t value;
    bool wide;
  };
  const Damage damages[] = {
      {"an instruction type 22", size_t(first) * 1024, 22, false},
      {"the entry table past the file", 32, int32_t(good.size() / 1024), true},
      {"a jump past the entries", size_t(first) * 1024 + 3 * 32 + 8, 31, false},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.what);
    b = good;
    if (d.wide) BYTPut32LE(b.data() + d.at, uint32_t(d.value));
    else BYTPut16LE(b.data() + d.at, uint16_t(d.value));
    put(code, b);
    const size_t before = serverLog().size();
    c = session();
    EXPECT_EQ(run(*c, "PR").lines, fromSource);
    endSession(*c);
    log = serverLog().substr(before);
    EXPECT_NE(log.find("The code file vak0001.ws/PR.vak is damaged; it cannot be run."), std::string::npos) << log;
    EXPECT_NE(log.find("The compiled code cannot be used"), std::string::npos);
  }
  // A statement whose bytes start elsewhere than its tree: found when it is
  // loaded, after the code began to run, so nothing more runs.
  b = good;
  BYTPut16LE(b.data() + size_t(first) * 1024 + 32 + 8, 31);
  put(code, b);
  const size_t before = serverLog().size();
  c = session();
  EXPECT_EQ(run(*c, "PR").lines, std::vector<std::string>{});
  endSession(*c);
  log = serverLog().substr(before);
  EXPECT_NE(log.find("The code file vak0001.ws/PR.vak is damaged; it cannot be run."), std::string::npos) << log;
  EXPECT_EQ(log.find("The compiled code cannot be used"), std::string::npos);

  // Magic 7001 while the interactive server mode is 1: the source, silently.
  b = good;
  BYTPut32LE(b.data() + 16, 7001);
  put(code, b);
  c = session();
  EXPECT_EQ(run(*c, "PR").lines, fromCode);
  EXPECT_EQ(run(*c, "SET SERVERMODE 1").code, 0);
  o = run(*c, "PR");
  EXPECT_EQ(o.lines, fromSource);
  EXPECT_EQ(o.code, 0);
  endSession(*c);
}

// A compiled program calls a compiled one whose code file is gone: 9325
// with that file, 4451, and the callee's source runs; the caller goes on.
TEST_F(AgentCompiledRunTest, ACalleeWhoseCodeIsGoneRunsFromItsSource) {
  documents({{"PA", {"OUTPUT \"A1\"", "PB", "OUTPUT \"A2\""}}, {"PB", {"OUTPUT \"B1\""}}});
  EXPECT_EQ(as("super", "COMPILE PA").code, 0);
  EXPECT_EQ(as("super", "COMPILE PB").code, 0);
  fs::remove(folder + "/PB.vak");
  writeFile(db_ + "/PB.vak", "OUTPUT \"source\"\n");
  EXPECT_EQ(as("super", "PA").lines, (std::vector<std::string>{"A1", "source", "A2"}));
  const std::string log = serverLog();
  EXPECT_NE(log.find("EE [Vak Agent, ] The compiled code of vak0001.ws/PB.vak could not be run.\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("The compiled code cannot be used"), std::string::npos);
}

}  // namespace
