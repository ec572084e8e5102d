// Standard error of the test process collected into a file.
#include "stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "temp_dir.h"

// Descriptor 2 itself is redirected, so output that bypasses stdio is collected too; stderr is
// flushed before each switch, and saved_ at -1 makes a second restore do nothing.
StderrCapture::StderrCapture(const std::string &path) : path_(path) {
  std::fflush(stderr);
  saved_ = dup(2);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 2);
  close(fd);
}

StderrCapture::~StderrCapture() { restore(); }

std::string StderrCapture::text() {
  restore();
  return TempDir::read(path_);
}

void StderrCapture::restore() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, 2);
  close(saved_);
  saved_ = -1;
}
