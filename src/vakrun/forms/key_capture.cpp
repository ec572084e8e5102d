// The keys of the forms capture file: each a signed 16-bit integer in the
// machine's byte order, one after another. A last odd byte ends the replay
// as the end of the file does.
#include <cstdio>

#include "forms/capture/capture_file.h"
#include "vakrun/forms/field_input.h"

bool FMReplayKey(int *key) {
  FMCaptureState &c = FMCapture();
  if (!c.playback) return false;
  int16_t k = 0;
  if (c.channel.stream && std::fread(&k, sizeof k, 1, c.channel.stream) == 1) {
    *key = k;
    return true;
  }
  FMSetPlayback(false);
  return false;
}

void FMCaptureKey(int key) {
  FMCaptureState &c = FMCapture();
  if (!c.capture || !c.channel.stream) return;
  const int16_t k = int16_t(key);
  std::fwrite(&k, sizeof k, 1, c.channel.stream);
  std::fflush(c.channel.stream);
}
