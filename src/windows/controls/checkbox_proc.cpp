// VakCheckBoxWndProc and VakRadioButtonWndProc: the check and radio boxes
// of form windows: the box with its state mark and the first line of the
// item's data text, the toggle of a check box, the check messages and the
// caret on the mark.
#include <cstring>
#include <string>

#include "windows/controls/window_controls.h"
#include "windows/screen/window_device.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Draws check and radio boxes as one line of text made from the item's state and data text, and
// changes that state on input or on request. Both window procedures share one handler, told apart
// by a class and a radio flag. The item record is the only store of the state: a change writes it
// there and sends WM_PAINT, which rebuilds the line before the parent class draws it. The caret is
// set again after focus, move and paint, on the mark's column.
static int stateOf(const WND *w) { return w->formItem ? w->formItem->currentState : 0; }

// States 1 and 2 have their own marks for either kind of box; any other state leaves the place
// blank.
static char markOf(bool radio, int state) {
  if (radio) return state == 1 ? kRadioMark : state == 2 ? kRadioThird : ' ';
  return state == 1 ? kCheckMark : state == 2 ? kCheckThird : ' ';
}

static void rebuildText(WND *w, bool radio) {
  std::string text = radio ? "( ) " : "[ ] ";
  // Index 1 is the blank between the brackets, the same column on which PlaceCheckCaret puts the
  // caret.
  text[1] = markOf(radio, stateOf(w));
  const char *data = w->formItem ? w->formItem->dataText : nullptr;
  if (data) text += WSExpandMnemonics(data, false, w->colours[COLOUR_TEXT_BG]);
  SendMessage(w, TM_CLEAR, 0, 0);
  if (WSIsLive(w)) SendMessage(w, TM_ADDLINE, reinterpret_cast<long>(text.c_str()), 0);
}

static long checkProc(WND *w, int cls, bool radio, int message, long wparam, long lparam) {
  auto parentProc = [&](int m, long wp, long lp) { return WSCallParentClassProc(cls, w, m, wp, lp); };
  switch (message) {
    case WM_SETFOCUS: {
      // The caret is hidden while the box still has the focus, before the parent class handles the
      // loss.
      if (!wparam) SendMessage(w, SR_HIDECARET, 0, 0);
      if (!WSIsLive(w)) return 1;
      long result = parentProc(message, wparam, lparam);
      // Needs no check here: it does nothing for a window that is gone or does not have the focus.
      PlaceCheckCaret(w);
      return result;
    }
    case WM_MOVE: {
      long result = parentProc(message, wparam, lparam);
      PlaceCheckCaret(w);
      return result;
    }
    case WM_PAINT:
      rebuildText(w, radio);
      if (!WSIsLive(w)) return 1;
      PlaceCheckCaret(w);
      return WSIsLive(w) ? parentProc(message, wparam, lparam) : 1;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
      // Of the keys only space toggles; the rest go to the parent class, as does all input on a
      // radio box.
      if (message == WM_KEYDOWN && wparam != KEY_SPACE) break;
      if (!radio && w->formItem) {
        // Flips the lowest bit, so 0 becomes 1 and 1 becomes 0. The paint that follows shows the
        // new mark before the parent class sees the input.
        w->formItem->currentState ^= 1;
        SendMessage(w, WM_PAINT, 0, 0);
        if (WSIsLive(w)) parentProc(message, wparam, lparam);
        return 1;
      }
      break;
    case WM_GETTEXT: {
      const char *data = w->formItem ? w->formItem->dataText : nullptr;
      char *out = reinterpret_cast<char *>(wparam);
      if (!data) {
        if (out && lparam > 0) out[0] = 0;
        return 0;
      }
      size_t length = std::strlen(data);
      if (out && lparam > 0) {
        // Leaves room for the terminator: 8 characters into a buffer of 5 copy 4 and a zero. The
        // result is still the full 8, so a caller can tell that the text was cut.
        size_t n = length < size_t(lparam) ? length : size_t(lparam - 1);
        std::memcpy(out, data, n);
        out[n] = 0;
      }
      return long(length);
    }
    case BM_SETCHECK:
    case BM_SETCHECK2:
      // The value is stored as given, so 2 selects the third mark.
      if (w->formItem) w->formItem->currentState = int32_t(wparam);
      SendMessage(w, WM_PAINT, 0, 0);
      return 1;
    case BM_GETCHECK:
    case BM_GETCHECK2:
      return stateOf(w);
    default:
      break;
  }
  return parentProc(message, wparam, lparam);
}

long VakCheckBoxWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  return checkProc(w, CLS_VAKCHECKBOX, false, message, wparam, lparam);
}

long VakRadioButtonWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  return checkProc(w, CLS_VAKRADIOBUTTON, true, message, wparam, lparam);
}
