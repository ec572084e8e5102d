// Test fixture of the language windows: the window system on a screen of
// 80 columns by 24 rows with the window fixture's recording terminal, the
// forms' window run time started on it (desktop, virtual screen, window
// table with its background window), a VAK home of its own, and small
// builders of window records.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_start.h"
#include "forms/windows/window_table.h"
#include "dictionary/dictionary_hooks.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/allocator.h"
#include "runtime/memory/stmt_context.h"
#include "temp_dir.h"
#include "window_fixture.h"

class FormsWindowTest : public WindowTest {
 protected:
  // A VAK home of the test's own with the build's messages, so that a
  // raised code finds its text.
  TempDir home;
  ScopedEnv vak{"VAK", home.path().c_str()};
  ScopedEnv lang{"VAKLANG", home.file("none.vak").c_str()};

  void SetUp() override {
    home.write("errors.vak", TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/errors.vak"));
    ERRInit("/dev/tty");
    ERRResetArgs();
    TRCurrentContext()->errorCode = 0;
    WindowTest::SetUp();
    startScreen(80, 24);
    WMSetProgram(WMProgram::Agent);
    WMSetScreenTerminal(&terminal);
  }
  void TearDown() override {
    WMResetForTests();
    WMFreeScreen();
    WMSetProgram(WMProgram::Agent);
    XSHooks() = InterpreterHooks();
    DDHooks().outputFramed = nullptr;
    WindowTest::TearDown();
  }
  // Starts the run time as statement 100 does, with a table of slots.
  void startRuntime(int slots = 10) {
    int16_t rows = 0, columns = 0;
    ASSERT_EQ(FMStartWindowRuntime(slots, &rows, &columns), 0);
    clearRecords();
  }
  static WindowRecord record(const char *name, uint32_t id, int row, int column, int height, int width,
                             bool border = false) {
    WindowRecord r{};
    r.definitionId = id;
    std::strncpy(r.name, name, 18);
    r.nameLength = int(std::strlen(r.name));
    r.windowTag = int(id % 100);
    r.row = row;
    r.column = column;
    r.height = height;
    r.width = width;
    r.border = border ? 1 : 0;
    std::memcpy(r.borderCharacters, "+-+||+-+", 8);
    r.fillCharacter = ' ';
    r.twipRow = r.twipColumn = r.twipHeight = r.twipWidth = kTwipNotGiven;
    return r;
  }
  // Opens a character window; its number (-1 on failure, the code in rc).
  int open(const char *name, uint32_t id, int row, int column, int height, int width, bool border = false,
           int *rc = nullptr) {
    int n = -1;
    const int result = WMOpenWindow(record(name, id, row, column, height, width, border), &n);
    if (rc) *rc = result;
    return n;
  }
  // The virtual screen's characters of a row (1-based) from a column, count cells.
  static std::string screenText(int row, int column, int count) {
    std::string s;
    for (int c = column; c < column + count; ++c) s += char(WMScreenCell(row, c)->character);
    return s;
  }
  static int ownerAt(int row, int column) { return WMScreenCell(row, column)->owner; }
  // Gives a language window's platform window the recording procedure.
  static void recordPaints(int number) {
    WMWindow *w = WMWindowAt(number);
    if (w && w->platform) w->platform->wndProc = recordingProc;
  }
};
