// The forms capture file ")vfmkeys" (vfmkeys in the work path): written
// while capture is on (every key typed in a form, passwords included, so it
// is created and kept owner-only, mode 0600), read while playback is on. At
// most one of the two is on. The field input loop writes and replays the
// keys; the agent only opens and closes the file.
#pragma once
#include <cstdint>

#include "runtime/io/text_channel.h"

constexpr const char *FM_CAPTURE_FILE = ")vfmkeys";
constexpr const char *FM_CAPTURE_OPEN_FAILED = "Open of Forms Capture File failed.";

struct FMCaptureState {
  TextChannel channel;
  bool capture = false;   // open for writing
  bool playback = false;  // open for reading
};
// Invariant: !(capture && playback); the channel is open exactly while one is on.
FMCaptureState &FMCapture();

// The SET options "form set save" (capture) and "form set input"
// (playback), value on or off. Turning one on closes the other first and
// opens the file once; a failing open reports FM_CAPTURE_OPEN_FAILED
// through the reporter and leaves both off.
void FMSetCapture(bool on);
void FMSetPlayback(bool on);
// Closes the file when capture is on and turns capture off (statement 103,
// the fatal-allocation exit).
void FMCloseCaptureFile();
// Where a failing open is told (the line without its newline): standard
// error unless a program installs its own (vakrun: the console). Null puts
// back standard error.
void FMSetCaptureReporter(void (*reporter)(const char *line));
