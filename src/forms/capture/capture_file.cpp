// The forms capture file: open, close and the failure report.
#include "forms/capture/capture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "runtime/memory/allocator.h"
#include "runtime/os/os_services.h"

namespace {

// Switches one shared channel between writing captured keys and reading them back. FMSetCapture
// and FMSetPlayback do nothing when their mode is already on; otherwise they close the other mode,
// which uses the same channel, and set their flag from the result of openFile. A failed open
// therefore leaves both flags off.
constexpr mode_t kOwnerOnly = 0600;

void toStandardError(const char *line) {
  std::fputs(line, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
void (*reporter)(const char *) = toStandardError;

// Creates the file owner-only, or makes an existing one owner-only, before
// a byte of it is written.
void makeOwnerOnly() {
  // The + 1 skips the leading parenthesis of the channel name, leaving the plain file name for the
  // work path.
  char *path = OSWorkPathName(FM_CAPTURE_FILE + 1, nullptr, 0);
  if (!path) return;
  // The mode given here applies only to a newly created file, so fchmod sets it on an existing
  // one.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, kOwnerOnly);
  if (fd >= 0) {
    (void)::fchmod(fd, kOwnerOnly);
    ::close(fd);
  }
  MEMFree(path);
}

bool openFile(int mode) {
  if (mode == CHN_WRITE) makeOwnerOnly();
  FMCaptureState &s = FMCapture();
  if (CHNOpen(FM_CAPTURE_FILE, mode, &s.channel) == 0) return true;
  s.channel = TextChannel{};
  reporter(FM_CAPTURE_OPEN_FAILED);
  return false;
}

void closeFile() {
  FMCaptureState &s = FMCapture();
  CHNClose(&s.channel);
  s.channel = TextChannel{};
}

void closePlayback() {
  FMCaptureState &s = FMCapture();
  if (!s.playback) return;
  closeFile();
  s.playback = false;
}

}  // namespace

FMCaptureState &FMCapture() {
  static FMCaptureState state;
  return state;
}

void FMSetCaptureReporter(void (*r)(const char *)) { reporter = r ? r : toStandardError; }

void FMCloseCaptureFile() {
  FMCaptureState &s = FMCapture();
  if (!s.capture) return;
  closeFile();
  s.capture = false;
}

void FMSetCapture(bool on) {
  FMCaptureState &s = FMCapture();
  if (!on) {
    FMCloseCaptureFile();
    return;
  }
  if (s.capture) return;
  // Must come before the open, which overwrites the shared channel.
  closePlayback();
  s.capture = openFile(CHN_WRITE);
}

void FMSetPlayback(bool on) {
  FMCaptureState &s = FMCapture();
  if (!on) {
    closePlayback();
    return;
  }
  if (s.playback) return;
  FMCloseCaptureFile();
  s.playback = openFile(CHN_READ);
}
