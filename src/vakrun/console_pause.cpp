// RUNConsolePause (see console_pause.h).
#include "vakrun/console_pause.h"

#include "forms/capture/capture_file.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/errors/errors.h"
#include "runtime/io/text_channel.h"
#include "vakrun/run_session.h"
#include "vakrun/terminal/terminal_driver.h"

namespace {

bool keysReplayed = false;
// A whole line is read, so that no rest of it is taken as the next
// statement; only its first character counts.
constexpr int kLineRoom = 256;

}  // namespace

void RUNSetKeysReplayed(bool replayed) { keysReplayed = replayed; }
// FORM SET INPUT OFF ends the replay between two reads of a key: the
// pager reads again at once.
bool RUNKeysReplayed() { return keysReplayed && FMCapture().playback; }

int RUNConsolePause(int mode) {
  TRMSetTermMode(TRM_LINE_MODE);
  TextChannel channel;
  int16_t rc = CHNOpen(kRUNConsoleOutput, CHN_WRITE, &channel);
  if (rc != 0) {
    ERRRaise(rc);
    return 0;
  }
  CHNWriteLineFlush(&channel, mode == XS_PAUSE_RETURN_ONLY ? kRUNPauseReturnOnly : kRUNPauseOrQuit);
  CHNClose(&channel);
  if ((rc = CHNOpen(kRUNConsoleInput, CHN_READ, &channel)) != 0) {
    ERRRaise(rc);
    return 0;
  }
  char line[kLineRoom] = {};
  bool read = !RUNKeysReplayed() && CHNReadLine(&channel, line, sizeof line) != nullptr;
  CHNClose(&channel);
  return read && (line[0] == 'q' || line[0] == 'Q') ? 1 : 0;
}
