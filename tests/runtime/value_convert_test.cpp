// Conversion between value types: parsing, rounding, overflow, padding,
// counted text, packed decimal, dates and date-time texts, states and scales.
#include <cmath>

#include "runtime/start/fast_paths.h"
#include "value_fixture.h"

using ConvertTest = ValueTest;

// The target has two decimals, so "12.50" is stored as 1250. Blanks between digits are skipped ("1
// 234" is 1234, stored as 123400), and a second minus does not cancel the first ("--5" is -5). A
// sign after the last digit is an error, while a blank text is a plain 0. A failed text also
// stores 0 and keeps the value state, so only the status tells the two apart.
TEST_F(ConvertTest, ParsesNumericTextIntoScaledLongint) {
  struct Case {
    const char *text;
    int32_t want;
    int16_t error;
  } cases[] = {
      {"  12.50", 1250, 0}, {"1 234", 123400, 0}, {"-5", -500, 0}, {"+5", 500, 0},   {".5", 50, 0},
      {"-.25", -25, 0},     {"0-5", -500, 0},    {"5-", 0, 5502},  {"1.2.3", 0, 5502}, {"12a", 0, 5502},
      {"   ", 0, 0},        {"", 0, 0},          {"1.2  ", 120, 0}, {"--5", -500, 0},  {"5+", 0, 5502},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Val src = Text(c.text);
    Val dst = Target(VAL_LONGINT, 2);
    VALConvert(src.p(), dst.p());
    EXPECT_EQ(dst.d.state, VAL_STATE_VALUE);
    EXPECT_EQ(dst.i32(), c.want);
    EXPECT_EQ(VALLastError(), c.error);
  }
}

// In mode 0 the caller learns of a bad text from the return value alone: neither VALLastError()
// nor the context is set. Mode 1, used at the end, returns the same 5502 and records it as well.
TEST_F(ConvertTest, ParseNumberModes) {
  uint8_t out[8];
  ValueDescriptor target{VAL_DOUBLE, 0, 0, 8, out};
  // Mode 0: an empty text is 5502 but nothing is recorded; a bad character neither.
  Val empty = Text("   ");
  EXPECT_EQ(VALParseNumber(empty.p(), &target, 0), 5502);
  Val bad = Text("1x");
  EXPECT_EQ(VALParseNumber(bad.p(), &target, 0), 5502);
  EXPECT_EQ(VALLastError(), 0);
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
  // Mode 0 copies a null state and stops.
  Val nul = Text("12");
  // The text itself is a valid number, so the null state of the target can only come from the
  // state of the source.
  nul.d.state = VAL_STATE_NULL;
  EXPECT_EQ(VALParseNumber(nul.p(), &target, 0), 0);
  EXPECT_EQ(target.state, VAL_STATE_NULL);
  // The value and its decimals: the nearest double to the text.
  Val good = Text("1.005");
  EXPECT_EQ(VALParseNumber(good.p(), &target, 0), 0);
  EXPECT_EQ(BYTGetDoubleLE(out), 1.005);
  EXPECT_EQ(target.scale, 3);
  // A bad text keeps its minus sign on the 0.
  Val negBad = Text("-1x");
  EXPECT_EQ(VALParseNumber(negBad.p(), &target, 1), 5502);
  // -0.0 compares equal to 0.0, so only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(BYTGetDoubleLE(out)));
  EXPECT_EQ(VALLastError(), 5502);
}

// The switch decides whether a conversion error reaches the context. With it off, 5502 stays in
// VALLastError() only; with it on, errorCode is set too. The target becomes 0 in the end either
// way.
TEST_F(ConvertTest, StrictConversionRaisesAndCanBeTurnedOff) {
  Val src = Text("abc");
  Val dst = Target(VAL_LONGINT, 0);
  VALSetStrictConversion(0);
  VALConvert(src.p(), dst.p());
  EXPECT_EQ(VALLastError(), 5502);
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
  VALSetStrictConversion(1);
  VALConvert(src.p(), dst.p());
  EXPECT_EQ(TRCurrentContext()->errorCode, 5502);
  EXPECT_EQ(dst.i32(), 0);
}

// Values such as 1.005, 2.675 and 1.15 lie slightly below the written decimal in binary, so plain
// scaling and rounding could give 100 instead of 101. The small push away from zero that
// VALSplitDouble adds to the fraction makes them round as written. The rows with 32767 and
// 2147483647 are the largest values that must still fit.
TEST_F(ConvertTest, RoundsHalfAwayFromZeroThroughTheNudgedFraction) {
  struct Case {
    double value;
    int16_t sourceScale;
    uint8_t type;
    int16_t scale;
    int32_t want;
  } cases[] = {
      {1.005, 3, VAL_LONGINT, 2, 101}, {-1.005, 3, VAL_LONGINT, 2, -101}, {2.5, 1, VAL_INT, 0, 3},
      {-2.5, 1, VAL_INT, 0, -3},       {0.125, 3, VAL_INT, 2, 13},         {1.15, 2, VAL_INT, 1, 12},
      {2.675, 3, VAL_LONGINT, 2, 268}, {32767, 0, VAL_INT, 0, 32767},     {-32767, 0, VAL_INT, 0, -32767},
      {2147483647, 0, VAL_LONGINT, 0, 2147483647}, {0.49, 2, VAL_INT, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    Val src = Dbl(c.value, c.sourceScale);
    Val dst = Target(c.type, c.scale);
    VALConvert(src.p(), dst.p());
    // The target must be read at its own width: an int has two bytes, a longint four.
    EXPECT_EQ(c.type == VAL_INT ? dst.i16() : dst.i32(), c.want);
    EXPECT_EQ(VALLastError(), 0);
    EXPECT_EQ(VALLastOverflow(), 0);
  }
}

// The limit applies to the rounded and scaled number, not to the value given. 32767.5 rounds to
// 32768, 327.68 with two decimals is also 32768, and 1 with six decimals would be 1000000. The int
// range is symmetric, so -32768 is refused although 16 bits could hold it. For a vastint,
// 99999999999999.95 with one decimal rounds up to 10^15 tenths, one more than the largest number
// held.
TEST_F(ConvertTest, OverflowZeroesTheTargetWith5506) {
  struct Case {
    double value;
    uint8_t type;
    int16_t scale;
  } cases[] = {
      {32767.5, VAL_INT, 0}, {-32768, VAL_INT, 0},        {1, VAL_INT, 6},
      {327.68, VAL_INT, 2},  {2147483648.0, VAL_LONGINT, 0}, {1, VAL_LONGINT, 11},
      {1e15, VAL_VASTINT, 0}, {99999999999999.95, VAL_VASTINT, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    Val src = Dbl(c.value, 2);
    Val dst = Target(c.type, c.scale);
    VALConvert(src.p(), dst.p());
    EXPECT_EQ(VALLastOverflow(), 1);
    EXPECT_EQ(VALLastError(), 5506);
    EXPECT_EQ(dst.d.state, VAL_STATE_VALUE);
    // A vastint is kept as a double, hence the third reader.
    double stored = c.type == VAL_INT ? dst.i16() : c.type == VAL_LONGINT ? dst.i32() : dst.dbl();
    EXPECT_EQ(stored, 0.0);
  }
  // The largest vastint is held; a vastint is stored rounded to its decimals.
  Val big = Dbl(999999999999999.0, 0);
  Val vast = Target(VAL_VASTINT, 0);
  VALConvert(big.p(), vast.p());
  EXPECT_EQ(VALLastOverflow(), 0);
  EXPECT_EQ(vast.dbl(), 999999999999999.0);
  Val third = Dbl(1.0 / 3.0, 6);
  Val vast2 = Target(VAL_VASTINT, 4);
  VALConvert(third.p(), vast2.p());
  EXPECT_EQ(vast2.dbl(), 0.3333);
}

// The zero before the decimal point is dropped, so 0.5 with two decimals fits in three characters
// and -0.5 in four. A number that does not fit fills the whole field, with stars in a char and
// zeros in a numeric text; both report 5507 and the overflow flag, so the zeros must not be taken
// for a value.
TEST_F(ConvertTest, FormatsNumbersIntoTexts) {
  struct Case {
    double value;
    int16_t scale;
    uint8_t type;
    int16_t length;
    const char *want;
    int16_t error;
  } cases[] = {
      {0.5, 2, VAL_CHAR, 5, "  .50", 0},
      {-0.5, 2, VAL_CHAR, 5, " -.50", 0},
      {0.5, 2, VAL_CHAR, 3, ".50", 0},
      {-0.5, 2, VAL_CHAR, 4, "-.50", 0},
      {1234567, 0, VAL_CHAR, 5, "*****", 5507},
      {1234567, 0, VAL_NUMTEXT, 5, "00000", 5507},
      {12345, 0, VAL_CHAR, 5, "12345", 0},
      {-1234, 0, VAL_ALPHA, 5, "-1234", 0},
      {-12345, 0, VAL_CHAR, 5, "*****", 5507},
      {2.5, 0, VAL_CHAR, 3, "  3", 0},
      {-2.5, 0, VAL_CHAR, 3, " -3", 0},
      {0.125, 3, VAL_CHAR, 6, "  .125", 0},
      {3.14159, 5, VAL_CHAR, 8, " 3.14159", 0},
      {0.999, 3, VAL_CHAR, 5, " .999", 0},
      {1.5, 1, VAL_CHAR, 25, "                      1.5", 0},  // 22 blanks: right-aligned past 20
      {7, 0, VAL_CHAR, 1, "7", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    Val src = Dbl(c.value, c.scale);
    // The target starts with 9 decimals, a scale no row has in its source, so the check below can
    // tell a replaced scale from one left alone.
    Val dst = Target(c.type, 9, c.length);
    VALConvert(src.p(), dst.p());
    EXPECT_EQ(dst.text(), c.want);
    EXPECT_EQ(VALLastError(), c.error);
    EXPECT_EQ(VALLastOverflow(), c.error ? 1 : 0);
    if (c.type != VAL_NUMTEXT) {
      EXPECT_EQ(dst.d.scale, c.scale);  // a char target takes the source's decimals
    }
  }
}

TEST_F(ConvertTest, FormattingRoundsExactHalvesAwayFromZero) {
  // 0.125 is exact in binary: the standard library would print .12.
  Val dst = Target(VAL_CHAR, 2, 3);
  VALFormatNumber(0.125, dst.p());
  EXPECT_EQ(dst.text(), ".13");
  // "-.13" needs four characters and the field has three.
  VALFormatNumber(-0.125, dst.p());
  EXPECT_EQ(dst.text(), "***");
  Val wide = Target(VAL_CHAR, 0, 4);
  VALFormatNumber(-0.5, wide.p());
  EXPECT_EQ(wide.text(), "  -1");
  // With the switch off an exact half goes to the even neighbour, so 2.5 prints as 2, not 3.
  VALSetHalfAwayFormatting(0);
  VALFormatNumber(2.5, wide.p());
  EXPECT_EQ(wide.text(), "   2");
  // A fraction that rounds up to 1 has no zero to drop.
  VALSetHalfAwayFormatting(1);
  Val five = Target(VAL_CHAR, 2, 5);
  VALFormatNumber(0.999, five.p());
  EXPECT_EQ(five.text(), " 1.00");
}

// Each value is formatted twice into each length, with the fast paths off and then on, and the
// general result is the reference. A change to either path that alters a character, a byte past
// the field or the status fails here.
TEST_F(ConvertTest, WholeNumbersWithoutDecimalsGiveTheTextOfTheGeneralPath) {
  // Besides plain whole numbers the list holds those that a shortcut could get wrong: negative
  // zero, both sides of 10^15, values with a fraction, and numbers that are not finite.
  const double values[] = {0.0,  -0.0,   1.0,    -1.0,   7.0,    42.0,   -99999.0, 123456.0,
                           1e14, -1e14, 999999999999999.0, 1e15, -1e15, 12345678901234567.0, 2.5, -0.5,
                           1e300, std::nan(""), HUGE_VAL, -HUGE_VAL};
  const int16_t lengths[] = {0, 1, 2, 3, 6, 15, 16, 19, 20, 21, 25};
  // The state is global, so it is put back after the loops; the checks are EXPECT, not ASSERT, so
  // a failure still reaches that line.
  const int8_t was = rtFastPathsState;
  for (uint8_t type : {uint8_t(VAL_CHAR), uint8_t(VAL_NUMTEXT)})
    for (double x : values)
      for (int16_t length : lengths) {
        SCOPED_TRACE(std::to_string(x) + " in " + std::to_string(length));
        std::string text[2];
        int16_t error[2];
        for (int fast = 0; fast < 2; ++fast) {
          rtFastPathsState = int8_t(fast);
          // Without this the second run could show the error of the first.
          VALClearStatus();
          Val dst = Target(type, 0, length);
          VALFormatNumber(x, dst.p());
          text[fast] = std::string(dst.bytes.begin(), dst.bytes.end());  // the field and the bytes after it
          error[fast] = VALLastError();
        }
        EXPECT_EQ(text[1], text[0]);
        EXPECT_EQ(error[1], error[0]);
      }
  rtFastPathsState = was;
}

// A counted text starts with a 16-bit count, followed by the characters. Storing into one drops
// trailing blanks from the count, and its capacity is the length in the descriptor, without the
// count.
TEST_F(ConvertTest, CountedTexts) {
  Val seven = Dbl(7, 0);
  Val v = Target(VAL_VARCHAR, 0, 10);
  VALConvert(seven.p(), v.p());
  EXPECT_EQ(v.count(), 1);
  EXPECT_EQ(v.counted(), "7");

  Val abc = Text("abc   ");
  Val w = Target(VAL_VARCHAR, 0, 10);
  VALConvert(abc.p(), w.p());
  EXPECT_EQ(w.count(), 3);
  EXPECT_EQ(w.counted(), "abc");

  // Cut to the capacity, then the trailing blanks dropped.
  Val longer = Text("abcd  efgh");
  Val narrow = Target(VAL_VARALPHA, 0, 6);
  VALConvert(longer.p(), narrow.p());
  // The first six characters are "abcd" and two blanks, so the count ends at 4. Dropping blanks
  // before the cut would leave them in.
  EXPECT_EQ(narrow.count(), 4);
  EXPECT_EQ(narrow.counted(), "abcd");

  // A counted text is read as text of its count; into char it is blank-padded or cut.
  Val counted = Counted("xyz", 10);
  Val c5 = Target(VAL_CHAR, 0, 5);
  VALConvert(counted.p(), c5.p());
  EXPECT_EQ(c5.text(), "xyz  ");
  Val c2 = Target(VAL_ALPHA, 0, 2);
  VALConvert(counted.p(), c2.p());
  EXPECT_EQ(c2.text(), "xy");

  // A count beyond the capacity (outside data) reads no further than the capacity.
  Val broken = Counted("12", 2);
  BYTPut16LE(broken.bytes.data(), 30000);
  Val n = Target(VAL_LONGINT, 0);
  VALConvert(broken.p(), n.p());
  EXPECT_EQ(n.i32(), 12);

  // A number into a counted text wider than 17 is formatted in 17.
  Val pi = Dbl(-3.25, 2);
  Val wide = Target(VAL_VARCHAR, 0, 40);
  VALConvert(pi.p(), wide.p());
  EXPECT_EQ(wide.counted(), "-3.25");
  // 1e20 has 21 digits, so it does not fit, and the stars fill just the capacity of 4.
  Val huge = Dbl(1e20, 0);
  Val tiny = Target(VAL_VARCHAR, 0, 4);
  VALConvert(huge.p(), tiny.p());
  EXPECT_EQ(tiny.counted(), "****");
  EXPECT_EQ(VALLastError(), 5507);
}

// A numeric text has decimals of its own: with one decimal 12.345 is written as 12.3, unlike a
// char target, which would take all three. A scale of 255 in the target asks for the decimals of
// the source and is replaced by them, here by 3.
TEST_F(ConvertTest, NumericTextTargetsKeepTheirDecimals) {
  Val src = Dbl(12.345, 3);
  Val keep = Target(VAL_NUMTEXT, 1, 6);
  VALConvert(src.p(), keep.p());
  EXPECT_EQ(keep.text(), "  12.3");
  Val take = Target(VAL_NUMTEXT, 255, 8);
  VALConvert(src.p(), take.p());
  EXPECT_EQ(take.text(), "  12.345");
  EXPECT_EQ(take.d.scale, 3);
  // Back from numeric text: parsed with the decimals of its text.
  Val back = Target(VAL_LONGINT, 3);
  VALConvert(take.p(), back.p());
  EXPECT_EQ(back.i32(), 12345);
}

// For a null or special source only the state is passed on. The 77 put into the target shows that
// its bytes stay as they were, so a reader must look at the state before the value.
TEST_F(ConvertTest, StatesAndObjects) {
  Val nul = Int32(5);
  nul.d.state = VAL_STATE_NULL;
  Val dst = Target(VAL_LONGINT, 0);
  BYTPut32LE(dst.bytes.data(), 77);
  VALConvert(nul.p(), dst.p());
  EXPECT_EQ(dst.d.state, VAL_STATE_NULL);
  EXPECT_EQ(dst.i32(), 77);  // nothing moved

  Val special = Int32(5);
  special.d.state = VAL_STATE_SPECIAL;
  VALConvert(special.p(), dst.p());
  EXPECT_EQ(dst.d.state, VAL_STATE_SPECIAL);
  EXPECT_EQ(dst.i32(), 77);

  // An object on either side, or on both, gives null; even two objects are not copied.
  Val obj = Int32(5);
  obj.d.type = VAL_OBJECT;
  VALConvert(obj.p(), dst.p());
  EXPECT_EQ(dst.d.state, VAL_STATE_NULL);
  Val five = Int32(5);
  Val objTarget = Target(VAL_OBJECT, 0, 4);
  VALConvert(five.p(), objTarget.p());
  EXPECT_EQ(objTarget.d.state, VAL_STATE_NULL);
  Val obj2 = Target(VAL_OBJECT, 0, 4);
  VALConvert(obj.p(), obj2.p());
  EXPECT_EQ(obj2.d.state, VAL_STATE_NULL);
}

// The raw integer 1005 with three decimals stands for 1.005. The same scale keeps it, and a target
// scale of -1 takes over the scale of the source. With two decimals it is rounded to 101, and with
// one to 10, which is 1.0.
TEST_F(ConvertTest, SameTypeAndScaleCopiesOtherwiseRescales) {
  Val src = Int32(1005, 3);  // 1.005
  Val same = Target(VAL_LONGINT, 3);
  VALConvert(src.p(), same.p());
  EXPECT_EQ(same.i32(), 1005);
  Val taken = Target(VAL_LONGINT, -1);
  VALConvert(src.p(), taken.p());
  EXPECT_EQ(taken.i32(), 1005);
  EXPECT_EQ(taken.d.scale, 3);
  Val rescaled = Target(VAL_LONGINT, 2);
  VALConvert(src.p(), rescaled.p());
  EXPECT_EQ(rescaled.i32(), 101);
  Val asInt = Target(VAL_INT, 1);
  VALConvert(src.p(), asInt.p());
  EXPECT_EQ(asInt.i16(), 10);
  Val i = Int16(-1234, 2);
  Val d = Target(VAL_DOUBLE, -1);
  VALConvert(i.p(), d.p());
  EXPECT_EQ(d.dbl(), -12.34);
  EXPECT_EQ(d.d.scale, 2);
}

// Each byte holds two digits, except that the low half of the last one is the sign. C is plus; D
// and F are both read as minus, and D is the one written. So 12 34 5D is -12345, which scale 2
// turns into -123.45.
TEST_F(ConvertTest, PackedDecimal) {
  Val packed = Packed({0x12, 0x34, 0x5D}, 2);
  Val d = Target(VAL_DOUBLE, -1);
  VALConvert(packed.p(), d.p());
  EXPECT_EQ(d.dbl(), -123.45);
  EXPECT_EQ(d.d.scale, 2);
  Val f = Packed({0x12, 0x34, 0x5F}, 0);
  VALConvert(f.p(), d.p());
  EXPECT_EQ(d.dbl(), -12345);
  Val c = Packed({0x00, 0x00, 0x7C}, 1);
  VALConvert(c.p(), d.p());
  EXPECT_EQ(d.dbl(), 0.7);

  Val value = Dbl(-123.45, 2);
  Val out = Target(VAL_PACKED, 2, 3);
  VALConvert(value.p(), out.p());
  EXPECT_EQ(out.bytes[0], 0x12);
  EXPECT_EQ(out.bytes[1], 0x34);
  EXPECT_EQ(out.bytes[2], 0x5D);

  Val positive = Dbl(7, 0);
  Val wide = Target(VAL_PACKED, 0, 4);
  VALConvert(positive.p(), wide.p());
  const uint8_t want[4] = {0x00, 0x00, 0x00, 0x7C};
  EXPECT_EQ(std::memcmp(wide.bytes.data(), want, 4), 0);

  // A value with other decimals than the packed target's is written with the target's.
  Val five = Int16(5, 0);
  Val scaled = Target(VAL_PACKED, 2, 2);
  // 5 with two decimals is 500, and the digits 5, 0, 0 followed by C make the bytes 50 0C.
  VALConvert(five.p(), scaled.p());
  EXPECT_EQ(scaled.bytes[0], 0x50);
  EXPECT_EQ(scaled.bytes[1], 0x0C);

  // Digits that do not fit are an overflow, not a silently shorter number.
  Val tooBig = Dbl(12345.67, 2);
  // Three bytes hold five digits, but 12345.67 with two decimals needs seven. The target then
  // holds a valid packed zero, 00 00 0C.
  Val small = Target(VAL_PACKED, 2, 3);
  VALConvert(tooBig.p(), small.p());
  EXPECT_EQ(VALLastError(), 5506);
  EXPECT_EQ(VALLastOverflow(), 1);
  const uint8_t zero[3] = {0x00, 0x00, 0x0C};
  EXPECT_EQ(std::memcmp(small.bytes.data(), zero, 3), 0);

  // A nibble above 9 in a digit place is not a number.
  Val bad = Packed({0x1A, 0x2C}, 0);
  Val n = Target(VAL_LONGINT, 0);
  VALConvert(bad.p(), n.p());
  EXPECT_EQ(VALLastError(), 5502);
  EXPECT_EQ(n.i32(), 0);
}

TEST_F(ConvertTest, DatesAndDateTimes) {
  Val text = Text("2024-03-01 10:00");
  Val date = Target(VAL_DATE, 0);
  VALConvert(text.p(), date.p());
  EXPECT_EQ(VALLastError(), 5502);  // a char text is parsed as a number

  Val dt = Text("2024-03-01");
  dt.d.type = VAL_DATETIME;
  VALConvert(dt.p(), date.p());
  EXPECT_EQ(date.dbl(), 20240301.0);
  EXPECT_EQ(VALLastError(), 0);

  // Ten characters for the date and one for the closing zero byte.
  Val out = Target(VAL_DATETIME, 0, 11);
  Val d = Date(20240229);
  VALConvert(d.p(), out.p());
  // The length is passed to both strings because the zero byte at the end is part of the
  // comparison.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out.bytes.data()), 11), std::string("2024-02-29\0", 11));
  // 10101 is 1 January of year 1; the year is padded to four digits.
  Val early = Date(10101);
  VALConvert(early.p(), out.p());
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out.bytes.data()), 10), "0001-01-01");
  // A date held as a double with decimals still gives the date.
  Val withDecimals = Dbl(20240301, 2);
  VALConvert(withDecimals.p(), out.p());
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out.bytes.data()), 10), "2024-03-01");
}

// The check reports but does not stop the store: 20230229 ends up in the target together with
// 5518, so callers cannot rely on the target being unchanged. With the check off the same date
// leaves status 0.
TEST_F(ConvertTest, DateCheckOnStore) {
  VALSetDateCheck(1);
  Val leap = Dbl(20240229, 0);
  Val date = Target(VAL_DATE, 0);
  VALConvert(leap.p(), date.p());
  EXPECT_EQ(VALLastError(), 0);
  EXPECT_EQ(date.dbl(), 20240229.0);
  Val notLeap = Dbl(20230229, 0);
  VALConvert(notLeap.p(), date.p());
  EXPECT_EQ(VALLastError(), 5518);
  EXPECT_EQ(date.dbl(), 20230229.0);  // stored all the same
  EXPECT_EQ(TRCurrentContext()->errorCode, 5518);
  VALSetDateCheck(0);
  VALConvert(notLeap.p(), date.p());
  EXPECT_EQ(VALLastError(), 0);
}

// A scale is refused on either side, source or target, before a value is produced: the target
// becomes null with 5503. A target scale of -1 is allowed as "take the source's", but the last row
// shows that the scale taken over is tested too, as -2 is refused.
TEST_F(ConvertTest, ScalesOutsideTheTableAreRefused) {
  struct Case {
    Val source;
    uint8_t type;
    int16_t scale;
    int16_t length;
  } cases[] = {
      {Dbl(1.5, 1), VAL_INT, 15, 0},         {Dbl(1.5, 1), VAL_DATE, 20, 0},
      {Dbl(1.5, 1), VAL_VASTINT, 32000, 0},  {Dbl(1.5, 1), VAL_NUMTEXT, 15, 20},
      {Dbl(1.5, 20), VAL_CHAR, 0, 20},       {Dbl(1.5, 20), VAL_VARCHAR, 0, 20},
      {Int32(15, 15), VAL_DOUBLE, -1, 0},    {Int16(15, -3), VAL_LONGINT, 0, 0},
      {Packed({0x1C}, 40), VAL_DOUBLE, 0, 0}, {Dbl(1.5, 1), VAL_PACKED, 15, 8},
      {Dbl(1.5, -2), VAL_LONGINT, -1, 0},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(int(c.type));
    Val dst = Target(c.type, c.scale, c.length);
    VALConvert(c.source.p(), dst.p());
    EXPECT_EQ(VALLastError(), 5503);
    EXPECT_EQ(dst.d.state, VAL_STATE_NULL);
  }
  // The formatter alone refuses too, filling its field.
  Val field = Target(VAL_CHAR, 15, 4);
  VALFormatNumber(1.0, field.p());
  EXPECT_EQ(field.text(), "****");
  EXPECT_EQ(VALLastError(), 5503);
}

// Field types count from 1, hence t - 1. Names are padded with blanks to eight characters. Numbers
// outside 1 to 10 give 0 as value type and a null pointer as name, which callers must be ready
// for.
TEST_F(ConvertTest, FieldTypes) {
  const int want[10] = {1, 3, 4, 5, 2, 7, 33, 65, 97, 12};
  for (int t = 1; t <= 10; ++t) EXPECT_EQ(VALFieldTypeToValueType(t), want[t - 1]);
  EXPECT_STREQ(VALFieldTypeName(1), "char    ");
  EXPECT_STREQ(VALFieldTypeName(9), "varalpha");
  EXPECT_STREQ(VALFieldTypeName(10), "object  ");
  EXPECT_EQ(VALFieldTypeToValueType(11), 0);
  EXPECT_EQ(VALFieldTypeName(0), nullptr);
}

// The split cuts toward zero and then moves the fraction slightly away from zero, which the
// rounding tests depend on. The bounds are loose enough for a push that is larger for a larger
// number: 2e-15 at 1.005, but 2e-12 at -123.5. The sign stays with both parts.
TEST_F(ConvertTest, TruncRoundSplit) {
  EXPECT_EQ(VALTrunc(-2.7), -2.0);
  EXPECT_EQ(VALRound(2.5), 3.0);
  EXPECT_EQ(VALRound(-2.5), -3.0);
  EXPECT_EQ(VALRound(2.49), 2.0);
  double whole, fraction;
  VALSplitDouble(1.005, &whole, &fraction);
  EXPECT_EQ(whole, 1.0);
  EXPECT_GT(fraction, 0.005);
  EXPECT_LT(fraction, 0.005 + 2e-15);
  VALSplitDouble(-123.5, &whole, &fraction);
  EXPECT_EQ(whole, -123.0);
  EXPECT_LT(fraction, -0.5);
  EXPECT_GT(fraction, -0.5 - 2e-12);
}
