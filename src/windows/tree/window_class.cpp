// The class table of 48 classes with their names, the chaining of class
// procedures, and the class predicates.
#include <cstring>

#include "windows/controls/window_bars.h"
#include "windows/controls/window_combobox.h"
#include "windows/controls/window_controls.h"
#include "windows/messages/window_defproc.h"
#include "windows/dialogs/window_dialog.h"
#include "windows/editbox/window_editbox.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/controls/window_listbox.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"
#include "windows/tree/window_tree.h"

// Describes each window class by a parent, a procedure and style bits, and finds the procedure
// that serves a class by climbing to the nearest ancestor that has one. The constant tables are
// the defaults; WSInitClassTable copies the class rows into the table that the lookups read
// through WS(), so that table has to be filled before they are used. Both constant tables are
// indexed by class number and must stay in the same order. The predicates at the end compare class
// numbers, and only IsClassOrDerived looks at parents.
static const char *const classNames[CLS_COUNT] = {
    "NORMAL",          "APPLICATION",     "TEXTBOX",         "LISTBOX",
    "EDITBOX",         "MENUBAR",         "POPDOWNMENU",     "DIALOG",
    "BOX",             "BUTTON",          "COMBOBOX",        "TEXT",
    "RADIOBUTTON",     "CHECKBOX",        "STATUSBAR",       "HELPBOX",
    "MESSAGEBOX",      "VAKCHILD",        "VAKPOPUP",        "SCROLLBAR",
    "VAKRADIOBUTTON",  "VAKCHECKBOX",     "GRAPHIC",         "IMAGE",
    "FRAME",           "LE_FRAME_CLASS",  "LE_FRAME",        "LE_WORKAREA",
    "LE_MENUBAR",      "LE_POPDOWNMENU",  "LE_CMWDGWIN",     "LE_CMWDGFLD",
    "LE_CMWDGTTL",     "LE_CMWDGBTN",     "LE_CMWDGTOG_CHK", "LE_CMWDGTOG_RAD",
    "LE_CMWDGLBX",     "LE_CMWDGCMB",     "LE_CMWDGGRP",     "LE_CMWDGSBR",
    "LE_CMWDGGRF",     "LE_CMWDGIMG",     "LE_SELECT_FRAME", "LE_MOVE_FRAME",
    "LE_OVERVIEW",     "LE_FRAME_SCROLLBAR", "TITLEBAR",     "DUMMY",
};

// Each row holds parent, procedure and style. A null procedure is inherited: the HELPBOX row has
// none and uses DialogWndProc from its parent. CreateWindow combines the styles along the chain,
// so HELPBOX gets 0x4a82 | 0x4883 = 0x4a83.
static const WNDCLASS defaultClasses[CLS_COUNT] = {
    {CLS_NONE, DefWindowProc, 0},
    {CLS_NORMAL, ApplicationWndProc, 0x240},
    {CLS_NORMAL, TextBoxWndProc, 0},
    {CLS_TEXTBOX, ListBoxWndProc, 0},
    {CLS_TEXTBOX, EditBoxWndProc, 0},
    {CLS_NORMAL, MenuBarWndProc, 0x800},
    {CLS_LISTBOX, PopDownMenuWndProc, 0x4880},
    {CLS_NORMAL, DialogWndProc, 0x4883},
    {CLS_NORMAL, BoxWndProc, 0x4000},
    {CLS_TEXTBOX, ButtonWndProc, 0x80000},
    {CLS_EDITBOX, ComboBoxWndProc, 0},
    {CLS_TEXTBOX, TextWndProc, 0},
    {CLS_TEXTBOX, nullptr, 0},
    {CLS_TEXTBOX, nullptr, 0},
    {CLS_TEXTBOX, StatusBarWndProc, 0x800},
    {CLS_DIALOG, nullptr, 0x4a82},
    {CLS_DIALOG, nullptr, 0x4081},
    {CLS_NORMAL, VakChildWndProc, 0},
    {CLS_VAKCHILD, VakPopupWndProc, 0},
    {CLS_NORMAL, ScrollBarWndProc, 0},
    {CLS_TEXTBOX, VakRadioButtonWndProc, 0},
    {CLS_TEXTBOX, VakCheckBoxWndProc, 0},
    {CLS_NORMAL, BoxWndProc, 0x4000},
    {CLS_NORMAL, nullptr, 0},
    {CLS_NORMAL, FrameWndProc, 0},
    {CLS_NORMAL, nullptr, 0},
    {CLS_NORMAL, nullptr, 0},
    {CLS_NORMAL, nullptr, 0},
    {CLS_NORMAL, nullptr, 0x800},
    {CLS_LISTBOX, nullptr, 0x4880},
    {CLS_NORMAL, nullptr, 0},
    {CLS_EDITBOX, nullptr, 0},
    {CLS_TEXT, nullptr, 0},
    {CLS_BUTTON, nullptr, 0},
    {CLS_VAKCHECKBOX, nullptr, 0},
    {CLS_VAKRADIOBUTTON, nullptr, 0},
    {CLS_LISTBOX, nullptr, 0},
    {CLS_COMBOBOX, nullptr, 0},
    {CLS_FRAME, nullptr, 0},
    {CLS_SCROLLBAR, nullptr, 0},
    {CLS_GRAPHIC, nullptr, 0},
    {CLS_IMAGE, nullptr, 0},
    {CLS_NORMAL, nullptr, 0},
    {CLS_NORMAL, nullptr, 0},
    {CLS_NORMAL, nullptr, 0},
    {CLS_NORMAL, nullptr, 0},
    {CLS_NONE, nullptr, 0x200},
    {CLS_NONE, nullptr, 0x4000},
};

static bool validClass(int c) { return c >= 0 && c < CLS_COUNT; }

void WSInitClassTable(WNDCLASS *classes) { std::memcpy(classes, defaultClasses, sizeof defaultClasses); }
WNDCLASS *WSClassTable() { return WS().classes; }
const WNDCLASS &WSClass(int windowClass) {
  // An unknown class yields a row without parent or procedure, so callers can read the result
  // without a test.
  static const WNDCLASS none = {CLS_NONE, nullptr, 0};
  return validClass(windowClass) ? WS().classes[windowClass] : none;
}
const char *WSClassName(int windowClass) { return validClass(windowClass) ? classNames[windowClass] : ""; }

WNDPROC WSClassProcedure(int windowClass) {
  // At most CLS_COUNT steps: the table has no cycles, but a test may change it.
  for (int steps = 0; validClass(windowClass) && steps < CLS_COUNT; ++steps) {
    // With the default rows LE_CMWDGIMG has no procedure and neither has IMAGE, so the climb ends
    // at NORMAL with DefWindowProc. TITLEBAR and DUMMY have no parent, and nullptr is returned for
    // them.
    const WNDCLASS &c = WS().classes[windowClass];
    if (c.wndProc) return c.wndProc;
    windowClass = c.parentClass;
  }
  return nullptr;
}

long WSCallClassProc(int windowClass, WND *window, int message, long wparam, long lparam) {
  WNDPROC proc = WSClassProcedure(windowClass);
  // The result is 1 when no class in the chain has a procedure.
  return proc ? proc(window, message, wparam, lparam) : 1;
}

// A class procedure must pass its own class here, not the window's. For a POPDOWNMENU window
// ListBoxWndProc would otherwise look up the parent of POPDOWNMENU, which is LISTBOX, and call
// itself again without end.
long WSCallParentClassProc(int windowClass, WND *window, int message, long wparam, long lparam) {
  return WSCallClassProc(WSClass(windowClass).parentClass, window, message, wparam, lparam);
}

long WSCallWindowClassProc(WND *window, int message, long wparam, long lparam) {
  // This goes by the class alone and ignores a procedure given to the window itself.
  return WSCallClassProc(window->windowClass, window, message, wparam, lparam);
}

bool IsClassOrDerived(const WND *window, int windowClass) {
  if (!window) return false;
  int c = window->windowClass;
  for (int steps = 0; validClass(c) && steps < CLS_COUNT; ++steps) {
    // The window's own class is tested first, then its ancestors: a COMBOBOX also counts as
    // EDITBOX, TEXTBOX and NORMAL.
    if (c == windowClass) return true;
    c = WS().classes[c].parentClass;
  }
  return false;
}

bool IsComboBox(const WND *window) {
  if (!window) return false;
  if (!validClass(window->windowClass)) {
    MessageBox("IsComboBox - unknown class", "Internal Error", MB_OK, 1);
    return false;
  }
  return window->windowClass == CLS_COMBOBOX;
}

bool HasFrameTitle(const WND *window) {
  if (!window) return false;
  switch (window->windowClass) {
    case CLS_DIALOG:
    case CLS_HELPBOX:
    case CLS_MESSAGEBOX:
    case CLS_VAKCHILD:
    case CLS_VAKPOPUP:
      return true;
    default:
      return false;
  }
}

bool IsLayoutEditorClass(const WND *window) {
  if (!window) return false;
  int c = window->windowClass;
  // The ranges rely on the order of the class numbers. They leave out LE_POPDOWNMENU, which lies
  // between them, and LE_CMWDGIMG, just after the second.
  return (c >= CLS_LE_FRAME_CLASS && c <= CLS_LE_MENUBAR) || (c >= CLS_LE_CMWDGWIN && c <= CLS_LE_CMWDGGRF) ||
         c == CLS_LE_SELECT_FRAME || c == CLS_LE_MOVE_FRAME;
}

bool IsGraphicClass(const WND *window) {
  if (!window) return false;
  int c = window->windowClass;
  // LE_CMWDGGRF has to be named although its parent is GRAPHIC, because parents are not looked at.
  return c == CLS_BOX || c == CLS_GRAPHIC || c == CLS_FRAME || c == CLS_LE_CMWDGGRF;
}
