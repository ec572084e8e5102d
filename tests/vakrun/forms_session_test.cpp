// Forms at a real terminal: the real vakrun in tmux (80 x 24, VAKTERM=xterm)
// with a form made through the agent from definition records (a required
// text field, a numeric field with a picture and a date field, each with
// its prompt): FORM IN shows it as the golden grid, keys edit the fields
// and move the cursor between them, the required check and the function
// keys option act, and the form exits set $FormExit, $TransmitKey and the
// fields' variables; the terminal is back in line mode at the prompt.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "create_fixture.h"
#include "runtime/terminal/key_names.h"
#include "test_paths.h"
#include "vakrun_fixture.h"

namespace {

constexpr int kNameRow = 2, kAmountRow = 3, kDueRow = 4, kFieldColumn = 10;
// Where the cursor stands after the prompt "> " on the last row.
constexpr int kAfterPrompt = 3;

class VakrunForms : public VakrunOn<CreateTest> {
 protected:
  void SetUp() override {
    VakrunOn<CreateTest>::SetUp();
    if (HasFatalFailure()) return;
    auto c = session();
    const std::vector<std::string> commands = {
        "ADD forms LET UniqueFormDirName = \"" + key("F1") + "\"",
        formField("F1", 1, "pname", kNameRow, 2, 5, "P", "FFText3 = \"Name:\""),
        formField("F1", 2, "name", kNameRow, kFieldColumn, 10, "V", "Sw3 = \"Y\" CaseLetter = \"M\""),
        formField("F1", 3, "pamount", kAmountRow, 2, 7, "P", "FFText3 = \"Amount:\""),
        formField("F1", 4, "amount", kAmountRow, kFieldColumn, 6, "V", "Picture = \"ZZ9.99\"", "N"),
        formField("F1", 5, "pdue", kDueRow, 2, 4, "P", "FFText3 = \"Due:\""),
        formField("F1", 6, "due", kDueRow, kFieldColumn, 10, "V", "Picture = \"MM/DD/YYYY\"", "D"),
        "CREATE FORM F1 IN VAK",
    };
    EXPECT_EQ(codes(*c, commands), std::vector<int>(commands.size(), 0)) << serverLog();
    endSession(*c);
  }

  // vakrun at its prompt with the form open and input started.
  void formIn(const std::vector<std::string> &before = {}) {
    startVakrun({}, {"VAKTERM=xterm"});
    ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
    int prompts = 1;
    std::vector<std::string> statements{"FORM OPEN F1"};
    statements.insert(statements.end(), before.begin(), before.end());
    for (const std::string &statement : statements) {
      tmux().line(statement);
      ASSERT_TRUE(tmux().waitForCount(">", ++prompts)) << statement << "\n" << tmux().screen();
    }
    tmux().line("FORM IN");
    ASSERT_TRUE(tmux().waitFor("Amount:")) << tmux().screen();
    ASSERT_TRUE(tmux().waitForCursor(kNameRow, kFieldColumn)) << tmux().screen();
  }
  // After input ended: the statement's output at the prompt.
  void expectOutput(const std::string &statement, const std::string &shown) {
    tmux().line(statement);
    EXPECT_TRUE(tmux().waitFor(statement + "\n" + shown)) << tmux().screen();
  }
  // Types "Ann", TAB, "42" and RETURN into the open form; input ends at the prompt.
  void enterAnnAnd42() {
    tmux().type("Ann");
    tmux().key("Tab");
    ASSERT_TRUE(tmux().waitForCursor(kAmountRow, kFieldColumn + 5)) << tmux().screen();
    tmux().type("42");
    tmux().key("Enter");
    ASSERT_TRUE(tmux().waitForCursor(24, kAfterPrompt)) << tmux().screen();
  }
  // A new session opens F1, turns replay on and runs FORM IN, which the
  // replayed RETURN ends.
  void replayIntoFormIn() {
    startVakrun({}, {"VAKTERM=xterm"});
    ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
    tmux().line("FORM OPEN F1");
    ASSERT_TRUE(tmux().waitForCount(">", 2)) << tmux().screen();
    tmux().line("FORM SET INPUT ON");
    ASSERT_TRUE(tmux().waitForCount(">", 3)) << tmux().screen();
    tmux().line("FORM IN");
    ASSERT_TRUE(tmux().waitForCursor(24, kAfterPrompt)) << "the replayed RETURN ends input\n" << tmux().screen();
  }
};

TEST_F(VakrunForms, TheFormTakesKeysMovesBetweenFieldsAndEndsWithAPanic) {
  formIn({"FORM SET FUNCTIONKEYS OFF"});
  expectGolden("form_in.txt");
  // TAB on the empty required field: the message on the last row, the
  // cursor stays.
  tmux().key("Tab");
  ASSERT_TRUE(tmux().waitFor("*** Error *** Missing value for required field.")) << tmux().screen();
  EXPECT_EQ(rows().size(), 24u);
  EXPECT_EQ(rows().back(), "*** Error *** Missing value for required field.");
  EXPECT_EQ(tmux().cursor(), (TmuxSession::Cursor{kNameRow, kFieldColumn}));
  tmux().type("Ann");
  ASSERT_TRUE(tmux().waitFor("Name:   Ann")) << tmux().screen();
  ASSERT_TRUE(tmux().waitForCursor(kNameRow, kFieldColumn + 3)) << tmux().screen();
  EXPECT_EQ(TmuxCount(tmux().screen(), "Missing value"), 0) << "the next key blanks the message";
  tmux().key("Tab");
  ASSERT_TRUE(tmux().waitForCursor(kAmountRow, kFieldColumn + 5)) << "a number is typed from the right\n"
                                                                    << tmux().screen();
  tmux().key("BTab");
  ASSERT_TRUE(tmux().waitForCursor(kNameRow, kFieldColumn)) << tmux().screen();
  // F5 with the function keys off changes nothing on the screen: what B
  // typed after it did (the first key in a field entered anew replaces its
  // text) is all that changed.
  std::vector<std::string> before = rows();
  tmux().key("F5");
  tmux().type("B");
  ASSERT_TRUE(tmux().waitFor("Name:   B\n")) << tmux().screen();
  std::vector<std::string> after = rows();
  ASSERT_EQ(after.size(), before.size());
  after[kNameRow - 1] = before[kNameRow - 1];
  EXPECT_EQ(after, before);
  tmux().key("C-k");
  ASSERT_TRUE(tmux().waitForCursor(24, kAfterPrompt)) << tmux().screen();
  expectOutput("OUTPUT $FormExit", "panicexit");
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

TEST_F(VakrunForms, ReturnAfterFillingTheFieldsEndsWithTheTransmitKeyAndStoresThem) {
  formIn();
  tmux().type("Ann");
  tmux().key("Tab");
  ASSERT_TRUE(tmux().waitForCursor(kAmountRow, kFieldColumn + 5)) << tmux().screen();
  tmux().type("42");
  tmux().key("Tab");
  ASSERT_TRUE(tmux().waitForCursor(kDueRow, kFieldColumn)) << tmux().screen();
  tmux().type("12182026");
  ASSERT_TRUE(tmux().waitFor("12/18/2026")) << tmux().screen();
  tmux().key("Enter");
  ASSERT_TRUE(tmux().waitForCursor(24, kAfterPrompt)) << "the prompt on the last row\n" << tmux().screen();
  expectOutput("OUTPUT $FormExit", "transmitkey");
  expectOutput("OUTPUT $TransmitKey", "RETURN");
  expectOutput("OUTPUT name", "Ann");
  expectOutput("OUTPUT amount", "   .42");
  expectOutput("OUTPUT due", "20261218");
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// Keys captured in one session replay in a later one; the end of the
// capture file hands input back to the terminal.
TEST_F(VakrunForms, KeysCapturedInOneSessionReplayInTheNext) {
  formIn({"FORM SET SAVE ON"});
  enterAnnAnd42();
  if (HasFatalFailure()) return;
  tmux().line("FORM SET SAVE OFF");
  ASSERT_TRUE(tmux().waitForCount(">", 2)) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
  // Seven keys of two bytes each, owner-only, in the work path.
  std::string capture;
  for (const auto &e : std::filesystem::recursive_directory_iterator(root_.path()))
    if (e.path().filename() == "vfmkeys") capture = e.path().string();
  ASSERT_FALSE(capture.empty());
  const std::string bytes = TempDir::read(capture);
  const std::vector<int16_t> keys = {'A', 'n', 'n', KC_TABFORWARD, '4', '2', KC_RETURN};
  ASSERT_EQ(bytes.size(), 2 * keys.size());
  EXPECT_EQ(std::memcmp(bytes.data(), keys.data(), bytes.size()), 0) << "16-bit keys in the machine's order";
  struct stat st {};
  ASSERT_EQ(::stat(capture.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  replayIntoFormIn();
  if (HasFatalFailure()) return;
  expectOutput("OUTPUT $FormExit", "transmitkey");
  expectOutput("OUTPUT name", "Ann");
  expectOutput("OUTPUT amount", "   .42");
  // The file is at its end: the next input comes from the terminal.
  // Input goes on in the field it ended in.
  tmux().line("FORM IN");
  ASSERT_TRUE(tmux().waitForCursor(kAmountRow, kFieldColumn + 5)) << tmux().screen();
  tmux().key("BTab");
  ASSERT_TRUE(tmux().waitForCursor(kNameRow, kFieldColumn)) << tmux().screen();
  tmux().type("Bob");
  tmux().key("Enter");
  ASSERT_TRUE(tmux().waitForCursor(24, kAfterPrompt)) << tmux().screen();
  expectOutput("OUTPUT name", "Bob");
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// While keys are replayed from the capture file the console pager shows
// its prompt but reads no line: a line typed at its prompt runs as the next
// statement. Once FORM SET INPUT OFF ends the replay the pager reads again
// and takes that line.
TEST_F(VakrunForms, ThePagerNeitherWaitsNorStopsWhileKeysAreReplayed) {
  // Eight keys: a first FORM IN ends with RETURN, a second one with RETURN.
  formIn({"FORM SET SAVE ON"});
  enterAnnAnd42();
  if (HasFatalFailure()) return;
  tmux().line("FORM IN");
  ASSERT_TRUE(tmux().waitForCursor(kAmountRow, kFieldColumn + 5)) << tmux().screen();
  tmux().key("Enter");
  ASSERT_TRUE(tmux().waitForCursor(24, kAfterPrompt)) << tmux().screen();
  tmux().line("FORM SET SAVE OFF");
  ASSERT_TRUE(tmux().waitFor("FORM SET SAVE OFF\n>")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);

  replayIntoFormIn();
  if (HasFatalFailure()) return;
  expectOutput("OUTPUT name", "Ann");
  // PAUSE and a statement that counted an error: the prompt, then the
  // statement loop at once; the typed line is a statement, not an answer.
  const struct {
    const char *statement, *prompt, *typed;
  } pagers[] = {
      {"PAUSE", "Press <Return> to continue:", "OUTPUT \"after the pause\""},
      {"FIND NoSuchSet", "Press <Return> to continue, \"q\" to quit:", "OUTPUT \"q after the error\""},
  };
  for (const auto &p : pagers) {
    SCOPED_TRACE(p.statement);
    tmux().line(p.statement);
    // No line was read, so none was echoed: the next prompt follows at once.
    ASSERT_TRUE(tmux().waitFor(std::string(p.prompt) + " >")) << tmux().screen();
    tmux().line(p.typed);
    const std::string shown = std::string(p.typed).substr(8, std::strlen(p.typed) - 9);
    EXPECT_TRUE(tmux().waitFor(std::string(p.typed) + "\n" + shown + "\n>")) << tmux().screen();
  }
  // The replay goes on: the second FORM IN takes the replayed RETURN.
  tmux().line("FORM IN");
  expectOutput("OUTPUT $FormExit", "transmitkey");
  // The replay ended: PAUSE reads the typed line.
  tmux().line("FORM SET INPUT OFF");
  ASSERT_TRUE(tmux().waitFor("FORM SET INPUT OFF\n>")) << tmux().screen();
  tmux().line("PAUSE");
  ASSERT_TRUE(tmux().waitFor("> PAUSE\n\nPress <Return> to continue:")) << tmux().screen();
  tmux().line("OUTPUT \"read by the pager\"");
  expectOutput("OUTPUT \"at the prompt\"", "at the prompt");
  EXPECT_EQ(TmuxCount(tmux().screen(), "\nread by the pager\n"), 0) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

}  // namespace
