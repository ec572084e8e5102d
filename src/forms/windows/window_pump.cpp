// The window system's messages for the language: the message pump
// WMPumpMessage, the mapping of its messages to key codes
// (WMReadPlatformInput) and the translation of the window system's key
// codes (WMTranslateKey).
#include "forms/windows/window_input.h"
#include "forms/windows/window_table.h"
#include "runtime/os/break_flag.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/tree/window_tree.h"
#include "windows/window_hooks.h"
#include "windows/window_state.h"

namespace {

// Shift bits of a key message's lparam.
constexpr long kKeyBitsShift = 0x3, kKeyBitsControl = 0x4, kKeyBitsAlt = 0x8;
// Key codes of the window system that the table below names.
constexpr int kCodeBackspace = 8, kCodeLineFeed = 10, kCodeReturn = 13;
constexpr int kFunctionKeys = 10;
constexpr int kShiftedFunctionFirst = 762, kShiftedFunctionLast = 791;
constexpr int kCodeJumpLeft = 794, kCodeJumpRight = 796;
constexpr int kCodeAltMinus = 836;
constexpr int kTimeoutCharacter = 4;
constexpr int kControlBase = 256;

// The key of Alt with a letter: the rows of the keyboard.
constexpr int kAltLetters[26] = {564, 577, 575, 566, 556, 567, 568, 569, 561, 570, 571, 572, 579,
                                 578, 562, 563, 554, 557, 565, 558, 560, 576, 555, 574, 559, 573};

// Kept between calls: a right press sets it, and a left press or the next release clears it.
// WMMapPlatformMessage uses it to drop the release that belongs to a right press.
bool rightButtonDown = false;

bool inComboList(WND *w) {
  return w && w->windowClass == CLS_LISTBOX && w->parent && w->parent->windowClass == CLS_COMBOBOX;
}

// A left button message on a window other than the output window's: true
// when it is returned (then *window may become the combo box).
bool clickReturned(WND **window, int message, long wparam, long lparam) {
  WND *w = *window;
  WND *output = WSOutputPlatformWindow();
  if (!w || w == output) return true;
  // A click on another language window is neither returned nor sent on; the pump just reads the
  // next message.
  if (WSIsLanguageWindow(w)) return false;
  WND *from = inComboList(w) ? w->parent : w;
  // Climbs to the nearest language window that holds the control. Without one the click is
  // dropped.
  WND *owner = from->parent;
  while (owner && !WSIsLanguageWindow(owner)) owner = owner->parent;
  if (!owner) return false;
  if (owner != output) {
    // The click goes to the control clicked as dispatch would send it.
    SendMessage(w, message, wparam, lparam);
    return false;
  }
  // The list of a combo box is reported as the combo box itself, so the caller sees the control
  // and not its inner list.
  if (inComboList(w)) *window = w->parent;
  return true;
}

int functionIndex(int code) {
  if (code >= WMK_F1 && code <= WMK_F10) return code - WMK_F1;
  // The 30 codes form three runs of ten, and the remainder gives the key within its run: 775 is 13
  // past 762, so index 3. The run itself is not reported; WMTranslateKey takes the shift state
  // from the record.
  if (code >= kShiftedFunctionFirst && code <= kShiftedFunctionLast) return (code - kShiftedFunctionFirst) % kFunctionKeys;
  return -1;
}

// Stops the chain of tests in WMTranslateKey for these codes, so key and character both stay equal
// to the code.
bool passedUnchanged(int code) {
  switch (code) {
    case KEY_HOME: case KEY_UP: case KEY_PAGEUP: case KEY_LEFT: case KEY_RIGHT:
    case KEY_END: case KEY_DOWN: case KEY_PAGEDOWN: case WMK_REDISPLAY: case KEY_DELETE:
      return true;
    default:
      return false;
  }
}

void ignore(WMInputRecord *r) { r->kind = WMI_IGNORED; }

}  // namespace

int WMPumpMessage(MSG *message, int *shift) {
  for (;;) {
    WND *w = nullptr;
    int m = 0;
    long wp = 0, lp = 0;
    const int result = GetMessage(&w, &m, &wp, &lp);
    // Commands are dispatched here and never reach the caller, except when GetMessage returns 0:
    // that one falls through and is returned.
    if (m == WM_COMMAND && result != 0) {
      SendMessage(w, m, wp, lp);
      continue;
    }
    if ((m == WM_LBUTTONDOWN || m == WM_BUTTONUP) && !clickReturned(&w, m, wp, lp)) continue;
    // A pending break replaces the message just read with an empty key press. WMMapPlatformMessage
    // tests the flag again and turns that key into WMK_BREAK.
    if (RTBreakFlag()) {
      *message = MSG{nullptr, int16_t(WM_KEYDOWN), 0, 0, 0};
      return result;
    }
    if (m == MM_ENTERMENU) {
      // The menu loop works on the same four variables and may leave another message in them;
      // false means there is nothing to return.
      if (!MenuModalLoop(&w, &m, &wp, &lp)) continue;
      // The message was MM_ENTERMENU when the first click test ran, so a left click that comes out
      // of the menu loop has to pass the test here.
      if (m == WM_LBUTTONDOWN && !clickReturned(&w, m, wp, lp)) continue;
    }
    // The shift state is written for key presses only, so the caller must set it beforehand. An
    // lparam of 0x6 gives Shift and Control together.
    if (m == WM_KEYDOWN) {
      *shift = 0;
      if (lp & kKeyBitsShift) *shift |= kWMShiftShift;
      if (lp & kKeyBitsControl) *shift |= kWMShiftControl;
      if (lp & kKeyBitsAlt) *shift |= kWMShiftAlt;
    }
    *message = MSG{w, int16_t(m), wp, lp, 0};
    return result;
  }
}

int WMTranslateKey(WMInputRecord *r, int mode) {
  const int code = int(r->message.wparam);
  // In modes other than 2 the caller gets the raw code and no character.
  if (mode != 2) {
    r->key = code;
    r->character = 0;
    return code;
  }
  // Both start as the code, so each branch below sets only what differs.
  int key = code, character = code;
  const int f = functionIndex(code);
  if (f >= 0) {
    character = WMK_F1 + f;
    // Alt wins over Control and Control over Shift. Code 775 with Control gives the key WMK_F21 +
    // 3 and the character WMK_F1 + 3.
    if (r->shift & kWMShiftAlt) key = WMK_F31 + f;
    else if (r->shift & kWMShiftControl) key = WMK_F21 + f;
    else if (r->shift & kWMShiftShift) key = WMK_F11 + f;
    else key = WMK_F1 + f;
  } else if (code == 6 || code == 9 || code == 11 || code == 12 || code == 15 || code == 24 || code == 25 ||
             code == 27) {
    // Only the key moves up by 256: code 9 gives key 265 and keeps character 9. Codes 18 and 20
    // below move both.
    key = kControlBase + code;
  } else if (code == kCodeBackspace) {
    key = WMK_BACKSPACE;
  } else if (code == kCodeLineFeed) {
    key = character = WMK_RETURN;
  } else if (code == kCodeReturn) {
    key = WMK_RETURN;
  } else if (code == 18 || code == 20) {
    key = character = kControlBase + code;
  } else if (passedUnchanged(code)) {
  } else if (code == kCodeJumpLeft) {
    key = character = WMK_JUMPLEFT;
  } else if (code == kCodeJumpRight) {
    key = character = WMK_JUMPRIGHT;
  } else if (code == KEY_BACKTAB) {
    key = WMK_TABBACK;
  } else if (code >= KEY_MNEMONIC_A && code <= KEY_MNEMONIC_Z) {
    // Relies on the 26 mnemonic codes being consecutive: the third one gives key 575 and character
    // 'C'. The character is a capital whatever the shift state.
    key = kAltLetters[code - KEY_MNEMONIC_A];
    character = 'A' + (code - KEY_MNEMONIC_A);
  } else if (code >= KEY_MNEMONIC_1 && code <= KEY_MNEMONIC_9) {
    key = WMK_ALT1 + (code - KEY_MNEMONIC_1);
    character = '1' + (code - KEY_MNEMONIC_1);
  } else if (code == KEY_MNEMONIC_0) {
    key = WMK_ALT0;
    character = '0';
  } else if (code == kCodeAltMinus) {
    key = WMK_ALTMINUS;
    character = '-';
  }
  r->key = key;
  r->character = character;
  return key;
}

int WMMapPlatformMessage(WMInputRecord *r, const MSG &msg, int shift, int mode, int console) {
  r->message = msg;
  r->platform = msg.window;
  r->shift = shift;
  r->systemFlag = false;
  // Presumes a key; the cases below change the kind for window, mouse and ignored messages.
  r->kind = WMI_KEY;
  const long lp = msg.lparam;
  switch (msg.message) {
    case WM_COMMAND:
      r->kind = WMI_WINDOW;
      r->key = WMK_MENUCOMMAND;
      r->character = int(msg.wparam);
      break;
    case WM_TIMEOUT:
      r->key = WMK_TIMEOUT;
      r->character = kTimeoutCharacter;
      break;
    case WM_KEYDOWN:
      // Tested before the translation, because the pump's key press for a break carries no code.
      // Any key read while the flag is set becomes the break key.
      if (RTBreakFlag()) {
        r->key = r->character = WMK_BREAK;
      } else {
        WMTranslateKey(r, mode);
      }
      break;
    case WM_SYSCOMMAND:
      if (msg.wparam != kWMCloseCommand) {
        ignore(r);
        break;
      }
      r->kind = WMI_WINDOW;
      r->key = WMK_SYSTEMCLOSE;
      r->systemFlag = true;
      break;
    case kWMDesktopFocus: {
      // The window number is in the upper 16 bits: 0x30000 means window 3.
      const int n = int(lp >> 16);
      if (console || !WMIsWindowSelectable(n) || !(WMHasStatusLine(n) || WMHasMenu(n))) {
        ignore(r);
        break;
      }
      r->kind = WMI_WINDOW;
      r->key = WMK_ACTIVATED;
      r->character = n;
      break;
    }
    case kWMFocusRequest: {
      const int n = int(msg.wparam);
      WND *pw = reinterpret_cast<WND *>(lp);
      WND *focus = WS().focus;
      // Ignored when the focus and the requested window differ but pass the IsWithinWindow test. A
      // request for the window that has the focus itself still goes through.
      if (console || !(WMHasStatusLine(n) || WMHasMenu(n)) || (focus && focus != pw && IsWithinWindow(focus, pw))) {
        ignore(r);
        break;
      }
      r->kind = WMI_WINDOW;
      r->platform = pw;
      r->key = pw == WSOutputPlatformWindow() ? WMK_ACTIVATED : WMK_SWITCHWINDOW;
      r->character = n;
      break;
    }
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_BUTTONUP:
      r->kind = WMI_MOUSE;
      // Row and column share one value: 0x5000A is row 5, column 10.
      r->mouseRow = int(lp >> 16);
      r->mouseColumn = int(lp & 0xffff);
      if (msg.message == WM_RBUTTONDOWN) {
        r->key = WMK_RIGHTDOWN;
        rightButtonDown = true;
      } else if (msg.message == WM_LBUTTONDOWN) {
        r->key = WMK_LEFTDOWN;
        rightButtonDown = false;
      } else if (msg.message == WM_MBUTTONDOWN) {
        r->key = WMK_BUTTON4;
      } else if (rightButtonDown) {
        // Cleared with the dropped release, so the next release is reported again. A middle press
        // leaves the flag alone.
        rightButtonDown = false;
        ignore(r);
      } else {
        r->key = WMK_BUTTONUP;
      }
      break;
    default:
      ignore(r);
      break;
  }
  return r->kind;
}

int WMReadPlatformInput(WMInputRecord *r, int mode, int console) {
  for (;;) {
    MSG msg{};
    // Set anew each round, since the pump writes it only for key presses and an old state must not
    // reach a mouse or window message.
    int shift = 0;
    WMPumpMessage(&msg, &shift);
    if (WMMapPlatformMessage(r, msg, shift, mode, console) != WMI_IGNORED || RTBreakFlag()) return r->key;
  }
}
