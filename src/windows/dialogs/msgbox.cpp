// MessageBox and BuildMessageBox: the button sets of the types, the
// exit-on-error setting from the profile, the wrapping and the layout of the
// text and buttons on the "MsgBox" template, and the run of the modal box.
#include "windows/dialogs/window_msgbox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/start/runtime_hooks.h"
#include "runtime/os/string_utils.h"
#include "windows/screen/window_device.h"
#include "runtime/os/term_mode.h"
#include "windows/dialogs/window_dialog.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/screen/window_profile.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

constexpr int EXIT_SETTING_UNREAD = 2;
constexpr long KEY_PREVIOUS_384 = 384;  // moves to the previous button
constexpr int TERM_RAW = 2;
constexpr int BUTTON_WIDTH = 14;  // the button texts less their '&'
constexpr size_t PROFILE_VALUE_SIZE = 129;

const char kOk[] = "      &OK      ";
const char kCancel[] = "    &Cancel    ";
const char kRetry[] = "    &Retry     ";
const char kYes[] = "     &Yes      ";
const char kNo[] = "      &No      ";
const char kAbort[] = "    &Abort     ";
const char kIgnore[] = "    &Ignore    ";
const char kExit[] = "   E&xit Vak   ";

struct ButtonSet {
  int count;
  const char *texts[3];
  int results[3];
};
const ButtonSet kButtonSets[8] = {
    {0, {}, {}},
    {1, {kOk}, {MB_RESULT_OK}},
    {2, {kOk, kCancel}, {MB_RESULT_OK, MB_RESULT_CANCEL}},
    {2, {kRetry, kCancel}, {MB_RESULT_RETRY, MB_RESULT_CANCEL}},
    {2, {kYes, kNo}, {MB_RESULT_YES, MB_RESULT_NO}},
    {3, {kYes, kNo, kCancel}, {MB_RESULT_YES, MB_RESULT_NO, MB_RESULT_CANCEL}},
    {3, {kAbort, kRetry, kIgnore}, {MB_RESULT_ABORT, MB_RESULT_RETRY, MB_RESULT_IGNORE}},
    {2, {kOk, kExit}, {MB_RESULT_OK, MB_RESULT_CANCEL}},
};

int16_t exitOnError = EXIT_SETTING_UNREAD;
bool boxRunning = false;
int boxResult = 0;
void (*observer)(const char *, const char *) = nullptr;

void readExitSetting() {
  char value[PROFILE_VALUE_SIZE];
  GetPrivateProfileString("VAK", "Exit On Error", "", value, sizeof value, "VAK.INI");
  const char *p = value;
  while (*p == ' ') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) {
    exitOnError = 1;
    return;
  }
  exitOnError = std::atoi(p) == 1 ? 1 : 0;
}

// Whether an interactive move or size runs.
bool tracking() { return WS().moving != 0 || WS().sizing; }

bool headless() {
  const WindowSystemState &s = WS();
  return s.cells.empty() || s.screenWidth <= 0 || s.screenHeight <= 0;
}

void reportLine(const char *caption, const char *text) {
  std::string line = std::string(caption) + ": " + text;
  if (RTHooks().messageOutput) {
    RTHooks().messageOutput(line.c_str(), 0);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// The text width of one line: its length, one less for the last line when
// it holds an '&'.
int lineWidth(const char *start, size_t length, bool last) {
  int width = int(length);
  if (last && std::memchr(start, '&', length)) --width;
  return width;
}

}  // namespace

void WSSetMessageBoxObserver(void (*o)(const char *, const char *)) { observer = o; }
void WSResetMessageBoxSetting() { exitOnError = EXIT_SETTING_UNREAD; }

void WrapMessageText(char *text, int screenWidth) {
  const int limit = screenWidth - 11;
  size_t n = std::strlen(text);
  if (limit <= 0 || n == 0) return;
  size_t last = n - 1;
  if (text[last] == '\n' && last > 0) --last;
  size_t lineStart = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\n') {
      lineStart = i + 1;
      continue;
    }
    if (i - lineStart != size_t(limit)) continue;
    size_t blank = i + 1;
    for (size_t j = i + 1; j-- > lineStart;) {
      if (text[j] == ' ') {
        blank = j;
        break;
      }
    }
    if (blank > i) {
      // None in the line: the first blank anywhere after it.
      blank = 0;
      for (size_t k = i + 1; k < last; ++k) {
        if (text[k] == ' ') {
          blank = k;
          break;
        }
      }
      if (!blank) return;
    }
    text[blank] = '\n';
    lineStart = blank + 1;
    i = blank;
  }
}

int BuildMessageBox(const char *caption, char *text, int buttonCount, const char *const buttons[3],
                    const int results[3], int defaultButton) {
  const int screenWidth = WS().screenWidth, screenHeight = WS().screenHeight;
  WrapMessageText(text, screenWidth);

  int lines = 1, longest = 0;
  const char *start = text;
  for (const char *p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      longest = std::max(longest, lineWidth(start, size_t(p - start), *p == '\0'));
      if (*p == '\0') break;
      ++lines;
      start = p + 1;
    }
  }
  int textHeight = std::min(lines, screenHeight - 10);
  static const int kLeast[4] = {0, 19, 42, 60};
  int textWidth = std::min(longest, screenWidth - 10);
  textWidth = std::max(textWidth, kLeast[std::clamp(buttonCount, 0, 3)]);
  textWidth = std::max(textWidth, int(std::strlen(caption)) + 2);

  DialogTemplate *t = MsgBoxTemplate();
  std::string title = caption;
  t->header.title = title.data();
  t->header.height = textHeight + 6;
  t->header.width = textWidth + 4;
  const int boxWidth = t->header.width;
  DialogItem &textItem = t->items[0];
  textItem.dataText = text;
  textItem.height = textHeight;
  textItem.width = textWidth;
  int xs[3] = {};
  if (buttonCount == 1) {
    xs[0] = (boxWidth - 16) / 2;
  } else if (buttonCount == 2) {
    xs[0] = (boxWidth - 42) / 2;
    xs[1] = boxWidth - xs[0] - BUTTON_WIDTH - 2;
  } else {
    xs[0] = (boxWidth - 54) / 3;
    xs[1] = boxWidth / 3 + xs[0];
    xs[2] = 2 * boxWidth / 3 + xs[0];
  }
  char buttonTexts[3][16];
  for (int i = 0; i < buttonCount; ++i) {
    DialogItem &b = t->items[1 + i];
    b = DialogItem{};
    b.itemClass = CLS_BUTTON;
    UTCopyBounded(buttons[i], buttonTexts[i], sizeof buttonTexts[i]);
    b.dataText = buttonTexts[i];
    b.id = results[i];
    b.idName = "";
    b.initialState = 1;
    b.x = xs[i];
    b.y = t->header.height - 4;
    b.height = 1;
    b.width = int(std::strlen(buttons[i])) - (std::strchr(buttons[i], '&') ? 1 : 0);
  }
  t->items[1 + buttonCount].itemClass = 0;

  WindowSystemState &s = WS();
  WND *earlierFocus = s.focus;
  boxResult = results[std::clamp(defaultButton, 1, std::max(buttonCount, 1)) - 1];
  WND *box = CreateWindow(CLS_DIALOG, t->header.title, t->header.x, t->header.y, t->header.height, t->header.width, t,
                          nullptr, MessageBoxProc, 0);
  if (box) {
    box->modal = 1;
    WND *remembered = WSIsLanguageWindow(earlierFocus) || (earlierFocus && WSIsLanguageWindow(GetFormWindow(earlierFocus)))
                          ? earlierFocus
                          : nullptr;
    s.focus = box;
    SendMessage(box, WM_SHOWWINDOW, 0, 0);
    WND *first = WSIsLive(box) ? GetDialogItemWindow(t, results[std::clamp(defaultButton, 1, 3) - 1]) : nullptr;
    if (defaultButton > buttonCount || !first) first = t->items[0].window;
    if (WSIsLive(first)) SendMessage(first, WM_SETFOCUS, 1, 0);
    PostMessage(box, WM_INITDIALOG, 0, 0);
    SendMessage(box, SR_PUSHCAPTURE, 0, 0);
    SendMessage(box, SR_PUSHMODAL, 0, 0);
    // A box whose input runs out ends with the default button's result.
    while (WSIsLive(box) && DispatchMessages() > 0) {
    }
    if (WSIsLive(box)) {
      SendMessage(box, SR_POPCAPTURE, 0, 0);
      SendMessage(box, SR_POPMODAL, 0, 0);
      SendMessage(box, WM_DESTROY, 1, 0);
    }
    WND *back = WSIsLive(remembered) ? remembered : (WSIsLive(earlierFocus) ? earlierFocus : nullptr);
    if (back) SendMessage(back, WM_SETFOCUS, 1, 0);
  }
  WSInitMsgBoxTemplate(t);
  return boxResult;
}

long MessageBoxProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  DialogTemplate *t = MsgBoxTemplate();
  switch (message) {
    case WM_COMMAND:
      if (lparam == 0) {
        boxResult = int(wparam);
        PostMessage(w, WM_ENDMODAL, 0, 0);
      }
      return 1;
    case WM_CREATE:
      w->windowClass = CLS_MESSAGEBOX;
      WSCopyClassColours(w);
      w->style &= ~uint32_t(WS_SYSMENU);
      break;
    case WM_SETFOCUS:
      if (!tracking()) return 1;
      break;
    case WM_KEYDOWN:
    case WM_KEY2:  // the keys its buttons hand on
      if (tracking()) break;
      switch (wparam) {
        case KEY_TAB:
        case KEY_RIGHT:
        case KEY_DOWN:
        case KEY_MENU:
          NextDialogItem(t);
          break;
        case KEY_PREVIOUS_384:
        case KEY_UP:
        case KEY_LEFT:
        case KEY_BACKTAB:
          PreviousDialogItem(t);
          break;
        case KEY_CANCEL:
        case KEY_CLOSE:
          boxResult = MB_RESULT_CANCEL;
          PostMessage(w, WM_ENDMODAL, 0, 0);
          break;
        default:
          DialogMnemonic(t, int(wparam));
          break;
      }
      return 1;
    default:
      break;
  }
  return DialogWndProc(w, message, wparam, lparam);
}

int MessageBox(const char *text, const char *caption, int type, int defaultButton) {
  const int kind = type & 7;
  if (kind == MB_NONE) return -1;
  if (!caption) caption = "";
  if (!text) text = "";
  if (observer) observer(text, caption);
  if (exitOnError == EXIT_SETTING_UNREAD) readExitSetting();
  const ButtonSet &set = kButtonSets[kind];
  int count = set.count;
  if (kind == MB_OKEXIT && exitOnError != 1) count = 1;
  int button = defaultButton;
  if (kind == MB_OK || (kind == MB_OKEXIT && count == 1) || button < 1 || button > count) button = 1;
  // The agent reaches no user: its line goes to the run-time message
  // output also when the box runs on the screen cells.
  reportLine(caption, text);
  if (headless() || boxRunning) return set.results[kind == MB_OKEXIT ? 0 : button - 1];
  std::string copy = text;
  std::replace(copy.begin(), copy.end(), '\r', '\n');
  const int earlierMode = OSTermMode();
  OSSetTermMode(TERM_RAW);
  SendMessage(nullptr, SR_HIDECARET, 0, 0);
  boxRunning = true;
  int result = BuildMessageBox(caption, copy.data(), count, set.texts, set.results, button);
  boxRunning = false;
  if (kind == MB_OKEXIT && count == 2 && result == MB_RESULT_CANCEL) {
    if (WSHooks().MNUCmdExit) WSHooks().MNUCmdExit();
    result = MB_RESULT_OK;
  }
  if (earlierMode != TERM_RAW) OSSetTermMode(earlierMode == 0 ? 1 : earlierMode);
  return result;
}
