// Standard error of the test process collected into a file for the life of
// the object (or until text() is read).
#pragma once
#include <string>

class StderrCapture {
 public:
  explicit StderrCapture(const std::string &path);
  ~StderrCapture();
  StderrCapture(const StderrCapture &) = delete;
  StderrCapture &operator=(const StderrCapture &) = delete;
  // Restores standard error and gives what was written to it.
  std::string text();

 private:
  void restore();
  std::string path_;
  int saved_ = -1;
};
