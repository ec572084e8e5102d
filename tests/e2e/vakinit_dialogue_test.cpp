// The real vakinit: its banner, prompts and messages on standard error, the
// directory and key from the command line or typed, the default key, the
// over-write question and the refusal of a database in use.
#include <fcntl.h>

#include <filesystem>
#include <map>

#include "vakinit_fixture.h"

namespace {

std::string centred(const std::string &line) { return std::string((80 - line.size()) / 2, ' ') + line + "\n"; }

const std::string kBanner = centred("") + centred("Vakinit Version 7.12 - UNIX") +
                            centred("(Build Number: 2914 on 2020-03-03 10:34 by build)") + centred("") +
                            std::string(22, ' ') + "VAK database system, by its makers.\n" + std::string(17, ' ') +
                            "All rights reserved; this software is protected.\n" + std::string(18, ' ') +
                            "Use only under the terms of your licence.\n";
const std::string kKeyPrompt =
    "\nPlease enter Encryption Key (minimum 8 characters)\n"
    "    or press RETURN for the default Encryption Key (\"VUZOVURED\"): ";
const std::string kTooShort = "VAKINIT:  *** ERROR *** The Encryption Key is less than 8 Characters.\n\n";
const std::string kInstallation =
    "Commencing VAK Data Dictionary Initialization ...\n"
    "Installing file vak0001\n"
    "Installing file vak0002\n"
    "Installing file vak0003\n"
    "Installing file vak0004\n"
    "Installing file vak0005\n"
    "Installing file vak0006\n"
    "Installing file vak0007\n"
    "Installing file vak0009\n"
    "Installing file vak0010\n"
    "Installing file vak0011\n"
    "Installing file vak0012\n"
    "Installing file vak0013\n"
    "Installing file vak0014\n"
    "Installing file vak0015\n"
    "Installing file vak0016\n"
    "Installing file vak0017\n"
    "Installing file vak0018\n"
    "Installing file vak0087\n"
    "Installing file vak0099\n"
    "Installing file config.db\n"
    "VAK Data Dictionary Initialization Complete.\n";
const std::string kExists =
    "\nA VAK Data Dictionary exists in this directory.\n\nDo you wish to over write it (y/n) : ";

std::string scrambled(const std::string &key) {
  const uint8_t amounts[13] = {0x3b, 0x11, 0x6d, 0x27, 0x59, 0x05, 0x7f, 0x43, 0x1d, 0x61, 0x37, 0x0b, 0x4f};
  std::string k = (key + std::string(13, '\0')).substr(0, 13);
  for (int i = 0; i < 13; ++i) k[size_t(i)] = char(uint8_t(k[size_t(i)]) + amounts[i]);
  return k;
}

// Every file of a folder (names relative to it) with its bytes.
std::map<std::string, std::string> snapshot(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (const auto &e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string rel = std::filesystem::relative(e.path(), dir).string();
    files[rel] = e.is_regular_file() ? TempDir::read(e.path().string()) : "<folder>";
  }
  return files;
}

// The names of the files that differ between two snapshots.
std::string differences(const std::map<std::string, std::string> &a, const std::map<std::string, std::string> &b) {
  std::string names;
  for (const auto &[name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names += name + " ";
  for (const auto &[name, bytes] : b)
    if (!a.count(name)) names += name + " ";
  return names;
}

TEST_F(VakinitTest, ArgumentsGiveANewDatabaseWithTheKeyStampedInEveryActionOneFile) {
  InitRun r = runDefault();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kBanner + "\n" + kInstallation);
  EXPECT_EQ(scrambled("abcdefgh"), ScrambledAbcdefgh());
  // The key field and nothing else differs from the templates (vak0014
  // also receives the users).
  for (const char *name : {"vak0001", "vak0002", "vak0003", "vak0004", "vak0005", "vak0006", "vak0007", "vak0009",
                           "vak0010", "vak0011", "vak0012", "vak0013", "vak0015", "vak0016", "vak0017", "vak0018",
                           "vak0087", "vak0099"}) {
    SCOPED_TRACE(name);
    std::string made = TempDir::read(dbFile(name));
    EXPECT_EQ(keyField(made), ScrambledAbcdefgh());
    EXPECT_EQ(made, withKey(TempDir::read(initFile(name)), ScrambledAbcdefgh()));
  }
  EXPECT_EQ(keyField(TempDir::read(dbFile("vak0014"))), ScrambledAbcdefgh());
  EXPECT_EQ(TempDir::read(dbFile("config.db")), TempDir::read(initFile("config.db")));
  EXPECT_TRUE(std::filesystem::is_directory(dbFile("vak0001.ws")));
  EXPECT_TRUE(std::filesystem::is_empty(dbFile("vak0001.ws")));
}

TEST_F(VakinitTest, TypedDirectoryAndKey) {
  InitRun r = run({}, "db\nabcdefgh\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kBanner + "\nPlease enter directory to be initialized : " + kKeyPrompt + "\n" + kInstallation);
  EXPECT_EQ(keyField(TempDir::read(dbFile("vak0099"))), ScrambledAbcdefgh());
}

TEST_F(VakinitTest, KeyCases) {
  struct Case {
    const char *what;
    std::vector<std::string> keyArgument;
    std::string typed;
    std::string dialogue;  // what comes between the banner and the installation
    std::string key;       // the key before the scramble
  } cases[] = {
      {"RETURN gives the default key", {}, "\n", kKeyPrompt + "\n", "VUZOVURED"},
      {"end of input gives the default key", {}, "", kKeyPrompt + "\n", "VUZOVURED"},
      {"empty argument gives the default key", {""}, "", "\n", "VUZOVURED"},
      {"argument of 16 keeps 13", {"ABCDEFGHIJKLMNOP"}, "", "\n", "ABCDEFGHIJKLM"},
      {"short argument, then the prompt", {"abc"}, "abcdefgh\n", kTooShort + kKeyPrompt + "\n", "abcdefgh"},
      {"typed key of 20 keeps 13", {}, "0123456789abcdefghij\n", kKeyPrompt + "\n", "0123456789abc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(db_);
    ::mkdir(db_.c_str(), 0770);
    std::vector<std::string> args = {db_};
    args.insert(args.end(), c.keyArgument.begin(), c.keyArgument.end());
    InitRun r = run(args, c.typed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, kBanner + c.dialogue + kInstallation);
    EXPECT_EQ(keyField(TempDir::read(dbFile("vak0099"))), scrambled(c.key));
    EXPECT_EQ(keyField(TempDir::read(dbFile("vak0014"))), scrambled(c.key));
  }
}

TEST_F(VakinitTest, ShortKeyArgumentAndNoInputFails) {
  InitRun r = run({db_, "abc"}, "");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err.find("Commencing"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(kTooShort + kKeyPrompt), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No Encryption Key of at least 8 characters was given"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dbFile("vak0014")));
}

TEST_F(VakinitTest, StartFailures) {
  // No directory typed: exit code 9999, no key prompt.
  InitRun r = run({}, "\n");
  EXPECT_EQ(r.status, 9999 & 0xFF);
  EXPECT_EQ(r.err, kBanner + "\nPlease enter directory to be initialized : ");

  // A directory that does not exist: result -1 before any key prompt.
  std::string missing = root_.file("no-such-folder");
  r = run({missing, "abcdefgh"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, kBanner + "VAK: Unable to CHDIR to database path " + missing + ", RC = 1015.\n");

  // VAK unset: its message alone, status 1.
  r = run({db_, "abcdefgh"}, "", "", nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "*** Error *** The VAK Environment Variable must be set to run VAK.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(db_));
}

TEST_F(VakinitTest, AnExistingDictionaryIsKeptUnlessTheAnswerIsYes) {
  ASSERT_EQ(runDefault().status, 0);
  const auto before = snapshot(db_);
  for (const char *answer : {"n\n", "N\n", "\n", "no thanks\n"}) {
    SCOPED_TRACE(answer);
    InitRun r = run({db_, "zyxwvuts"}, answer);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, kBanner + kExists);
    EXPECT_EQ(differences(snapshot(db_), before), "");
  }
  InitRun r = run({db_, "zyxwvuts"}, "y\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, kBanner + kExists + "\n" + kInstallation);
  EXPECT_EQ(keyField(TempDir::read(dbFile("vak0099"))), scrambled("zyxwvuts"));
  EXPECT_EQ(findUser("VAK"), UserRecordBytes("VAK"));
  EXPECT_EQ(findUser("super"), UserRecordBytes("super"));
}

// A prompt that meets the end of input ends the program with a message and
// a non-zero status; nothing is made or changed. (The key prompt takes the
// default key at the end of input, and after a refused key it fails: see
// KeyCases and ShortKeyArgumentAndNoInputFails.)
TEST_F(VakinitTest, APromptAtTheEndOfInputEndsTheProgram) {
  InitRun r = run({}, "");
  EXPECT_EQ(r.status, 9999 & 0xFF);
  EXPECT_EQ(r.err, kBanner + "\nPlease enter directory to be initialized : " +
                       "\nVAKINIT:  *** ERROR *** The input ended before a directory was given.\n");
  EXPECT_TRUE(std::filesystem::is_empty(db_));

  ASSERT_EQ(runDefault().status, 0);
  auto before = snapshot(db_);
  r = run({db_, "zyxwvuts"}, "");
  EXPECT_EQ(r.status, 6106 & 0xFF);
  EXPECT_EQ(r.err, kBanner + kExists +
                       "*** Error *** The input ended before the question \"Do you wish to over write it\" was "
                       "answered; the directory was not changed.\n");
  // The error trace holds the message; the database is as it was.
  auto after = snapshot(db_);
  before.erase("errors.trc");
  after.erase("errors.trc");
  EXPECT_EQ(differences(after, before), "");
}

TEST_F(VakinitTest, ADatabaseInUseIsNotInitialisedAgain) {
  ASSERT_EQ(runDefault().status, 0);
  writeFile(dbFile("vaklock.vak"), "");
  const auto before = snapshot(db_);
  // This process holds a user slot byte in vaklock.vak as an agent does
  // (and reads no file of the folder while it does: closing any descriptor
  // of the file would give up its locks).
  int fd = ::open(dbFile("vaklock.vak").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  ASSERT_GE(fd, 0);
  struct flock slot {};
  slot.l_type = F_WRLCK;
  slot.l_whence = SEEK_SET;
  slot.l_start = 5;
  slot.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &slot), 0);
  InitRun r = run({db_, "zyxwvuts"}, "y\n");
  ::close(fd);
  EXPECT_EQ(r.status, 6102 & 0xFF);
  EXPECT_NE(r.err.find("Agents are using the database in this directory"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Commencing"), std::string::npos);
  // Only the error trace tells of the refusal.
  EXPECT_EQ(differences(snapshot(db_), before), "errors.trc ");

  // Without agents the old multi-user files go with the old database.
  for (const char *name : {"translog.vak", "vaktrans.3", "vaklock.12", "sequence.vak"}) writeFile(dbFile(name), "x");
  r = run({db_, "zyxwvuts"}, "y\n");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char *name : {"translog.vak", "vaktrans.3", "vaklock.12", "sequence.vak", "vaklock.vak"})
    EXPECT_FALSE(std::filesystem::exists(dbFile(name))) << name;
}

}  // namespace
