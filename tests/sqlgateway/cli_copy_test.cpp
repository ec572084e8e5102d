// File copies of the client library against a scripted peer: the requests
// of a copy to the server checked byte by byte, the files a copy from the
// server writes, and the failures.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "sqlgateway/client/cli_copy.h"
#include "cli_fixture.h"

namespace {

using After = ScriptedPeer::After;

// Gives each test a live connection to its own scripted peer and an own local directory. The
// connect is the peer's first request, so a test that sends nothing more still finds one.
class CLICopyTest : public CLITest {
 protected:
  void SetUp() override {
    CLITest::SetUp();
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can use
    // the connection unchecked.
    ASSERT_NE(connect(peer), nullptr);
  }
  // Runs the command as a copy on a new statement; the statement is closed
  // afterwards (it was never sent). copyClass keeps the class the copy left
  // on the connection.
  int16_t copy(const std::string &text) {
    CLIStatement *s = CLINewStatement(connection, text.c_str(), nullptr, 0);
    // Any value but 0 would do: it lets the check after the copy tell a row count that was reset
    // from one never touched.
    s->rows = 5;
    int16_t code = CLICopyCommand(s);
    EXPECT_EQ(connection->statusCode, code);
    copyClass = connection->statusClass;
    EXPECT_EQ(s->rows, 0);
    CLICloseStatement(s);
    return code;
  }
  int16_t copyClass = -1;
  // The upload requests after the connect.
  std::vector<Bytes> uploads(size_t n) {
    std::vector<Bytes> r = peer.requests(n + 1);
    // The connect request is dropped. With no requests at all, begin() + 1 would lie past the end,
    // so the offset is then 0.
    return std::vector<Bytes>(r.begin() + (r.empty() ? 0 : 1), r.end());
  }
  static Bytes counted(const std::string &s) { return Concat(i16(int(s.size())), TextBytes(s)); }
  // The count includes the closing zero, so "e" becomes 0, 2, 'e', 0.
  static Bytes named(const std::string &s) { return counted(s + '\0'); }

  ScriptedPeer peer;
  TempDir local;
};

}  // namespace

TEST_F(CLICopyTest, CopyToServerSendsTheHeaderAndTheLines) {
  ScopedChdir cd(local.path());
  local.write("local.txt", "ab\n\ncd\n");
  peer.reply(pair(0, 1));
  EXPECT_EQ(copy("!copytoserver local.txt remote.txt"), 0);
  // 0x30 is the whole request of 48 bytes, its own four length bytes included. 0x14 is opcode 20,
  // and 0x0A counts the nine characters of local.txt and the zero.
  Bytes want = MakeBytes({0x00, 0x00, 0x00, 0x30, 0x00, 0x14, 0x00, 0x0A});
  want = Concat(want, TextBytes(std::string("local.txt") + '\0'));
  want = Concat(want, MakeBytes({0x00, 0x0B}));
  want = Concat(want, TextBytes(std::string("remote.txt") + '\0'));
  // A two-byte number, 0 by default, and 'A' for text mode end the header. Each line follows as a
  // count and its characters without the newline, so the empty line is a bare count of 0. Then -2
  // ends the file and -1 the request.
  want = Concat(want, MakeBytes({0x00, 0x00, 0x41, 0x00, 0x02, 0x61, 0x62, 0x00, 0x00, 0x00, 0x02, 0x63, 0x64, 0xFF,
                                 0xFE, 0xFF, 0xFF}));
  std::vector<Bytes> r = uploads(1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], want);
  EXPECT_EQ(connection->statusCode, 0);
}

TEST_F(CLICopyTest, BlanksAroundTheBangAndACapitalCommandWordKeepTheNamesCase) {
  ScopedChdir cd(local.path());
  local.write("Local.TXT", "x");
  peer.reply(pair(0, 1));
  EXPECT_EQ(copy("   !  COPYTOSERVER Local.TXT Remote.TXT /b 3"), 0);
  std::vector<Bytes> r = uploads(1);
  ASSERT_EQ(r.size(), 1u);
  Bytes body = Concat(Concat(i16(20), named("Local.TXT")), named("Remote.TXT"));
  // The 3 of the command fills the number field, and the small /b arrives as a capital 'B'.
  body = Concat(body, MakeBytes({0, 3, 'B', 0, 1, 'x', 0xFF, 0xFE, 0xFF, 0xFF}));
  EXPECT_EQ(r[0], Framed(body));
}

TEST_F(CLICopyTest, ADirectorySendsEachOfItsFilesAndSkipsSubdirectories) {
  local.write("a.txt", "1\n");
  local.write("b.txt", "");
  ASSERT_EQ(::mkdir(local.file("sub").c_str(), 0770), 0);
  peer.reply(pair(0, 1)).reply(pair(0, 1));
  // The remote name is taken as a directory here: a slash and the name of the file are added to
  // it, while the local name goes with its full path.
  EXPECT_EQ(copy("!copytoserver " + local.path() + " /far/away"), 0);
  std::vector<Bytes> r = uploads(2);
  ASSERT_EQ(r.size(), 2u);
  // The files are expected in the order of their names, which a directory listing by itself does
  // not promise.
  EXPECT_EQ(r[0], Framed(Concat(Concat(Concat(i16(20), named(local.file("a.txt"))), named("/far/away/a.txt")),
                                MakeBytes({0, 0, 'A', 0, 1, '1', 0xFF, 0xFE, 0xFF, 0xFF}))));
  EXPECT_EQ(r[1], Framed(Concat(Concat(Concat(i16(20), named(local.file("b.txt"))), named("/far/away/b.txt")),
                                MakeBytes({0, 0, 'A', 0xFF, 0xFE, 0xFF, 0xFF}))));
}

TEST_F(CLICopyTest, AnEmptyBinaryFileSendsOnlyTheHeader) {
  local.write("empty", "");
  peer.reply(pair(0, 1));
  EXPECT_EQ(copy("!copytoserver " + local.file("empty") + " e /B"), 0);
  std::vector<Bytes> r = uploads(1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], Framed(Concat(Concat(Concat(i16(20), named(local.file("empty"))), named("e")),
                                MakeBytes({0, 0, 'B', 0xFF, 0xFE, 0xFF, 0xFF}))));
}

TEST_F(CLICopyTest, ABinaryFileGoesInRequestsOfAbout4000Bytes) {
  std::string data(9000, '\0');
  // As 7 is odd, the pattern runs through 256 different byte values before it repeats, zero and
  // newline among them, which binary mode must pass on unchanged.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  std::string path = local.write("bin", data);
  peer.reply(pair(0, 1)).reply(pair(0, 1)).reply(pair(0, 1));
  EXPECT_EQ(copy("!copytoserver " + path + " b /b"), 0);
  std::vector<Bytes> r = uploads(3);
  ASSERT_EQ(r.size(), 3u);
  // Take the chunks back out of the requests: they hold the file whole.
  std::string got;
  for (size_t i = 0; i < r.size(); ++i) {
    const Bytes &m = r[i];
    size_t at = 4;
    // Opcode 20 opens the copy with the header; 22 carries on with chunks alone.
    EXPECT_EQ(BYTGet16BE(m.data() + at), i == 0 ? 20 : 22);
    at += 2;
    // Steps over the two names, each a two-byte count and that many bytes, and then over the three
    // bytes of number and mode letter, so that at stands on the first chunk count.
    if (i == 0) at += 2 + BYTGet16BE(m.data() + at), at += 2 + BYTGet16BE(m.data() + at), at += 3;
    EXPECT_LE(m.size(), 4004u);
    for (;;) {
      int16_t n = BYTGet16BE(m.data() + at);
      at += 2;
      // Negative counts are marks without data. After -2, the end of the file, reading goes on,
      // because the -1 that ends the request is still to come.
      if (n < 0) {
        if (n == -1) break;
        continue;
      }
      got.append(reinterpret_cast<const char *>(m.data() + at), size_t(n));
      at += size_t(n);
    }
    EXPECT_EQ(at, m.size());
  }
  EXPECT_EQ(got, data);
}

TEST_F(CLICopyTest, TextLinesUpTo3988CharactersGoAndALongerOneRaises8019) {
  // 3988 is the longest line that fits a request of 4000 bytes: 4 for the length, 2 for the
  // opcode, 2 for the count, the line, and 2 for each of the two end marks.
  std::string ok = local.write("ok.txt", std::string(3988, 'x') + "\n" + std::string(3988, 'y') + "\n");
  std::string bad = local.write("bad.txt", std::string(3989, 'z') + "\n");
  peer.reply(pair(0, 1)).reply(pair(0, 1)).reply(pair(0, 1));
  EXPECT_EQ(copy("!copytoserver " + ok + " r"), 0);
  std::vector<Bytes> r = uploads(3);
  ASSERT_EQ(r.size(), 3u);
  // A line that does not fit behind the header or another line waits for
  // the next request (22).
  EXPECT_EQ(r[0], Framed(Concat(Concat(Concat(i16(20), named(ok)), named("r")), MakeBytes({0, 0, 'A', 0xFF, 0xFF}))));
  // 0x0F94 is 3988. The request ends with -1 alone, since the file goes on; -2 comes only with the
  // last line.
  EXPECT_EQ(r[1], Framed(Concat(Concat(MakeBytes({0, 22, 0x0F, 0x94}), TextBytes(std::string(3988, 'x'))),
                                MakeBytes({0xFF, 0xFF}))));
  EXPECT_EQ(r[2], Framed(Concat(Concat(MakeBytes({0, 22, 0x0F, 0x94}), TextBytes(std::string(3988, 'y'))),
                                MakeBytes({0xFF, 0xFE, 0xFF, 0xFF}))));
  // The copy itself returns 0 and leaves class 1; the long line shows only in the raised code.
  EXPECT_EQ(copy("!copytoserver " + bad + " r"), 0);
  EXPECT_EQ(lastRaised(), 8019);
  EXPECT_EQ(copyClass, 1);
  EXPECT_EQ(peer.requests().size(), 4u) << "nothing of the long line is sent";
}

TEST_F(CLICopyTest, AnotherWordAfterTheBangRaises8020AndSendsNothing) {
  // The three texts are another word, the right word with a letter run on to it, and the right
  // word without the bang.
  for (const char *text : {"!copy x y", "!copytoserverx y", "copytoserver x y"}) {
    // Without this, the 8020 of one text could pass for that of the next.
    clearOutcome();
    EXPECT_EQ(copy(text), 0) << text;
    EXPECT_EQ(lastRaised(), 8020) << text;
  }
  EXPECT_EQ(peer.requests().size(), 1u);
}

TEST_F(CLICopyTest, MissingNamesAndPatternsWithoutMatchesGive9270) {
  std::string file = local.write("f", "1\n");
  // In order: no name, no remote name, a pattern that matches nothing, a file that does not exist,
  // and a copy from the server with one name and with none.
  for (std::string text : {std::string("!copytoserver "), "!copytoserver " + file, "!copytoserver " + local.file("*.none") + " r",
                           "!copytoserver " + local.file("missing") + " r", std::string("!copyfromserver r"),
                           std::string("!copyfromserver ")}) {
    EXPECT_EQ(copy(text), CLI_COPY_FAILED) << text;
    EXPECT_EQ(copyClass, 0) << text;
  }
  EXPECT_EQ(peer.requests().size(), 1u);
}

TEST_F(CLICopyTest, SendTextSendsACopyCommandAsAStatement) {
  local.write("f", "secret\n");
  peer.reply(Concat(pair(0, 1), i32(0)));
  std::string text = "!copytoserver " + local.file("f") + " r";
  CLIStatement *s = CLINewStatement(connection, text.c_str(), nullptr, 0);
  // This id is the 0, 0, 0, 1 behind opcode 9 in the expected request. The peer gets the command's
  // own text, not the contents of the file.
  s->id = 1;
  EXPECT_EQ(CLIExecuteText(s), 0);
  std::vector<Bytes> r = uploads(1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], Framed(Concat(Concat(MakeBytes({0, 9, 0, 0, 0, 1}), i32(int32_t(text.size() + 1))),
                                Concat(TextBytes(text + '\0'), i16(0)))));
}

TEST_F(CLICopyTest, CopyFromServerWritesTheAnnouncedFilesIntoALocalDirectory) {
  // The first reply, then one per opcode 23.
  peer.reply(Concat(pair(0, 1), i16(-1)));
  // Here -3 announces a file by its server path, of which only the last part, one.txt, is used
  // locally. The -1 ends this reply but not the file, which stays open until a -2.
  peer.reply(Concat(Concat(Concat(pair(0, 1), i16(-3)), named("/srv/data/one.txt")),
                    Concat(Concat(counted("ab"), i16(0)), Concat(counted("c"), i16(-1)))));
  peer.reply(Concat(pair(0, 1), i16(-2)));
  peer.reply(Concat(Concat(Concat(pair(0, 1), i16(-3)), named("two")), Concat(counted("z"), i16(-1))));
  peer.reply(Concat(pair(0, 1), i16(-2)));
  // The -4 ends the whole copy, so no further opcode 23 follows: six replies answer one opcode 21
  // and five opcodes 23.
  peer.reply(Concat(pair(0, 1), i16(-4)));
  EXPECT_EQ(copy("!copyfromserver /srv/data/* " + local.path() + " 2"), 0);
  // In text mode each chunk is a line and gets a newline, so the chunks ab, empty and c become
  // "ab\n\nc\n".
  EXPECT_EQ(TempDir::read(local.file("one.txt")), "ab\n\nc\n");
  EXPECT_EQ(TempDir::read(local.file("two")), "z\n");
  struct stat st {};
  ASSERT_EQ(::stat(local.file("one.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u) << "not for the world";
  std::vector<Bytes> r = uploads(6);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], Framed(Concat(Concat(Concat(i16(21), named("/srv/data/*")), named(local.path())),
                                MakeBytes({0, 2, 'A'}))));
  for (size_t i = 1; i < r.size(); ++i) EXPECT_EQ(r[i], MakeBytes({0, 0, 0, 6, 0, 0x17})) << i;
}

TEST_F(CLICopyTest, CopyFromServerInBinaryModeWritesTheBytesToTheLocalName) {
  // No -3 comes first, so the bytes go to the local name of the command. The 9 behind the -2 would
  // be a chunk that runs past the end; the copy still succeeds because reading of the reply stops
  // at -2.
  peer.reply(Concat(Concat(Concat(pair(0, 1), i16(3)), MakeBytes({0, '\n', 2})), Concat(i16(-2), i16(9))));
  peer.reply(Concat(pair(0, 1), i16(-4)));
  std::string target = local.file("copy.bin");
  EXPECT_EQ(copy("!copyfromserver remote.bin " + target + " /b"), 0);
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once.
  EXPECT_EQ(TempDir::read(target), std::string("\0\n\2", 3));
}

TEST_F(CLICopyTest, CopyFromServerRefusesPathsWithoutAPlainFileNameAndBadItems) {
  const struct {
    const char *name;
    Bytes reply;
    int code;
  } cases[] = {
      {"dot dot", Concat(Concat(pair(0, 1), i16(-3)), named("/srv/..")), CLI_COPY_FAILED},
      {"dot", Concat(Concat(pair(0, 1), i16(-3)), named(".")), CLI_COPY_FAILED},
      {"empty name", Concat(Concat(pair(0, 1), i16(-3)), named("/srv/")), CLI_COPY_FAILED},
      {"unknown marker", Concat(pair(0, 1), i16(-7)), CLI_MESSAGE_FAILED},
      {"chunk past the end", Concat(Concat(pair(0, 1), i16(-3)), Concat(named("f"), i16(30))), CLI_MESSAGE_FAILED},
      {"refused", Concat(pair(9270, 0), i16(-1)), 9270},
  };
  for (const auto &c : cases) {
    ScriptedPeer own;
    // The helper copy works on the fixture's connection, so each case puts its own there and gives
    // the first one back afterwards.
    CLIConnection *saved = connection;
    ASSERT_NE(connect(own), nullptr) << c.name;
    own.reply(c.reply);
    EXPECT_EQ(copy(std::string("!copyfromserver /srv/x ") + local.path()), c.code) << c.name;
    EXPECT_EQ(copyClass, 0) << c.name;
    CLIDisconnect(connection);
    connection = saved;
  }
  EXPECT_FALSE(std::filesystem::exists(local.path() + "/..x"));
  // That file is f, created when it was announced, before its count of 30 turned out to have no
  // bytes behind it. A failed copy does not remove it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local.path()), {}), 1) << "only the file of the last case";
}

TEST(CLICopyArguments, NamesModeAndDirectory) {
  // Options may follow the names in any mix, and of two numbers the later one wins: 4 and then 7
  // gives 7. The number 99999 is held at 32767, the largest that fits the signed two-byte field of
  // the request.
  const struct {
    const char *text;
    const char *first, *second;
    bool binary;
    int directory;
  } cases[] = {
      {"a b", "a", "b", false, 0},
      {"  a   b  /b  12 ", "a", "b", true, 12},
      {"a b 4 /B 7", "a", "b", true, 7},
      {"a b / b", "a", "b", true, 0},
      {"a b /a", "a", "b", false, 0},
      {"a", "a", "", false, 0},
      {"", "", "", false, 0},
      {"a b 99999", "a", "b", false, 32767},
  };
  for (const auto &c : cases) {
    CLICopyArgs a;
    CLICopyArguments(c.text, &a);
    EXPECT_STREQ(a.first, c.first) << c.text;
    EXPECT_STREQ(a.second, c.second) << c.text;
    EXPECT_EQ(a.binary, c.binary) << c.text;
    EXPECT_EQ(a.directory, c.directory) << c.text;
  }
}
