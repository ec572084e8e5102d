// The installation script of vakinit: every action, empty and unknown
// lines, a failing copy and the "Continue" question, a missing or
// malformed script.
#include <filesystem>

#include "vakinit_fixture.h"

namespace fs = std::filesystem;

namespace {

class VakinitScriptTest : public VakinitTest {
 protected:
  VakinitScriptTest() {
    fs::copy_file(initFile("vak0087"), initFile("vak0050"));
    fs::create_directory(initFile("vak0050.ws"));
    writeFile(initFile("vak0050.ws/a.txt"), "first");
    writeFile(initFile("vak0050.ws/b.txt"), "second");
    fs::create_directory(initFile("forms"));
    writeFile(initFile("forms/f1"), "form one");
    writeFile(initFile("notes.txt"), "notes\n");
  }
  void script(const std::string &text) { writeFile(initFile("vakinit.dat"), text); }
};

TEST_F(VakinitScriptTest, EveryAction) {
  script(
      "0 0 0 0 1 vak0014\n"
      "\n"
      "0 0 0 0 1 vak0099\n"
      "   \t \r\n"
      "  0 0 0 0 1 vak0087  \n"
      "0 0 0 0 2 vak0050\n"
      "0 0 0 0 3 forms\n"
      "0 0 0 0 4 work\n"
      "0 0 0 0 5 notes.txt\n"
      "0 0 0 0 9 ignored\n");
  InitRun r = runDefault();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Commencing VAK Data Dictionary Initialization ...\n"
                       "Installing file vak0014\n"
                       "Installing file vak0099\n"
                       "Installing file vak0087\n"
                       "Making sub-directory: vak0050.ws\n"
                       "Installing file vak0050.ws\n"
                       "Installing file vak0050\n"
                       "Installing file forms\n"
                       "Installing file notes.txt\n"
                       "VAK Data Dictionary Initialization Complete.\n"),
            std::string::npos)
      << r.err;
  // Action 1: copied and stamped, nothing else changed.
  EXPECT_EQ(TempDir::read(dbFile("vak0087")), withKey(TempDir::read(initFile("vak0087")), ScrambledAbcdefgh()));
  // Action 2: the work folder with the template folder's contents, and the
  // file as the template has it (no key stamp).
  EXPECT_EQ(TempDir::read(dbFile("vak0050.ws/a.txt")), "first");
  EXPECT_EQ(TempDir::read(dbFile("vak0050.ws/b.txt")), "second");
  EXPECT_EQ(TempDir::read(dbFile("vak0050")), TempDir::read(initFile("vak0050")));
  EXPECT_NE(keyField(TempDir::read(dbFile("vak0050"))), ScrambledAbcdefgh());
  // Action 3: a folder with the contents of the template folder.
  EXPECT_EQ(TempDir::read(dbFile("forms/f1")), "form one");
  // Action 4: an empty folder.
  EXPECT_TRUE(fs::is_directory(dbFile("work")));
  EXPECT_TRUE(fs::is_empty(dbFile("work")));
  // Action 5: a plain copy.
  EXPECT_EQ(TempDir::read(dbFile("notes.txt")), "notes\n");
  EXPECT_FALSE(fs::exists(dbFile("ignored")));

  // Over an initialised directory the folders exist already: the files
  // are copied again.
  writeFile(dbFile("notes.txt"), "changed");
  r = run({db_, "abcdefgh"}, "y\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dbFile("notes.txt")), "notes\n");
  EXPECT_EQ(TempDir::read(dbFile("vak0050.ws/a.txt")), "first");
}

TEST_F(VakinitScriptTest, AFailedCopyAsksWhetherToContinue) {
  const std::string body =
      "0 0 0 0 1 vak0014\n"
      "0 0 0 0 1 vak0099\n"
      "0 0 0 0 5 missing.txt\n"
      "0 0 0 0 4 after\n";
  script(body);
  const std::string failed = "System command (cp '" + initFile("missing.txt") +
                             "' 'missing.txt') failed: RC=256.\n\nContinue (y/n) : ";
  // RETURN: the script stops with the copy's status.
  InitRun r = runDefault();
  EXPECT_EQ(r.status, 1);  // status 256 has no low bits: still a failure
  EXPECT_NE(r.err.find(failed), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dbFile("after")));
  EXPECT_EQ(r.err.find("Complete"), std::string::npos);

  // y: the next line runs.
  fs::remove_all(db_);
  ::mkdir(db_.c_str(), 0770);
  r = run({db_, "abcdefgh"}, "y\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(dbFile("after")));
  EXPECT_NE(r.err.find("VAK Data Dictionary Initialization Complete.\n"), std::string::npos);
}

TEST_F(VakinitScriptTest, AFolderCopyFromAMissingFolderFails) {
  script("0 0 0 0 3 nowhere\n");
  InitRun r = runDefault();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("System command (cp '" + initFile("nowhere") + "'/* 'nowhere') failed: RC=256.\n"),
            std::string::npos)
      << r.err;
}

TEST_F(VakinitScriptTest, MissingOrMalformedScriptFails) {
  fs::remove(initFile("vakinit.dat"));
  InitRun r = runDefault();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("*** Error*** Unable to open system file " + initFile("vakinit.dat") + ". \n"),
            std::string::npos)
      << r.err;

  script("0 0 0 0 1 vak0014\n0  0 0 0 4 x\n");
  r = runDefault();
  EXPECT_EQ(r.status, 6105 & 0xFF);
  EXPECT_NE(r.err.find("Line 2 of the installation script " + initFile("vakinit.dat") +
                       " is not of the form \"n n n n action name\": 0  0 0 0 4 x"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dbFile("x")));
}

TEST_F(VakinitScriptTest, AFailedKeyStampOfTheUsersFileIsFatal) {
  writeFile(initFile("vak0014"), "not a database file");
  script("0 0 0 0 1 vak0014\n0 0 0 0 1 vak0099\n");
  InitRun r = runDefault();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("vak0014"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Installing file vak0099"), std::string::npos) << r.err;
}

}  // namespace
