// A pseudo-terminal for the tests of what a program reads without echo: the
// program gets the terminal's slave side as a descriptor; a thread types a
// text once the terminal no longer echoes and collects what the terminal
// shows until it has been quiet for a while.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

class PtyTypist {
 public:
  PtyTypist() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyTypist() {
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool open() const { return master_ >= 0 && slave_ >= 0; }
  // The descriptor to give the program.
  int slave() const { return slave_; }
  // Starts typing text (at most after 20 s of waiting for echo to go off).
  void type(const std::string &text) {
    thread_ = std::thread([this, text] {
      for (int waited = 0; waited < 20000 && !typed_; waited += 10) {
        termios t{};
        if (::tcgetattr(slave_, &t) == 0 && !(t.c_lflag & ECHO)) {
          (void)!::write(master_, text.data(), text.size());
          typed_ = true;
          break;
        }
        ::usleep(10000);
      }
      for (int idle = 0; idle < 50; ++idle) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[256];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        shown_.append(buffer, size_t(n));
        idle = 0;
      }
    });
  }
  // Waits for the typist; whether it typed, and what the terminal showed.
  bool finish() {
    if (thread_.joinable()) thread_.join();
    return typed_;
  }
  const std::string &shown() const { return shown_; }
  // Whether the terminal echoes again.
  bool echoes() const {
    termios t{};
    return ::tcgetattr(slave_, &t) == 0 && (t.c_lflag & ECHO);
  }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> typed_{false};
  std::string shown_;
  std::thread thread_;
};
