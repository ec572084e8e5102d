// A real terminal for tests: a private tmux server on a socket in the
// test's folder with one pane of 80 x 24 that runs a shell command, keys
// sent with send-keys, the screen read with capture-pane, waits for a text
// on the screen or in the pane's recorded output (pipe-pane, started before
// the command runs), the pane kept with remain-on-exit, the command's exit
// status noted in a file by the pane's script (tmux may show a dead pane
// without it), and the server killed when the object goes.
#pragma once
#include <functional>
#include <string>
#include <vector>

class TmuxSession {
 public:
  // How long a wait for content lasts at most (generous: the sanitized
  // build is slow); never a measure of the program's speed.
  static constexpr int kWaitMs = 30000;

  // Starts the server and its pane in the folder: the pane runs command
  // through "sh -c" in cwd with the environment env ("NAME=VALUE" each) once
  // the recording of its output has started.
  TmuxSession(const std::string &folder, const std::string &command, const std::vector<std::string> &env,
              const std::string &cwd);
  ~TmuxSession();
  TmuxSession(const TmuxSession &) = delete;
  TmuxSession &operator=(const TmuxSession &) = delete;

  // Whether the server and the pane were started.
  bool started() const { return started_; }
  // Types the text as it is (send-keys -l).
  void type(const std::string &text);
  // Sends tmux key names ("Enter", "C-d", "C-\\").
  void key(const std::string &name);
  // Types the text, then Enter.
  void line(const std::string &text);
  // The screen as capture-pane prints it.
  std::string screen();
  // Waits until the screen holds the text; false after kWaitMs.
  bool waitFor(const std::string &text, int timeoutMs = kWaitMs);
  // Waits until the screen passes the check.
  bool waitForScreen(const std::function<bool(const std::string &screen)> &check, int timeoutMs = kWaitMs);
  // Waits until the screen holds the text count times.
  bool waitForCount(const std::string &text, int count, int timeoutMs = kWaitMs);
  // Everything the pane's command wrote, as recorded.
  std::string recorded() const;
  // Waits until the recorded output holds the text.
  bool waitForRecorded(const std::string &text, int timeoutMs = kWaitMs);
  // The exit status of the pane's command once it has ended (waiting up to
  // timeoutMs), or -1.
  int exitStatus(int timeoutMs = kWaitMs);
  // Whether the pane shows its cursor (what the program wrote last asked).
  bool cursorVisible();
  // The pane's cursor, 1-based (row 0 when it cannot be asked).
  struct Cursor {
    int row = 0, column = 0;
    bool operator==(const Cursor &o) const { return row == o.row && column == o.column; }
  };
  Cursor cursor();
  // Waits until the cursor stands at row, column; false after timeoutMs.
  bool waitForCursor(int row, int column, int timeoutMs = kWaitMs);

 private:
  // Runs tmux with the arguments on this server; its exit status, its
  // standard output in *out.
  int tmux(const std::vector<std::string> &args, std::string *out = nullptr);

  std::string folder_, socket_, recordPath_;
  std::vector<std::string> env_;
  bool started_ = false;
};

// The occurrences of a text in another.
int TmuxCount(const std::string &haystack, const std::string &needle);
