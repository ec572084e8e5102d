// The code file as CGCompileStatement writes it, fed with hand-built
// statement nodes through the dispatcher in compile mode (as the
// control-flow emitters dispatch them): the header, the entries with their
// jump targets after relocation, the code area, the block boundaries, the
// reuse of the work file, and the errors of the code generator.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/values/bytes.h"
#include "compiler/codefile/code_file.h"
#include "compiler/codefile/code_internal.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/call_message.h"
#include "compiler/nodes/compiler_flags.h"
#include "parser_fixture.h"
#include "runtime/memory/stmt_context.h"

namespace {

constexpr int kStatement = 56;  // a statement of the executor's class

// A step of a procedure: a code with its name or one-byte operand, or a
// statement whose node has the given size.
struct Step {
  int code;
  std::string name = "";
  int operand = 0;
  int size = 4;
};

class CodeFileTest : public ParserTest {
 protected:
  std::string folder;
  void SetUp() override {
    ParserTest::SetUp();
    CNFSetValue(OPT_WORK_PATH, work.path().c_str());
    folder = db.path() + "/vak0001.ws";
    ASSERT_EQ(::mkdir(folder.c_str(), 0770), 0);
    ASSERT_EQ(CGOpenWorkFile(40), 0);
    CMPSwitches().serverModeCompile = 2;
    CMPFlags().compileMode = true;
  }
  void TearDown() override {
    CGAbandonCodeFile();
    CMPFlags().compileMode = false;
    CMPFlags().endOfSession = true;
    TreePoolHandle out = 0;
    CMPDispatchStatement(node(90), 0, &out);
    CMPFlags().endOfSession = false;
    ParserTest::TearDown();
  }

  static TreePoolHandle node(int code, const std::string &name = "", int operand = 0, int size = 4) {
    std::vector<uint8_t> bytes(size_t(std::max(size, name.empty() ? 6 : 23)), 0);
    BYTPut16LE(bytes.data(), uint16_t(code));
    BYTPut16LE(bytes.data() + 2, TR_NULL_HANDLE);
    if (!name.empty()) std::memcpy(bytes.data() + 4, name.c_str(), name.size());
    else BYTPut16LE(bytes.data() + 4, uint16_t(int16_t(operand)));
    return TRAllocCopy(bytes.data(), int32_t(bytes.size()));
  }
  // Dispatches one statement in a fresh statement region; the page-0 bytes
  // it wrote are kept in code (statements only).
  int16_t dispatch(const Step &s) {
    CMPResetStatementPool();
    TreePoolHandle h = node(s.code, s.name, s.operand, s.size);
    TreePoolHandle out = 0;
    int16_t rc = CMPDispatchStatement(h, 1, &out);
    if (rc == 0 && s.code != 142 && s.code != 143 && !controlCode(s.code)) {
      const uint8_t *page = TRCurrentPool()->pageTable[0];
      code.insert(code.end(), page, page + TRCurrentContext()->frontOffset);
    }
    return rc;
  }
  static bool controlCode(int c) {
    return c == 133 || (c >= 137 && c <= 147) || (c >= 170 && c <= 176) || (c >= 181 && c <= 185);
  }
  int16_t start(const std::string &source = "pr.vak") {
    CMPResetStatementPool();
    CallMessage m;
    m.code = 142;
    m.name = "PR";
    m.path = source;
    m.fileNumber = 1;
    m.directory = 1;
    TreePoolHandle out = 0;
    return CMPDispatchStatement(NDNew(m), 0, &out);
  }
  // The whole procedure; F, or -1 when a step failed.
  int32_t compile(const std::vector<Step> &steps, const std::string &source = "pr.vak") {
    code.clear();
    if (start(source) != 0) return -1;
    for (const Step &s : steps)
      if (dispatch(s) != 0) return -1;
    if (dispatch({143}) != 0) return -1;
    return TRCurrentContext()->frontPage;
  }
  std::vector<uint8_t> file(const std::string &name = "pr.vak") const {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static int32_t i32(const std::vector<uint8_t> &f, size_t at) { return int32_t(BYTGet32LE(f.data() + at)); }
  static int16_t i16(const std::vector<uint8_t> &f, size_t at) { return int16_t(BYTGet16LE(f.data() + at)); }
  // Entry n of the finished file.
  struct Entry {
    int16_t type;
    int32_t block;
    int16_t offset, count;
    bool operator==(const Entry &) const = default;
  };
  static Entry entry(const std::vector<uint8_t> &f, int32_t first, int n) {
    size_t at = size_t(first + n / 32) * 1024 + size_t(n % 32) * 32;
    return {i16(f, at), i32(f, at + 4), i16(f, at + 8), i16(f, at + 10)};
  }
  std::vector<uint8_t> code;
};

TEST_F(CodeFileTest, ThreeStatementsBetweenStartAndEnd) {
  std::vector<uint8_t> fresh(1024);
  {
    // The header block as any new database file has it.
    std::string blank = db.path() + "/blank";
    ASSERT_EQ(XFCreate(blank.c_str()), 0);
    std::ifstream in(blank, std::ios::binary);
    in.read(reinterpret_cast<char *>(fresh.data()), 1024);
  }
  std::vector<uint8_t> contexts;
  code.clear();
  ASSERT_EQ(start(), 0);
  for (int i = 0; i < 3; ++i) {
    TRCurrentContext()->lineNumber = int16_t(10 + i);
    ASSERT_EQ(dispatch({kStatement, "", 0, 8 * (i + 1)}), 0);
    // The copy is the context as the statement left it, keep flag as given.
    StmtContext c = *TRCurrentContext();
    c.keepFlag = 1;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&c);
    contexts.insert(contexts.end(), p, p + 20);
  }
  ASSERT_EQ(dispatch({143}), 0);
  const int32_t F = TRCurrentContext()->frontPage;
  std::vector<uint8_t> f = file();
  ASSERT_EQ(f.size(), size_t(F + 1) * 1024);
  EXPECT_EQ(F, 2);
  EXPECT_EQ(i32(f, 16), 701);  // no server statement was generated
  EXPECT_EQ(i32(f, 20), F);    // L
  EXPECT_EQ(i16(f, 24), 5 * 32);
  EXPECT_EQ(i32(f, 28), 5);
  EXPECT_EQ(i32(f, 32), F);
  // The file's block count at 12 grew with it.
  EXPECT_TRUE(std::equal(f.begin(), f.begin() + 12, fresh.begin()));
  EXPECT_EQ(i32(f, 12), F + 1);
  EXPECT_TRUE(std::equal(f.begin() + 36, f.begin() + 1024, fresh.begin() + 36));
  // The code area: each statement's page-0 bytes, keep flag cleared.
  ASSERT_LT(code.size(), size_t(1024));
  EXPECT_TRUE(std::equal(code.begin(), code.end(), f.begin() + 1024));
  int32_t offset = 0;
  for (int n = 1; n <= 3; ++n) {
    Entry e = entry(f, F, n);
    EXPECT_EQ(e.type, 15);
    EXPECT_EQ(e.block, 1);
    EXPECT_EQ(e.offset, offset);
    EXPECT_EQ(e.count, 0);
    size_t at = size_t(F) * 1024 + size_t(n) * 32 + 12;
    EXPECT_TRUE(std::equal(f.begin() + long(at), f.begin() + long(at) + 20, contexts.begin() + (n - 1) * 20)) << n;
    EXPECT_EQ(f[1024 + size_t(offset) + 13], 0) << "keep flag of statement " << n;
    offset += 24 + 8 * n;
  }
  // Start and end: not set, the block shifted by F - 1 like every type below 10.
  for (int n : {0, 4}) {
    Entry e = entry(f, F, n);
    EXPECT_EQ(e.type, n == 0 ? 1 : 2);
    EXPECT_EQ(e.block, -1 + F - 1);
    EXPECT_EQ(e.offset, -1);
    EXPECT_EQ(e.count, -1);
  }
  // Only the finished file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// Jump tables: per entry its type and, for a jump, the target entry's
// number (-1: a statement or an entry left unset).
struct JumpCase {
  const char *what;
  std::vector<Step> steps;
  std::vector<std::pair<int, int>> entries;
};

TEST_F(CodeFileTest, JumpTablesResolveTheirTargets) {
  const int S = kStatement;
  const JumpCase cases[] = {
      {"IF ELSEIF ELSE ENDIF",
       {{18}, {S}, {20}, {S}, {137}, {S}, {138}},
       {{1, -1}, {15, -1}, {3, 5}, {15, -1}, {4, 10}, {15, -1}, {3, 9}, {15, -1}, {4, 10}, {15, -1}, {0, -1}, {2, -1}}},
      {"WHILE BREAK CONTINUE ENDWHILE",
       {{19}, {S}, {141}, {S}, {140}, {S}, {139}},
       {{1, -1}, {15, -1}, {3, 9}, {15, -1}, {4, 9}, {15, -1}, {4, 1}, {15, -1}, {4, 1}, {2, -1}}},
      {"WHILE without condition",
       {{147}, {S}, {140}, {139}},
       {{1, -1}, {0, -1}, {15, -1}, {4, 1}, {4, 1}, {2, -1}}},
      {"GOTO before and after the label",
       {{174, "L"}, {174, "l"}, {173, "L"}, {S}, {174, "L"}},
       {{1, -1}, {6, 3}, {6, 3}, {15, -1}, {6, 3}, {2, -1}}},
      {"ON ENDON", {{170, "", 1}, {S}, {171}, {S}}, {{1, -1}, {13, -2}, {4, 5}, {15, -1}, {14, -1}, {15, -1}, {2, -1}}},
      {"local procedure called before and after its body",
       {{182, "P"}, {181, "P"}, {S}, {184}, {183}, {182, "P"}},
       {{1, -1}, {9, 3}, {4, 5}, {15, -1}, {5, -1}, {9, 3}, {2, -1}}},
      {"return, bye, stop, goto previous and next, raise",
       {{144}, {145}, {146}, {175}, {176}, {172, "", 2}},
       {{1, -1}, {5, -1}, {10, -1}, {11, -1}, {7, -1}, {8, -1}, {12, -2}, {2, -1}}},
      {"SET of a program option and of another",
       {{40, "", 3}, {40, "", 31}, {40, "", 67}, {135}, {136}, {200}},
       {{1, -1}, {19, -1}, {19, -1}, {15, -1}, {20, -1}, {21, -1}, {18, -1}, {2, -1}}},
  };
  for (const JumpCase &c : cases) {
    int32_t F = compile(c.steps);
    ASSERT_GT(F, 0) << c.what;
    std::vector<uint8_t> f = file();
    ASSERT_EQ(i32(f, 28), int32_t(c.entries.size())) << c.what;
    for (size_t n = 0; n < c.entries.size(); ++n) {
      auto [type, target] = c.entries[n];
      Entry e = entry(f, F, int(n));
      EXPECT_EQ(e.type, type) << c.what << " entry " << n;
      if (target >= 0) {
        EXPECT_EQ(e.block, F + target / 32) << c.what << " entry " << n;
        EXPECT_EQ(e.offset, target % 32) << c.what << " entry " << n;
      } else if (target == -2) {
        // ON and raise: no block, the handler class.
        EXPECT_EQ(e.block, -1) << c.what << " entry " << n;
        EXPECT_EQ(e.offset, type == 13 ? 1 : 2) << c.what << " entry " << n;
      } else if (type >= 15) {
        EXPECT_EQ(e.block, 1) << c.what << " entry " << n;  // a statement in the code area
      } else {
        // Left unset: block -1, shifted with the jumps for types below 10.
        EXPECT_EQ(e.block, type < 10 ? F - 2 : -1) << c.what << " entry " << n;
      }
    }
  }
}

TEST_F(CodeFileTest, StatementsEndingAtABlockEnd) {
  // Four statements of 256 bytes each fill block 1 exactly.
  std::vector<Step> steps(4, Step{kStatement, "", 0, 232});
  int32_t F = compile(steps);
  ASSERT_EQ(F, 2);
  std::vector<uint8_t> f = file();
  EXPECT_EQ(entry(f, F, 4), (Entry{15, 1, 768, 0}));
  EXPECT_TRUE(std::equal(code.begin(), code.end(), f.begin() + 1024));
  // One more of 512 runs into block 2: it counts one further block.
  steps = std::vector<Step>(3, Step{kStatement, "", 0, 232});
  steps.push_back({kStatement, "", 0, 488});
  F = compile(steps);
  ASSERT_EQ(F, 3);
  f = file();
  EXPECT_EQ(entry(f, F, 4), (Entry{15, 1, 768, 1}));
  EXPECT_TRUE(std::equal(code.begin(), code.end(), f.begin() + 1024));
}

TEST_F(CodeFileTest, EntryBlocksOf32AndOf33Entries) {
  for (int statements : {30, 31}) {
    int32_t F = compile(std::vector<Step>(size_t(statements), Step{kStatement}));
    ASSERT_GT(F, 0);
    std::vector<uint8_t> f = file();
    // Two entry blocks: with 32 entries the second stays empty.
    EXPECT_EQ(i32(f, 20), F + 1) << statements;
    EXPECT_EQ(i16(f, 24), statements == 30 ? 0 : 32) << statements;
    EXPECT_EQ(i32(f, 28), statements + 2);
    EXPECT_EQ(f.size(), size_t(F + 2) * 1024);
    EXPECT_EQ(entry(f, F, statements + 1).type, 2);
  }
}

TEST_F(CodeFileTest, ASecondProcedureReusesTheWorkFile) {
  std::vector<Step> steps(40, Step{kStatement});
  ASSERT_GT(compile(steps, "one.vak"), 0);
  auto size = std::filesystem::file_size(CGWorkFilePath());
  ASSERT_GT(compile(steps, "two.vak"), 0);
  EXPECT_EQ(std::filesystem::file_size(CGWorkFilePath()), size);
  // The second file stands on its own: the same bytes as the first.
  EXPECT_EQ(file("two.vak"), file("one.vak"));
}

TEST_F(CodeFileTest, ServerMagicOnlyWhenServerStatementsWereGenerated) {
  struct Case {
    int mode;
    bool generated;
    int32_t magic;
  } cases[] = {{2, true, 7001}, {3, true, 7001}, {2, false, 701}, {1, true, 701}};
  for (const Case &c : cases) {
    CMPSwitches().serverModeCompile = int16_t(c.mode);
    code.clear();
    ASSERT_EQ(start(), 0);
    ASSERT_EQ(dispatch({kStatement}), 0);
    if (c.generated) CGNoteServerStatement();
    ASSERT_EQ(dispatch({143}), 0);
    EXPECT_EQ(i32(file(), 16), c.magic) << c.mode << " " << c.generated;
  }
}

TEST_F(CodeFileTest, ErrorsOfTheCodeGenerator) {
  struct Case {
    const char *what;
    std::vector<Step> steps;  // after the procedure start
    std::vector<int> codes;
    std::vector<std::string> names = {};  // argument 3 of each
  };
  const int S = kStatement;
  const Case cases[] = {
      {"end of session", {{90}}, {9104}},
      {"ELSE without IF", {{137}}, {9120}},
      {"ELSEIF without IF", {{20}}, {9120}},
      {"ENDIF without IF", {{138}}, {9121}},
      {"ENDIF twice", {{18}, {138}, {138}}, {9121}},
      {"ENDWHILE without WHILE", {{139}}, {9122}},
      {"code 133", {{133}}, {9123}},
      {"start again", {{142}}, {9125}},
      {"IF open", {{18}, {143}}, {9129}},
      {"WHILE open", {{19}, {143}}, {9130}},
      {"CONTINUE outside a loop", {{18}, {140}}, {9131}},
      {"class 2", {{120}}, {9132}},
      {"labels never defined", {{174, "A"}, {174, "A"}, {174, "B"}, {143}}, {9133, 9133, 9133}, {"A", "A", "B"}},
      {"local procedure never defined", {{182, "P"}, {143}}, {9134}, {"P"}},
      {"local procedure ends with an IF open", {{181, "P"}, {18}, {184}}, {9129}},
  };
  for (const Case &c : cases) {
    reports().clear();
    ASSERT_EQ(start(), 0) << c.what;
    int16_t rc = 0;
    for (const Step &s : c.steps)
      if ((rc = dispatch(s)) != 0) break;
    EXPECT_EQ(rc, 5004) << c.what;
    EXPECT_EQ(reportedCodes(), c.codes) << c.what;
    for (size_t i = 0; i < c.names.size() && i < reports().size(); ++i)
      EXPECT_EQ(reports()[i].arg3, c.names[i]) << c.what;
    EXPECT_EQ(TRCurrentContext()->errorCode, c.codes.back()) << c.what;
    // Nothing is left of the unfinished file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0) << c.what;
    // The next statement stands outside a procedure.
    reports().clear();
    EXPECT_EQ(dispatch({S}), 5004) << c.what;
    EXPECT_EQ(reportedCodes(), std::vector<int>{9124}) << c.what;
  }
}

TEST_F(CodeFileTest, StackDepthAndPageLimits) {
  // "compiler stack" 2: a third open IF does not fit.
  ASSERT_EQ(CGOpenWorkFile(2), 0);
  reports().clear();
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(dispatch({18}), 0);
  EXPECT_EQ(dispatch({18}), 0);
  EXPECT_EQ(dispatch({18}), 5004);
  EXPECT_EQ(reportedCodes(), std::vector<int>{9110});
  RTSStackSetSize(40);

  // A control statement whose node lies beyond page 0.
  reports().clear();
  ASSERT_EQ(start(), 0);
  CMPResetStatementPool();
  std::vector<uint8_t> filler(4064, 0);  // page 0 full
  ASSERT_NE(TRAllocCopy(filler.data(), int32_t(filler.size())), TR_NULL_HANDLE);
  TreePoolHandle h = node(137), out = 0;
  ASSERT_GT(TRHandlePage(h), 0);
  EXPECT_EQ(CMPDispatchStatement(h, 0, &out), 5004);
  EXPECT_EQ(reportedCodes(), std::vector<int>{9127});

  // A statement with a pool page above 4088 bytes (one long constant).
  reports().clear();
  ASSERT_EQ(start(), 0);
  CMPResetStatementPool();
  std::vector<uint8_t> text(6000, 'x');
  ASSERT_NE(TRAllocCopy(text.data(), int32_t(text.size())), TR_NULL_HANDLE);
  EXPECT_EQ(CMPDispatchStatement(node(kStatement), 0, &out), 5004);
  EXPECT_EQ(reportedCodes(), std::vector<int>{9135});

  // An entry of an unknown kind.
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(CGEmitEntry(15, 7, 1, 0, 0, nullptr), 9128);
  EXPECT_EQ(dispatch({143}), 0);
}

TEST_F(CodeFileTest, AFailedCompileLeavesTheOldCodeFile) {
  ASSERT_GT(compile({{kStatement}}), 0);
  std::vector<uint8_t> old = file();
  EXPECT_EQ(compile({{18}, {kStatement}}), -1);  // an IF left open
  EXPECT_EQ(file(), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  // Outside a procedure only its start is taken.
  reports().clear();
  EXPECT_EQ(dispatch({143}), 5004);
  EXPECT_EQ(reportedCodes(), std::vector<int>{9124});
}

}  // namespace
