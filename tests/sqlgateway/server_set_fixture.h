// Test fixture of the server-part analysis and the SQL writers: the set
// fixture of the compiler's tests (local Emp, Dept, Loc, variables v1 and
// t1) and, on server 20 (alias "PG1" of "tarvosk"), the entity sets
//   Cust: id int (pkey index), name char 10, city char 8
//   Ord:  no longint (unique index), custid int, amount numeric 8.2,
//         odate date, note varchar 40
// (null mode word "no ", mode 1: nulls allowed; "yes", mode 2: none)
// with server table names "customers" and "orders" (owner "sales" for
// Cust), the gateway started with that alias and the shipped dialect of the
// build's home loaded for server 20. compile() runs one statement through
// the real compiler; the gateway's hooks, with the analysis, are installed.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "compiler/builders/stored_expressions.h"
#include "dictionary/dictionary_hooks.h"
#include "server_object.h"
#include "set_fixture.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/sql_object_names.h"
#include "sqlgateway/sql_translation.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/servers/srv_table.h"
#include "interpreter/interpreter_hooks.h"
#include "storage/records/record_address.h"
#include "test_paths.h"

class ServerSetTest : public SetTest {
 protected:
  static constexpr int kServer = 20;
  TempDir cpi;
  ScopedEnv sqlcpi{"SQLCPI", cpi.path().c_str()};
  DictObject *cust = nullptr, *ord = nullptr;
  // Whether the build's home holds the shipped dialect.
  bool shippedDialect = false;

  void SetUp() override {
    savedCompilerHooks_ = CMPHooks();
    savedInterpreterHooks_ = XSHooks();
    SetTest::SetUp();
    if (HasFatalFailure()) return;
    home.write(SRV_ALIAS_FILE, "20 tarvosk PG1\n");
    std::string shipped = std::string(VAK_TEST_HOME_DIR) + "/tarvosk.sql";
    shippedDialect = std::ifstream(shipped).good();
    ASSERT_TRUE(shippedDialect) << shipped;
    cpi.write("tarvosk.sql", TempDir::read(shipped));
    ASSERT_EQ(SQLInit(), 0);
    SQLInstallHooks();
    installDumps();
    ASSERT_EQ(SRVLoadDialect(kServer), 0);
    DictObject *r = root();
    FieldSpec custName = DWField("name", "char    ", 10);
    ASSERT_EQ(DWEntitySet("Cust", r,
                          {DWField("id", "int     ", 0, "pkey  "), custName, DWField("city", "char    ", 8)}, 50,
                          &cust),
              0);
    ASSERT_EQ(DWEntitySet("Ord", r,
                          {nonNull(DWField("no", "longint ", 0, "unique")), DWField("custid", "int     "),
                           DWField("amount", "numeric ", 8, "no    ", 2), DWField("odate", "date    "),
                           DWField("note", "varchar ", 40)},
                          500, &ord),
              0);
    onServer(cust, kServer, "sales", "customers");
    onServer(ord, kServer, "", "orders");
    clearOutcome();
  }
  void TearDown() override {
    SQLTerminate();
    SQLAnalysis() = ServerAnalysis();
    SetTest::TearDown();
    CMPHooks() = savedCompilerHooks_;
    XSHooks() = savedInterpreterHooks_;
  }

  // Puts an entity set on a server, with an owner and a table name ("" none).
  static void onServer(DictObject *set, int server, const std::string &owner, const std::string &table) {
    SQLTestOnServer(set, server, owner, table);
  }

  // Makes a field of a set derived (virtual): its definition is the
  // expression, built over the set as the definition's first item.
  static void derive(DictObject *set, const char *name, TreePoolHandle expression) {
    DDHooks().storeExpression = FCStoreExpression;
    DictObject *f = field(set, name);
    ASSERT_NE(f, nullptr);
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(f, 2, &code);
    ASSERT_NE(s, nullptr);
    s->record[FD_VIRTUAL] = 1;
    ASSERT_EQ(DDListCreate(s, s->record + FD_RECORD_LIST, 2), 0);
    ASSERT_EQ(DDListClose(s->record + FD_RECORD_LIST), 0);
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
    ASSERT_EQ(DIRSetMembers(f, expression, nullptr, 0), 0);
  }
  // A reference to a field of a set at a table position of context 0.
  static TreePoolHandle ref(DictObject *set, const char *name, int position = 0) {
    return CMPFieldRefNode(field(set, name), 0, position);
  }

  // Runs one statement through the real compiler, as the statement loop
  // does; the parser's result.
  int compile(const std::string &text) { return run({text}); }

 private:
  CompilerHooks savedCompilerHooks_;
  InterpreterHooks savedInterpreterHooks_;
};
