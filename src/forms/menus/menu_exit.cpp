// The exit command of the menus and of the error message box: asks whether
// to end the application and, on Yes, hands the hang-up to the
// interpreter's signal handler, which ends the session as a lost client.
#include <csignal>

#include "forms/menus/language_menus.h"
#include "interpreter/signals.h"
#include "windows/dialogs/window_msgbox.h"

void MNUCmdExit() {
  static const char kQuestion[] = "Exit application?";
  if (MessageBox(kQuestion, kQuestion, MB_YESNO, 1) == MB_RESULT_YES) RTOnSignal(SIGHUP);
}
