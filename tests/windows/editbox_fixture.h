// Fixture of the EDITBOX tests: a screen of 24 x 8 with a plain parent
// window, edit controls filled with '.', and helpers for keys, texts and the
// caret.
#pragma once
#include <string>

#include "window_fixture.h"

class EditBoxTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    startScreen(24, 8);
    desktop = makeDesktop();
    parent = make(CLS_NORMAL, 0, 0, 8, 24, desktop, WS_VISIBLE);
  }
  WND *edit(int x, int y, int height, int width, uint32_t style = 0) {
    WND *e = make(CLS_EDITBOX, x, y, height, width, parent, WS_VISIBLE | style);
    e->fillChar = '.';
    return e;
  }
  // A multi-line control at the top-left corner.
  WND *multi(int height, int width, bool wrap = false, uint32_t style = 0) {
    WND *e = edit(0, 0, height, width, WS_MULTILINE | style);
    e->wordWrap = wrap ? 1 : 0;
    return e;
  }
  static long key(WND *w, long k, long shift = 0) { return SendMessage(w, WM_KEYDOWN, k, shift); }
  static void type(WND *w, const std::string &s) {
    for (char c : s) key(w, uint8_t(c));
  }
  static long setText(WND *w, const char *s) { return SendMessage(w, WM_SETTEXT, reinterpret_cast<long>(s), 0); }
  static long addLine(WND *w, const char *s, long column = 0) {
    return SendMessage(w, TM_ADDLINE, reinterpret_cast<long>(s), column);
  }
  // The text as WM_GETTEXT hands it out.
  static std::string text(WND *w, long size = 512) {
    std::string buffer(size_t(size), '#');
    SendMessage(w, WM_GETTEXT, reinterpret_cast<long>(buffer.data()), size);
    return buffer.c_str();
  }
  static std::string raw(const WND *w) { return w->text ? w->text : ""; }
  static void caretAt(WND *w, int line, int column) {
    w->caretLine = line;
    w->caretColumn = column;
    w->caretRow = line - w->firstLine;
  }
  static long sel(int start, int end) { return long(uint32_t(end) << 16 | uint32_t(start)); }
  // The screen row of a control's client row, as many cells as it is wide.
  static std::string row(const WND *w, int r) {
    return ScreenGrid()[size_t(w->top + r)].substr(size_t(w->left), size_t(w->width));
  }

  WND *desktop = nullptr;
  WND *parent = nullptr;
};
