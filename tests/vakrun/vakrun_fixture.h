// Fixture of vakrun's session tests: the database of the agent's data tests
// (made by the real vakinit, Emp with its records) in
// a temporary folder (Documents entered before vakrun starts, as the
// agent's Document tests enter theirs), a start folder whose config.vak
// names the database, a VAK home copied from the build's with its terminal
// descriptions, and the real vakrun in a pane of a private tmux server
// (tmux_session.h). The pane's shell runs vakrun, notes its exit status,
// then reads one line (which the terminal echoes only in line mode) and
// exits with vakrun's status.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "runtime/terminal/terminal_description.h"
#include "tmux_session.h"

// The fixture over the agent fixture that makes the database (VakrunTest:
// the data tests'; VakrunOn<CreateTest>: the CREATE tests', for forms made
// from definition records).
template <class Base>
class VakrunOn : public Base {
 protected:
  using Base::home_;
  using Base::db_;
  using Base::root_;
  using Base::writeFile;

  // The marker the pane's shell writes after vakrun ended.
  static constexpr const char *kEnded = "[vakrun ended ";

  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    namespace fs = std::filesystem;
    for (const auto &entry : fs::directory_iterator(VAK_TEST_HOME_DIR))
      if (entry.path().extension() == ".vtcap") fs::copy_file(entry.path(), home_ + "/" + entry.path().filename().string());
    start_ = root_.path() + "/start";
    ::mkdir(start_.c_str(), 0770);
    writeFile(start_ + "/config.vak", "database path " + db_ + "\nbanner no\n");
  }

  // Starts vakrun with the arguments in the start folder (or cwd) under
  // tmux; extra environment beside (or instead of) VAK, VAKTERM=tmux and
  // PATH.
  void startVakrun(const std::vector<std::string> &args = {}, const std::vector<std::string> &extra = {},
                   const std::string &cwd = "") {
    // The shell catches the break keys (its children get them as they come)
    // so that Ctrl-C and Ctrl-\ reach vakrun and do not end the shell.
    std::string command = "trap : INT QUIT; '" + std::string(VAK_TEST_BIN_DIR) + "/vakrun'";
    for (const std::string &a : args) command += " '" + a + "'";
    command += "; s=$?; printf '" + std::string(kEnded) + "%d]\\n' $s; read answer; exit $s";
    std::vector<std::string> env = {"VAK=" + home_, "VAKTERM=tmux", "PATH=/usr/bin:/bin"};
    for (const std::string &e : extra) {
      if (e.rfind("VAKTERM=", 0) == 0) term_ = e.substr(8);
      size_t name = e.find('=') + 1;
      auto same = std::find_if(env.begin(), env.end(), [&](const std::string &v) { return v.compare(0, name, e, 0, name) == 0; });
      if (same != env.end()) *same = e;
      else env.push_back(e);
    }
    std::string folder = root_.path() + "/tmux" + std::to_string(++sessions_);
    ::mkdir(folder.c_str(), 0700);
    tmux_ = std::make_unique<TmuxSession>(folder, command, env, cwd.empty() ? start_ : cwd);
    ASSERT_TRUE(tmux_->started());
  }

  TmuxSession &tmux() { return *tmux_; }

  // The pane's rows cut after their last non-blank, trailing empty rows cut.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    std::string screen = tmux().screen();
    size_t at = 0;
    while (at <= screen.size()) {
      size_t end = screen.find('\n', at);
      if (end == std::string::npos) end = screen.size();
      std::string row = screen.substr(at, end - at);
      row.erase(row.find_last_not_of(' ') + 1);
      out.push_back(row);
      at = end + 1;
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  // The pane's rows against tests/vakrun/golden/<name> (VAK_UPDATE_GOLDEN=1
  // rewrites it), after a line "[virtual]" as the in-process grids have it.
  void expectGolden(const std::string &name) {
    std::string text = "[virtual]\n";
    for (const std::string &r : rows()) text += r + "\n";
    const std::string path = std::string(VAK_TEST_SOURCE_DIR) + "/tests/vakrun/golden/" + name;
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      writeFile(path, text);
      return;
    }
    EXPECT_EQ(text, TempDir::read(path)) << name;
  }

  // The description vakrun loads.
  TerminalDescription description() const {
    TerminalDescription d;
    std::string bytes = TempDir::read(home_ + "/" + term_ + ".vtcap");
    EXPECT_EQ(bytes.size(), size_t(TD_RECORD_SIZE));
    if (bytes.size() == size_t(TD_RECORD_SIZE)) std::memcpy(d.bytes, bytes.data(), bytes.size());
    return d;
  }

  // What vakrun wrote: the recording up to the shell's marker.
  std::string vakrunOutput() const {
    std::string all = tmux_->recorded();
    size_t end = all.find(kEnded);
    return end == std::string::npos ? all : all.substr(0, end);
  }

  // After vakrun ended: its status, the shell's echo of typed text (line
  // mode), and the cursor-visible text as the last thing vakrun wrote.
  int endedWithTerminalRestored() {
    EXPECT_TRUE(tmux_->waitForRecorded(kEnded)) << tmux_->screen();
    std::string visible(description().text(TD_AT_CURSOR_VISIBLE));
    std::string out = vakrunOutput();
    EXPECT_FALSE(visible.empty());
    EXPECT_TRUE(out.size() >= visible.size() && out.compare(out.size() - visible.size(), visible.size(), visible) == 0)
        << "vakrun's output does not end with the cursor-visible text";
    tmux_->line("typed-after-exit");
    EXPECT_TRUE(tmux_->waitFor("typed-after-exit")) << "no echo: the terminal was left out of line mode\n"
                                                    << tmux_->screen();
    return tmux_->exitStatus();
  }

  std::string start_;
  std::string term_ = "tmux";  // the terminal description in use
  std::unique_ptr<TmuxSession> tmux_;
  int sessions_ = 0;
};
using VakrunTest = VakrunOn<DataAgentTest>;
