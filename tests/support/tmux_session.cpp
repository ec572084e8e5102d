// The tmux test terminal (see tmux_session.h).
#include "tmux_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <thread>

#include "child_process.h"
#include "runtime/os/shell_process.h"
#include "temp_dir.h"

namespace {

// A terminal is driven through short-lived tmux client processes that reach a private server by
// its socket. The constructor writes the pane's script, starts the session, attaches the recording
// and only then releases the script through a fifo; started_ turns true after that last step, and
// the early returns leave it false. From then on keys go in by send-keys, screen and cursor are
// read by polling, and recorded output and exit status come from files in the folder. The commands
// share one output file, so they must run one at a time.
constexpr const char *kTmux = "/usr/bin/tmux";
constexpr const char *kTarget = "vt";
constexpr int kPollMs = 20;
constexpr int kCommandWaitMs = 10000;

// The deadline is looked at only after a failed check, so the check runs at least once, and a slow
// one can overrun timeoutMs.
template <class Check>
bool waitUntil(Check check, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

}  // namespace

int TmuxCount(const std::string &haystack, const std::string &needle) {
  int n = 0;
  // An empty needle would match at the same place forever, as the search advances by the needle's
  // length.
  if (needle.empty()) return 0;
  // Matches do not overlap: "aa" occurs twice in "aaaa".
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) ++n;
  return n;
}

TmuxSession::TmuxSession(const std::string &folder, const std::string &command, const std::vector<std::string> &env,
                         const std::string &cwd)
    : folder_(folder), socket_(folder + "/tmux.sock"), recordPath_(folder + "/pane.out") {
  env_ = {"PATH=/usr/bin:/bin", "TERM=xterm"};
  std::string go = folder + "/pane.go";
  if (mkfifo(go.c_str(), 0600) != 0) return;
  // The pane waits for the recording before its command runs.
  // The environment is set again in the script: tmux gives a new session's
  // first pane the PATH of the client whatever -e says.
  std::string script = "read _ < " + OSShellQuoted(go) + "\ncd " + OSShellQuoted(cwd) + " || exit 126\n";
  for (const std::string &e : env) {
    // The split is at the first equals sign, so A=b=c exports A as b=c; an entry without one is
    // not exported.
    size_t equals = e.find('=');
    if (equals != std::string::npos) script += "export " + e.substr(0, equals) + "=" + OSShellQuoted(e.substr(equals + 1)) + "\n";
  }
  // The command runs in a subshell; the script notes its status in a file
  // (tmux can show a pane dead before, or without, its exit status).
  std::string statusPath = folder + "/pane.status";
  // The script itself outlives break keys sent to the command.
  script += "trap : INT QUIT\n(\n" + command + "\n)\ns=$?\necho $s > " + OSShellQuoted(statusPath + ".new") + " && mv " +
            OSShellQuoted(statusPath + ".new") + " " + OSShellQuoted(statusPath) + "\nexit $s\n";
  std::string scriptPath = folder + "/pane.sh";
  std::FILE *f = std::fopen(scriptPath.c_str(), "w");
  if (!f) return;
  std::fputs(script.c_str(), f);
  std::fclose(f);
  std::string conf = folder + "/tmux.conf";
  f = std::fopen(conf.c_str(), "w");
  if (!f) return;
  std::fputs("set-option -g remain-on-exit on\nset-option -g status off\nset-option -g history-limit 2000\n", f);
  std::fclose(f);
  std::vector<std::string> args = {"-f", conf, "new-session", "-d", "-x", "80", "-y", "24", "-s", kTarget};
  for (const std::string &e : env) {
    args.push_back("-e");
    args.push_back(e);
  }
  args.push_back("sh " + OSShellQuoted(scriptPath));
  if (tmux(args) != 0) return;
  // The window keeps its size whatever clients attach.
  tmux({"set-option", "-t", kTarget, "window-size", "manual"});
  if (tmux({"pipe-pane", "-o", "-t", kTarget, "cat >> " + OSShellQuoted(recordPath_)}) != 0) return;
  // The recording runs once its file exists.
  if (!waitUntil([&] { return access(recordPath_.c_str(), F_OK) == 0; }, kWaitMs)) return;
  // This open blocks until the pane's script has opened the fifo for reading; the newline written
  // next completes its read and lets the command start.
  int fd = open(go.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)!write(fd, "\n", 1);
  close(fd);
  started_ = true;
}

TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

int TmuxSession::tmux(const std::vector<std::string> &args, std::string *out) {
  std::string outPath = folder_ + "/tmux.cmd.out";
  // Removing the previous output keeps it from being taken for this command's answer if nothing
  // new is written.
  unlink(outPath.c_str());
  ChildSpec spec;
  spec.program = kTmux;
  spec.args = {"-S", socket_};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.env = env_;
  spec.outputPath = outPath;
  ChildProcess child(spec);
  int status = child.wait(kCommandWaitMs);
  if (out) *out = TempDir::read(outPath);
  // A failed wait or a death by signal becomes -1, so callers can treat every nonzero result as
  // failure.
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With -l the text "Enter" is typed as five letters, whereas key("Enter") presses the key.
void TmuxSession::type(const std::string &text) { tmux({"send-keys", "-t", kTarget, "-l", text}); }

void TmuxSession::key(const std::string &name) { tmux({"send-keys", "-t", kTarget, name}); }

void TmuxSession::line(const std::string &text) {
  if (!text.empty()) type(text);
  key("Enter");
}

std::string TmuxSession::screen() {
  std::string out;
  tmux({"capture-pane", "-p", "-t", kTarget}, &out);
  return out;
}

bool TmuxSession::waitFor(const std::string &text, int timeoutMs) { return waitForCount(text, 1, timeoutMs); }

bool TmuxSession::waitForCount(const std::string &text, int count, int timeoutMs) {
  // Each poll captures the screen afresh. A text that wraps at the 80th column is split by a line
  // break there and does not match.
  return waitUntil([&] { return TmuxCount(screen(), text) >= count; }, timeoutMs);
}

bool TmuxSession::waitForScreen(const std::function<bool(const std::string &screen)> &check, int timeoutMs) {
  return waitUntil([&] { return check(screen()); }, timeoutMs);
}

// Unlike the screen, the recording keeps text that has scrolled away or been overwritten, with the
// escape sequences among it.
std::string TmuxSession::recorded() const { return TempDir::read(recordPath_); }

bool TmuxSession::waitForRecorded(const std::string &text, int timeoutMs) {
  return waitUntil([&] { return recorded().find(text) != std::string::npos; }, timeoutMs);
}

int TmuxSession::exitStatus(int timeoutMs) {
  int status = -1;
  std::string statusPath = folder_ + "/pane.status";
  waitUntil(
      [&] {
        // The script writes the status under another name and renames it, so a read finds either
        // no file or the complete number.
        std::string text = TempDir::read(statusPath);
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
        status = std::atoi(text.c_str());
        return true;
      },
      timeoutMs);
  return status;
}

TmuxSession::Cursor TmuxSession::cursor() {
  std::string out;
  Cursor c;
  if (tmux({"display-message", "-p", "-t", kTarget, "#{cursor_y} #{cursor_x}"}, &out) != 0) return c;
  // A partly parsed answer is dropped for a fresh Cursor, whose row 0 marks failure.
  if (std::sscanf(out.c_str(), "%d %d", &c.row, &c.column) != 2) return Cursor{};
  // tmux counts from 0, so its answer "0 5" becomes row 1, column 6.
  ++c.row;
  ++c.column;
  return c;
}

bool TmuxSession::waitForCursor(int row, int column, int timeoutMs) {
  return waitUntil([&] { return cursor() == Cursor{row, column}; }, timeoutMs);
}

bool TmuxSession::cursorVisible() {
  std::string out;
  // Only the start is compared, because the output ends with a newline.
  return tmux({"display-message", "-p", "-t", kTarget, "#{cursor_flag}"}, &out) == 0 && out.rfind("1", 0) == 0;
}
