// The editor statement: EDIT of a Document in vakrun runs $Editor (or vi)
// on the program's file with the terminal as its input, in line mode with a
// visible cursor, and its exit status becomes the statement's; the command
// it builds; the former cursor mode after it; the agent passing EDIT over.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "vakrun/editor.h"
#include "vakrun/run_main.h"
#include "vakrun/terminal/terminal_driver.h"
#include "vakrun_fixture.h"

namespace {

// A script standing for the editor: notes its arguments, whether its input
// is a terminal and the terminal's modes, says it runs, waits for a line and
// exits with the given status.
std::string editorScript(const std::string &notes, int status) {
  return "#!/bin/sh\n{ echo \"args=$#\"; printf 'path=%s\\n' \"$1\"; if [ -t 0 ]; then echo input=terminal; fi; "
         "stty -a; } > '" +
         notes + "' 2>&1\necho 'the editor runs'\nread answer\nexit " + std::to_string(status) + "\n";
}

class VakrunEditor : public VakrunTest {
 protected:
  // A Document "ed1" whose file name holds a blank and a quote, and a
  // program that edits it and shows the statement's status.
  void SetUp() override {
    VakrunTest::SetUp();
    if (HasFatalFailure()) return;
    writeFile(db_ + "/" + kFile, "OUTPUT \"edited\"\n");
    writeDictionary([&](DictObject *root) {
      std::string path = std::string("\"") + kFile;
      ASSERT_EQ(DWDocument("ed1", path.c_str(), root), 0);
    });
    notes_ = root_.path() + "/notes";
  }

  // Writes an executable script.
  std::string script(const std::string &path, const std::string &text) {
    writeFile(path, text);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Runs EDIT ed1 at the prompt while the script waits; checks what the
  // script saw and that the statement's status is its exit status.
  void editsWithTheScript() {
    ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
    tmux().line("EDIT ed1");
    ASSERT_TRUE(tmux().waitFor("the editor runs")) << tmux().screen();
    EXPECT_TRUE(tmux().cursorVisible());
    std::string notes = TempDir::read(notes_);
    EXPECT_NE(notes.find("args=1\n"), std::string::npos) << notes;
    EXPECT_NE(notes.find(std::string("path=./") + kFile + "\n"), std::string::npos) << notes;
    EXPECT_NE(notes.find("input=terminal\n"), std::string::npos) << notes;
    EXPECT_NE(notes.find(" icanon "), std::string::npos) << notes;
    EXPECT_NE(notes.find(" echo "), std::string::npos) << notes;
    tmux().line("done");
    ASSERT_TRUE(tmux().waitFor("\n>")) << tmux().screen();
    tmux().line("OUTPUT $ErrCode");
    ASSERT_TRUE(tmux().waitFor("\n           7\n>")) << tmux().screen();
    tmux().key("C-d");
    EXPECT_EQ(endedWithTerminalRestored(), 0);
  }

  static constexpr const char *kFile = "my prog's.vak";
  std::string notes_;
};

TEST_F(VakrunEditor, TheScriptOfEditorGetsThePathAsOneArgumentAndTheTerminal) {
  std::string editor = script(root_.path() + "/editor.sh", editorScript(notes_, 7));
  documents({{"vakprof", {"LET $Editor = \"" + editor + "\""}}});
  startVakrun();
  editsWithTheScript();
}

TEST_F(VakrunEditor, WithoutEditorSetTheEditorIsViOnThePath) {
  std::string bin = root_.path() + "/bin";
  ::mkdir(bin.c_str(), 0755);
  script(bin + "/vi", editorScript(notes_, 7));
  startVakrun({}, {"PATH=" + bin + ":/usr/bin:/bin"});
  editsWithTheScript();
}

// The agent passes the statement over: no editor runs, the status is 0.
TEST_F(VakrunEditor, TheAgentPassesEditOver) {
  std::string bin = root_.path() + "/bin";
  ::mkdir(bin.c_str(), 0755);
  script(bin + "/vi", editorScript(notes_, 7));
  ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "EDIT ed1").code, 0);
  endSession(*c);
  EXPECT_FALSE(std::filesystem::exists(notes_));
}

TEST(EditorCommand, QuotesThePathAndTheDeviceForTheShell) {
  struct Case {
    const char *editor, *path, *device, *command;
  } cases[] = {
      {"vi", "/db/prog.vak", "/dev/tty", "vi '/db/prog.vak' <'/dev/tty'"},
      {"vi", "/db/my prog.vak", "/dev/pts/3", "vi '/db/my prog.vak' <'/dev/pts/3'"},
      {"vi", "/db/it's.vak", "/dev/tty", "vi '/db/it'\\''s.vak' <'/dev/tty'"},
      {"emacs -nw", "/db/$(touch x);.vak", "/dev/tty", "emacs -nw '/db/$(touch x);.vak' <'/dev/tty'"},
  };
  for (const Case &k : cases) EXPECT_EQ(RUNEditorCommand(k.editor, k.path, k.device), k.command) << k.path;
}

// In this process, with no terminal description loaded: the editor (vi of
// the path) runs on /dev/null, its status is the statement's, and the cursor
// mode before it is back after it.
TEST(EditorCommand, TheFormerCursorModeIsBackAfterTheEditor) {
  TempDir dir;
  std::string notes = dir.file("notes");
  std::string bin = dir.path() + "/bin";
  ::mkdir(bin.c_str(), 0755);
  std::string vi = dir.write("bin/vi", "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + notes + "'\nexit 3\n");
  ::chmod(vi.c_str(), 0755);
  ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
  TRMResetForTests();
  char saved[sizeof RUNStartup().terminalName];
  std::memcpy(saved, RUNStartup().terminalName, sizeof saved);
  std::snprintf(RUNStartup().terminalName, sizeof RUNStartup().terminalName, "/dev/null");
  for (int mode : {TRM_CURSOR_HIDDEN, TRM_CURSOR_VISIBLE}) {
    TRMSetCursorMode(mode);
    std::string file = dir.path() + "/a b.vak";
    EXPECT_EQ(XSRunEditor(file.c_str(), 0), 3);
    EXPECT_EQ(TRMCursorMode(), mode);
    EXPECT_EQ(TempDir::read(notes), file + "\n");
  }
  std::memcpy(RUNStartup().terminalName, saved, sizeof saved);
  TRMResetForTests();
}

}  // namespace
