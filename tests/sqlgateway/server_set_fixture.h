// Test fixture of the server-part analysis and the SQL writers: the set
// fixture of the compiler's tests (local Emp, Dept, Loc, variables v1 and
// t1) and, on server 20 (alias "PG1" of "tarvosk"), the entity sets
//   Cust: id int (pkey index), name char 10, city char 8
//   Ord:  no longint (unique index), custid int, amount numeric 8.2,
//         odate date, note varchar 40
// (null mode word "no ", mode 1: nulls allowed; "yes", mode 2: none)
// with server table names "customers" and "orders" (owner "sales" for
// Cust), the gateway started with that alias and the dialect of server 20
// loaded: the shipped one of the build's home when it is there, else the
// small test dialect below (TestDialectText). compile() runs one statement
// through the real compiler; the gateway's analysis hooks are installed.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "compiler/builders/stored_expressions.h"
#include "dictionary/dictionary_hooks.h"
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

// The small dialect the fixture loads while the home has none: operands,
// arithmetic, comparisons, AND, OR, NOT, IS NULL and a few functions; the
// modulus (85) has an entry that the server cannot evaluate.
inline const char *TestDialectText() {
  return "tarvosk|test dialect\n"
         "1|0|||1|0|1\n"
         "0|0|Y|Y|\n1|0|Y|Y|\n2|0|N|Y|\n3|0|N|Y|\n4|0|Y|Y|\n5|0|Y|Y|\n6|0|Y|Y|\n7|0|Y|Y|\n"
         "8|0|Y|Y|\n9|0|Y|Y|\n10|0|Y|Y|\n11|0|Y|Y|\n12|0|Y|Y|\n13|0|Y|Y|\n14|0|Y|Y|\n"
         "20|2|Y|Y|(#1 + #2)\n21|2|Y|Y|(#1 - #2)\n22|2|Y|Y|(#1 * #2)\n23|2|Y|Y|(#1 / #2)\n"
         "40|2|Y|Y|#1 < #2\n41|2|Y|Y|#1 > #2\n42|2|Y|Y|#1 <= #2\n43|2|Y|Y|#1 >= #2\n"
         "44|2|Y|Y|#1 = #2\n45|2|Y|Y|#1 <> #2\n46|2|Y|Y|#1 LIKE #2\n47|2|Y|Y|#1 IN #2\n"
         "60|2|Y|Y|(#1 AND #2)\n61|2|Y|Y|(#1 OR #2)\n"
         "70|2|Y|Y|POSITION(#1 IN #2)\n75|2|Y|Y|CASE WHEN #2 THEN #1 END\n85|2|Y|N|\n86|2|Y|Y|LEFT(#1, #2i)\n"
         "121|1|Y|Y|(- #1)\n122|1|Y|Y|(NOT #1)\n123|1|Y|Y|#1 IS NULL\n124|1|Y|Y|TRIM(#1)\n"
         "128|1|Y|Y|UPPER(#1)\n"
         "210|3|Y|Y|#1 BETWEEN #2 AND #3\n240|-1|Y|Y|COALESCE(#1, #n)\n244|-1|Y|Y|CONCAT(#1, #n)\n"
         "245|-1|Y|Y|(#1, #n)\n257|-1|N|Y|#1\n";
}

class ServerSetTest : public SetTest {
 protected:
  static constexpr int kServer = 20;
  TempDir cpi;
  ScopedEnv sqlcpi{"SQLCPI", cpi.path().c_str()};
  DictObject *cust = nullptr, *ord = nullptr;
  // Whether the dialect came from the build's home.
  bool shippedDialect = false;

  void SetUp() override {
    savedCompilerHooks_ = CMPHooks();
    savedInterpreterHooks_ = XSHooks();
    SetTest::SetUp();
    if (HasFatalFailure()) return;
    home.write(SRV_ALIAS_FILE, "20 tarvosk PG1\n");
    std::string shipped = std::string(VAK_TEST_HOME_DIR) + "/tarvosk.sql";
    shippedDialect = std::ifstream(shipped).good();
    cpi.write("tarvosk.sql", shippedDialect ? TempDir::read(shipped) : std::string(TestDialectText()));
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
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(set, 2, &code);
    ASSERT_NE(s, nullptr);
    s->record[SR_SERVER] = uint8_t(server);
    for (auto [offset, text] : {std::pair<int, std::string>{SQL_OWNER_NAME_AT, owner}, {SQL_TABLE_NAME_AT, table}}) {
      if (text.empty()) continue;
      RecordAddress at;
      ASSERT_EQ(DDAddAuxRecord(s, &at, reinterpret_cast<const uint8_t *>(text.data()), int(text.size())), 0);
      RAPut(s->record + offset, at);
    }
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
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
