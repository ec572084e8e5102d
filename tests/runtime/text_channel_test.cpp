// Text channels: the memory file, files with positions and line ends, the
// input terminator, pipes, the standard streams, trimming, open failures and
// the broken-channel error 1011.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/memory/stmt_context.h"
#include "temp_dir.h"
#include "runtime/io/text_channel.h"

namespace {

// Drives text channels from opening to closing against temporary files, shell commands, the
// standard streams and the memory file. CHNOpen chooses the channel kind from the name, and the
// later calls work on the TextChannel it filled in. The memory file, input terminator, hooks and
// break flag outlive a single channel, so the fixture puts them back around each test. Tests that
// want all the input use readAll, which calls CHNReadLine until it gives null. Open and delete
// failures are checked as return codes, while failed reads and writes also leave 1011 in the
// statement context.
class Channels : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    CHNInit();
    // The word "off" switches the terminator off, so that a line such as "end" is read as ordinary
    // data.
    CHNSetInputTerminator("off", 3);
  }
  void TearDown() override {
    CHNSetInputTerminator("off", 3);
    // Lines in the memory file stay after a channel is closed, so whatever a test left unread
    // would reach the next one.
    CHNDelete("$$memfile$$");
    RTHooks().outputTrim = nullptr;
    RTHooks().terminalCaptured = nullptr;
    RTHooks().putOutputLine = nullptr;
    RTSetBreakFlag(0);
  }
  // The room is the whole buffer size with the terminator, so a returned text has at most room - 1
  // characters. The channel is neither rewound nor closed here.
  std::vector<std::string> readAll(TextChannel &c, int room = 300) {
    std::vector<std::string> lines;
    std::vector<char> buf(static_cast<size_t>(room));
    while (CHNReadLine(&c, buf.data(), room)) lines.push_back(buf.data());
    EXPECT_STREQ(buf.data(), "") << "end of input leaves an empty text";
    return lines;
  }
};

TEST_F(Channels, MemoryFileSplitsLongLines) {
  TextChannel c;
  // The mixed case is deliberate: the memory file's name is matched without regard to case.
  ASSERT_EQ(CHNOpen("$$MemFile$$", CHN_WRITE, &c), 0);
  EXPECT_EQ(c.kind, CHN_MEMFILE);
  EXPECT_EQ(CHNWriteLine(&c, std::string(600, 'x').c_str()), 0);
  // A piece holds at most 254 characters of text, so 600 become 254 + 254 + 92. With the default
  // room of 300, two pieces (508 characters) cannot be joined again, and readAll shows them as
  // stored.
  ASSERT_EQ(CHNMemoryFileLines(), 3);
  std::vector<std::string> lines = readAll(c);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(254, 'x') + "\\");
  EXPECT_EQ(lines[1], std::string(254, 'x') + "\\");
  EXPECT_EQ(lines[2], std::string(92, 'x'));
}

TEST_F(Channels, MemoryFileCutsAfterTheLastBlankOrComma) {
  TextChannel c;
  ASSERT_EQ(CHNOpen("$$memfile$$", CHN_WRITE, &c), 0);
  // The comma is character 232 and the last blank or comma within the first 254, so the cut falls
  // right after it. The 40 c's go to the next piece.
  std::string text = std::string(200, 'a') + " " + std::string(30, 'b') + "," + std::string(40, 'c');
  CHNWriteLine(&c, text.c_str());
  CHNWriteLine(&c, std::string(254, 'd').c_str());  // exactly 254: one line
  CHNWriteLine(&c, "");                              // nothing
  // Read with the memory file's record size, the pieces as they are stored.
  std::vector<std::string> lines = readAll(c, 256);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(200, 'a') + " " + std::string(30, 'b') + ",\\");
  EXPECT_EQ(lines[1], std::string(40, 'c'));
  EXPECT_EQ(lines[2], std::string(254, 'd'));
}

// A cut line is read back whole as far as the room holds it; the piece that
// does not fit follows, the text before it ending in the continuation mark.
// A written line that ends in a backslash of its own is not joined.
TEST_F(Channels, MemoryFileJoinsTheLinesItCutAsFarAsTheRoomHolds) {
  const std::string x600(600, 'x');
  // The room must also hold the terminator: 601 takes all 600 characters, while 600 stops after
  // two pieces, 508 characters and a mark. A room of 256 is just enough for 254 characters, the
  // mark and the terminator.
  const struct {
    int room;
    std::vector<std::string> lines;
  } cases[] = {
      {8001, {x600, "\\", "after"}},
      {601, {x600, "\\", "after"}},
      {600, {std::string(508, 'x') + "\\", std::string(92, 'x'), "\\", "after"}},
      {256, {std::string(254, 'x') + "\\", std::string(254, 'x') + "\\", std::string(92, 'x'), "\\", "after"}},
  };
  for (const auto &k : cases) {
    TextChannel c;
    ASSERT_EQ(CHNOpen("$$memfile$$", CHN_WRITE, &c), 0);
    CHNWriteLine(&c, x600.c_str());
    CHNWriteLine(&c, "\\");
    CHNWriteLine(&c, "after");
    EXPECT_EQ(readAll(c, k.room), k.lines) << k.room;
    // Reading takes lines out of the memory file, so each round of the loop starts with it empty.
    EXPECT_EQ(CHNMemoryFileLines(), 0) << k.room;
  }
}

TEST_F(Channels, MemoryFileGivesLinesInOrderAndKeepsThemOverClose) {
  TextChannel w;
  ASSERT_EQ(CHNOpen("$$memfile$$", CHN_WRITE, &w), 0);
  CHNWriteLineEnd(&w, "first");
  CHNWriteLine(&w, "second");
  EXPECT_EQ(CHNClose(&w), 0);
  TextChannel r;
  ASSERT_EQ(CHNOpen("$$memfile$$", CHN_READ, &r), 0);
  // The rest of "first" is dropped, not kept for the next call, which gives "second". A file
  // channel differs: there the next read goes on within the same line.
  char small[4];
  ASSERT_NE(CHNReadLine(&r, small, sizeof small), nullptr);
  EXPECT_STREQ(small, "fir") << "at most room - 1 characters";
  char buf[64];
  ASSERT_NE(CHNReadLine(&r, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "second");
  EXPECT_EQ(CHNReadLine(&r, buf, sizeof buf), nullptr);
  // A memory file channel opened for reading accepts a write too. The line gives the delete below
  // something to remove.
  CHNWriteLine(&r, "again");
  EXPECT_EQ(CHNDelete("$$MEMFILE$$"), 0);
  EXPECT_EQ(CHNMemoryFileLines(), 0);
}

TEST_F(Channels, FileLinesPositionsAndCarriageReturns) {
  std::string path = dir.write("a.txt", "one\r\ntwo\nthree");
  TextChannel c;
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_READ, &c), 0);
  EXPECT_EQ(c.kind, CHN_FILE);
  char buf[64];
  ASSERT_NE(CHNReadLine(&c, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "one");
  // The position is the byte offset where the last line read began. The carriage return is left
  // out of the text but still counted: "one\r\n" takes 5 bytes, so "two" is at 5 and "three" at 5
  // + 4 = 9.
  EXPECT_EQ(CHNPosition(&c), 0);
  ASSERT_NE(CHNReadLine(&c, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(CHNPosition(&c), 5);
  ASSERT_NE(CHNReadLine(&c, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "three");
  EXPECT_EQ(CHNPosition(&c), 9);
  EXPECT_EQ(CHNReadLine(&c, buf, sizeof buf), nullptr);
  // Back to the second line.
  EXPECT_EQ(CHNSeek(&c, 5), 0);
  // The read before the seek had hit the end of the file, so seeking must also end that state.
  ASSERT_NE(CHNReadLine(&c, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(CHNPosition(&c), 5);
  EXPECT_EQ(CHNClose(&c), 0);
  EXPECT_EQ(c.stream, nullptr);
}

TEST_F(Channels, LongFileLineIsReadInPiecesAndCountedExactly) {
  std::string path = dir.write("long.txt", "abcdefgh\nz\n");
  TextChannel c;
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_READ, &c), 0);
  char buf[5];
  std::vector<std::string> got;
  std::vector<int> positions;
  while (CHNReadLine(&c, buf, sizeof buf)) {
    got.push_back(buf);
    positions.push_back(CHNPosition(&c));
  }
  // Five bytes of room give four characters a call. "abcdefgh" fills two calls exactly, so its
  // line end is still unread and comes back as an empty text at position 8, before "z" at 9.
  EXPECT_EQ(got, (std::vector<std::string>{"abcd", "efgh", "", "z"}));
  EXPECT_EQ(positions, (std::vector<int>{0, 4, 8, 9}));
  CHNClose(&c);
}

TEST_F(Channels, InputTerminatorEndsInputOnAnExactLine) {
  std::string path = dir.write("t.txt", "first\nend\nlast\n");
  CHNSetInputTerminator("end", 3);
  TextChannel c;
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_READ, &c), 0);
  EXPECT_EQ(readAll(c), std::vector<std::string>{"first"});
  CHNClose(&c);
  // The case differs from the terminator "end", so this line is data and reading goes on to
  // "last".
  dir.write("t.txt", "first\nEND\nlast\n");
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_READ, &c), 0);
  EXPECT_EQ(readAll(c), (std::vector<std::string>{"first", "END", "last"}));
  CHNClose(&c);
  CHNSetInputTerminator("off", 3);
  dir.write("t.txt", "first\nend\n");
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_READ, &c), 0);
  EXPECT_EQ(readAll(c), (std::vector<std::string>{"first", "end"}));
  CHNClose(&c);
}

TEST_F(Channels, WriteAddsNoLineEndAndTheHelperAddsOne) {
  std::string path = dir.file("w.txt");
  TextChannel c;
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_WRITE, &c), 0);
  CHNWriteLine(&c, "a");
  CHNWriteLine(&c, "b\n");
  CHNWriteLineEnd(&c, "c");
  EXPECT_EQ(CHNWriteLineFlush(&c, "d"), 0);
  // The channel is still open, so this content is there only because the last write flushed it.
  EXPECT_EQ(TempDir::read(path), "ab\nc\nd");
  EXPECT_EQ(CHNClose(&c), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u) << "no access for others";

  ASSERT_EQ(CHNOpen(path.c_str(), CHN_APPEND, &c), 0);
  CHNWriteLine(&c, "e");
  CHNClose(&c);
  EXPECT_EQ(TempDir::read(path), "ab\nc\nde");
  // Update mode starts at byte 0 and keeps the rest of the file: "X" replaces the "a" and nothing
  // is cut off.
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_UPDATE, &c), 0);
  CHNWriteLine(&c, "X");
  CHNClose(&c);
  EXPECT_EQ(TempDir::read(path), "Xb\nc\nde");
}

TEST_F(Channels, TrimOptionRemovesBlanksBeforeLineEnds) {
  RTHooks().outputTrim = [] { return true; };
  EXPECT_EQ(CHNTrimmedLength("a  \n"), 2);
  // The blank and tab before "\r\n" go, but the two blanks after "b" stay because no line end
  // follows: 1 + 2 + 3 = 6 characters.
  EXPECT_EQ(CHNTrimmedLength("a \t\r\nb  "), 6);
  std::string path = dir.file("trim.txt");
  TextChannel c;
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_WRITE, &c), 0);
  CHNWriteLine(&c, "a  \n");
  CHNWriteLine(&c, "b c \t\r\nd  ");
  CHNClose(&c);
  EXPECT_EQ(TempDir::read(path), "a\nb c\r\nd  ");
}

TEST_F(Channels, PipeWritesIntoTheCommandAndCloseWaitsForIt) {
  std::string out = dir.file("piped.txt");
  std::string name = "|cat > '" + out + "'";
  TextChannel c;
  ASSERT_EQ(CHNOpen(name.c_str(), CHN_WRITE, &c), 0);
  EXPECT_EQ(c.kind, CHN_PIPE);
  CHNWriteLineEnd(&c, "through the pipe");
  // The file is read straight after this, so closing has to wait until the command has finished
  // writing it.
  EXPECT_EQ(CHNClose(&c), 0);
  EXPECT_EQ(TempDir::read(out), "through the pipe\n");
}

TEST_F(Channels, PipeReadsTheCommandsOutput) {
  TextChannel c;
  // The backslashes are doubled so that printf, not the C++ compiler, turns them into line ends.
  ASSERT_EQ(CHNOpen("|printf 'x\\ny\\n'", CHN_READ, &c), 0);
  EXPECT_EQ(readAll(c), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(CHNClose(&c), 0);
}

TEST_F(Channels, StandardStreamsAndTheTerminal) {
  struct Case {
    const char *name;
    int mode;
    int kind;
    FILE *stream;
  } cases[] = {
      {"$stdin$", CHN_READ, CHN_STDIN, stdin},
      {"$STDOUT$", CHN_WRITE, CHN_STDOUT, stdout},
      {"$stderr$", CHN_WRITE, CHN_STDERR, stderr},
      {"", CHN_WRITE, CHN_TERMINAL, stdout},
      {"", CHN_READ, CHN_TERMINAL, stdin},
  };
  for (const Case &t : cases) {
    TextChannel c;
    ASSERT_EQ(CHNOpen(t.name, t.mode, &c), 0) << t.name;
    EXPECT_EQ(c.kind, t.kind) << t.name;
    EXPECT_EQ(c.stream, t.stream) << t.name;
    // Closing must leave the process's own stream open, since later cases and the test output
    // still use it.
    EXPECT_EQ(CHNClose(&c), 0);
  }
  TextChannel t;
  ASSERT_EQ(CHNOpen("", CHN_WRITE, &t), 0);
  EXPECT_EQ(CHNPosition(&t), -1);
  testing::internal::CaptureStdout();
  CHNWriteLine(&t, "to the terminal\n");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to the terminal\n");
  EXPECT_NE(std::fputs("", stdout), EOF) << "closing the terminal channel leaves standard output open";
}

TEST_F(Channels, TerminalWithoutKeyboardGivesEndOfInputAndLeavesStandardInput) {
  // Standard input is a pipe, as the agent's client connection is no terminal.
  int saved = dup(0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "data\n", 5), 5);
  // With no write end left open, a read meets the end after the five bytes instead of waiting for
  // more.
  close(p[1]);
  dup2(p[0], 0);
  close(p[0]);
  // An end-of-file mark left on stdin by earlier reading would hide the new data.
  clearerr(stdin);
  TextChannel t;
  ASSERT_EQ(CHNOpen("", CHN_READ, &t), 0);
  char buf[32];
  // Null is expected although data is waiting: the terminal channel must not take it from standard
  // input, where the "$stdin$" channel finds it next.
  EXPECT_EQ(CHNReadLine(&t, buf, sizeof buf), nullptr);
  TextChannel in;
  ASSERT_EQ(CHNOpen("$stdin$", CHN_READ, &in), 0);
  EXPECT_NE(CHNReadLine(&in, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "data");
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
}

// The hook has an empty capture list, so the rows it collects need a variable at namespace scope.
std::vector<std::string> captured;
TEST_F(Channels, CapturedTerminalOutputGoesToTheReply) {
  captured.clear();
  RTHooks().terminalCaptured = [] { return true; };
  RTHooks().putOutputLine = [](const char *text, int full) {
    EXPECT_EQ(full, -1);
    captured.push_back(text);
  };
  TextChannel t;
  ASSERT_EQ(CHNOpen("/dev/tty", CHN_WRITE, &t), 0);
  EXPECT_EQ(t.kind, CHN_TERMINAL);
  CHNWriteLine(&t, "row 1");
  CHNClose(&t);
  EXPECT_EQ(captured, std::vector<std::string>{"row 1"});
}

TEST_F(Channels, OpenFailuresAreReturnedNotRaised) {
  TextChannel c;
  ERRResetArgs();
  // Cleared first, so that the later check for 0 shows that none of the failed opens raised its
  // code.
  TRCurrentContext()->errorCode = 0;
  EXPECT_EQ(CHNOpen(dir.file("missing/x.txt").c_str(), CHN_READ, &c), 1015);
  EXPECT_EQ(CHNOpen(dir.file("missing.txt").c_str(), CHN_UPDATE, &c), 1015);
  EXPECT_EQ(CHNOpen(dir.path().c_str(), CHN_WRITE, &c), 1521) << "EISDIR";
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
  EXPECT_EQ(CHNDelete(dir.file("missing.txt").c_str()), 1015);
  std::string p = dir.write("gone.txt", "x");
  EXPECT_EQ(CHNDelete(p.c_str()), 0);
  EXPECT_FALSE(std::ifstream(p).good());
}

TEST_F(Channels, WorkPathPrefix) {
  std::string cfg = dir.write("config.vak", "work path " + dir.path() + "\n");
  CNFResetForTests();
  CNFReadConfigFile(cfg.c_str(), 1);
  TextChannel c;
  ASSERT_EQ(CHNOpen(")in_work.txt", CHN_WRITE, &c), 0);
  CHNWriteLine(&c, "w");
  CHNClose(&c);
  // The configuration is shared by the process, so the work path is dropped before other tests
  // open channels.
  CNFResetForTests();
  EXPECT_EQ(TempDir::read(dir.file("in_work.txt")), "w");
}

TEST_F(Channels, FailingWriteRaises1011AndSetsTheBreakFlag) {
  TextChannel c;
  ASSERT_EQ(CHNOpen("/dev/full", CHN_WRITE, &c), 0);
  // Opening /dev/full succeeds and only writing fails. Without a buffer the failure comes inside
  // CHNWriteLine; with one it could wait until a flush or the close. setvbuf has to come before
  // any other operation on the stream.
  setvbuf(c.stream, nullptr, _IONBF, 0);
  ERRResetArgs();
  TRCurrentContext()->errorCode = 0;
  EXPECT_EQ(CHNWriteLine(&c, "x"), 1011);
  EXPECT_EQ(TRCurrentContext()->errorCode, 1011);
  EXPECT_EQ(RTBreakFlag(), 1);
  CHNClose(&c);

  // A broken channel refuses every use.
  RTSetBreakFlag(0);
  TextChannel b;
  // This channel was never opened, so the flag alone has to make each call below answer with 1011.
  b.broken = true;
  char buf[8];
  TRCurrentContext()->errorCode = 0;
  EXPECT_EQ(CHNReadLine(&b, buf, sizeof buf), nullptr);
  EXPECT_EQ(TRCurrentContext()->errorCode, 1011);
  EXPECT_EQ(CHNClose(&b), 1011);
  EXPECT_EQ(CHNFlush(&b), 1011);
}

TEST_F(Channels, FailingReadRaises1011) {
  TextChannel c;
  std::string path = dir.write("r.txt", "x\n");
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_WRITE, &c), 0);  // write-only: reading fails
  char buf[8];
  TRCurrentContext()->errorCode = 0;
  // Null also means a normal end of input, so a caller can tell a failure only by the error code.
  EXPECT_EQ(CHNReadLine(&c, buf, sizeof buf), nullptr);
  EXPECT_EQ(TRCurrentContext()->errorCode, 1011);
  CHNClose(&c);
}

}  // namespace
