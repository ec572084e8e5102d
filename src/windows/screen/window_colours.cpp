// The colour configuration: the system colour table read from the colour
// settings, the class colour defaults with the settings that override them,
// the RGB mapping and the mnemonic key letters.
#include <cstring>

#include "runtime/start/options.h"
#include "windows/screen/window_device.h"
#include "windows/messages/window_messages.h"
#include "windows/window_state.h"

// Works on three tables in the shared window state: the system colours, the default class colours
// and the class colours in force. WSInitColourTables fills them from built-in values; InitColors
// later rereads the settings, resets the defaults, lays the overrides on them and copies the
// result into force. A window then takes its own eight bytes through WSCopyClassColours, and
// SetTextColours or SetHighlightColours makes one pair of those the current drawing colours. The
// RGB mapping and the mnemonic letters use no shared state.
static constexpr int8_t P = -1;  // the parent window's class colours apply

// A row is picked by class number, so the rows must stay in the order of the CLS_ values. Colours
// here count from 0, while the settings count from 1. The row of P entries belongs to class number
// 11.
static const int8_t builtInColours[CLS_COUNT][COLOUR_BYTES] = {
    {7, 0, 7, 0, 7, 0, 7, 0},  {7, 1, 7, 1, 7, 1, 7, 1},  {0, 7, 7, 0, 0, 7, 0, 7}, {0, 7, 7, 0, 7, 1, 0, 7},
    {0, 7, 7, 1, 7, 1, 0, 7},  {0, 7, 0, 3, 0, 7, 8, 4},  {0, 3, 0, 7, 0, 3, 8, 4}, {7, 1, 7, 0, 7, 1, 7, 1},
    {7, 1, 7, 1, 7, 1, 7, 1},  {0, 3, 15, 3, 0, 3, 8, 4}, {0, 7, 7, 0, 7, 0, 0, 7}, {P, P, P, P, P, P, P, P},
    {7, 1, 0, 7, 7, 1, 7, 1},  {7, 1, 0, 7, 7, 1, 7, 1},  {0, 7, 7, 1, 0, 7, 0, 3}, {0, 7, 7, 0, 0, 7, 0, 7},
    {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0}, {7, 1, 0, 7, 7, 1, 7, 1},
    {7, 1, 0, 7, 7, 1, 7, 1},  {7, 1, 7, 1, 7, 1, 7, 1},  {7, 1, 7, 1, 7, 1, 7, 1}, {7, 0, 7, 0, 7, 0, 7, 0},
    {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0}, {7, 0, 7, 0, 7, 0, 7, 0},
    {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0}, {7, 0, 7, 0, 7, 0, 7, 0},
    {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0}, {7, 0, 7, 0, 7, 0, 7, 0},
    {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0}, {7, 0, 7, 0, 7, 0, 7, 0},
    {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0}, {7, 0, 7, 0, 7, 0, 7, 0},
    {7, 0, 7, 0, 7, 0, 7, 0},  {7, 0, 7, 0, 7, 0, 7, 0},  {2, 7, 2, 7, 2, 7, 2, 7}, {0, 0, 0, 0, 0, 0, 0, 0},
};

// The option of each system colour slot 17..39.
static const int slotOptions[kSysColourSlots - 17] = {
    OPT_WINDOW_COLOR,          OPT_BUTTON_HIGHLIGHT_COLOR, OPT_INACTIVE_CAPTION_TEXT_COLOR,
    OPT_WINDOW_TEXT_COLOR,     OPT_WINDOW_FRAME_COLOR,     OPT_SCROLL_BAR_COLOR,
    OPT_MENU_TEXT_COLOR,       OPT_MENU_COLOR,             OPT_INACTIVE_CAPTION_COLOR,
    OPT_INACTIVE_BORDER_COLOR, OPT_HIGHLIGHT_TEXT_COLOR,   OPT_HIGHLIGHT_COLOR,
    OPT_GRAY_TEXT_COLOR,       OPT_ACTIVE_CAPTION_TEXT_COLOR, OPT_BUTTON_TEXT_COLOR,
    OPT_BUTTON_SHADOW_COLOR,   OPT_BUTTON_FACE_COLOR,      OPT_WINDOW_BACKGROUND_COLOR,
    OPT_APPLICATION_WORKSPACE_COLOR, OPT_ACTIVE_CAPTION_COLOR, OPT_ACTIVE_BORDER_COLOR,
    OPT_3D_OBJECT_COLOR,       OPT_3D_OBJECT_TEXT_COLOR,
};

// One override: a setting's value - 1 goes into byte `byte` (1-based) of each class listed.
struct ColourOverride {
  int option;
  // Counted from 1, so InitColors subtracts 1 before indexing: byte 8 is written at index 7.
  int byte;
  // Holds 14 classes and the end mark. The longest list, byte 2 of the window background, already
  // fills it, so one more class there needs a larger array.
  int classes[15];  // ended by -1
};

// No pair of class and byte appears twice, so the order of the rows does not matter now; with a
// repeated pair the later row would win. A byte that no row names keeps its built-in colour.
static const ColourOverride overrides[] = {
    {OPT_WINDOW_TEXT_COLOR,
     1,
     {CLS_TEXTBOX, CLS_LISTBOX, CLS_EDITBOX, CLS_DIALOG, CLS_BOX, CLS_COMBOBOX, CLS_RADIOBUTTON, CLS_CHECKBOX,
      CLS_MESSAGEBOX, CLS_VAKRADIOBUTTON, CLS_VAKCHECKBOX, CLS_IMAGE, -1}},
    {OPT_WINDOW_TEXT_COLOR, 4, {CLS_RADIOBUTTON, CLS_CHECKBOX, CLS_VAKRADIOBUTTON, CLS_VAKCHECKBOX, -1}},
    {OPT_WINDOW_BACKGROUND_COLOR,
     2,
     {CLS_NORMAL, CLS_TEXTBOX, CLS_LISTBOX, CLS_EDITBOX, CLS_DIALOG, CLS_BOX, CLS_COMBOBOX, CLS_RADIOBUTTON,
      CLS_CHECKBOX, CLS_MESSAGEBOX, CLS_VAKRADIOBUTTON, CLS_VAKCHECKBOX, CLS_IMAGE, CLS_FRAME, -1}},
    {OPT_WINDOW_BACKGROUND_COLOR, 3, {CLS_RADIOBUTTON, CLS_CHECKBOX, CLS_VAKRADIOBUTTON, CLS_VAKCHECKBOX, -1}},
    {OPT_WINDOW_BACKGROUND_COLOR, 6, {CLS_LISTBOX, CLS_DIALOG, -1}},
    {OPT_WINDOW_FRAME_COLOR,
     5,
     {CLS_NORMAL, CLS_TEXTBOX, CLS_LISTBOX, CLS_EDITBOX, CLS_DIALOG, CLS_BOX, CLS_HELPBOX, CLS_MESSAGEBOX,
      CLS_VAKCHILD, CLS_VAKPOPUP, CLS_IMAGE, CLS_FRAME, -1}},
    {OPT_HIGHLIGHT_TEXT_COLOR,
     3,
     {CLS_TEXTBOX, CLS_LISTBOX, CLS_EDITBOX, CLS_MENUBAR, CLS_POPDOWNMENU, CLS_COMBOBOX, CLS_HELPBOX, -1}},
    {OPT_HIGHLIGHT_COLOR,
     4,
     {CLS_TEXTBOX, CLS_LISTBOX, CLS_EDITBOX, CLS_MENUBAR, CLS_POPDOWNMENU, CLS_COMBOBOX, CLS_HELPBOX, -1}},
    {OPT_MENU_TEXT_COLOR, 1, {CLS_MENUBAR, CLS_POPDOWNMENU, -1}},
    {OPT_MENU_TEXT_COLOR, 5, {CLS_POPDOWNMENU, -1}},
    {OPT_MENU_COLOR, 2, {CLS_MENUBAR, CLS_POPDOWNMENU, -1}},
    {OPT_MENU_COLOR, 6, {CLS_POPDOWNMENU, -1}},
    {OPT_MNEMONIC_PEN_COLOR, 8, {CLS_MENUBAR, CLS_POPDOWNMENU, -1}},
    {OPT_BUTTON_TEXT_COLOR, 1, {CLS_BUTTON, -1}},
    {OPT_BUTTON_FACE_COLOR, 2, {CLS_BUTTON, -1}},
    {OPT_BUTTON_HIGHLIGHT_COLOR, 3, {CLS_BUTTON, -1}},
    {OPT_SCROLL_BAR_COLOR, 1, {CLS_SCROLLBAR, -1}},
    {OPT_APPLICATION_WORKSPACE_COLOR, 2, {CLS_APPLICATION, -1}},
    {OPT_INACTIVE_CAPTION_TEXT_COLOR, 1, {CLS_STATUSBAR, CLS_TITLEBAR, -1}},
    {OPT_INACTIVE_CAPTION_COLOR, 2, {CLS_STATUSBAR, CLS_TITLEBAR, -1}},
    {OPT_ACTIVE_CAPTION_TEXT_COLOR, 7, {CLS_STATUSBAR, CLS_TITLEBAR, -1}},
    {OPT_ACTIVE_CAPTION_COLOR, 8, {CLS_STATUSBAR, CLS_TITLEBAR, -1}},
};

// Works on the state passed in and reads no settings, so both class tables start out equal and
// usable before InitColors has run.
void WSInitColourTables(WindowSystemState &s) {
  std::memcpy(s.defaultClassColours, builtInColours, sizeof builtInColours);
  std::memcpy(s.classColours, builtInColours, sizeof builtInColours);
  // The colour settings' defaults until InitColors reads the settings.
  static const int16_t settingDefaults[kSysColourSlots - 17] = {8,  16, 8, 1, 1, 8, 2, 4, 2, 8, 16, 2,
                                                                9,  16, 1, 9, 4, 8, 8, 2, 8, 8,  1};
  // Slots 0 to 16 hold their own number, and the later ones take the list above shifted by 17:
  // slot 18 reads entry 1 and gets 16.
  for (int i = 0; i < kSysColourSlots; ++i) s.sysColours[i] = i <= 16 ? int16_t(i) : settingDefaults[i - 17];
}

// Resets only the default table, which drops overrides from an earlier reading. The colours in
// force stay as they are until InitColors copies the table over.
void SelectClassColours() { std::memcpy(WS().defaultClassColours, builtInColours, sizeof builtInColours); }

// Can be run again to take up changed settings, and returns 1 in every case. Colours already
// copied into a window are not touched here; WSCopyClassColours has to run for that window again.
int InitColors() {
  WindowSystemState &s = WS();
  for (int i = 0; i <= 16; ++i) s.sysColours[i] = int16_t(i);
  for (int i = 17; i < kSysColourSlots; ++i) s.sysColours[i] = int16_t(CNFNumber(slotOptions[i - 17]));
  // Must come before the overrides, because it rewrites the whole table and would wipe them out.
  SelectClassColours();
  for (const ColourOverride &o : overrides) {
    // Turns the setting's count from 1 into the table's count from 0, so 8 is stored as 7. A
    // setting of 0 becomes -1, the same value as P, which WSCopyClassColours looks for in a row's
    // first byte.
    int8_t value = int8_t(CNFNumber(o.option) - 1);
    for (const int *c = o.classes; *c >= 0; ++c) s.defaultClassColours[*c][o.byte - 1] = value;
  }
  // The table in force changes only here, after the last override, so it never holds a half-built
  // mixture.
  std::memcpy(s.classColours, s.defaultClassColours, sizeof s.classColours);
  s.useRgbColours = CNFYes(OPT_USE_RGB_COLORS);
  s.reverseCaption = CNFYes(OPT_REVERSE_CAPTION);
  s.centerCaption = CNFYes(OPT_CENTER_CAPTION);
  return 1;
}

// Only the low byte of the index counts, read as signed: 0x105 means slot 5, while 200 becomes
// -56. An index outside the table falls back to slot 0, which holds 0.
int GetSysColor(int index) {
  int i = int8_t(uint8_t(index));
  return WS().sysColours[(i >= 1 && i < kSysColourSlots) ? i : 0];
}

// Returns a colour from 1 to 16, counted like the settings. Red is the lowest byte of the value
// and blue the third: 0 gives 1, 0x0000ff (pure red) gives 13 and 0xffffff gives 16.
int RgbToColorIndex(long rgb) {
  int r = int(rgb & 0xff), g = int((rgb >> 8) & 0xff), b = int((rgb >> 16) & 0xff);
  // Splits a component into three bands, 0 to 63, 64 to 191 and 192 to 255, which index the small
  // tables below.
  auto band = [](int v) { return v < 64 ? 0 : (v < 192 ? 1 : 2); };
  if (r < 64) {
    if (g >= 192) return b < 128 ? 11 : 12;
    if (g >= 64) {
      // Low red with middle green: a blue of 100 falls in band 1 and gives 4.
      static const int mid[3] = {3, 4, 12};
      return mid[band(b)];
    }
    static const int low[3] = {1, 2, 10};
    return low[band(b)];
  }
  if (r < 192) {
    if (g < 64) {
      static const int low[3] = {5, 6, 14};
      return low[band(b)];
    }
    if (g < 192) {
      // Red and green both in the middle band: 0x808080 has a blue of 128, band 1, and gives 9.
      static const int mid[3] = {7, 9, 8};
      return mid[band(b)];
    }
    return b < 128 ? 9 : 8;
  }
  // From a red of 192 upwards, green and blue are only split in halves at 128, so 0xc0c0c0 gives
  // 16 just as white does.
  if (g >= 128) return b < 128 ? 15 : 16;
  return b < 128 ? 13 : 14;
}

// Relies on the key codes of A to Z and of 1 to 9 each being consecutive; 0 is tested by itself
// and need not adjoin the 9. Letters come back in lower case, and a key that is no mnemonic gives
// 0, which is distinct from the character '0'.
int MnemonicLetter(int key) {
  if (key >= KEY_MNEMONIC_A && key <= KEY_MNEMONIC_Z) return 'a' + (key - KEY_MNEMONIC_A);
  if (key >= KEY_MNEMONIC_1 && key <= KEY_MNEMONIC_9) return '1' + (key - KEY_MNEMONIC_1);
  if (key == KEY_MNEMONIC_0) return '0';
  return 0;
}

// An unknown class number gets the colours of CLS_NORMAL. The pointer leads into the shared table,
// so the caller must not free it, and a later InitColors changes what it shows.
const int8_t *WSClassColours(int windowClass) {
  if (windowClass < 0 || windowClass >= CLS_COUNT) windowClass = CLS_NORMAL;
  return WS().classColours[windowClass];
}

void WSCopyClassColours(WND *w) {
  const int8_t *c = WSClassColours(w->windowClass);
  // The first byte alone decides for the whole row. Without a parent the -1 bytes are copied as
  // they stand.
  if (c[0] == P && w->parent) {
    const int8_t *p = WSClassColours(w->parent->windowClass);
    // If the parent's class also defers to its parent, the parent's own bytes are used, so the
    // parent must have received its colours first.
    c = p[0] == P ? w->parent->colours : p;
  }
  std::memcpy(w->colours, c, COLOUR_BYTES);
}

// The drawing colours are shared by all windows and the last call wins, so they have to be set
// again when drawing moves to another window.
void SetTextColours(const WND *w) {
  WS().currentForeground = w->colours[COLOUR_TEXT_FG];
  WS().currentBackground = w->colours[COLOUR_TEXT_BG];
}
void SetHighlightColours(const WND *w) {
  WS().currentForeground = w->colours[COLOUR_HIGHLIGHT_FG];
  WS().currentBackground = w->colours[COLOUR_HIGHLIGHT_BG];
}
int WSCurrentForeground() { return WS().currentForeground; }
int WSCurrentBackground() { return WS().currentBackground; }
bool WSCenterCaption() { return WS().centerCaption; }
bool WSReverseCaption() { return WS().reverseCaption; }
bool WSUseRgbColours() { return WS().useRgbColours; }
