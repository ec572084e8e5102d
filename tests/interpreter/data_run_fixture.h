// Fixture of the in-process tests of the data statements: the compiler's
// set-description fixture (Emp: name char 10 with a unique index, deptcode
// char 3, age int; Dept; Loc) with records added by the fixture writer,
// every statement compiled by the real parser and run at once by the
// statement executor with the set and data handlers installed, the set
// work file of the test's own, and the output channel a file the test
// reads back. Settings the SET statement will change are set directly.
#pragma once
#include <map>
#include <string>
#include <vector>

// The compiler's fixture is named SetTest, as is the set-evaluation
// fixture of this folder: it takes another name here, so that the two
// classes never meet in one binary.
#define SetTest CompilerSetTest
#include "../compiler/set_fixture.h"
#undef SetTest
#include "interpreter/dml/dml_handlers.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/output_settings.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sys_vars.h"
#include "temp_dir.h"

class DataRunTest : public CompilerSetTest {
 protected:
  std::string outputPath;

  void SetUp() override {
    CompilerSetTest::SetUp();
    ASSERT_EQ(EVInitSysVars(), 0);
    XSSettingsDefaults();
    ASSERT_EQ(XSSetFileCreate(), 0);
    XSInstallSetHooks();
    CMPHooks().executeStatement = [](TreePoolHandle h) {
      TreePoolHandle out = TR_NULL_HANDLE;
      XSMemberCounter() = 0;
      XSExec(h, &out);
      return int16_t(0);
    };
    outputPath = db.path() + "/list.out";
    ASSERT_EQ(XSOpenOutput(outputPath.c_str(), CHN_WRITE, &RTOutputChannel(), false, nullptr), 0);
    TRCurrentContext()->user = 0;
    TRCurrentContext()->group = 0;
  }
  void TearDown() override {
    CHNClose(&RTOutputChannel());
    XSSetTableClear();
    XSSetFileRelease();
    XSSettingsDefaults();
    CompilerSetTest::TearDown();
  }

  void add(const std::map<std::string, std::string> &values) { ASSERT_EQ(DWAddRecord(emp, values), 0); }
  // Runs one statement; the code it left in the statement context.
  int statement(const std::string &text) {
    TRCurrentContext()->errorCode = 0;
    run({text});
    return TRCurrentContext()->errorCode;
  }
  // The lines written to the output channel since the last call.
  std::vector<std::string> lines() {
    CHNFlush(&RTOutputChannel());
    std::string all = TempDir::read(outputPath);
    std::string text = all.substr(read_ < all.size() ? read_ : all.size());
    read_ = all.size();
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
      at = end + 1;
    }
    return out;
  }
  static int32_t memberCount() { return EVCellInt32(SV_MEMBER_COUNT); }

 private:
  size_t read_ = 0;
};
