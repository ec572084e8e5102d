// The default form definitions: the eleven default fields of form 998
// saved into vakfddef.tab and loaded back, the file's bytes written out by
// hand, and files that are missing, short or claim overlong texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "painter_fixture.h"
#include "runtime/start/options.h"
#include "vakrun/mob_defaults.h"

namespace {

// What the file carries of a default field.
struct Carried {
  char letters[5];
  char base;
  int16_t n1435, n62, n123, display, width, height;
  uint8_t attributes, colour1, colour2, kind, shape, justification, flags, options;
  char fill;
  std::string texts[MOB_TEXT_COUNT];

  // Copies the values out of the field, so the result stays usable after command F has dropped the
  // field itself.
  static Carried of(const PainterField &f) {
    Carried c;
    std::memcpy(c.letters, f.letters, 5);
    c.base = f.baseType;
    c.n1435 = f.numbers[MOB_N_1435];
    c.n62 = f.number62;
    c.n123 = f.number123;
    c.display = f.displayLength;
    c.width = f.width;
    c.height = f.height;
    c.attributes = f.attributes;
    c.colour1 = f.colour1;
    c.colour2 = f.colour2;
    c.kind = f.kind;
    c.shape = f.shapeBits;
    // Only the masked bits of the justification and class bytes are kept, so a difference in the
    // other bits does not fail a comparison.
    c.justification = f.justification & MOB_JUST_MASK;
    c.flags = f.classBits & (MOB_CLASS_113 | MOB_CLASS_115);
    c.options = f.optionBits;
    c.fill = f.fill;
    // The length is used even when the pointer is null, so a text without bytes must have length
    // 0.
    for (int i = 0; i < MOB_TEXT_COUNT; ++i) c.texts[i].assign(f.texts[i].bytes ? f.texts[i].bytes : "", size_t(f.texts[i].length));
    return c;
  }
  // The letters have no closing zero and are compared as five raw bytes.
  bool operator==(const Carried &o) const {
    return std::memcmp(letters, o.letters, 5) == 0 && base == o.base && n1435 == o.n1435 && n62 == o.n62 &&
           n123 == o.n123 && display == o.display && width == o.width && height == o.height &&
           attributes == o.attributes && colour1 == o.colour1 && colour2 == o.colour2 && kind == o.kind &&
           shape == o.shape && justification == o.justification && flags == o.flags && options == o.options &&
           fill == o.fill && std::equal(texts, texts + MOB_TEXT_COUNT, o.texts);
  }
};

class DefaultForms : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    ASSERT_EQ(command('I'), 0);
  }

  // The image of default field `kind` with varied letters and values.
  static std::string defaultImage(int kind, const std::string &fifth = "fifth") {
    // The tables in this function have one entry for each kind from 1 to 11, read at kind - 1:
    // kind 5 has base D and kind 8 base M.
    static const char bases[] = "AANCDBLMAAA";
    static const char *letters[] = {"VPAYI", "PGYNY", "VUNYN", "PPAYI", "VGYNN", "VUNNN",
                                    "PPNYY", "VGAYI", "VUYNN", "PPAYI", "VGNNY"};
    static const char cases[] = "UMLUMUUMULU";
    static const char justify[] = "NLRCWNLRCWN";
    const char base = bases[kind - 1];
    // Numbers are derived from the kind so that mixed-up fields or records show: kind 1 is 11 wide
    // and 2 high, with colours 1 and 14 and the fill 'b'.
    std::string m = fieldImage(MOBDefaultFieldName(kind), MOB_DEFAULT_FORM, 1, 1, 10 + kind, 1 + kind % 2);
    put(m, MOB_FLD_NAME1, 18, "DefaultForm");
    setNumber(m, MOB_FLD_NUMBER, 3, kind);
    setNumber(m, MOB_FLD_NUMBER62, 3, 100 + kind);
    put(m, MOB_FLD_TYPE, 1, std::string(1, base));
    put(m, MOB_FLD_BASE_TYPE, 1, std::string(1, base));
    put(m, MOB_FLD_ATTRIBUTES, 6, kind % 3 ? "RU" : "N");
    setNumber(m, MOB_FLD_COLOUR1, 2, kind);
    setNumber(m, MOB_FLD_COLOUR2, 2, 15 - kind);
    put(m, MOB_FLD_113, 1, kind % 2 ? "Y" : "N");
    put(m, MOB_FLD_115, 1, kind % 3 ? "Y" : "N");
    put(m, MOB_FLD_CASE, 1, std::string(1, cases[kind - 1]));
    put(m, MOB_FLD_JUSTIFY, 1, std::string(1, justify[kind - 1]));
    put(m, MOB_FLD_FILL, 1, std::string(1, char('a' + kind)));
    // Above 255, so that both bytes of the number matter in the file: 301 is 45 + 1 * 256.
    setNumber(m, MOB_FLD_NUMBER123, 4, 300 + kind);
    put(m, MOB_FLD_128, 1, kind % 2 ? "Y" : "N");
    put(m, MOB_FLD_130, 1, "Y");
    // The texts lie 257 bytes apart, each 256 long with one byte between them. Kind 5, the date
    // field, gets a real date picture.
    put(m, MOB_FLD_TEXTS, 256, kind == 5 ? "DD.MM.YY" : "??" + std::to_string(kind));
    put(m, MOB_FLD_TEXTS + 257, 256, "[a-z]" + std::to_string(kind));
    put(m, MOB_FLD_TEXTS + 2 * 257, 256, "v" + std::to_string(kind));
    put(m, MOB_FLD_TEXTS + 3 * 257, 256, "fourth " + std::to_string(kind));
    put(m, MOB_FLD_TEXTS + 4 * 257, 256, fifth);
    for (int i = 0; i < 5; ++i) put(m, MOB_FLD_LETTERS + 2 * i, 1, std::string(1, letters[kind - 1][i]));
    // Kind 10 gets a value of its own, which KindsTenAndElevenSetThePainterDefaults expects back
    // as the variable switches; kind 11 gives 20 + 11 = 31 for the prompt switches.
    setNumber(m, MOB_FLD_END_NUMBERS + 4 * MOB_N_1435, 3, kind == 10 ? 0x1d : 20 + kind);
    return m;
  }
  // The eleven default fields, kind 9 with the fifth text given.
  void makeDefaults(const std::string &theDefaults = "fifth") {
    for (int kind = 1; kind <= 11; ++kind) add("9999 ", defaultImage(kind, kind == 9 ? theDefaults : "fifth"));
  }
  // The result is indexed by field number, with -1 for a kind that is not there. Entry 0 stays -1,
  // so callers can use the kind directly as the index. Freed slots are null and are skipped.
  static std::vector<int> defaultSlots() {
    std::vector<int> slots(12, -1);
    const MOBTable<PainterField> &t = MOBData().fields;
    for (int i = 0; i < t.highWater; ++i)
      if (const PainterField *f = t.slots[i]; f && f->numbers[MOB_N_FORM] == MOB_DEFAULT_FORM && f->number >= 1 &&
                                              f->number <= 11)
        slots[size_t(f->number)] = i;
    return slots;
  }
  std::string tab() const { return work.file("vakfddef.tab"); }
  static int defaultCount() {
    int n = 0;
    for (int s : defaultSlots()) n += s >= 0;
    return n;
  }
  // A record of the file by hand: the fixed part and five texts.
  static std::string record(const std::vector<uint8_t> &fixed, const std::vector<std::string> &texts) {
    // Each text is written as a two-byte length, low byte first, and then its bytes without a
    // closing zero: 300 becomes 0x2c 0x01.
    std::string r(fixed.begin(), fixed.end());
    for (const std::string &t : texts) {
      r.push_back(char(t.size() & 0xff));
      r.push_back(char(t.size() >> 8));
      r += t;
    }
    return r;
  }
  // The smallest fixed part the tests load: 24 bytes, zero except for the kind byte and the
  // justification. It holds no field number; the loader numbers the fields by the position of
  // their record.
  static std::vector<uint8_t> fixedPart(uint8_t kindByte = 0x31) {
    std::vector<uint8_t> b(24, 0);
    b[9] = kindByte;
    b[10] = 1;
    return b;
  }
};

TEST_F(DefaultForms, SavingAndLoadingGiveTheFieldsBack) {
  makeDefaults();
  std::vector<Carried> before;
  // Taken before the save, because command F below empties the painter and these fields are gone
  // afterwards.
  for (int kind = 1; kind <= 11; ++kind) before.push_back(Carried::of(*MOBField(defaultSlots()[size_t(kind)])));
  // The lower case and the message shape are among them.
  EXPECT_EQ(before[2].kind & MOB_CASE_MASK, MOB_CASE_LOWER);
  EXPECT_EQ(before[7].shape, MOB_SHAPE_MESSAGE);
  ASSERT_EQ(command('S'), 0);
  EXPECT_EQ(MOBData().state.status, 'N');
  ASSERT_EQ(command('F'), 0);
  ASSERT_EQ(command('I'), 0);
  EXPECT_EQ(MOBData().state.status, 'N');
  ASSERT_EQ(defaultCount(), 11);
  for (int kind = 1; kind <= 11; ++kind) {
    const PainterField &f = *MOBField(defaultSlots()[size_t(kind)]);
    EXPECT_TRUE(Carried::of(f) == before[size_t(kind - 1)]) << "kind " << kind;
    // The values every loaded default field has.
    EXPECT_EQ(std::string(f.names[0], 11), "DefaultForm");
    EXPECT_EQ(std::string(f.names[1], std::strlen(MOBDefaultFieldName(kind))), MOBDefaultFieldName(kind));
    EXPECT_EQ(f.letters[MOB_L_STATUS], 'F');
    EXPECT_EQ(f.letters[MOB_L_1431], '0');
    EXPECT_EQ(f.letters[MOB_L_PRESENCE], '3');
    EXPECT_EQ(f.row, 1);
    EXPECT_EQ(f.numbers[MOB_N_CANVAS_ROW], 1);
    EXPECT_EQ(f.numbers[MOB_N_FORM_ROW], 0);
    // Kind 5 is the only field of base D; its shown length is 8 whatever its display length is.
    EXPECT_EQ(f.shownLength, f.baseType == 'D' ? 8 : f.displayLength);
    // The slot of a field is also the offset of its record in the set. Seven bytes from 87 on hold
    // three letters with a 1 byte around each; the middle one, at 90, is copied from the image
    // itself and so is not checked here.
    const std::string image = read("9999 ", defaultSlots()[size_t(kind)], MOB_FIELD_IMAGE);
    EXPECT_EQ(image.substr(87, 7), std::string("\1V\1") + image[90] + "\1G\1") << kind;
    EXPECT_EQ(image.substr(107, 1) + image.substr(109, 1) + image.substr(111, 1), "AYN");
  }
}

TEST_F(DefaultForms, LoadingTwiceReusesTheSlots) {
  makeDefaults();
  ASSERT_EQ(command('S'), 0);
  ASSERT_EQ(command('F'), 0);
  ASSERT_EQ(command('I'), 0);
  // A field outside the default form takes a slot behind the defaults. The mark is read after
  // that, so a load that took new slots instead of the old ones would raise it.
  add("9999 ", fieldImage("Other", 0, 1, 1));
  const std::vector<int> first = defaultSlots();
  const int highWater = MOBData().fields.highWater;
  ASSERT_EQ(command('R'), 0);
  EXPECT_EQ(defaultSlots(), first);
  EXPECT_EQ(MOBData().fields.highWater, highWater);
  EXPECT_EQ(MOBData().state.status, 'N');
}

TEST_F(DefaultForms, SavingWithAFieldMissingStopsThere) {
  makeDefaults();
  ESFILE f = openSet("9999 ");
  RecordAddress at;
  at.TblockNum = 1;
  // The slot number serves as the record offset within block 1. The delete goes straight to the
  // field set and not through a painter command.
  at.TOffset = int16_t(defaultSlots()[7]);
  ASSERT_EQ(EIODelete(&f, at), 0);
  ASSERT_EQ(command('S'), 0);
  // The save stops at kind 7 with 'F', so kinds 8 to 11 are not written either although their
  // fields exist.
  EXPECT_EQ(MOBData().state.status, 'F');
  // Kinds 1 to 6 are in the file; loading it stops after them with 'P'.
  ASSERT_EQ(command('F'), 0);
  ASSERT_EQ(command('I'), 0);
  EXPECT_EQ(MOBData().state.status, 'P');
  EXPECT_EQ(defaultCount(), 6);
  EXPECT_EQ(defaultSlots()[6] >= 0, true);
  EXPECT_EQ(defaultSlots()[7], -1);
}

TEST_F(DefaultForms, AMissingFileChangesNothing) {
  makeDefaults();
  const std::vector<int> slots = defaultSlots();
  const Carried title = Carried::of(*MOBField(slots[1]));
  // Nothing was saved before, so there is no file. Unlike F followed by I, R loads over the fields
  // in memory, and a failed load must leave both their slots and their values alone.
  ASSERT_EQ(command('R'), 0);
  EXPECT_EQ(MOBData().state.status, 'P');
  EXPECT_EQ(defaultSlots(), slots);
  EXPECT_TRUE(Carried::of(*MOBField(slots[1])) == title);
}

TEST_F(DefaultForms, TheDefaultsCarryTheDatePicture) {
  // The picture is read from offset 42 of kind 9's fifth text. With 43 leading characters it no
  // longer starts there and the result is empty, although kind 5 still has DD.MM.YY as its first
  // text.
  struct Case {
    std::string fifth, picture;
  } cases[] = {{std::string(42, 'x') + "YYYY-MM-DD", "YYYY-MM-DD"},
               {std::string(42, 'x') + "DD.MM.YY", "DD.MM.YY"},
               {std::string(43, 'x') + "DD.MM.YY", ""}};
  for (const Case &c : cases) {
    std::remove(tab().c_str());
    ASSERT_EQ(command('F'), 0);
    ASSERT_EQ(command('I'), 0);
    makeDefaults(c.fifth);
    ASSERT_EQ(command('S'), 0);
    ASSERT_EQ(command('F'), 0);
    ASSERT_EQ(command('I'), 0);
    const PainterState &s = MOBData().state;
    // The picture is taken by its length and not up to a closing zero.
    EXPECT_EQ(std::string(s.datePicture, size_t(s.datePictureLength)), c.picture) << c.fifth.size();
  }
}

TEST_F(DefaultForms, KindsTenAndElevenSetThePainterDefaults) {
  makeDefaults();
  const PainterState &s = MOBData().state;
  // Written into the field set.
  EXPECT_EQ(s.variableDefaults.switches, 0x1d);
  // Kind 10 feeds the variable defaults: colour 10, second colour 15 - 10 = 5. Kind 11 feeds the
  // prompt defaults, and since 11 is no multiple of 3 its attributes are R and U, 4 | 8.
  EXPECT_EQ(s.variableDefaults.colour1, 10);
  EXPECT_EQ(s.variableDefaults.colour2, 5);
  EXPECT_EQ(s.variableDefaults.fill, 'a' + 10);
  EXPECT_EQ(s.promptDefaults.switches, 31);
  EXPECT_EQ(s.promptDefaults.attributes, 4 | 8);
  // Kind 5 of base type D gave the date picture.
  EXPECT_EQ(std::string(s.datePicture, size_t(s.datePictureLength)), "DD.MM.YY");
  // And loaded from the file.
  ASSERT_EQ(command('S'), 0);
  ASSERT_EQ(command('F'), 0);
  ASSERT_EQ(command('I'), 0);
  EXPECT_EQ(s.variableDefaults.switches, 0x1d);
  EXPECT_EQ(s.variableDefaults.colour2, 5);
  EXPECT_EQ(s.promptDefaults.colour1, 11);
  EXPECT_EQ(s.promptDefaults.fill, 'a' + 11);
}

TEST_F(DefaultForms, TheFileIsInTheWorkPathInItsByteOrder) {
  makeDefaults();
  ASSERT_EQ(command('S'), 0);
  const std::string bytes = TempDir::read(tab());
  ASSERT_FALSE(bytes.empty());
  // Record 1: "Title", base A, letters VPAYI, case U, justification N.
  const std::vector<uint8_t> fixed = {
      21, 0,                      // number at 1435
      101, 0,                     // number at 62
      4 | 8,                      // attributes R and U
      4 | 2 | 8 | 0x10 | 0x20,    // P at 1421, A at 1423, I at 1427, Y at 113 and 115
      1 | 4,                      // Y at 128 and 130
      0,                          // no shape
      2,                          // Y at 1425
      0x31,                       // kind 1, upper case
      1 | 0x10 | 0x20,            // justification N, A at 1423, I at 1427
      1, 'b', 14, 1, 'b',         // colour, fill, second colour, colour, fill
      45, 1,                      // number at 123: 301
      22, 0,                      // display length
      11, 2, 2,                   // width, height, height
      45,                         // the low byte of 301 again
  };
  // The record is 58 bytes long: 24 fixed, five lengths of two bytes and 24 characters of text.
  // Only this first record is spelled out by hand.
  const std::string first = record(fixed, {"??1", "[a-z]1", "v1", "fourth 1", "fifth"});
  EXPECT_EQ(bytes.substr(0, first.size()), first);
  // Without a work path the bare name in the current folder.
  TempDir here;
  ScopedChdir cd(here.path());
  CNFSetValue(OPT_WORK_PATH, "");
  ASSERT_EQ(command('S'), 0);
  // Saving the same fields again must give the same bytes, and this compares all eleven records.
  EXPECT_EQ(TempDir::read(here.file("vakfddef.tab")), bytes);
}

TEST_F(DefaultForms, TheLaterCopyOfARepeatedByteWins) {
  std::vector<uint8_t> b = fixedPart();
  b[11] = 3, b[14] = 4;     // first colour
  b[12] = 'x', b[15] = 'y'; // fill
  // Bytes 16 and 17 give 0x1234; byte 23 then replaces the low byte, which makes 0x1256.
  b[16] = 0x34, b[17] = 0x12, b[23] = 0x56;
  b[21] = 2, b[22] = 3;     // height
  std::string file;
  // Eleven records make the file complete. They can be identical because the kind follows from the
  // position.
  for (int kind = 1; kind <= 11; ++kind) file += record(b, {"", "", "", "", ""});
  work.write("vakfddef.tab", file);
  ASSERT_EQ(command('R'), 0);
  const PainterField &f = *MOBField(defaultSlots()[1]);
  EXPECT_EQ(f.colour1, 4);
  EXPECT_EQ(f.fill, 'y');
  EXPECT_EQ(f.height, 3);
  EXPECT_EQ(f.number123, 0x1256);
}

TEST_F(DefaultForms, ShortAndOverlongFilesStopTheLoad) {
  // This record has 42 bytes: 24 fixed, ten for the lengths, and "pic" and "value".
  const std::string good = record(fixedPart(), {"pic", "", "value", "", ""});
  // Three whole records and a fourth cut inside its texts.
  work.write("vakfddef.tab", good + good + good + good.substr(0, good.size() - 4));
  ASSERT_EQ(command('R'), 0);
  EXPECT_EQ(MOBData().state.status, 'P');
  EXPECT_EQ(defaultCount(), 3);
  // A counted text that claims 300 bytes (and has them); command I loads.
  std::string overlong = good + record(fixedPart(), {std::string(300, 'p'), "", "", "", ""});
  // Good records follow for the other kinds, so the file is not short and only the overlong text
  // can stop the load. Kind 2 is refused and kind 1 stays.
  for (int kind = 3; kind <= 11; ++kind) overlong += good;
  work.write("vakfddef.tab", overlong);
  ASSERT_EQ(command('F'), 0);
  ASSERT_EQ(command('I'), 0);
  EXPECT_EQ(MOBData().state.status, 'P');
  EXPECT_EQ(defaultCount(), 1);
  // No text that was loaded may be longer than MOB_TEXT_MAX, whatever length the file claimed.
  for (int s : defaultSlots()) {
    if (s < 0) continue;
    for (const MOBText &t : MOBField(s)->texts) EXPECT_LE(t.length, MOB_TEXT_MAX);
  }
  // A file cut inside the fixed part of its first record.
  work.write("vakfddef.tab", good.substr(0, 10));
  // F comes first so that the field left by the load before is not counted; ten bytes are fewer
  // than the 24 of a fixed part, and no field is made.
  ASSERT_EQ(command('F'), 0);
  ASSERT_EQ(command('I'), 0);
  EXPECT_EQ(MOBData().state.status, 'P');
  EXPECT_EQ(defaultCount(), 0);
}

}  // namespace
