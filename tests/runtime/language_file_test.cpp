// The language file against files built byte by byte: both versions, short
// files, the version warnings, refused placeholders, and the file name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/errors/language_file.h"
#include "temp_dir.h"

namespace {

// Cuts or pads to the exact width, since blocks are found by position. A text as long as the field
// ends without a zero byte.
std::string field(const std::string &text, size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, '\0');
  return f;
}
// Stores the low byte first, so 40 becomes the bytes 0x28 and 0x00.
std::string le16(int v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; }

// A language file in the stored layout with texts of its own.
std::string languageFile(const std::string &version, bool withTop) {
  // The tests cut and patch this layout by offset: count texts at 0, prompts at 75, input errors
  // at 205, days at 445, months at 543, headers at 751, mask characters at 926, version at 939,
  // list text at 949, dialog texts at 1029, validation titles at 1159 and, with withTop, the last
  // text at 1229.
  std::string f;
  f += field("%ld gewaehlt.\n", 25) + field("%ld gefunden.\n", 25) + field("\r%5ld bearbeitet.\r", 25);
  f += field("\nWeiter mit <Return>, \"q\" beendet: ", 65) + field("\nWeiter mit <Return>: ", 65);
  f += field("*** Fehler *** Ungueltig.", 80) + field("*** Fehler *** Zu kurz.", 80) +
       field("*** Fehler *** Pflichtfeld.", 80);
  const char *days[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  // A day takes 14 bytes: 12 for the name and 2 for its length.
  for (const char *d : days) f += field(d, 12) + le16(int(std::strlen(d)));
  const char *months[13] = {"?monat?", "Januar", "Februar", "Maerz", "April", "Mai", "Juni",
                            "Juli", "August", "September", "Oktober", "November", "Dezember"};
  // Entry 0 stands for an unknown month, so real months are numbered from 1. February has 28 days
  // here and 29 in the built-in texts, which lets a test tell the two apart.
  const int lengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 0; m < 13; ++m) f += field(months[m], 12) + le16(int(std::strlen(months[m]))) + le16(lengths[m]);
  f += field("*** Fehler ***", 35) + field("*** Warnung ***", 35) + field("*** VAK Systemfehler ***", 35) +
       field("Kann %s nicht oeffnen.\n", 35) + field("Fehlercode %d.\n", 35);
  f += "TMJ.,<>E?tmjE";
  f += field(version, 10);
  f += field("*** Fehler *** Nicht in der Liste.", 80);
  f += field("OK weiter, Abbrechen beendet.", 65) + field("Enter oder OK.", 65);
  f += field("Standardpruefung", 35) + field("Gueltigkeit", 35);
  if (withTop) f += field("Immer im &Vordergrund", 80);
  return f;
}

// Uses the length reported by the call instead of looking for a zero byte, so the stored length is
// checked along with the name.
std::string day(int d) {
  int len = 0;
  const char *name = LNGDayName(d, &len);
  return std::string(name, size_t(len));
}
std::string month(int m, int *days) {
  int len = 0;
  const char *name = LNGMonthName(m, &len, days);
  return std::string(name, size_t(len));
}

class LanguageFile : public ::testing::Test {
 protected:
  TempDir dir;
  // The loaded texts are process-wide; resetting before and after keeps a file loaded here from
  // showing in other tests.
  void SetUp() override { LNGResetBuiltIn(); }
  void TearDown() override { LNGResetBuiltIn(); }
  // Loads the bytes as the language file; gives what was written to standard error.
  std::string load(const std::string &bytes) {
    std::string path = dir.write("lang.vak", bytes);
    // VAKLANG names the file just for this call, because the setting ends with the function.
    ScopedEnv env("VAKLANG", path.c_str());
    testing::internal::CaptureStderr();
    LNGLoadFile();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(LanguageFile, LayoutSizes) {
  EXPECT_EQ(languageFile("5.0.00", false).size(), 1229u);
  EXPECT_EQ(languageFile("5.1.00", true).size(), 1309u);
}

TEST_F(LanguageFile, NoFileKeepsTheBuiltInTexts) {
  // An empty file and an absent one both leave the built-in texts in place without a warning.
  EXPECT_EQ(load("").size(), 0u);  // an empty file is read as short: nothing replaced
  ScopedEnv env("VAKLANG", dir.file("absent.vak").c_str());
  testing::internal::CaptureStderr();
  LNGLoadFile();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(LNGText(LNG_SELECTED), "%ld selected.\n");
  EXPECT_STREQ(LNGText(LNG_PROCESSED), "\r%5ld processed.\r");
  EXPECT_STREQ(LNGText(LNG_PRESS_RETURN_QUIT), "\nPress <Return> to continue, \"q\" to quit: ");
  EXPECT_STREQ(LNGText(LNG_SYSTEM_ERROR_HEADER), "*** VAK System Error ***");
  EXPECT_STREQ(LNGText(LNG_ERROR_CODE_WAS), "Error code was %d.\n");
  EXPECT_STREQ(LNGText(LNG_ALWAYS_ON_TOP), "Always on &Top");
  EXPECT_STREQ(LNGMaskCharacters(), "MDY,.<>$?mdy$");
  EXPECT_STREQ(LNGVersion(), "5.0.00");
  int days = 0;
  EXPECT_EQ(day(3), "Wednesday");
  EXPECT_EQ(month(0, &days), "?month?");
  EXPECT_EQ(days, 0);
  EXPECT_EQ(month(2, &days), "February");
  EXPECT_EQ(days, 29);
  // The built-in image has the stored layout.
  const uint8_t *img = LNGImage();
  // Compares raw bytes, because the zero padding is part of the layout. Monday is the second
  // 14-byte entry and stores length 6.
  EXPECT_EQ(std::memcmp(img + 445 + 14, "Monday\0\0\0\0\0\0\x06\x00", 14), 0);
  // Month 9 starts 144 bytes into the month block and stores length 9 and 0x1e, that is 30 days.
  EXPECT_EQ(std::memcmp(img + 543 + 16 * 9, "September\0\0\0\x09\x00\x1e\x00", 16), 0);
}

TEST_F(LanguageFile, Version51ReplacesEveryBlock) {
  EXPECT_EQ(load(languageFile("5.1.00", true)), "");
  EXPECT_STREQ(LNGText(LNG_SELECTED), "%ld gewaehlt.\n");
  EXPECT_STREQ(LNGText(LNG_PRESS_RETURN), "\nWeiter mit <Return>: ");
  EXPECT_STREQ(LNGText(LNG_MISSING_REQUIRED), "*** Fehler *** Pflichtfeld.");
  EXPECT_STREQ(LNGText(LNG_WARNING_HEADER), "*** Warnung ***");
  EXPECT_STREQ(LNGText(LNG_NOT_IN_LIST), "*** Fehler *** Nicht in der Liste.");
  EXPECT_STREQ(LNGText(LNG_PRESS_ENTER), "Enter oder OK.");
  EXPECT_STREQ(LNGText(LNG_VALIDITY_CHECK), "Gueltigkeit");
  EXPECT_STREQ(LNGText(LNG_ALWAYS_ON_TOP), "Immer im &Vordergrund");
  EXPECT_STREQ(LNGMaskCharacters(), "TMJ.,<>E?tmjE");
  EXPECT_STREQ(LNGVersion(), "5.1.00");
  int days = 0;
  EXPECT_EQ(day(4), "Donnerstag");
  EXPECT_EQ(month(2, &days), "Februar");
  EXPECT_EQ(days, 28);
}

// The 1229-byte file has all blocks but the last one. The file's texts are used, the missing one
// stays built in, and the warning goes to standard error.
TEST_F(LanguageFile, Version50WarnsAndKeepsTheLaterText) {
  std::string err = load(languageFile("5.0.00", false));
  EXPECT_EQ(err,
            "This vaklang file was generated by version \"5.0.00\" of vaklang and predates this version.  "
            "Defaults will be used for any new settings. Run the new vaklang to upgrade your file.\n");
  EXPECT_STREQ(LNGText(LNG_DEFAULT_VALIDATION), "Standardpruefung");
  EXPECT_STREQ(LNGText(LNG_ALWAYS_ON_TOP), "Always on &Top");
  // Even with the block present, a 5.0.00 file does not replace it.
  LNGResetBuiltIn();
  // The version decides, not the size: the last block is present here but is ignored under 5.0.00.
  load(languageFile("5.0.00", true));
  EXPECT_STREQ(LNGText(LNG_ALWAYS_ON_TOP), "Always on &Top");
}

TEST_F(LanguageFile, FileOf751BytesReplacesTheFirstFiveBlocks) {
  // The cut falls right after the months, before the headers and the version. Such a file loads
  // what it has and gives no warning.
  EXPECT_EQ(load(languageFile("5.1.00", true).substr(0, 751)), "");
  EXPECT_STREQ(LNGText(LNG_LOCATED), "%ld gefunden.\n");
  int days = 0;
  EXPECT_EQ(month(12, &days), "Dezember");
  EXPECT_STREQ(LNGText(LNG_ERROR_HEADER), "*** Error ***");
  EXPECT_STREQ(LNGMaskCharacters(), "MDY,.<>$?mdy$");
}

TEST_F(LanguageFile, FileEndingInsideTheVersionWarnsOfAnOldFile) {
  // The version starts at 939, so 943 bytes hold 4 of its characters. The headers and mask
  // characters before it are complete and are taken, while the version and later texts stay built
  // in.
  std::string err = load(languageFile("5.1.00", true).substr(0, 943));
  EXPECT_EQ(err,
            "This vaklang file was generated by a version of vaklang that predates the 5.0 version.  "
            "Defaults will be used for any new settings. Run the new vaklang to upgrade your file.\n");
  EXPECT_STREQ(LNGText(LNG_ERROR_HEADER), "*** Fehler ***");
  EXPECT_STREQ(LNGMaskCharacters(), "TMJ.,<>E?tmjE");
  EXPECT_STREQ(LNGVersion(), "5.0.00");
  EXPECT_STREQ(LNGText(LNG_NOT_IN_LIST), "*** Error *** Value must match an item from the list.");
}

TEST_F(LanguageFile, ShortLaterBlockKeepsItsBuiltInText) {
  std::string f = languageFile("5.1.00", true);
  // The dialog block is two texts of 65 bytes, and 100 bytes of it remain. The first text is
  // complete in the file, yet it is not taken: a block is replaced whole or not at all.
  load(f.substr(0, 1029 + 100));  // ends inside the dialog block
  EXPECT_STREQ(LNGText(LNG_NOT_IN_LIST), "*** Fehler *** Nicht in der Liste.");
  EXPECT_STREQ(LNGText(LNG_CHOOSE_OK), "Choose OK to continue, Cancel to quit.");
  EXPECT_STREQ(LNGText(LNG_DEFAULT_VALIDATION), "Default Validation");
}

// Several of these texts are printf formats, so a different conversion would read arguments that
// the caller does not pass. Each text is judged alone: the one at offset 25 is untouched and still
// replaces its default.
TEST_F(LanguageFile, TextsWithOtherPlaceholdersAreRefused) {
  std::string f = languageFile("5.1.00", true);
  f.replace(0, 25, field("%s %n selected", 25));
  // Refused because %5d expects an int where the built-in text has %5ld, a long.
  f.replace(50, 25, field("\r%5d done\r", 25));
  f.replace(856, 35, field("Cannot open %s %s", 35));
  // Accepted: the doubled percent sign is literal text, which leaves the single %d that is
  // expected.
  f.replace(891, 35, field("Code %%d %d", 35));
  f.replace(751, 35, std::string(35, 'H'));  // no NUL: cut to 34 characters
  // The percent sign followed by a blank and the letter o reads as a conversion, and this text may
  // have none.
  f.replace(1229, 80, field("100% on top", 80));
  load(f);
  EXPECT_STREQ(LNGText(LNG_SELECTED), "%ld selected.\n");
  EXPECT_STREQ(LNGText(LNG_LOCATED), "%ld gefunden.\n");
  EXPECT_STREQ(LNGText(LNG_PROCESSED), "\r%5ld processed.\r");
  EXPECT_STREQ(LNGText(LNG_UNABLE_TO_OPEN), "Unable to open %s.\n");
  EXPECT_STREQ(LNGText(LNG_ERROR_CODE_WAS), "Code %%d %d");
  EXPECT_EQ(std::string(LNGText(LNG_ERROR_HEADER)), std::string(34, 'H'));
  EXPECT_STREQ(LNGText(LNG_ALWAYS_ON_TOP), "Always on &Top") << "a stray conversion is refused";
}

TEST_F(LanguageFile, BadDayAndMonthEntriesAreRefused) {
  std::string f = languageFile("5.1.00", true);
  // An entry is refused whole but without harm to its neighbours. Sunday and March keep their
  // built-in name and numbers, while Monday still comes from the file.
  f.replace(445 + 12, 2, le16(40));       // Sunday's length beyond its 12 bytes
  f.replace(543 + 16 * 3 + 14, 2, le16(99));  // March with 99 days
  load(f);
  int days = 0;
  EXPECT_EQ(day(0), "Sunday");
  EXPECT_EQ(day(1), "Montag");
  EXPECT_EQ(month(3, &days), "March");
  EXPECT_EQ(days, 31);
}

TEST_F(LanguageFile, NameFromVaklangThroughThePrefixes) {
  ScopedEnv home("VAK", dir.path().c_str());
  dir.write("sprache.vak", languageFile("5.1.00", true));
  {
    // The leading # stands for the directory named by VAK, so the full path comes back in the name
    // buffer.
    ScopedEnv env("VAKLANG", "#sprache.vak");
    char name[512];
    LNGLoadFile(name, sizeof name);
    EXPECT_EQ(std::string(name), dir.file("sprache.vak"));
    EXPECT_STREQ(LNGVersion(), "5.1.00");
  }
  ScopedEnv env("VAKLANG", nullptr);
  ScopedChdir cd(dir.path());
  char name[512];
  // With VAKLANG unset the default name is used, relative to the current directory. It is reported
  // even though the directory holds no such file.
  LNGLoadFile(name, sizeof name);
  EXPECT_STREQ(name, "language.vak");
}

}  // namespace
