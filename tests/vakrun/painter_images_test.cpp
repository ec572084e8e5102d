// The painter's record images against bytes written out by hand: the field
// image with its state bytes, numbers, attribute letters and texts, the
// command image at session start and the settings image after command I.
#include <gtest/gtest.h>

#include "painter_fixture.h"

namespace {

class PainterImages : public PainterTest {};

TEST_F(PainterImages, AFieldImageComesBackAtItsOffsets) {
  ASSERT_EQ(command('I'), 0);
  std::string in = blank(MOB_FIELD_IMAGE);
  put(in, 1, 18, "Salary");
  put(in, 20, 18, "EmpSalary");
  put(in, 39, 18, "");
  put(in, 58, 3, "  3");
  put(in, 62, 3, " 12");
  put(in, 66, 3, "  2");
  put(in, 70, 3, "  4");
  put(in, 74, 3, "  8");
  put(in, 78, 3, "  1");
  put(in, 82, 5, "    8");
  put(in, 88, 1, "V");
  put(in, 90, 1, "N");
  put(in, 92, 1, "P");
  put(in, 94, 6, "BOUI");
  put(in, 101, 2, " 7");
  put(in, 104, 2, " 0");
  put(in, 107, 1, "A");
  put(in, 109, 1, "Y");
  put(in, 111, 1, "I");
  put(in, 113, 1, "Y");
  put(in, 115, 1, "N");
  put(in, 117, 1, "L");
  put(in, 119, 1, "R");
  put(in, 121, 1, "_");
  put(in, 123, 4, "  42");
  put(in, 128, 1, "Y");
  put(in, 130, 1, "Y");
  put(in, 132, 1, "Y");
  put(in, 134, 256, "ZZZZ9.99");
  put(in, 391, 256, "[0-9]*   ");
  put(in, 648, 256, "12.5");
  put(in, 905, 256, "four");
  put(in, 1162, 256, "five  ");
  const char *letters = "VPAYIN01";
  for (int i = 0; i < 8; ++i) put(in, 1419 + 2 * i, 1, std::string(1, letters[i]));
  put(in, 1435, 3, "  5");
  put(in, 1439, 3, "  0");
  put(in, 1443, 3, "  0");
  put(in, 1447, 3, "  3");
  put(in, 1451, 3, "  2");
  put(in, 1455, 3, "  7");
  put(in, 1459, 1, "N");
  const int slot = add("9999 ", in);

  // What comes back: the attribute letters in their order with O last, the
  // letter at 115 Y for a numeric field, the letter at 132 N (alphanumeric
  // fields only), the numeric value blank-filled to the display length.
  std::string out = in;
  put(out, 94, 6, "IUBO");
  put(out, 115, 1, "Y");
  put(out, 132, 1, "N");
  EXPECT_EQ(read("9999 ", slot, MOB_FIELD_IMAGE), out);
  const PainterField &f = *MOBField(slot);
  EXPECT_EQ(f.texts[MOB_PATTERN].length, 6);   // trailing blanks dropped
  EXPECT_EQ(f.texts[MOB_TEXT5].length, 4);
  EXPECT_EQ(f.texts[MOB_VALUE].length, 8);     // "12.5" and four blanks
  EXPECT_EQ(f.kind, MOB_KIND_NUMERIC | MOB_CASE_LOWER);
  EXPECT_EQ(f.justification & MOB_JUST_MASK, 3);
  EXPECT_EQ(f.shownLength, 8);

  // A cut value, blank fill for a centred value, none for a left one, and
  // no attribute written as N.
  struct Case {
    const char *justify;
    int width;
    const char *value, *stored;
  } cases[] = {{"L", 3, "abcdefgh", "abc"}, {"C", 5, "ab", "ab   "}, {"L", 5, "ab  ", "ab"}};
  for (const Case &c : cases) {
    std::string m = fieldImage("Cut", 0, 1, 1, c.width);
    put(m, MOB_FLD_JUSTIFY, 1, c.justify);
    put(m, MOB_FLD_TEXTS + 2 * 257, 256, c.value);
    const PainterField &g = *MOBField(add("9999 ", m));
    EXPECT_EQ(std::string(g.texts[MOB_VALUE].bytes, size_t(g.texts[MOB_VALUE].length)), c.stored) << c.value;
    const std::string back = read("9999 ", add("9999 ", m), MOB_FIELD_IMAGE);
    EXPECT_EQ(back.substr(93, 7), std::string("\1N     "));
    EXPECT_EQ(back.substr(61, 4), std::string("\1  0"));
  }
}

TEST_F(PainterImages, TheCommandImageAtSessionStart) {
  std::string expected = blank(MOB_COMMAND_IMAGE);
  put(expected, 1, 1, "0");
  put(expected, 3, 10, "");
  put(expected, 14, 1, "N");
  put(expected, 16, 3, "- 1");
  put(expected, 20, 3, "- 1");
  put(expected, 24, 3, "  1");
  put(expected, 28, 3, "  1");
  put(expected, 32, 20, "");
  EXPECT_EQ(commandImage(), expected);
  // The negative numbers read back as they were written.
  ESFILE f = openSet("9997 ");
  std::string cmd = expected;
  put(cmd, 1, 1, "e");
  EXPECT_EQ(EIOUpdate(&f, RecordAddress{}, bytes(cmd), MOB_COMMAND_IMAGE), EC_MOB_NOT_INITIALISED);
  ASSERT_EQ(command('I'), 0);
  ASSERT_EQ(EIOUpdate(&f, RecordAddress{}, bytes(cmd), MOB_COMMAND_IMAGE), 0);
  EXPECT_EQ(MOBData().state.fieldNumber, -1);
  EXPECT_EQ(commandImage(), expected);
}

TEST_F(PainterImages, TheSettingsImageAfterCommandI) {
  MOBSetScreenSize(30, 100);
  ASSERT_EQ(command('I'), 0);
  std::string expected = blank(MOB_SETTINGS_IMAGE);
  put(expected, 1, 3, "  1");
  put(expected, 5, 3, "  1");
  put(expected, 9, 3, "100");
  put(expected, 13, 3, " 30");
  put(expected, 17, 6, "N");
  put(expected, 24, 2, " 1");
  put(expected, 27, 2, " 8");
  put(expected, 30, 1, " ");
  put(expected, 32, 3, "No ");
  put(expected, 36, 6, "N");
  put(expected, 43, 2, " 1");
  put(expected, 46, 2, " 8");
  put(expected, 49, 8, "");
  ESFILE f = openSet("9996 ");
  std::string image = blank(MOB_SETTINGS_IMAGE);
  int length = MOB_SETTINGS_IMAGE;
  RecordAddress at;
  ASSERT_EQ(EIONext(&f, &at, reinterpret_cast<uint8_t *>(image.data()), &length), 0);
  EXPECT_EQ(image, expected);
}

}  // namespace
