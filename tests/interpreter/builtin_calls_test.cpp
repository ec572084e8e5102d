// Compiled calls of the built-in functions through the evaluator: the
// value, type, length, scale and state of the result and the error raised,
// for each family, with null arguments, and the text digested where it lies.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "interpreter/builtins/md5.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/tree_pool.h"
#include "vak_home.h"

namespace {

// Fixture for calling built-in functions without the compiler's parser. Small helpers build
// constant operands and wrap them in a unary, binary, ternary or n-ary node. eval runs the node
// and returns the value descriptor, a printable form and the error raised. Most tests are tables
// of such nodes, evaluated either directly or after EVBindNode, which fixes type and length
// beforehand. The nodes live in the tree pool, so they can be built only after SetUp has run.
class BuiltinCalls : public VakHomeTest {
 protected:
  void SetUp() override {
    copyBuildMessages();
    configure();
    startErrors();
    ASSERT_EQ(TRInitPool(), 0);
    ASSERT_EQ(EVInitSysVars(), 0);
    TRCurrentContext()->errorCode = 0;
    clearOutcome();
  }
  // The date check is a process-wide switch that one test turns on, so it is turned off after
  // each.
  void TearDown() override { VALSetDateCheck(0); }

  static TreePoolHandle text(const std::string &t, uint8_t type = VAL_CHAR) {
    return NDNewConstant(EK_CONST, type, t.data(), int16_t(t.size()), 0);
  }
  // decimals is the scale recorded with the constant and is independent of the digits of x.
  // number(2, 1) and number(2, 3) hold the same value but can give results of different scale.
  static TreePoolHandle number(double x, int16_t decimals = 0) {
    uint8_t b[8];
    BYTPutDoubleLE(b, x);
    return NDNewConstant(EK_CONST, VAL_DOUBLE, b, 8, decimals);
  }
  // A counted text of the capacity holding t: its count, the text and
  // blanks to the capacity.
  static TreePoolHandle counted(const std::string &t, int16_t capacity, uint8_t type = VAL_VARCHAR) {
    // Two bytes for the count come before the text. For "abc" with capacity 6 the data is 8 bytes:
    // the count 3, then "abc" and three blanks. t must not be longer than the capacity.
    std::string data(size_t(capacity) + 2, ' ');
    BYTPut16LE(reinterpret_cast<uint8_t *>(data.data()), uint16_t(t.size()));
    data.replace(2, t.size(), t);
    TreePoolHandle h = NDNewConstant(EK_CONST, type, data.data(), int16_t(data.size()), 0);
    // The constant is created with the full data size so that the count is stored along with the
    // text. Its length is then set back to the capacity, because the length of a counted text
    // leaves out the two count bytes.
    ConstNode c;
    if (NDLoad(h, c) == 0) {
      c.length = capacity;
      NDStore(h, c);
    }
    return h;
  }
  static TreePoolHandle null() { return NDNewConstant(EK_NULL, VAL_DOUBLE, nullptr, 0, 0); }
  // The overloads choose the node type by the number of operands, which has to match the shape the
  // evaluator expects for that kind.
  static TreePoolHandle call(int kind, TreePoolHandle a) {
    UnaryNode n;
    n.kind = int16_t(kind);
    n.operand = a;
    return NDNew(n);
  }
  static TreePoolHandle call(int kind, TreePoolHandle a, TreePoolHandle b) {
    BinaryNode n;
    n.kind = int16_t(kind);
    n.left = a;
    n.right = b;
    return NDNew(n);
  }
  static TreePoolHandle call(int kind, TreePoolHandle a, TreePoolHandle b, TreePoolHandle c) {
    TernaryNode n;
    n.kind = int16_t(kind);
    n.a = a;
    n.b = b;
    n.c = c;
    return NDNew(n);
  }
  // For the functions that take a list of arguments, such as EK_CONCAT and EK_SQUEEZE.
  static TreePoolHandle nary(int kind, std::vector<TreePoolHandle> args) {
    NaryNode n;
    n.kind = int16_t(kind);
    n.args = std::move(args);
    return NDNew(n);
  }

  struct Result {
    ValueDescriptor v{};
    std::string shown;  // the text of a text result, the number of others
    double number = 0;
    int error = 0;
  };
  static Result eval(TreePoolHandle node) {
    // Clears the last error first, so r.error belongs to this evaluation alone.
    clearOutcome();
    Result r;
    // Static because the returned descriptor may still point into it. The next eval overwrites it,
    // so r.v.data must not be read after that; shown and number are copies and stay valid.
    alignas(8) static uint8_t scratch[EV_SCRATCH];
    r.v.data = scratch;
    EVEvalNode(node, &r.v);
    r.error = lastRaised();
    // Without a value there is nothing to print, so shown stays empty and number 0.
    if (r.v.state != VAL_STATE_VALUE) return r;
    // Removing the no-case bit lets the alpha types share the branches of their case-sensitive
    // counterparts.
    uint8_t base = r.v.type & uint8_t(~VAL_NOCASE_BIT);
    if (base == VAL_CHAR || base == VAL_NUMTEXT) {
      r.shown.assign(reinterpret_cast<const char *>(r.v.data), size_t(r.v.length));
    } else if (base == VAL_VARCHAR) {
      // A counted text starts with its two-byte count, which sets how many characters are shown,
      // not the descriptor's length.
      r.shown.assign(reinterpret_cast<const char *>(r.v.data + 2), size_t(BYTGet16LE(r.v.data)));
    } else if (base == VAL_LONGINT) {
      // Long integers are read as four signed bytes, although their descriptor gives a length of
      // 8.
      r.shown = std::to_string(int32_t(BYTGet32LE(r.v.data)));
    } else {
      r.number = BYTGetDoubleLE(r.v.data);
      char b[40];
      // Prints with as many decimals as the result's scale, so a wrong scale also shows up in the
      // text: 2 at scale 1 reads "2.0". A negative scale prints as 0 decimals.
      std::snprintf(b, sizeof b, "%.*f", r.v.scale < 0 ? 0 : r.v.scale, BYTGetDoubleLE(r.v.data));
      r.shown = b;
    }
    return r;
  }
};

TEST_F(BuiltinCalls, EachFamily) {
  // type, length and scale are those of the result. A type of 0 marks a null result for which only
  // state and error are compared.
  struct Case {
    const char *what;
    TreePoolHandle node;
    uint8_t type;
    int16_t length, scale;
    uint8_t state;
    std::string shown;
    int error;
  };
  const std::string thousand(1000, 'a');
  // An error does not imply a null: asin of 2 raises 5121 and still delivers 1.57, and 12345 under
  // "ZZ9" raises 5507 and fills the three places with stars. Month 13 makes adddays deliver 0 with
  // 5509. Going one second back from time 0 wraps to 23595900 without an error. The alpha operand
  // makes position ignore case, so "ABC" is found at 3.
  const Case cases[] = {
      {"trim", call(EK_TRIM, text("  ab  ")), VAL_CHAR, 2, 0, 1, "ab", 0},
      {"trim blank", call(EK_TRIM, text("   ")), VAL_CHAR, 0, 0, 1, "", 0},
      {"length", call(EK_LENGTH, text("abc  ")), VAL_DOUBLE, 8, 0, 1, "5", 0},
      {"md5 empty", call(EK_MD5, text("")), VAL_CHAR, 32, 0, 1, "D41D8CD98F00B204E9800998ECF8427E", 0},
      {"md5 message digest", call(EK_MD5, text("message digest")), VAL_CHAR, 32, 0, 1,
       "F96B697D7CB7938D525A2F31AAF161D0", 0},
      {"md5 1000 bytes", call(EK_MD5, text(thousand)), VAL_CHAR, 32, 0, 1, "CABE45DCC9AE5B66BA86600CCA6B8BA8", 0},
      {"soundex", call(EK_SOUNDEX, text("Tymczak")), VAL_ALPHA, 7, 0, 1, "T52    ", 0},
      {"isvakname", call(EK_ISVAKNAME, text("_a1$")), VAL_CHAR, 1, 0, 1, "1", 0},
      {"isvakname digit", call(EK_ISVAKNAME, text("1a")), VAL_CHAR, 1, 0, 1, "0", 0},
      {"isdigits null", call(EK_ISDIGITS, null()), VAL_CHAR, 1, 0, 2, "", 0},
      {"toupper null", call(EK_TOUPPER, null()), 0, 0, 0, 2, "", 0},
      {"position alpha", call(EK_POSITION, text("xxabcxx", VAL_ALPHA), text("ABC")), VAL_DOUBLE, 8, 0, 1, "3", 0},
      {"substring from 0", call(EK_SUBSTRING, text("abc"), number(0), number(2)), VAL_CHAR, 0, 0, 1, "", 0},
      {"concat null", nary(EK_CONCAT, {text("a"), null()}), 0, 0, 0, 2, "", 0},
      {"concat alpha", nary(EK_CONCAT, {text("a"), text("b", VAL_ALPHA)}), VAL_ALPHA, 2, 0, 1, "ab", 0},
      {"asin", call(EK_ASIN, number(2)), VAL_DOUBLE, 8, 2, 1, "1.57", 5121},
      {"sqrt", call(EK_SQRT, number(-1, 2)), VAL_DOUBLE, 8, 0, 1, "0", 5124},
      {"modulus by 0", call(EK_MODULUS, number(5, 2), number(0)), VAL_VASTINT, 8, 0, 1, "0", 5513},
      {"modulus", call(EK_MODULUS, number(7.5, 1), number(2)), VAL_VASTINT, 8, 1, 1, "1.5", 0},
      {"maxof equal", call(EK_MAXOF, number(2, 1), number(2, 3)), VAL_DOUBLE, 8, 1, 1, "2.0", 0},
      {"money", call(EK_MONEY, number(2.345, 3)), VAL_VASTINT, 8, 2, 1, "2.35", 0},
      {"truncate", call(EK_TRUNCATE, number(-2.7, 1)), VAL_DOUBLE, 8, 0, 1, "-2", 0},
      {"atan2 scale", call(EK_ATAN2, number(0, 1), number(1, 4)), VAL_DOUBLE, 8, 4, 1, "0.0000", 0},
      {"tochr 256", call(EK_TOCHR, number(256)), 0, 0, 0, 2, "", 0},
      {"tonumber 20", call(EK_TONUMBER, text("1.5"), number(20)), VAL_VASTINT, 8, 14, 1, "1.50000000000000", 0},
      {"year", call(EK_YEAR, number(20210309)), VAL_NUMTEXT, 4, 0, 1, "2021", 0},
      {"month", call(EK_MONTH, number(20210309)), VAL_NUMTEXT, 2, 0, 1, "03", 0},
      {"monthname", call(EK_MONTHNAME, number(20201301)), VAL_VARCHAR, 11, 0, 1, "?month?", 0},
      {"adddays invalid", call(EK_ADDDAYS, number(20201301), number(1)), VAL_DATE, 8, 0, 1, "0", 5509},
      {"addyears of 0", call(EK_ADDYEARS, number(0), number(1)), 0, 0, 0, 2, "", 0},
      {"addminutes invalid", call(EK_ADDMINUTES, number(24000000), number(1)), VAL_LONGINT, 8, 0, 1, "0", 5511},
      {"addseconds back", call(EK_ADDSECONDS, number(0), number(-1)), VAL_LONGINT, 8, 0, 1, "23595900", 0},
      {"isdate null", call(EK_ISDATE, null()), VAL_CHAR, 1, 0, 2, "", 0},
      {"mask too long", call(EK_MASK, number(12345), text("ZZ9")), VAL_CHAR, 3, 0, 1, "***", 5507},
      {"mask null", call(EK_MASK, number(5), null()), 0, 0, 0, 2, "", 0},
      {"mask date", call(EK_MASK, call(EK_TODATE, number(20210309)), text("\\dd")), VAL_CHAR, 3, 0, 1, "dd ", 0},
  };
  for (const Case &c : cases) {
    // Evaluated without being bound, so the functions have to work out type and length themselves.
    Result r = eval(c.node);
    EXPECT_EQ(r.v.state, c.state) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    if (c.type == 0) continue;
    EXPECT_EQ(r.v.type, c.type) << c.what;
    EXPECT_EQ(r.v.length, c.length) << c.what;
    EXPECT_EQ(r.v.scale, c.scale) << c.what;
    // shown is compared only where a value was delivered.
    if (c.state == VAL_STATE_VALUE) {
      EXPECT_EQ(r.shown, c.shown) << c.what;
    }
  }
}

TEST_F(BuiltinCalls, ToDateChecksOnlyWhileTheDateCheckIsOn) {
  // 30 February. One node serves both evaluations, which shows that the switch is consulted at
  // evaluation time and not when the node is built.
  TreePoolHandle node = call(EK_TODATE, number(20200230));
  VALSetDateCheck(0);
  EXPECT_EQ(eval(node).error, 0);
  VALSetDateCheck(1);
  EXPECT_EQ(eval(node).error, 5518);
}

TEST_F(BuiltinCalls, TranslatePastTheLimitKeepsTheOutputSoFar) {
  // Each a becomes three characters, so the full result would be 36000 long. 32763 is 3 x 10921,
  // so the output is exactly full after replacement 10921 and the next one raises the error.
  std::string big(12000, 'a');
  Result r = eval(call(EK_TRANSLATE, text(big), text("a"), text("bcd")));
  EXPECT_EQ(r.error, 5100);
  EXPECT_EQ(r.v.state, VAL_STATE_VALUE);
  EXPECT_EQ(r.v.length, 32763);  // full at a replacement; the next character raises
  // The last six characters are two whole replacements, so the end is not cut within one.
  EXPECT_EQ(r.shown.substr(32757), "bcdbcd");
}

TEST_F(BuiltinCalls, RandomWithANullSeedGoesOnAlongTheSequence) {
  // The generator's position is shared between evaluations, so the order of the four calls
  // matters. Seeding with 5 goes back to the same start, and a null seed takes the next number
  // from there. The pair therefore repeats.
  TreePoolHandle seeded = call(EK_RANDOM, number(5));
  TreePoolHandle unseeded = call(EK_RANDOM, null());
  double first = eval(seeded).number;
  double next = eval(unseeded).number;
  EXPECT_EQ(eval(seeded).number, first);
  EXPECT_EQ(eval(unseeded).number, next);
  EXPECT_NE(next, first);
}

// A counted text is taken at its capacity, padded with blanks, except by
// $length, $insert and $concat, which take it by its count.
TEST_F(BuiltinCalls, CountedTextIsPaddedToItsCapacity) {
  char digest[MD5_HEX_SIZE];
  // The expected digest is taken over all six bytes, blanks included. The string is built with an
  // explicit size, so the buffer needs no closing zero.
  MD5Hex(reinterpret_cast<const uint8_t *>("abc   "), 6, digest);
  const std::string padded(digest, MD5_HEX_SIZE);
  struct Case {
    const char *what;
    TreePoolHandle node;
    std::string shown;
  };
  // "abc" in a capacity of 6 acts as "abc   ": its last four characters are "c   ", its first
  // blank is at 4, and "123" with three blanks is not all digits. An empty text becomes blanks, so
  // its first character code is 32. insert works from the count 3 instead and appends at the end
  // when the position lies beyond it.
  const Case cases[] = {
      {"toupper", call(EK_TOUPPER, counted("abc", 6)), "ABC   "},
      {"right", call(EK_RIGHT, counted("abc", 6), number(4)), "c   "},
      {"left", call(EK_LEFT, counted("abc", 6, VAL_VARALPHA), number(5)), "abc  "},
      {"ltrim", call(EK_LTRIM, counted(" ab", 6)), "ab   "},
      {"trim", call(EK_TRIM, counted(" ab", 6)), "ab"},
      {"md5", call(EK_MD5, counted("abc", 6)), padded},
      {"isdigits", call(EK_ISDIGITS, counted("123", 6)), "0"},
      {"isdigits full", call(EK_ISDIGITS, counted("123", 3)), "1"},
      {"position of a blank", call(EK_POSITION, counted("abc", 6), text(" ")), "4"},
      {"substring", call(EK_SUBSTRING, counted("abc", 6), number(3), number(3)), "c  "},
      {"length", call(EK_LENGTH, counted("abc", 6)), "3"},
      {"insert", call(EK_INSERT, counted("abc", 6), number(9), text("d")), "abcd"},
      {"concat", nary(EK_CONCAT, {counted("ab", 6), text("c")}), "abc"},
      {"empty to ord", call(EK_TOORD, counted("", 4)), "32"},
  };
  for (const Case &c : cases) {
    Result r = eval(c.node);
    EXPECT_EQ(r.v.state, VAL_STATE_VALUE) << c.what;
    EXPECT_EQ(r.shown, c.shown) << c.what;
  }
}

// The binder gives each call its static type and length and makes its
// result buffer once; evaluating the bound call takes no new buffer.
TEST_F(BuiltinCalls, TheBinderTypesCallsAndMakesTheirBuffers) {
  struct Case {
    const char *what;
    TreePoolHandle node;
    uint8_t type;
    int16_t length;
  };
  // The static length is what the result may need, not what this value gives. trim keeps all 5
  // although "ab" remains, and left keeps the text's 6 although only 2 are asked for. insert adds
  // 4 + 3, and squeeze counts one separator between its two texts: 1 + 1 + 2 = 4.
  const Case cases[] = {
      {"trim", call(EK_TRIM, text("  ab ")), VAL_CHAR, 5},
      {"length", call(EK_LENGTH, text("ab")), VAL_DOUBLE, 8},
      {"isupper", call(EK_ISUPPER, text("ab")), VAL_CHAR, 1},
      {"year", call(EK_YEAR, number(20210309)), VAL_NUMTEXT, 4},
      {"day", call(EK_DAY, number(20210309)), VAL_NUMTEXT, 2},
      {"dayname", call(EK_DAYNAME, number(20210309)), VAL_VARCHAR, 11},
      {"md5", call(EK_MD5, text("abc")), VAL_CHAR, 32},
      {"left alpha", call(EK_LEFT, text("abcdef", VAL_ALPHA), number(2)), VAL_ALPHA, 6},
      {"addhours", call(EK_ADDHOURS, number(10000000), number(1)), VAL_LONGINT, 8},
      {"addmonths", call(EK_ADDMONTHS, number(20200131), number(1)), VAL_DATE, 8},
      {"translate", call(EK_TRANSLATE, text("aaaa"), text("a"), text("bb")), VAL_CHAR, 10},
      {"insert", call(EK_INSERT, text("abcd"), number(1), text("xyz")), VAL_CHAR, 7},
      {"concat", nary(EK_CONCAT, {text("ab"), text("cde", VAL_ALPHA)}), VAL_ALPHA, 5},
      {"squeeze", nary(EK_SQUEEZE, {text(","), text("a"), text("bb")}), VAL_CHAR, 4},
      {"mask", call(EK_MASK, number(5), text("ZZ9")), VAL_CHAR, 3},
      {"todate", call(EK_TODATE, number(20210309)), VAL_DATE, 8},
  };
  for (const Case &c : cases) {
    ValueDescriptor typed{};
    // Constants refer to no record, so the slot table may be null with a count of 0.
    EVBindNode(c.node, &typed, 0, nullptr, nullptr, 0);
    EXPECT_EQ(typed.type, c.type) << c.what;
    EXPECT_EQ(typed.length, c.length) << c.what;
  }
  // The buffer of a bound call: made by the first binding only.
  TreePoolHandle upper = call(EK_TOUPPER, text("abc"));
  ValueDescriptor typed{};
  EVBindNode(upper, &typed, 0, nullptr, nullptr, 0);
  // NDLoad fills a separate copy of the node. The result handle is therefore loaded once more
  // after the second binding and the two copies compared.
  UnaryNode bound;
  ASSERT_EQ(NDLoad(upper, bound), 0);
  ASSERT_NE(bound.result, TR_NULL_HANDLE);
  // Measured after the first binding has made the buffer. From here neither binding again nor
  // evaluating may move the pool's front.
  TreePoolHandle front = TRCurrentPool()->front1;
  EVBindNode(upper, &typed, 0, nullptr, nullptr, 0);
  EXPECT_EQ(eval(upper).shown, "ABC");
  EXPECT_EQ(TRCurrentPool()->front1, front);
  UnaryNode again;
  ASSERT_EQ(NDLoad(upper, again), 0);
  EXPECT_EQ(again.result, bound.result);
}

// $mask: the binder evaluates the mask and compiles it for the value's type;
// a call evaluated unbound prepares it at its first evaluation.
TEST_F(BuiltinCalls, MasksAreCompiledWhenTheCallIsBound) {
  struct Case {
    const char *what;
    TreePoolHandle value;
    const char *mask;
    std::string shown;
  };
  const Case cases[] = {
      {"number", number(5), "ZZ9", "  5"},
      {"decimals", number(1234.5, 1), "ZZ,ZZ9.99", " 1,234.50"},
      {"text", text("1234567890"), "(??" "?) ??" "?-????", "(123) 456-7890"},
      {"date", call(EK_TODATE, number(20210309)), "dd.mm.yyyy", "09.03.2021"},
  };
  for (const Case &c : cases)
    for (bool bind : {true, false}) {
      // Each mode gets its own call node, so the unbound case cannot find a mask already compiled
      // by the bound one. The value operand is shared between them.
      TreePoolHandle node = call(EK_MASK, c.value, text(c.mask));
      if (bind) {
        ValueDescriptor typed{};
        EVBindNode(node, &typed, 0, nullptr, nullptr, 0);
        // The static length comes from the mask and not from the value: 5 under "ZZ9" has length
        // 3.
        EXPECT_EQ(typed.length, int16_t(std::string(c.mask).size())) << c.what;
      }
      // Twice: the compiled mask serves every evaluation.
      for (int round = 0; round < 2; ++round) {
        Result r = eval(node);
        EXPECT_EQ(r.shown, c.shown) << c.what << (bind ? " bound" : " unbound");
        EXPECT_EQ(r.error, 0) << c.what;
      }
    }
  // Binding evaluates the mask, so a null mask has to pass through it as well; the call then
  // delivers null.
  TreePoolHandle nullMask = call(EK_MASK, number(5), null());
  ValueDescriptor typed{};
  EVBindNode(nullMask, &typed, 0, nullptr, nullptr, 0);
  EXPECT_EQ(eval(nullMask).v.state, VAL_STATE_NULL);
}

}  // namespace
