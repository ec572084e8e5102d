// Test fixture of the window system: starts it on a screen of a given size,
// records the terminal calls, the message boxes and the messages of the
// windows made with the recording procedure, scripts the terminal's pending
// input code and answers the language-window hooks from a small fake table.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/io/null_terminal.h"
#include "windows/controls/window_bars.h"
#include "windows/controls/window_combobox.h"
#include "windows/controls/window_controls.h"
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/dialogs/window_dialog.h"
#include "windows/editbox/window_editbox.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/controls/window_listbox.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/tree/window_records.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

struct TermCall {
  enum Kind { CURSOR_MODE, SYNC_CURSOR, SET_TIMEOUT } kind;
  int arg;
  bool operator==(const TermCall &o) const { return kind == o.kind && arg == o.arg; }
};

// One run of text written through the terminal (row and column 1-based).
struct TermRun {
  int row, column;
  std::string text;
  int flags, colours;
};

struct RecordedMessage {
  WND *window;
  int message;
  long wparam;
  long lparam;
  Rect rect = kEmptyRect;  // a paint's or frame paint's rectangle (wparam) as it was
};

struct BoxCall {
  std::string text;
  std::string caption;
};

// The fake language-window table.
struct FakeLanguageWindows {
  std::map<WND *, int> numbers;  // platform window -> window number (0: the background)
  std::set<int> shownSlots;
  std::set<int> framed;
  int current = -1;  // the current window's number
  int output = -1;
};

class WindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts over on a screen of the given size (80 x 25 unless said).
  void startScreen(int width, int height);
  // The desktop: an APPLICATION window covering the screen.
  WND *makeDesktop();
  // A window with the recording procedure.
  WND *make(int cls, int x, int y, int height, int width, WND *parent = nullptr, uint32_t style = WS_VISIBLE,
            const char *title = nullptr);
  // Makes a window a language window of the fake table.
  void makeLanguage(WND *w, int number, bool shown = true, bool framed = false);

  // Messages recorded for one window (all windows when null), optionally of one number.
  std::vector<RecordedMessage> messagesOf(WND *w, int message = -1) const;
  int countOf(WND *w, int message) const { return int(messagesOf(w, message).size()); }
  void clearRecords();
  // The children of a window from bottom to top.
  static std::vector<WND *> childList(WND *parent);


 public:
  // Results the recording procedure gives instead of passing on: (window, message) -> result.
  std::map<std::pair<WND *, int>, long> answers;

  static WindowTest *current;
  static long recordingProc(WND *window, int message, long wparam, long lparam);

  TerminalOps terminal{};
  std::vector<TermCall> termCalls;
  std::vector<TermRun> runs;
  int bells = 0;
  int pendingInput = 1;
  int timeout = -1;
  std::vector<RecordedMessage> records;
  std::vector<BoxCall> boxes;
  FakeLanguageWindows fake;
};

// The fixture with the desktop made (and, when asked, the window system started).
class DesktopTest : public WindowTest {
 protected:
  explicit DesktopTest(bool start = false) : start_(start) {}
  void SetUp() override;
  WND *desktop = nullptr;

 private:
  bool start_;
};

// The screen buffer as text, one string per row, the line-drawing codes
// shown through a fixed legend (see LegendChar).
std::vector<std::string> ScreenGrid();
// The foreground (or background) colour of every cell as a hex digit.
std::vector<std::string> ColourGrid(bool background = false);
// The printable character a screen character shows as in a grid.
char LegendChar(uint8_t c);
// The same legend applied to a text (for comparing recorded runs).
std::string LegendText(const std::string &text);

// The text pushed as a message argument of a code (the first such); empty
// when none.
std::string PushedTextArgument(int code);

// Runs DispatchMessages until nothing is left (or a quit or end-modal message).
inline void DispatchAll() {
  while (DispatchMessages() == 1) {
  }
}

// The number of queued post-ring messages with a given number (not removed).
int QueuedPosts(int message, WND *window = nullptr);
// The queued post-ring messages (not removed) of a number for a window (null: no window).
std::vector<MSG> QueuedMessages(int message, WND *window);
// The number of queued deferred paints (not removed).
int QueuedPaints(WND *window = nullptr);
