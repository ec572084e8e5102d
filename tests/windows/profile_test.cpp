// The profile file ")vak.inz": sections and key lines, the last "=", lines of
// more than 80 characters, the first of two sections, the single read, the
// missing file and the bounded copy.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/interpreter_hooks.h"
#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"
#include "temp_dir.h"
#include "windows/screen/window_profile.h"
#include "windows/window_services.h"

namespace {

// Every test gets its own directory as the work path and writes its vak.inz there. The loaded
// profile outlives a test, so it is reset before and after each one; otherwise the next test would
// read the sections of the last.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProfileReset();
    CNFSetValue(OPT_WORK_PATH, work.path().c_str());
  }
  void TearDown() override {
    ProfileReset();
    CNFSetValue(OPT_WORK_PATH, "");
  }
  void writeProfile(const std::string &text) { work.write("vak.inz", text); }
  // Looks a key up and also checks that the returned length matches the copied text. The size must
  // stay within the 200 bytes of the buffer. The file name passed is VAK.INI, yet the answers come
  // from vak.inz in the work path.
  std::string look(const char *section, const char *key, const char *defaultText = "none", size_t size = 129) {
    char buffer[200] = {};
    int length = GetPrivateProfileString(section, key, defaultText, buffer, size, "VAK.INI");
    EXPECT_EQ(size_t(length), std::string(buffer).size());
    return buffer;
  }
  TempDir work;
};

TEST_F(ProfileTest, LooksUpKeysOfASection) {
  writeProfile(
      "leading line\n"
      "Editor=before any section\n"
      "[vak]\r\n"
      "Exit On Error=0\r\n"
      "Editor=myed\n"
      "a=b=c\n"
      " spaced = value \n"
      "bare key\n"
      "[Other]\n"
      "Editor=other\n"
      "[VAK]\n"
      "Later=seen only in the second\n"
      "Editor=second\n");
  struct Case {
    const char *section, *key, *expected;
  } cases[] = {
      {"VAK", "Exit On Error", "0"},
      {"Vak", "EXIT ON ERROR", "0"},
      {"VAK", "Editor", "myed"},
      {"VAK", "a=b", "c"},       // split at the last "="
      {"VAK", "a", "none"},
      {"VAK", " spaced ", " value "},  // blanks are kept
      {"VAK", "spaced", "none"},
      {"VAK", "bare key", ""},   // a key without "=" answers the empty text
      {"Other", "Editor", "other"},
      {"VAK", "Later", "none"},  // the first section of a name answers
      {"Missing", "Editor", "none"},
      {"VAK", "missing", "none"},
  };
  // Section and key names match whatever their case, while blanks inside the brackets of a key or
  // value count.
  for (const Case &c : cases) EXPECT_EQ(look(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, ASectionLineWithoutBracketKeepsTheRestOfTheLine) {
  // Without the closing bracket the newline stays in the name, so "VAK\n" and "VAK" are two
  // sections and each answers with its own Editor.
  writeProfile("[VAK\nEditor=x\n[VAK]\nEditor=y\n");
  EXPECT_EQ(look("VAK\n", "Editor"), "x");
  EXPECT_EQ(look("VAK", "Editor"), "y");
}

TEST_F(ProfileTest, ALongLineIsReadAsLinesOfEightyCharacters) {
  // The split falls exactly between the two strings: 2 + 78 characters fill the first line, so
  // "z=" begins a line of its own and becomes a key.
  std::string first = "k=" + std::string(78, 'v');   // 80 characters
  std::string second = "z=" + std::string(18, 'w');  // the next 20
  writeProfile("[VAK]\n" + first + second + "\n");
  EXPECT_EQ(look("VAK", "k"), std::string(78, 'v'));
  EXPECT_EQ(look("VAK", "z"), std::string(18, 'w'));
}

TEST_F(ProfileTest, WithoutTheSectionOrTheFileEveryLookUpGivesTheDefault) {
  writeProfile("[Other]\nEditor=x\nExit On Error=0\n");
  EXPECT_EQ(look("VAK", "Editor", "vi"), "vi");
  EXPECT_EQ(look("VAK", "Exit On Error", ""), "");
  // Without this reset the sections already loaded would go on answering and the removed file
  // would not matter.
  ProfileReset();
  std::remove(work.file("vak.inz").c_str());
  EXPECT_EQ(look("VAK", "Editor", "vi"), "vi");
  // The failed read still counts as loaded, which keeps later look-ups from trying the file again.
  EXPECT_TRUE(ProfileLoaded());
  EXPECT_EQ(LoadProfile(), 0);
}

TEST_F(ProfileTest, TheFileIsReadOnce) {
  writeProfile("[VAK]\nEditor=first\n");
  EXPECT_EQ(look("VAK", "Editor"), "first");
  writeProfile("[VAK]\nEditor=changed\n");
  EXPECT_EQ(look("VAK", "Editor"), "first");
  // A missing file is not looked for again either.
  ProfileReset();
  std::remove(work.file("vak.inz").c_str());
  EXPECT_EQ(look("VAK", "Editor"), "none");
  writeProfile("[VAK]\nEditor=late\n");
  EXPECT_EQ(look("VAK", "Editor"), "none");
}

TEST_F(ProfileTest, CopiesAtMostSizeLessOneCharacters) {
  writeProfile("[VAK]\nEditor=abcdefgh\n");
  // A size of 5 leaves room for four characters and the terminator. The default text is cut by the
  // same rule, and a size of 1 gives the empty text.
  EXPECT_EQ(look("VAK", "Editor", "", 5), "abcd");
  EXPECT_EQ(look("VAK", "missing", "defaulted", 4), "def");
  EXPECT_EQ(look("VAK", "Editor", "", 1), "");
}

TEST_F(ProfileTest, TheInterpretersEditorComesFromTheProfile) {
  // The hooks are global, so copies are kept here and put back at the end; later tests would
  // otherwise run with the hooks of the window system.
  const RuntimeHooks runtime = RTHooks();
  const InterpreterHooks interpreter = XSHooks();
  WINInstallRuntimeHooks();
  writeProfile("[VAK]\nEditor=myed\n");
  EXPECT_STREQ(XSEditorName(), "myed");
  ProfileReset();
  // An empty value falls back to vi just as a missing section does. The reset before each new file
  // is needed because the profile is read once.
  writeProfile("[VAK]\nEditor=\n");
  EXPECT_STREQ(XSEditorName(), "vi");
  ProfileReset();
  writeProfile("[Other]\nEditor=other\n");
  EXPECT_STREQ(XSEditorName(), "vi");
  RTHooks() = runtime;
  XSHooks() = interpreter;
}

}  // namespace
