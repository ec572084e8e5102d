// The JDBC date map: reading "mapdate.cfg" from the current directory and
// the rewriting of dates and literals through it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/jdbc/jdb_datemap.h"
#include "temp_dir.h"

namespace {

struct ReadCase {
  const char *file;  // null: no file
  int32_t result;
  size_t entries;
};

class DateMapTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedChdir cd{dir.path()};
  int32_t readMap(const char *text) {
    if (text) dir.write(JDB_DATE_MAP_FILE, text);
    return JDBReadDateMap();
  }
  std::string literal(const char *digits, bool isNull) {
    char text[13] = {};
    std::strncpy(text, digits, 12);
    int n = JDBDateLiteral(text, isNull);
    EXPECT_EQ(size_t(n), std::strlen(text));
    return text;
  }
};

TEST_F(DateMapTest, ReadsLinesAndRejectsFaultyOnes) {
  const ReadCase cases[] = {
      {nullptr, 0, 0},
      {"% only a comment\n   \n\t%x\n", 0, 0},
      {"19000101;1900-01-01 % trailing comment\n", 0, 1},
      {"19000101 1900-01-01\n", JDB_ERR_DATE_MAP, 0},
      {"20200101;2020-01-01\n19000101\n20210101;2021-01-01\n", JDB_ERR_DATE_MAP, 1},
      {"190001011;1900-01-01\n", JDB_ERR_DATE_MAP, 0},  // nine characters
      {"1900x101;1900-01-01\n", JDB_ERR_DATE_MAP, 0},
      {"19000101;1900'01-01\n", JDB_ERR_DATE_MAP, 0},   // no quote reaches a literal
      {"19000101;1900-01-01\r20000101;2000-01-01\n", 0, 1},  // the rest after CR is dropped
      {"a;b", JDB_ERR_DATE_MAP, 0},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    if (!c.file) std::remove(dir.file(JDB_DATE_MAP_FILE).c_str());
    EXPECT_EQ(readMap(c.file), c.result);
    EXPECT_EQ(JDBDateMap().size(), c.entries);
  }
}

TEST_F(DateMapTest, FormsOfTheParts) {
  ASSERT_EQ(readMap("991231;\n ; 1900-01-01\n20201231 ; 2020-12-31-123456789\n"), 0);
  ASSERT_EQ(JDBDateMap().size(), 3u);
  EXPECT_STREQ(JDBDateMap()[0].agent, "0099-12-31");
  EXPECT_EQ(JDBDateMap()[0].value, 991231.0);
  EXPECT_STREQ(JDBDateMap()[0].server, JDB_NULL_DATE);
  EXPECT_STREQ(JDBDateMap()[1].agent, JDB_NULL_DATE);
  EXPECT_EQ(JDBDateMap()[1].value, 0.0);
  EXPECT_STREQ(JDBDateMap()[2].server, "2020-12-31-1");  // cut to 12
}

TEST_F(DateMapTest, LiteralsAndNull) {
  ASSERT_EQ(readMap(nullptr), 0);
  EXPECT_EQ(literal("19991231", false), "'1999-12-31'");
  EXPECT_EQ(literal("991231", false), "'0099-12-31'");

  ASSERT_EQ(readMap(" ; 1900-01-01\n"), 0);
  EXPECT_EQ(literal("", true), "'1900-01-01'");
  EXPECT_EQ(literal("19991231", false), "'1999-12-31'");

  ASSERT_EQ(readMap("19000101;\n"), 0);
  EXPECT_EQ(literal("19000101", false), "NULL");
  EXPECT_TRUE(JDBDateMapsToNull(19000101.0));
  EXPECT_FALSE(JDBDateMapsToNull(19000102.0));

  // The map copies the server form as it is: a short one gives a short literal.
  ASSERT_EQ(readMap("0;9\n"), 0);
  EXPECT_EQ(literal("0", false), "'9'");
}

// Date variables in a started interface's arena.
class DateMapArenaTest : public DateMapTest {
 protected:
  void SetUp() override {
    uint8_t *status = nullptr;
    ASSERT_EQ(CPIInit(8192, &status), 0);
  }
  void TearDown() override { CPIFreeArena(); }
  // A variable descriptor at 1000 with its text at 1100 and, when
  // withIndicator, its indicator at 1200.
  int32_t variable(const char *text, int16_t indicator, bool withIndicator) {
    CPIPut32(1000 + CPI_V_DATA, 1100);
    CPIPut32(1000 + CPI_V_INDICATOR, withIndicator ? 1200 : 0);
    std::memset(CPIAt(1100, 16), 0, 16);
    std::memcpy(CPIAt(1100, 11), text, std::strlen(text) + 1);
    CPIPut16(1200, indicator);
    return 1000;
  }
  std::string text() { return reinterpret_cast<const char *>(CPIAt(1100, 11)); }
};

TEST_F(DateMapArenaTest, NoFileLeavesDatesAlone) {
  ASSERT_EQ(readMap(nullptr), 0);
  JDBDateToServer(variable("1999-12-31", 0, true));
  EXPECT_EQ(text(), "1999-12-31");
  JDBDateToServer(variable("", -1, true));
  EXPECT_EQ(CPIGet16(1200), -1);
}

TEST_F(DateMapArenaTest, BothDirectionsFirstLineWins) {
  ASSERT_EQ(readMap(" ; 1900-01-01\n20000101;2000-01-01\n20000101;1999-01-01\n19990101;2000-01-01\n"), 0);
  JDBDateToServer(variable("", -1, true));
  EXPECT_EQ(text(), "1900-01-01");
  EXPECT_EQ(CPIGet16(1200), 0);
  JDBDateToServer(variable("2000-01-01", 0, true));
  EXPECT_EQ(text(), "2000-01-01");
  JDBDateFromServer(variable("2000-01-01", 0, true));
  EXPECT_EQ(text(), "2000-01-01");  // the first line with that server form
  JDBDateFromServer(variable("1900-01-01", 0, true));
  EXPECT_EQ(CPIGet16(1200), -1);
  // Without an indicator the text changes and nothing else is written.
  JDBDateFromServer(variable("1999-01-01", 7, false));
  EXPECT_EQ(text(), "2000-01-01");
  EXPECT_EQ(CPIGet16(1200), 7);
}

}  // namespace
