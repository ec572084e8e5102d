// The window table's answers: queries by number and by platform window,
// the window properties, the moves and size changes the window system
// reports, the status text, and the runs of cells a form window paints.
// A number outside the table or of a free slot answers false (or 0) to a
// query and 3806 to an operation.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "forms/windows/window_table.h"
#include "runtime/memory/allocator.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/formwin/window_formwin.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/paint/window_paint.h"

namespace {

constexpr int kStatusTextMessage = 141;
constexpr int kDefaultBackgroundSlot = 17, kDefaultForegroundSlot = 20;
constexpr uint8_t kCellFlagBits = 0x8 | 0x4 | 0x1 | 0x2 | 0x40;

const WMWindow *at(int number) { return WMWindowAt(number); }

// Tests one flag field, chosen by the member pointer. A number without a window answers false, so
// the queries below need no check of their own.
bool bits(int number, uint8_t WMWindow::*field, int mask) {
  const WMWindow *w = at(number);
  return w && (w->*field & mask) != 0;
}

}  // namespace

bool WMIsFramed(int number) { return bits(number, &WMWindow::styleBits, kWMStyleFramed); }
bool WMOutputIsFramed() { return WMIsFramed(WMState().output); }
bool WMHasStatusLine(int number) { return bits(number, &WMWindow::outputBits, kWMOutputStatusLine); }
bool WMHasMenu(int number) { return bits(number, &WMWindow::outputBits, kWMOutputMenuBar); }
bool WMIsModalWindow(int number) { return bits(number, &WMWindow::styleBits, kWMStyleKeepsFocus); }

// The window is looked up before the slot is indexed, which keeps a number outside the table, such
// as the -1 of WMWindowOfPlatform, away from the array.
bool WMIsSlotShown(int number) { return at(number) && WMState().slots[number].shown != 0; }

bool WMIsWindowSelectable(int number) {
  const WMWindow *w = at(number);
  // The upper four bits hold the selection state: 0x21 is selectable, 0x12 is not.
  return w && (w->stateNibbles >> 4) == 2;
}

bool WMIsOverlappedFramed(int number) {
  const WMWindow *w = at(number);
  return w && (w->styleBits & kWMStyleFramed) && w->border && !(w->kindBits & kWMKindChild) &&
         w->borderStyle == kBorderStylePlatform;
}

bool WMPaintEnabled(int number) {
  const WMWindow *w = at(number);
  return w && !(w->stateNibbles & kWMNibblesNoPaint);
}

bool WMIsWindowObscured(int number) {
  const WMManager &m = WMState();
  const WMWindow *w = at(number);
  if (!w) return false;
  if (w->kindBits & kWMKindChild) {
    // A child window is judged by the group link of its parent, and a link to the output window
    // does not count. Other windows are judged by their own link.
    const WMWindowSlot *parent = w->parent >= 0 && at(w->parent) ? &m.slots[w->parent] : nullptr;
    if (parent && parent->groupLinks[0] >= 0 && parent->groupLinks[0] != m.output) return true;
  } else if (m.slots[number].groupLinks[0] >= 0) {
    return true;
  }
  // A child stands in the order through its parent: child 5 of window 2 is clear when 2 is at the
  // head. With window 0 as parent its own number is compared.
  const int top = (w->kindBits & kWMKindChild) && at(w->parent) && w->parent > 0 ? w->parent : number;
  return m.zHead != top;
}

// Compares without regard to case or trailing blanks on either side, so "Main  " finds "MAIN". A
// name of blanks only matches a window whose own name is empty or blank.
bool WMIsWindowOpen(const char *name, int length) {
  const WMManager &m = WMState();
  if (!name || length < 0) return false;
  // Trailing blanks of the name do not count.
  while (length > 0 && name[length - 1] == ' ') --length;
  for (int n = 0; n < m.size; ++n) {
    const WMWindow *w = m.slots[n].window;
    if (!w) continue;
    int own = w->nameLength;
    while (own > 0 && w->name[own - 1] == ' ') --own;
    if (own != length) continue;
    bool same = true;
    for (int i = 0; i < length && same; ++i) {
      // The casts matter: toupper is undefined for negative values, which characters above 127
      // have where char is signed.
      same = std::toupper(static_cast<unsigned char>(name[i])) == std::toupper(static_cast<unsigned char>(w->name[i]));
    }
    if (same) return true;
  }
  return false;
}

int WMGetPlatformWindow(int number, WND **out) {
  *out = nullptr;
  int n = 0;
  // When the number cannot be resolved the code is passed on and the result stays null.
  if (int rc = WMResolve(number, &n)) return rc;
  *out = at(n)->platform;
  return 0;
}

int WMGetWindowProperty(int number, int property, long *out) {
  *out = 0;
  const WMWindow *w = at(number);
  if (!w) return kWMErrNotOpen;
  const bool rgb = WSUseRgbColours();
  switch (property) {
    case 0: *out = w->navigationMode; break;
    case 1: *out = (w->optionBits & kWMOptionProperty1) != 0; break;
    case 2: *out = (w->optionBits & kWMOptionProperty2) != 0; break;
    // The window's own RGB value counts only while RGB colours are in use and its bit is set;
    // otherwise the system colour of its slot answers.
    case 3: *out = rgb && (w->colourBits & 8) ? w->rgbBackground : GetSysColor(w->backgroundSlot); break;
    case 4: *out = rgb && (w->colourBits & 4) ? w->rgbForeground : GetSysColor(w->foregroundSlot); break;
    case 5: *out = w->borderColour; break;
    // An unknown property is no error: the value stays 0 and so does the result.
    default: break;
  }
  return 0;
}

int WMSetWindowProperty(int number, int property, int value) {
  WMWindow *w = WMWindowAt(number);
  if (!w) return kWMErrNotOpen;
  // Any value other than zero sets the bit, and zero clears it without touching the other options.
  auto option = [&](int bit) { w->optionBits = int16_t(value ? (w->optionBits | bit) : (w->optionBits & ~bit)); };
  switch (property) {
    case 0: w->navigationMode = uint8_t(value); break;
    case 1: option(kWMOptionProperty1); break;
    case 2: option(kWMOptionProperty2); break;
    default: break;
  }
  return 0;
}

int WMWindowMoved(int number, int column, int row) {
  WMWindow *w = WMWindowAt(number);
  if (!w) return kWMErrNotOpen;
  // The reported position counts from 0 and the table from 1: column 9, row 4 is stored as column
  // 10, row 5.
  w->row = int16_t(row + 1);
  w->column = int16_t(column + 1);
  WMPrepareWindow(number);
  if (WMState().current == number) {
    // Set only after WMPrepareWindow has run and before the window becomes the output window
    // again. For a window that is not current, the live values belong to another one and stay as
    // they are.
    WMState().live = w->variables;
    WMSetOutputWindow(number);
  }
  return 0;
}

int WMWindowResized(int number, int deltaWidth, int deltaHeight) {
  WMWindow *w = WMWindowAt(number);
  if (!w) return kWMErrNotOpen;
  // The outer size never falls below 1, while the text area may shrink to 0: a width of 10 changed
  // by -12 becomes 1.
  w->width = int16_t(std::max(w->width + deltaWidth, 1));
  w->height = int16_t(std::max(w->height + deltaHeight, 1));
  w->textColumns = int16_t(std::max(w->textColumns + deltaWidth, 0));
  w->textRows = int16_t(std::max(w->textRows + deltaHeight, 0));
  WMPrepareWindow(number);
  if (WMState().current == number) {
    WMState().live = w->variables;
    WMSetOutputWindow(number);
  }
  return 0;
}

void WMSetStatusText(int number, const char *text) {
  const WMWindow *w = at(number);
  WMWindow *output = WMWindowAt(WMState().output);
  // The number only has to name a window with a status bar; the text itself is kept in and shown
  // by the output window.
  if (!w || !w->statusBar || !output) return;
  // Null clears the text. It is stored before sending because the message carries a pointer to
  // this string, not to the caller's, and WMResendStatusText sends the same string again.
  output->statusText.assign(text ? text : "", 0, kWMStatusTextLimit);
  if (output->statusBar) SendMessage(output->statusBar, kStatusTextMessage, reinterpret_cast<long>(output->statusText.c_str()), 0);
}

void WMResendStatusText(int number) {
  const WMWindow *w = at(number);
  const WMWindow *output = at(WMState().output);
  if (!w || !w->statusBar || !output || !output->statusBar) return;
  SendMessage(output->statusBar, kStatusTextMessage, reinterpret_cast<long>(output->statusText.c_str()), 0);
}

void WMSetFormSize(int height, int width) {
  if (WMWindow *w = WMWindowAt(WMState().output)) {
    w->formHeight = height;
    w->formWidth = width;
  }
}

void WMSetFormInput(bool on) {
  WMState().formInput = on;
  // The pointer is shown only when input is turned on for an unframed output window under Agent;
  // turning input off does not hide it.
  if (on && !WMOutputIsFramed() && WMCurrentProgram() == WMProgram::Agent) ShowMousePointer();
}
bool WMFormInputActive() { return WMState().formInput; }

// Gives -1 for null, for an unknown window and while a window is being created. The callers below
// pass that on as a number without a window.
int WMWindowOfPlatform(WND *window) {
  const WMManager &m = WMState();
  if (!window || m.creating) return -1;
  for (int n = 0; n < m.size; ++n) {
    if (m.slots[n].window && m.slots[n].window->platform == window) return n;
  }
  return -1;
}

bool WMIsLanguageWindow(WND *window) { return WMWindowOfPlatform(window) >= 0; }
// Window 0, the background, is a language window but not a user window.
bool WMIsUserWindow(WND *window) { return WMWindowOfPlatform(window) > 0; }
bool WMIsWindowShown(WND *window) { return WMIsSlotShown(WMWindowOfPlatform(window)); }

int WMWindowFillCharacter(WND *window) {
  const WMWindow *w = at(WMWindowOfPlatform(window));
  return w ? w->fillCharacter : ' ';
}

bool WMWindowHasOutput(WND *window) {
  const WMWindow *w = at(WMWindowOfPlatform(window));
  return w && (w->outputBits & kWMOutputHad);
}

bool WMWindowTooSmall(WND *window, int width, int height) {
  const WMWindow *w = at(WMWindowOfPlatform(window));
  // An unknown window counts as too small.
  if (!w) return true;
  // The platform border takes one cell on each side, so a window 40 wide offers 38.
  const int b = (w->border && w->borderStyle == kBorderStylePlatform) ? 2 : 0;
  return w->width - b < width || w->height - b < height;
}

int WMColourAttribute(int attribute, int foreground, int background, int) {
  // Colours count from 1 and take four bits each, with the foreground low: foreground 8 on
  // background 2 gives 0x17. Colour mode swaps the halves to 0x71. The kept cell flags go into the
  // next byte, so attribute 0x12 adds 0x200.
  int low = ((foreground - 1) & 0xf) | ((background - 1) & 0xf) << 4;
  if (WSColourMode()) low = (low >> 4 & 0xf) | (low & 0xf) << 4;
  return low | (attribute & kCellFlagBits) << 8;
}

// Returns the longest run of cells from the position that look alike, as zero-terminated text in a
// block from MEMAlloc that passes to the caller. Null means no run starts there, and the attribute
// is then 0.
char *WMGetCellRun(WND *window, int row, int column, int length, int *attribute) {
  *attribute = 0;
  const WMWindow *w = at(WMWindowOfPlatform(window));
  if (!w || length <= 0 || !w->cells) return nullptr;
  // Positions inside the border: a framed window's frame, a character
  // window's drawn border.
  const int b = w->border ? 1 : 0;
  // The caller's positions start inside the border: row 0 of a bordered window is cell row 1.
  const int r = row + b, first = column + b;
  if (r < 0 || r >= w->height || first < 0 || first >= w->width - b) return nullptr;
  const int fgDefault = GetSysColor(w->foregroundSlot ? w->foregroundSlot : kDefaultForegroundSlot);
  const int bgDefault = GetSysColor(w->backgroundSlot ? w->backgroundSlot : kDefaultBackgroundSlot);
  // Colour 0 stands for the window's default, so a cell with 0 and one that names the default
  // colour outright share a run.
  auto colourOf = [](int value, int fallback) { return value ? value : fallback; };
  const WMCell *cells = w->cells + r * w->width;
  const WMCell &start = cells[first];
  const int fg = colourOf(start.foreground, fgDefault), bg = colourOf(start.background, bgDefault);
  int end = first;
  while (end < w->width - b && end - first < length) {
    const WMCell &c = cells[end];
    // A marked cell starts a new run even if it looks the same. The first cell is exempt,
    // otherwise a run that starts on a mark would be empty.
    if (end > first && (c.attribute & kVSAttrRunBoundary)) break;
    if (c.attribute != start.attribute || colourOf(c.foreground, fgDefault) != fg ||
        colourOf(c.background, bgDefault) != bg) {
      break;
    }
    ++end;
  }
  const int n = end - first;
  if (n <= 0) return nullptr;
  char *text = static_cast<char *>(MEMAlloc(size_t(n) + 1));
  // Empty cells become blanks, since a zero would end the text early.
  for (int i = 0; i < n; ++i) text[i] = char(cells[first + i].character ? cells[first + i].character : ' ');
  text[n] = 0;
  *attribute = WMColourAttribute(start.attribute, fg, bg, 0);
  return text;
}
