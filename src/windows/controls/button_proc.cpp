// ButtonWndProc: the push button: its face built from the item's data text
// (framed by "< " and " >" for the default button, greyed when disabled),
// the shadow, the pressed face and the command posted to the parent.
#include <string>

#include "windows/controls/window_controls.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// The disabled text's foreground: byte 7 of the button's colours.
static constexpr int kDisabledColour = COLOUR_EXTRA_FG;

// Hands a message to the class above the button's; CLS_BUTTON names the level to start from.
static long parentProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_BUTTON, w, message, wparam, lparam);
}

// A button without an item counts as enabled; with one, only state 1 does.
static bool enabled(const WND *w) { return !w->formItem || w->formItem->currentState == 1; }

static bool oneRow(const WND *w) { return WSTextRows(w) == 1; }

static int parentTextBackground(const WND *w) { return w->parent ? w->parent->colours[COLOUR_TEXT_BG] : 0; }

// Packs the foreground into the low four bits and the background into the next four: 1 on 7 gives
// 0x71.
static int attribute(int fg, int bg) { return (fg & 0xf) | (bg & 0xf) << 4; }

// Writes a run of one character on the parent's cells beside or below the button.
static void besideButton(WND *w, int character, int x, int y, int count, int attr) {
  WND *p = w->parent;
  if (!p || count <= 0) return;
  const std::string run = std::string(size_t(count), char(character));
  // Turns a position relative to the button into one relative to the parent: a button at column 10
  // in a parent at column 4 puts x = 1 at column 7.
  DrawWindowTextAttr(p, run.c_str(), w->left - p->left + x, w->top - p->top + y, attr);
}

static void drawShadow(WND *w) {
  int attr = attribute(0, parentTextBackground(w));
  besideButton(w, uint8_t(kShadowBelow), 1, 1, w->width, attr);
  besideButton(w, uint8_t(kShadowRight), w->width, 0, 1, attr);
}

// The face text of the item's data text.
static std::string faceText(WND *w) {
  const char *data = w->formItem ? w->formItem->dataText : nullptr;
  if (!data) return std::string();
  bool on = enabled(w);
  std::string text = WSExpandMnemonics(data, !on, w->colours[COLOUR_TEXT_BG]);
  int length = VisibleTextLength(text.c_str());
  // The frame adds two characters on either side, so a text of 6 visible characters needs a width
  // of 10. A narrower button shows its text without the frame.
  if ((w->style & BS_DEFAULT) && oneRow(w) && w->width >= length + 4) text = "< " + text + " >";
  if (!on) {
    std::string grey(1, char(kEscColour));
    // The set top bit keeps both colour bytes from being zero: colour 0 is written as 0x80. A zero
    // byte would end the text early, as it is handed on as a C string.
    grey += char((w->colours[kDisabledColour] & 0x7f) | 0x80);
    grey += char((w->colours[COLOUR_TEXT_BG] & 0x7f) | 0x80);
    text = grey + text + char(kEscReset);
  }
  return text;
}

static void paint(WND *w, long lparam) {
  if (!IsWindowVisible(w)) return;
  WindowSystemState &s = WS();
  int16_t saved = s.occlusionCheck;
  // The setting is shared by the whole window system, so the old value is put back at the end; no
  // return may be added in between.
  if (lparam == 0) s.occlusionCheck = 1;
  HideMousePointer();
  if ((w->style & BS_SHADOW) && oneRow(w)) drawShadow(w);
  if (w->formItem && w->formItem->dataText) {
    std::string text = faceText(w);
    SendMessage(w, TM_CLEAR, 0, 0);
    // Lines added ahead of the text centre it vertically: 3 rows get one and 4 rows get two. The
    // window is checked on each round because a sent message may destroy it.
    for (int i = 0; i < WSTextRows(w) / 2 && WSIsLive(w); ++i) SendMessage(w, TM_ADDLINE, reinterpret_cast<long>(""), 0);
    if (WSIsLive(w)) SendMessage(w, TM_ADDLINE, reinterpret_cast<long>(text.c_str()), 0);
  }
  if (WSIsLive(w)) {
    if (oneRow(w)) {
      DrawTextLine(w, nullptr, w->firstLine, s.focus == w);
    } else {
      WSPaintText(w, nullptr, lparam);
    }
  }
  ShowMousePointer();
  s.occlusionCheck = saved;
}

static long press(WND *w) {
  // The pressed face takes the button's own background as its foreground, drawn on the parent's
  // background.
  int attr = attribute(w->colours[COLOUR_TEXT_BG], parentTextBackground(w));
  int y = WSTopRows(w->style);
  if ((w->style & BS_SHADOW) && oneRow(w)) {
    // With a shadow the pressed face moves one column to the right: for a width of 8, one space
    // and seven characters lie inside the button and the eighth lies beside it. The row below is
    // then written over the old shadow.
    std::string face = " " + std::string(size_t(w->width - 1), kShadowRight);
    DrawWindowTextAttr(w, face.c_str(), 0, y, attr);
    besideButton(w, uint8_t(kShadowRight), w->width, y, 1, attr);
    besideButton(w, uint8_t(kShadowBelow), 1, y + 1, w->width, attr);
  } else {
    DrawWindowTextAttr(w, std::string(size_t(w->width), kShadowRight).c_str(), 0, y, attr);
  }
  // The paint brings the normal face back before the command goes out. It may also destroy the
  // button, hence the check before the item is read.
  SendMessage(w, WM_PAINT, 0, 0);
  if (!WSIsLive(w)) return 1;
  if (enabled(w)) {
    // The command is posted, not sent, so the parent does not run it in the middle of this press.
    // A disabled button rings the bell instead, if the terminal has one.
    if (w->parent) PostMessage(w->parent, WM_COMMAND, w->formItem ? w->formItem->id : 0, 0);
  } else if (WSTerm().bell) {
    WSTerm().bell();
  }
  return 1;
}

long ButtonWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_SETFOCUS: {
      long result = parentProc(w, message, wparam, lparam);
      // Painted after the parent class has handled the focus, since the one-row face is drawn
      // according to whether the button is the focus window.
      if (WSIsLive(w)) SendMessage(w, WM_PAINT, 0, 0);
      return result;
    }
    case WM_PAINT:
      paint(w, lparam);
      return 1;
    case TM_SCROLLCOLUMN:
      // Reported as done without asking the parent class, which therefore does not scroll the face
      // sideways.
      return 1;
    case WM_KEYDOWN:
      if (wparam == KEY_ACCEPT) return press(w);
      break;
    case WM_LBUTTONDOWN:
      return press(w);
    default:
      break;
  }
  return parentProc(w, message, wparam, lparam);
}
