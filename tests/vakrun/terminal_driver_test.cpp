// The terminal driver in a child process whose standard input and output
// are the slave of a pseudo-terminal pair: the test types on the master and
// reads there what the driver wrote. The description is written by the test
// (one of them byte by byte at its offsets).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/terminal/key_names.h"
#include "runtime/terminal/terminal_description.h"
#include "runtime/values/bytes.h"
#include "vak_home.h"
#include "vakrun/terminal/terminal_driver.h"

namespace {

// What a child left: the bytes it wrote to the terminal, its report lines,
// its standard error and its exit status.
struct DriverRun {
  std::string terminal, report, err;
  int status = -1;
};

// How the child's terminal starts.
struct PtySetup {
  bool raw = true;          // no echo, no line editing, no output processing
  bool inputAtEnd = false;  // standard input is an empty pipe (at its end)
  std::string typed;        // written to the master before the child reads
  int rows = 24, columns = 80;  // the window size the terminal reports (0: none)
};

using Report = std::function<void(const std::string &)>;

class TerminalDriver : public VakHomeTest {
 protected:
  void SetUp() override {
    copyBuildMessages();
    configure(screenIo_);
    startErrors();
  }

  // A description with a marker text in every field: moves "<Mrow,col>".
  static TerminalDescription markers() {
    TerminalDescription d;
    d.setNumber(TD_AT_VERSION, TD_VERSION);
    d.setNumber(TD_AT_LINES, 24);
    d.setNumber(TD_AT_COLUMNS, 80);
    d.setText(TD_AT_SCREEN_ON, "<ON>");
    d.setText(TD_AT_SCREEN_OFF, "<OFF>");
    d.setLetter(TD_AT_COORD_FORM, 'd');
    d.setLetter(TD_AT_COORD_ORDER, 'r');
    d.setText(TD_AT_CURSOR_PREFIX, "<M");
    d.setText(TD_AT_CURSOR_SEPARATOR, ",");
    d.setText(TD_AT_CURSOR_SUFFIX, ">");
    d.setNumber(TD_AT_COOKIE_WIDTH, -1);
    d.setText(TD_AT_CLEAR, "<CLR>");
    d.setText(TD_AT_BLINK_ON, "<K>");
    d.setText(TD_AT_BLINK_OFF, "</K>");
    d.setText(TD_AT_BOLD_ON, "<B>");
    d.setText(TD_AT_BOLD_OFF, "</B>");
    d.setText(TD_AT_REVERSE_ON, "<R>");
    d.setText(TD_AT_REVERSE_OFF, "</R>");
    d.setText(TD_AT_UNDERLINE_ON, "<U>");
    d.setText(TD_AT_UNDERLINE_OFF, "</U>");
    for (int n = 1; n <= TD_FOREGROUNDS; ++n) d.setText(TDForegroundAt(n), "<F" + std::to_string(n) + ">");
    for (int n = 1; n <= TD_BACKGROUNDS; ++n) d.setText(TDBackgroundAt(n), "<b" + std::to_string(n) + ">");
    d.setText(TD_AT_CURSOR_VISIBLE, "<V>");
    d.setText(TD_AT_CURSOR_HIDDEN, "<H>");
    d.setLetter(TD_AT_AUTO_MARGIN, 'n');
    d.setText(TD_AT_GRAPHICS_ON, "<G>");
    d.setText(TD_AT_GRAPHICS_OFF, "</G>");
    for (int i = 0; i < TD_GRAPHICS_LETTERS; ++i) {
      d.setLetter(TD_AT_GRAPHICS_UPPER + i, char('A' + i));
      d.setLetter(TD_AT_GRAPHICS_LOWER + i, char('a' + i));
    }
    d.setLetter(TD_AT_GRAPHICS_UPPER + ('Q' - 'A'), '#');
    d.setLetter(TD_AT_GRAPHICS_LOWER + ('q' - 'a'), '%');
    d.setKey(0, "\033[A");
    d.setKey(1, "\033[B");
    d.setKey(TD_SLOT_F1, "\033OP");
    return d;
  }

  void writeDescription(const TerminalDescription &d, const std::string &name = "vaktest") {
    home.write(name + ".vtcap", std::string(reinterpret_cast<const char *>(d.bytes), sizeof d.bytes));
  }

  // Runs body in a child on a new pseudo-terminal with VAKTERM=vaktest.
  DriverRun run(const std::function<void(Report)> &body, const PtySetup &setup = PtySetup()) {
    DriverRun out;
    int master = -1, slave = -1;
    struct winsize size {};
    size.ws_row = uint16_t(setup.rows);
    size.ws_col = uint16_t(setup.columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return out;
    }
    if (setup.raw) {
      struct termios modes {};
      tcgetattr(slave, &modes);
      cfmakeraw(&modes);
      tcsetattr(slave, TCSANOW, &modes);
    }
    int reportPipe[2];
    EXPECT_EQ(pipe(reportPipe), 0);
    std::string errPath = work.file("driver.err");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      close(master);
      close(reportPipe[0]);
      if (setup.inputAtEnd) {
        int empty[2];
        if (pipe(empty) != 0) _exit(120);
        close(empty[1]);
        dup2(empty[0], 0);
      } else {
        dup2(slave, 0);
      }
      dup2(slave, 1);
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      setenv("VAKTERM", "vaktest", 1);
      TRMResetForTests();
      int fd = reportPipe[1];
      body([fd](const std::string &line) {
        std::string text = line + "\n";
        (void)!write(fd, text.data(), text.size());
      });
      std::fflush(nullptr);
      _exit(0);
    }
    close(slave);
    close(reportPipe[1]);
    if (!setup.typed.empty()) (void)!write(master, setup.typed.data(), setup.typed.size());
    // Until the child ends and its terminal and report are drained.
    bool childDone = false, masterOpen = true, reportOpen = true;
    while (masterOpen || reportOpen) {
      struct pollfd p[2] = {{master, POLLIN, 0}, {reportPipe[0], POLLIN, 0}};
      int ready = poll(p, 2, 100);
      char buffer[4096];
      if (ready > 0 && masterOpen && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) out.terminal.append(buffer, size_t(n));
        else masterOpen = false;
      }
      if (ready > 0 && reportOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t n = read(reportPipe[0], buffer, sizeof buffer);
        if (n > 0) out.report.append(buffer, size_t(n));
        else reportOpen = false;
      }
      if (!childDone) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
          childDone = true;
          out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
      }
      // The child has ended and nothing is left to read.
      if (childDone && ready == 0) break;
    }
    if (!childDone) {
      int status = 0;
      waitpid(pid, &status, 0);
      out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(master);
    close(reportPipe[0]);
    out.err = TempDir::read(errPath);
    return out;
  }

  // The child's lines of a key read: the codes read, one a line.
  static std::vector<int> codes(const std::string &report) {
    std::vector<int> out;
    size_t at = 0;
    while (at < report.size()) {
      size_t end = report.find('\n', at);
      out.push_back(std::atoi(report.substr(at, end - at).c_str()));
      at = end == std::string::npos ? report.size() : end + 1;
    }
    return out;
  }

  std::string screenIo_ = "screen io 3\n";
};

// The driver opened in the child, or the child ends with 99.
void openOrEnd(Report report) {
  int16_t rc = TRMOpen();
  if (rc != 0) {
    report("open " + std::to_string(rc));
    std::fflush(nullptr);
    _exit(99);
  }
}

TEST_F(TerminalDriver, MissingDescriptionGivesThreeLinesAnd9991Then9988) {
  DriverRun r = run([](Report report) {
    setenv("VAKTERM", "nosuchterm", 1);
    report(std::to_string(TRMOpen()));
    report(std::to_string(lastRaised()));
    report(ERRLastMessage());
    report(std::to_string(TRMRows()) + "x" + std::to_string(TRMColumns()));
  });
  std::string path = home.path() + "/nosuchterm.vtcap";
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < r.report.size(); at = end + 1) {
    end = r.report.find('\n', at);
    if (end == std::string::npos) end = r.report.size();
    lines.push_back(r.report.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << r.report;
  EXPECT_EQ(lines[0], "9988");
  EXPECT_EQ(lines[1], "9991");
  EXPECT_NE(lines[2].find("The terminal description file " + path + " cannot be opened."), std::string::npos)
      << lines[2];
  EXPECT_EQ(lines[3], "1x1");
  EXPECT_EQ(r.err, "Terminal description file " + path +
                       " not found.\nUse the 'vaktcap' utility to define it in the directory\n     pointed to by the "
                       "VAK environment variable.\n");
}

TEST_F(TerminalDriver, NeitherVaktermNorTermGives9990) {
  DriverRun r = run([](Report report) {
    unsetenv("VAKTERM");
    unsetenv("TERM");
    report(std::to_string(TRMOpen()));
    report(std::to_string(lastRaised()));
  });
  EXPECT_EQ(r.report, "9988\n9990\n");
}

TEST_F(TerminalDriver, VersionOtherThan304Gives9992WithTheVersionParts) {
  TerminalDescription d = markers();
  d.setNumber(TD_AT_VERSION, 303);
  writeDescription(d);
  DriverRun r = run([](Report report) {
    report(std::to_string(TRMOpen()));
    report(std::to_string(lastRaised()));
    report(ERRLastMessage());
  });
  EXPECT_EQ(r.report.substr(0, 10), "9988\n9992\n");
  EXPECT_NE(r.report.find("(it is of version 3.3)"), std::string::npos) << r.report;
  EXPECT_EQ(r.err, "len 3406 SIZEOF(struct doverid_entry) 3406 vtcap_entry.vakversion 303  TCAPVERSION 304\n");
  // A short file is refused the same way.
  home.write("vaktest.vtcap", std::string(reinterpret_cast<const char *>(markers().bytes), 100));
  r = run([](Report report) { report(std::to_string(TRMOpen())); });
  EXPECT_EQ(r.report, "9988\n");
  EXPECT_EQ(r.err, "len 100 SIZEOF(struct doverid_entry) 3406 vtcap_entry.vakversion 304  TCAPVERSION 304\n");
}

// Lines and columns 0: the terminfo entry's, else 24 x 80 (the terminal
// reports no window size, which the terminfo library would give first).
TEST_F(TerminalDriver, ScreenSizeFromTerminfoOrTheDefault) {
  TerminalDescription d = markers();
  d.setNumber(TD_AT_LINES, 0);
  d.setNumber(TD_AT_COLUMNS, 0);
  writeDescription(d, "vaknoterm");
  writeDescription(d, "vaksized");
  std::string source = work.write("vaksized.ti", "vaksized|a terminal of the tests,\n\tlines#30, cols#100,\n");
  std::string terminfo = work.path() + "/terminfo";
  ASSERT_EQ(std::system(("tic -o '" + terminfo + "' '" + source + "' 2>/dev/null").c_str()), 0);
  struct Case {
    const char *name;
    const char *size;
  } cases[] = {{"vaknoterm", "24x80"}, {"vaksized", "30x100"}};
  PtySetup noSize;
  noSize.rows = noSize.columns = 0;
  for (const Case &c : cases) {
    DriverRun r = run(
        [&](Report report) {
          setenv("VAKTERM", c.name, 1);
          setenv("TERMINFO", terminfo.c_str(), 1);
          openOrEnd(report);
          report(std::to_string(TRMRows()) + "x" + std::to_string(TRMColumns()));
        },
        noSize);
    EXPECT_EQ(r.report, std::string(c.size) + "\n") << c.name;
  }
}

// The record written byte by byte at its offsets: version, size, the move's
// prefix, separator and suffix, 'c' form, column first, biases.
TEST_F(TerminalDriver, HandWrittenRecordIsReadAtItsOffsets) {
  std::string b(3406, '\0');
  b[0] = char(0x30), b[1] = char(0x01);  // 304
  b[2] = 24, b[4] = 80;
  std::memcpy(&b[52], "\033Y", 2);  // prefix
  std::memcpy(&b[72], "!", 1);      // suffix
  std::memcpy(&b[92], "+", 1);      // separator
  b[46] = 'c';
  b[47] = 'n';
  b[48] = 31;  // row bias 31
  b[50] = char(0xff), b[51] = char(0xff);  // column bias -1
  b[112] = char(0xff), b[113] = char(0xff);  // no cookies
  std::memcpy(&b[3154], "<V>", 3);
  home.write("vaktest.vtcap", b);
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    TRMSetCursorPos(2, 3);
    TRMSetCursorPos(5, 40);
    TRMPlaceCursor();
    TRMPlaceCursor();  // nothing pending any more
    TRMRestoreCursor();
  });
  // Column first: 40 - 1 = 39 (the character '''), then 5 + 31 = 36 ('$').
  EXPECT_EQ(r.terminal, std::string("\033Y") + char(39) + "+" + char(36) + "!<V>");
}

TEST_F(TerminalDriver, DecimalMovesRowFirstWithBiases) {
  TerminalDescription d = markers();
  d.setNumber(TD_AT_ROW_BIAS, -1);
  d.setNumber(TD_AT_COLUMN_BIAS, 2);
  writeDescription(d);
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    TRMSetCursorPos(1, 1);
    TRMSetCursorPos(12, 34);
    TRMPlaceCursor();
  });
  EXPECT_EQ(r.terminal, "<M11,36>");
}

TEST_F(TerminalDriver, KeysBySlotOrderControlBytesAndRawBytes) {
  TerminalDescription d = markers();
  // Slot 20 (F4) begins with slot 0's whole sequence: slot order wins.
  d.setKey(TD_SLOT_F1 + 3, "\033[A5");
  writeDescription(d);
  std::string typed = "\033[A5\033OP\033[B";
  for (int b : std::vector<int>{6, 8, 9, 11, 12, 15, 18, 20, 24, 25, 127, 10, 13, 'a', 0}) typed += char(b);
  typed += "\033x";  // a lone ESC is never returned: the byte after it is
  typed += std::string("\t\r\033[A");  // read raw
  PtySetup setup;
  setup.typed = typed;
  DriverRun r = run(
      [](Report report) {
        openOrEnd(report);
        for (int i = 0; i < 20; ++i) report(std::to_string(TRMReadKey(TRM_READ_KEYS)));
        for (int i = 0; i < 5; ++i) report(std::to_string(TRMReadKey(TRM_READ_RAW)));
      },
      setup);
  std::vector<int> expected = {KC_UP, '5', KC_F1, KC_DOWN, 262, 264, 265, 267, 268, 271, 274, 276, 280, 281, 383,
                               286,   286, 'a', 0,     'x',  9,   13,  27,  '[', 'A'};
  EXPECT_EQ(codes(r.report), expected);
}

TEST_F(TerminalDriver, TimeOutOfZeroGives457WithoutInputAndAfterALoneEscape) {
  writeDescription(markers());
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    TRMSetTimeout(0);
    report(std::to_string(TRMReadKey(TRM_READ_KEYS)));
    report(std::to_string(TRMReadKey(TRM_READ_RAW)));
  });
  EXPECT_EQ(r.report, "457\n457\n");
  PtySetup setup;
  setup.typed = "\033";
  r = run(
      [](Report report) {
        openOrEnd(report);
        TRMSetTimeout(0);
        report(std::to_string(TRMReadKey(TRM_READ_KEYS)));
      },
      setup);
  EXPECT_EQ(r.report, "457\n");
}

TEST_F(TerminalDriver, InputAtItsEndGives267InEveryModeEveryTime) {
  writeDescription(markers());
  PtySetup setup;
  setup.inputAtEnd = true;
  DriverRun r = run(
      [](Report report) {
        openOrEnd(report);
        report(std::to_string(TRMReadKey(TRM_READ_KEYS)));
        report(std::to_string(TRMReadKey(TRM_READ_RAW)));
        report(std::to_string(TRMReadKey(TRM_READ_KEYS)));
      },
      setup);
  EXPECT_EQ(r.report, "267\n267\n267\n");
}

// Attributes without colour output: graphics, blink, bold, underline on in
// that order, the reverse texts, the graphics maps, the off texts after.
TEST_F(TerminalDriver, WriteTextAttributesInOrderWithoutColours) {
  writeDescription(markers());
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    std::string text = "Qq1";
    TRMWriteText(0, TRM_GRAPHICS | TRM_BLINK | TRM_BOLD | TRM_UNDERLINE | TRM_REVERSE, 3, 4, text.data(),
                 int(text.size()), 2, 5);
    report(text);
    TRMWriteText(0, 0, 1, 1, "Qq", 2, 9, 1);  // a bright foreground ends with bold off
  });
  EXPECT_EQ(r.terminal, "<M3,4><G><K><B><U><R>#%1</G></K></B></U></R><M1,1>Qq</B>");
  EXPECT_EQ(r.report, "Qq1\n");
}

class TerminalDriverColours : public TerminalDriver {
 protected:
  TerminalDriverColours() { screenIo_ = "screen io 1\n"; }
};

// With colour output reverse swaps the colours (the new background is the
// old foreground less 8); the colours follow the attributes, graphics on
// again after them.
TEST_F(TerminalDriverColours, ReverseSwapsTheColours) {
  writeDescription(markers());
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    TRMWriteText(0, TRM_REVERSE | TRM_GRAPHICS, 2, 2, "ab", 2, 10, 13);
    TRMWriteText(0, 0, 2, 2, "ab", 2, 3, 12);
  });
  // The foreground given is bright: bold off follows.
  EXPECT_EQ(r.terminal, "<M2,2><G><b2><F13><G>ab</G></B><M2,2><b4><F3>ab");
}

TEST_F(TerminalDriverColours, ClearScreenWritesColoursAndLeavesTheCursorAtOneOne) {
  writeDescription(markers());
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    TRMClearScreen(0, ' ', 4, 0);
    TRMPlaceCursor();
  });
  EXPECT_EQ(r.terminal, "<b4><F16><CLR><M1,1>");
}

TEST_F(TerminalDriver, ColourOutputFollowsOptionScreenIo) {
  writeDescription(markers());
  struct Case {
    const char *value;
    bool colour;
  } cases[] = {{"1", true}, {"2", true}, {"3", false}, {"4", false}};
  for (const Case &c : cases) {
    configure(std::string("screen io ") + c.value + "\n");
    DriverRun r = run([](Report report) {
      openOrEnd(report);
      report(TRMColourOutput() ? "colour" : "none");
    });
    EXPECT_EQ(r.report, std::string(c.colour ? "colour" : "none") + "\n") << c.value;
  }
}

// Terminals whose attributes take cells: widths 0 and 1.
TEST_F(TerminalDriver, AttributeCookiesOfWidthsZeroAndOne) {
  struct Case {
    int width;
    int flags;
    const char *terminal;
  } cases[] = {
      // Off texts after the text's n cells, on texts w cells before it.
      {1, TRM_COOKIE_WRITE | TRM_COOKIE_AFTER | TRM_COOKIE_BEFORE, "<M5,8></B></U><M5,4><B><U><M5,5>abc"},
      // Width 0: the on texts at the text's own place, without bit 2.
      {0, TRM_COOKIE_WRITE | TRM_COOKIE_AFTER, "<M5,8></B></U><M5,5><B><U><M5,5>abc"},
      // Without bit 1 no attribute is written.
      {1, TRM_COOKIE_AFTER | TRM_COOKIE_BEFORE, "<M5,5>abc"},
  };
  for (const Case &c : cases) {
    TerminalDescription d = markers();
    d.setNumber(TD_AT_COOKIE_WIDTH, int16_t(c.width));
    writeDescription(d);
    int flags = c.flags;
    DriverRun r = run([flags](Report report) {
      openOrEnd(report);
      TRMWriteText(flags, TRM_BOLD | TRM_UNDERLINE, 5, 5, "abc", 3, 7, 1);
    });
    EXPECT_EQ(r.terminal, c.terminal) << c.width << " " << c.flags;
  }
}

TEST_F(TerminalDriver, AutoMarginLeavesTheLastCellOfTheScreenUnwritten) {
  TerminalDescription d = markers();
  d.setLetter(TD_AT_AUTO_MARGIN, 'y');
  writeDescription(d);
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    std::string text = "xyz";
    TRMWriteText(0, 0, 24, 78, text.data(), int(text.size()), 7, 1);
    report(text);
    TRMWriteText(0, 0, 23, 78, text.data(), int(text.size()), 7, 1);  // not the last row
    TRMWriteText(0, 0, 24, 80, "z", 1, 7, 1);                        // nothing left to write
  });
  EXPECT_EQ(r.terminal, "<M24,78>xy<M23,78>xyz");
  EXPECT_EQ(r.report, "xyz\n");
}

TEST_F(TerminalDriver, BellAtColumnOneOfTheLastRow) {
  writeDescription(markers());
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    TRMBell();
    TRMSetOutputArea(10, 40);
    TRMBell();
  });
  EXPECT_EQ(r.terminal, "<M24,1>\a<M10,1>\a");
}

TEST_F(TerminalDriver, CursorModeIsWrittenOnlyWhenItChanges) {
  writeDescription(markers());
  DriverRun r = run([](Report report) {
    openOrEnd(report);
    TRMSetCursorMode(TRM_CURSOR_VISIBLE);
    TRMSetCursorMode(TRM_CURSOR_HIDDEN);
    TRMSetCursorMode(TRM_CURSOR_HIDDEN);
    TRMSetCursorMode(TRM_CURSOR_VISIBLE);
  });
  EXPECT_EQ(r.terminal, "<H><V>");
}

// Screen mode turns off line editing, echo and the line-end mappings of
// the slave and writes the screen-mode-on text; line mode restores them.
TEST_F(TerminalDriver, ScreenModeAndBackToLineMode) {
  writeDescription(markers());
  PtySetup setup;
  setup.raw = false;
  DriverRun r = run(
      [](Report report) {
        auto flags = [&](const char *when) {
          struct termios t {};
          tcgetattr(0, &t);
          std::string s = when;
          s += (t.c_lflag & ICANON) ? " ICANON" : "";
          s += (t.c_lflag & ECHO) ? " ECHO" : "";
          s += (t.c_lflag & ECHOE) ? " ECHOE" : "";
          s += (t.c_lflag & ECHONL) ? " ECHONL" : "";
          s += (t.c_iflag & ICRNL) ? " ICRNL" : "";
          s += (t.c_iflag & INLCR) ? " INLCR" : "";
          s += (t.c_oflag & OPOST) ? " OPOST" : "";
          s += " VMIN=" + std::to_string(int(t.c_cc[VMIN]));
          report(s);
        };
        struct termios t {};
        tcgetattr(0, &t);
        t.c_lflag |= ECHOE | ECHONL;
        t.c_iflag |= INLCR;
        tcsetattr(0, TCSANOW, &t);
        openOrEnd(report);
        flags("line");
        TRMSetTermMode(TRM_SCREEN_MODE);
        report(std::to_string(TRMGetTermMode()));
        flags("screen");
        TRMSetTermMode(TRM_LINE_MODE);
        report(std::to_string(TRMGetTermMode()));
        flags("back");
      },
      setup);
  std::string line = " ICANON ECHO ECHOE ECHONL ICRNL INLCR OPOST";
  EXPECT_EQ(r.report, "line" + line + " VMIN=1\n2\nscreen VMIN=1\n1\nback" + line + " VMIN=1\n");
  EXPECT_EQ(r.terminal, "<ON><OFF>");
}

}  // namespace
