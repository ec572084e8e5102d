// The date and time built-in functions: validity, parts and names (also from
// a language file), $isdate, date and time arithmetic with their carries and
// errors, and the clock routines through the test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "interpreter/builtins/date_functions.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/language_file.h"
#include "temp_dir.h"
#include "vak_home.h"

namespace {

const uint8_t *u(const char *s) { return reinterpret_cast<const uint8_t *>(s); }

// The time that testClock hands out. A test moves the clock by assigning here, and the next clock
// routine sees it. The second member counts microseconds: 990000 is 99 hundredths of a second.
EVClockReading clockNow{0, 0};
EVClockReading testClock() { return clockNow; }

// The local time of a date and time of day.
time_t localTime(int y, int mo, int d, int h, int mi, int s) {
  // tm counts years from 1900 and months from 0, so 9 March 2021 goes in as 121 and 2. With
  // tm_isdst at -1 mktime finds out itself whether summer time holds; a fixed value could move the
  // result by an hour.
  tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return mktime(&t);
}

class DateBuiltins : public VakHomeTest {
 protected:
  void SetUp() override {
    copyBuildMessages();
    configure();
    startErrors();
    clearOutcome();
    LNGResetBuiltIn();
  }
  void TearDown() override {
    EVSetClock(nullptr);
    // The language table outlives a test. Without this reset the names and the February of 28 days
    // that one test loads would show up in the others.
    LNGResetBuiltIn();
  }
};

TEST_F(DateBuiltins, Validity) {
  struct Case {
    int32_t date;
    int valid;
  };
  // The number reads as yyyymmdd with the leading zeros gone: 101 is 1 January of year 0 and
  // valid, while 2020 is month 20, day 20 of year 0 and not. 2100 is no leap year but 2000 is, and
  // the years end at 9999.
  const Case cases[] = {{20200229, 1}, {20190229, 0}, {21000229, 0}, {20000229, 1}, {20200230, 0},
                        {20201301, 0}, {20200100, 0}, {20200431, 0}, {99991231, 1}, {100000101, 0},
                        {101, 1},      {2020, 0},     {-20200101, 0}};
  for (const Case &c : cases) EXPECT_EQ(EVIsValidDate(c.date), c.valid) << c.date;
}

TEST_F(DateBuiltins, PartsAndNames) {
  EXPECT_EQ(BIDatePart(BI_KIND_YEAR, 20210309), 2021);
  EXPECT_EQ(BIDatePart(BI_KIND_MONTH, 20210309), 3);
  EXPECT_EQ(BIDatePart(BI_KIND_DAY, 20210309), 9);
  // Times are hhmmsscc, so 10203099 is 10:20:30 and 99 hundredths.
  EXPECT_EQ(BIDatePart(BI_KIND_HOURS, 10203099), 10);
  EXPECT_EQ(BIDatePart(BI_KIND_MINUTES, 10203099), 20);
  EXPECT_EQ(BIDatePart(BI_KIND_SECONDS, 10203099), 30);
  EXPECT_EQ(BIDatePart(BI_KIND_TICKS, 10203099), 99);
  // Weekdays count from Sunday as 1 to Saturday as 7.
  EXPECT_EQ(BIDatePart(BI_KIND_WEEKDAY, 20200105), 1);
  EXPECT_EQ(BIDatePart(BI_KIND_WEEKDAY, 20200111), 7);
  int16_t n = 0;
  const char *name = BIDateName(BI_KIND_DAYNAME, 20200105, &n);
  EXPECT_EQ(std::string(name, size_t(n)), "Sunday");
  // Month 13 has no name; the caller gets a placeholder text, not a null pointer.
  name = BIDateName(BI_KIND_MONTHNAME, 20201301, &n);
  EXPECT_EQ(std::string(name, size_t(n)), "?month?");
  name = EVMonthName(9, &n);
  EXPECT_EQ(std::string(name, size_t(n)), "September");
}

TEST_F(DateBuiltins, NamesAndMonthLengthsFromTheLanguageFile) {
  std::string image(reinterpret_cast<const char *>(LNGImage()), LNG_IMAGE_SIZE);
  // Overwrites one entry of the table: twelve bytes of name padded with zeros, then the length as
  // a 16-bit number, low byte first. The name may have at most 12 characters, as the length is
  // taken before any cut.
  auto put = [&](size_t at, const char *name) {
    std::string f(name);
    f.resize(12, '\0');
    image.replace(at, 12, f);
    image[at + 12] = char(std::strlen(name));
    image[at + 13] = 0;
  };
  put(LNG_OFF_DAYS, "Sonntag");
  // Month entries are found by the month's number, so March is entry 3, whereas the days begin
  // with Sunday in entry 0.
  put(LNG_OFF_MONTHS + 16 * 3, "Maerz");
  image[LNG_OFF_MONTHS + 16 * 2 + 14] = 28;  // February of 28 days
  std::string version("5.1.00");
  // Padded to the field's full ten bytes, so that the replacement leaves the length of the image
  // and the offsets behind it as they are.
  version.resize(10, '\0');
  image.replace(LNG_OFF_VERSION, 10, version);
  TempDir dir;
  std::string path = dir.write("lang.vak", image);
  ScopedEnv env("VAKLANG", path.c_str());
  LNGLoadFile();
  int16_t n = 0;
  const char *name = BIDateName(BI_KIND_DAYNAME, 20200105, &n);
  EXPECT_EQ(std::string(name, size_t(n)), "Sonntag");
  name = BIDateName(BI_KIND_MONTHNAME, 20200315, &n);
  EXPECT_EQ(std::string(name, size_t(n)), "Maerz");
  EXPECT_EQ(EVIsValidDate(20200229), 0);  // the table's days of the month hold
  double out = 0;
  // The day is cut to the table's length of the target month: 31 January gives the 28th here,
  // though 2020 is a leap year.
  EXPECT_EQ(BIAddToDate(BI_KIND_ADDMONTHS, 20200131, 1, &out), 1);
  EXPECT_EQ(out, 20200228);
}

TEST_F(DateBuiltins, IsDate) {
  struct Case {
    const char *text;
    int result;
  };
  // Blanks around the digits are allowed. "11" fails as month 0, and nine digits give a year
  // beyond 9999.
  const Case cases[] = {{"20200230", 0}, {"2020", 0}, {"20200229", 1}, {"  20200229 ", 1}, {"101", 1},
                        {"11", 0},       {"202002290", 0}, {"2020.229", 0}, {"abc", 0},      {"", 0}};
  for (const Case &c : cases) EXPECT_EQ(BIIsDate(u(c.text), int(std::strlen(c.text))), c.result) << c.text;
}

TEST_F(DateBuiltins, DateArithmetic) {
  struct Case {
    int kind;
    double date, count;
    // What BIAddToDate returns. It is 0 for the date 0, which raises nothing; a refused date still
    // returns 1, with 0 as its result and the error raised.
    int valued;
    double out;
    int error;
  };
  // A day beyond the target month becomes its last day: 29 February 2096 plus 4 years is 28
  // February 2100. The count is rounded, not cut: 11.5 months from January 2020 reach January
  // 2021.
  const Case cases[] = {
      {BI_KIND_ADDMONTHS, 20200131, 1, 1, 20200229, 0},  {BI_KIND_ADDMONTHS, 20190131, 1, 1, 20190228, 0},
      {BI_KIND_ADDMONTHS, 20200115, -13, 1, 20181215, 0}, {BI_KIND_ADDMONTHS, 20201215, 1, 1, 20210115, 0},
      {BI_KIND_ADDMONTHS, 20200115, -1, 1, 20191215, 0},  {BI_KIND_ADDMONTHS, 20200115, 11.5, 1, 20210115, 0},
      {BI_KIND_ADDYEARS, 20200229, 1, 1, 20210228, 0},    {BI_KIND_ADDYEARS, 20960229, 4, 1, 21000228, 0},
      {BI_KIND_ADDYEARS, 0, 1, 0, 0, 0},                  {BI_KIND_ADDYEARS, 99990101, 1, 1, 0, 5509},
      {BI_KIND_ADDDAYS, 20201231, 1, 1, 20210101, 0},     {BI_KIND_ADDDAYS, 20200301, -1, 1, 20200229, 0},
      {BI_KIND_ADDWEEKS, 20200101, 2, 1, 20200115, 0},    {BI_KIND_ADDDAYS, 20201301, 1, 1, 0, 5509},
      {BI_KIND_ADDMONTHS, 20201232, 1, 1, 0, 5509},
  };
  for (const Case &c : cases) {
    clearOutcome();
    // Starts at a value that no case expects, so the 0 of a refused date must really have been
    // written by the call.
    double out = -1;
    EXPECT_EQ(BIAddToDate(c.kind, c.date, c.count, &out), c.valued) << c.kind << ' ' << c.date;
    if (c.valued) {
      EXPECT_EQ(out, c.out) << c.kind << ' ' << c.date << ' ' << c.count;
    }
    EXPECT_EQ(lastRaised(), c.error) << c.kind << ' ' << c.date;
  }
}

TEST_F(DateBuiltins, TimeArithmeticCarriesBothWays) {
  struct Case {
    int kind;
    int32_t time;
    double count;
    int32_t out;
    int error;
  };
  // The result wraps within the day and carries no date: 23:59:59 plus a minute is 00:00:59, or
  // 5900, and 8640000 hundredths are a whole day. Hour 24, minute 60, second 60 and negative times
  // are refused.
  const Case cases[] = {
      {BI_KIND_ADDMINUTES, 23595900, 1, 5900, 0},      {BI_KIND_ADDTICKS, 10203099, 1, 10203100, 0},
      {BI_KIND_ADDTICKS, 10203000, -1, 10202999, 0},   {BI_KIND_ADDSECONDS, 10205959, 1, 10210059, 0},
      {BI_KIND_ADDSECONDS, 0, -1, 23595900, 0},        {BI_KIND_ADDHOURS, 22000000, 5, 3000000, 0},
      {BI_KIND_ADDHOURS, 1000000, -2, 23000000, 0},    {BI_KIND_ADDMINUTES, 10000000, -61, 8590000, 0},
      {BI_KIND_ADDTICKS, 0, 8640000, 0, 0},            {BI_KIND_ADDMINUTES, 24000000, 1, 0, 5511},
      {BI_KIND_ADDMINUTES, 10600000, 1, 0, 5511},      {BI_KIND_ADDSECONDS, 10006000, 1, 0, 5511},
      {BI_KIND_ADDHOURS, -1, 1, 0, 5511},
  };
  for (const Case &c : cases) {
    clearOutcome();
    // A refused time also returns 0, which is midnight as well; only the error code checked next
    // tells the two apart.
    EXPECT_EQ(BIAddToTime(c.kind, c.time, c.count), c.out) << c.kind << ' ' << c.time << ' ' << c.count;
    EXPECT_EQ(lastRaised(), c.error) << c.kind << ' ' << c.time;
  }
}

TEST_F(DateBuiltins, ClockRoutinesReadTheTestClock) {
  EVSetClock(testClock);
  clockNow = EVClockReading{localTime(2021, 3, 9, 23, 59, 59), 990000};
  EXPECT_EQ(EVDateInt(), 20210309);
  EXPECT_EQ(EVTimeOfDayInt(), 235959);
  uint8_t store[9] = {};
  // The descriptor points behind the state byte, which EVToday sets at store[0]. A date is stored
  // as an eight-byte double.
  ValueDescriptor date{VAL_DATE, 0, 0, 8, store + 1};
  EVToday(&date);
  EXPECT_EQ(store[0], VAL_STATE_VALUE);
  EXPECT_EQ(BYTGetDoubleLE(store + 1), 20210309);
  // Midnight passes between two readings of one statement.
  clockNow = EVClockReading{localTime(2021, 3, 10, 0, 0, 0), 50000};
  EVToday(&date);
  EXPECT_EQ(BYTGetDoubleLE(store + 1), 20210310);
  uint8_t text[9] = {};
  ValueDescriptor time{VAL_ALPHA, 0, 0, 8, text + 1};
  EVTimeNow(&time);
  EXPECT_EQ(text[0], VAL_STATE_VALUE);
  // As text the time has all eight digits with leading zeros and no terminator, hence the explicit
  // length. 50000 microseconds are 5 hundredths.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), 8), "00000005");
  clockNow = EVClockReading{localTime(2021, 3, 10, 9, 5, 7), 123456};
  EVTimeNow(&time);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), 8), "09050712");
  uint8_t number[9] = {};
  ValueDescriptor asDouble{VAL_DOUBLE, 0, 0, 8, number + 1};
  EVTimeNow(&asDouble);
  // The same reading as a number loses its leading zero.
  EXPECT_EQ(BYTGetDoubleLE(number + 1), 9050712);
}

}  // namespace
