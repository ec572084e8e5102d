// Fixture of the statement-execution tests: the transaction tests' database
// folder with the real multi-user and transaction layers started, a tree
// pool, the executor's hooks installed and its state reset, a program
// running from a file (so that a statement can be read again), and a test
// handler for ADD (code 2) that writes block 0 of a database file in the statement's
// transaction and, for its first `failures` runs, makes the statement a
// deadlock victim through the layer's own abort.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../storage/tx_fixture.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "compiler/program_context.h"
#include "interpreter/statement_exec.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/tree_pool.h"
#include "dictionary/users/user_login.h"

class ExecTest : public TxTest {
 protected:
  ProgramContext program;
  TextChannel source;

  static int &attempts() {
    static int n = 0;
    return n;
  }
  static int &failures() {
    static int n = 0;
    return n;
  }

  void SetUp() override {
    TxTest::SetUp();
    createFiles({"vak0005"});
    start();
    ASSERT_EQ(startAgent(), 0);
    ASSERT_EQ(TRInitPool(), 0);
    ASSERT_EQ(EVInitSysVars(), 0);
    XSInstallTransactionHooks();
    XSTransactions() = TransactionState();
    XSSettingsDefaults();
    OBJSessionUser().user = 0;
    OBJSessionUser().group = 0;
    attempts() = 0;
    failures() = 0;
    XSTestReplaceHandler(XS_ADD, [](TreePoolHandle, TreePoolHandle *) -> int16_t {
      ++attempts();
      touchBlockZero("vak0005", false);
      if (attempts() <= failures()) MUAbortTransaction();
      return XS_GROUP1;
    });
    std::string path = db.write("prog.vak", "ADD\n");
    ASSERT_EQ(CHNOpen(path.c_str(), CHN_READ, &source), 0);
    program.source = &source;
    RTRunner().current = &program;
  }

  void TearDown() override {
    RTRunner().current = nullptr;
    CHNClose(&source);
    XSTestReplaceHandler(XS_ADD, nullptr);
    XSCleanup();
    MUExecutor() = MUExecutorHooks();
    XSSettings() = OutputSettings();
    TxTest::TearDown();
  }

  // A statement {code, 511, operand} run as the compiler hands it over.
  static int16_t run(int16_t code, int16_t operand = 0) {
    const int16_t node[4] = {code, int16_t(TR_NULL_HANDLE), operand, int16_t(TR_NULL_HANDLE)};
    TreePoolHandle h = TRAllocCopy(node, sizeof node);
    EXPECT_NE(h, TR_NULL_HANDLE);
    TRCurrentContext()->statement = h;
    return XSExecuteStatement(h);
  }
  static StmtContext *ctx() { return TRCurrentContext(); }
  static char inTransaction() { return XSTransactionState(); }
};
