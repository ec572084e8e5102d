// The gateway's start and stop, its default parameter value and the hooks
// through which the dictionary and the compiler reach it.
#include "compiler/compiler_hooks.h"
#include "dictionary/dictionary_hooks.h"
#include "gateway_fixture.h"
#include "runtime/start/options.h"

// Checks what a start of the gateway builds, what a stop leaves behind, and how the dictionary and
// the compiler reach the server table. SQLInit fills the table from the alias file, SQLTerminate
// empties it and may be called again, and a later SQLInit rebuilds it. The lookups of the other
// modules find a server only once SQLInstallHooks has run.
TEST_F(GatewayTest, DefaultsKeepAVarcharOfTheParameterSize) {
  configure("parameter size 300\n");
  SQLInitDefaults();
  const ValueDescriptor &d = SQLState().parameterDefault;
  EXPECT_EQ(d.type, 33);
  EXPECT_EQ(d.length, 300);
  EXPECT_EQ(d.length, CNFNumber(OPT_PARAMETER_SIZE));
}

TEST_F(GatewayTest, TerminateFreesEverythingOnce) {
  writeAliases("20 tarvosk ORA1\n");
  ASSERT_EQ(SQLInit(), 0);
  // One alias line gives four entries, so three are there without the file.
  EXPECT_EQ(SRVEntryCount(), 4);
  SQLTranslation().currentServer = 20;
  SQLTerminate();
  SQLGatewayState &s = SQLState();
  EXPECT_TRUE(s.connection.empty() && s.prefixRange.empty() && s.procedureArea.empty() && s.dialect.empty());
  EXPECT_FALSE(s.started);
  EXPECT_EQ(SRVEntryCount(), 0);
  EXPECT_EQ(SRVDialectOf(1), nullptr);
  // The stop moves the current server from 20 back to 1, as alias 20 no longer exists.
  EXPECT_EQ(SQLTranslation().currentServer, 1);
  SQLTerminate();
  EXPECT_EQ(SRVEntryCount(), 0);
  EXPECT_EQ(SRVLoadDialect(16), 7901) << "no server is known after the stop";
  // A new start builds everything again.
  ASSERT_EQ(SQLInit(), 0);
  EXPECT_EQ(SRVEntryCount(), 4);
  ASSERT_NE(SRVDialectOf(1), nullptr);
}

// The first line still counts: the total is 4, as with a file holding that line alone.
TEST_F(GatewayTest, BadAliasFileIsRaisedAndTheStartGoesOn) {
  writeAliases("20 tarvosk ORA1\n23 oracle X\n");
  clearOutcome();
  EXPECT_EQ(SQLInit(), 0);
  EXPECT_EQ(lastRaised(), 8229);
  EXPECT_EQ(SRVEntryCount(), 4);
  EXPECT_NE(SRVDialectOf(1), nullptr);
}

namespace {

class GatewayHooksTest : public GatewayTest {
 protected:
  // Clears the hooks that SQLInstallHooks set, so the next test starts without a gateway behind
  // them.
  void TearDown() override {
    DDHooks() = DictionaryHooks();
    CMPHooks() = CompilerHooks();
    GatewayTest::TearDown();
  }
};

}  // namespace

TEST_F(GatewayHooksTest, DictionaryAndCompilerReachTheServerTable) {
  ASSERT_EQ(SQLInit(), 0);
  uint8_t number = 0;
  char server[SRV_NAME_MAX + 1] = {};
  // Without a gateway nothing is known.
  EXPECT_EQ(DDFindServerAlias(0, "tarvosk", server, &number), 7901);
  // A failed lookup still writes the number: it was 0 and is now 1.
  EXPECT_EQ(number, 1);
  EXPECT_EQ(CMPFindServerAlias(0, "tarvosk", server, &number), 7901);
  EXPECT_EQ(CMPLoadDialect(16), 7901);
  clearOutcome();
  // This call answers 0 for an unknown server and raises 7901 instead of returning it.
  EXPECT_EQ(CMPIsAgentServer(15), 0);
  EXPECT_EQ(lastRaised(), 7901);
  clearOutcome();
  EXPECT_EQ(DDIsAgentServer(15), 0);
  EXPECT_EQ(lastRaised(), 7901);

  SQLInstallHooks();
  EXPECT_EQ(DDFindServerAlias(0, "TARVOSK", server, &number), 0);
  EXPECT_EQ(number, 16);
  EXPECT_STREQ(server, "tarvosk");
  EXPECT_EQ(CMPFindServerAlias(0, "rizuvav", server, &number), 0);
  EXPECT_EQ(number, 15);
  EXPECT_EQ(DDIsAgentServer(15), 1);
  EXPECT_EQ(CMPIsAgentServer(1), 0);
  EXPECT_EQ(CMPLoadDialect(1), 7901);
  TempDir cpi;
  // The dialect file is looked for in the directory SQLCPI names, so the variable and the file
  // must be in place before the load.
  ScopedEnv sqlcpi("SQLCPI", cpi.path().c_str());
  cpi.write("tarvosk.sql", "tarvosk\n1|0|||1|0|1\n");
  EXPECT_EQ(CMPLoadDialect(16), 0);
  EXPECT_NE(SRVDialectOf(16), nullptr);
}
