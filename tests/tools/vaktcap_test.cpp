// vaktcap and the terminal descriptions the build ships: each read byte by
// byte at its offsets, compared with what the terminfo database says
// (through tput), and the refusal of a cursor address of another shape.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "child_process.h"
#include "runtime/values/bytes.h"
#include "temp_dir.h"

namespace {

const std::string kToolBin = VAK_TEST_BIN_DIR;

// A string capability of a terminal as tput prints it ("" without one).
std::string capability(const std::string &terminal, const std::string &name) {
  std::string out;
  std::FILE *p = popen(("tput -T '" + terminal + "' " + name + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The text of a 20-byte field at an offset, up to its NUL.
std::string field(const std::string &record, size_t at) {
  std::string f = record.substr(at, 20);
  return f.substr(0, f.find('\0'));
}

struct ToolRun {
  int status = -1;
  std::string output;
};

ToolRun vaktcap(const std::vector<std::string> &args, const std::vector<std::string> &env, const TempDir &dir) {
  ChildSpec spec;
  spec.program = kToolBin + "/vaktcap";
  spec.args = args;
  spec.env = env;
  spec.outputPath = dir.file("vaktcap.out");
  ChildProcess child(spec);
  int status = child.wait(30000);
  ToolRun r;
  r.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.output = TempDir::read(spec.outputPath);
  return r;
}

TEST(Vaktcap, TheShippedDescriptionsAreWholeRecordsOfVersion304) {
  for (const char *name : {"xterm", "xterm-256color", "screen", "screen-256color", "tmux", "tmux-256color", "linux",
                           "vt100"}) {
    std::string record = TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/" + name + ".vtcap");
    ASSERT_EQ(record.size(), 3406u) << name;
    EXPECT_EQ(BYTGet16LE(reinterpret_cast<const uint8_t *>(record.data())), 304) << name;
  }
}

TEST(Vaktcap, XtermDescriptionHasTheCursorAddressKeysAndKeypadOfItsTerminfoEntry) {
  std::string r = TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/xterm.vtcap");
  ASSERT_EQ(r.size(), 3406u);
  const uint8_t *b = reinterpret_cast<const uint8_t *>(r.data());
  EXPECT_EQ(field(r, 52), "\033[");  // prefix
  EXPECT_EQ(field(r, 92), ";");      // separator
  EXPECT_EQ(field(r, 72), "H");      // suffix
  EXPECT_NE(r[46], 'c') << "decimal coordinates";
  EXPECT_NE(r[47], 'n') << "row first";
  EXPECT_EQ(BYTGet16LE(b + 48), 0);
  EXPECT_EQ(BYTGet16LE(b + 50), 0);
  EXPECT_EQ(r[3313], 'y');
  // Slot 0 (UP) and slot 17 (F1), with their length bytes.
  std::string up = capability("xterm", "kcuu1"), f1 = capability("xterm", "kf1");
  ASSERT_FALSE(up.empty());
  ASSERT_FALSE(f1.empty());
  EXPECT_EQ(field(r, 774), up);
  EXPECT_EQ(int(b[3194]), int(up.size()));
  EXPECT_EQ(field(r, 774 + 20 * 17), f1);
  EXPECT_EQ(int(b[3194 + 17]), int(f1.size()));
  // The keypad sends those keys once it transmits: screen mode turns it on.
  std::string keypad = capability("xterm", "smkx");
  ASSERT_FALSE(keypad.empty());
  EXPECT_NE(field(r, 6).find(keypad), std::string::npos);
  EXPECT_EQ(field(r, 3154), capability("xterm", "cnorm"));
}

TEST(Vaktcap, ACursorAddressOfAnotherShapeIsRefusedAndNothingWritten) {
  TempDir dir;
  // Coordinates as characters after an offset: not the decimal shape.
  std::string source = dir.write("vakodd.ti", "vakodd|a terminal of the tests,\n\tcup=\\EY%p1%' '%+%c%p2%' '%+%c,\n");
  std::string terminfo = dir.path() + "/terminfo";
  ASSERT_EQ(std::system(("tic -o '" + terminfo + "' '" + source + "' 2>/dev/null").c_str()), 0);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERMINFO=" + terminfo};
  ToolRun r = vaktcap({"-d", dir.path(), "vakodd"}, env, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("the cursor address of vakodd has a shape the terminal driver cannot write"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(TempDir::read(dir.path() + "/vakodd.vtcap").empty());
  // A terminal without an entry is refused too; a good one is written.
  r = vaktcap({"-d", dir.path(), "vaknosuch", "xterm"}, {"PATH=/usr/bin:/bin"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("no terminfo entry for vaknosuch"), std::string::npos) << r.output;
  EXPECT_EQ(TempDir::read(dir.path() + "/xterm.vtcap").size(), 3406u);
}

}  // namespace
