// File transfer requests (opcodes 20 to 23) through the real vakdbagent on a
// database made by vakinit, each request and reply built and read byte by
// byte: uploads in text and binary mode, downloads of a file, a folder and a
// pattern, names that may not be transferred and requests that fail.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <set>

#include "document_fixture.h"

namespace {

// Helpers that build requests and take replies apart. An upload opens with opcode 20 and goes on
// with 22; a download opens with 21 and is fetched piece by piece with 23. Both carry a list of
// 16-bit items: a value of 0 or more is the length of the bytes that follow, -1 ends the message,
// -2 ends the file, -3 brings a file name and -4 ends the whole download.
class AgentTransferTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    // This folder lies beside the database folder, so "../outside/secret" really leads to a file
    // and a refusal cannot be mistaken for a missing one.
    outside_ = root_.path() + "/outside";
    ::mkdir(outside_.c_str(), 0770);
    writeFile(outside_ + "/secret", "secret\n");
  }

  // Opcode 20: names, directory, mode, then the raw item bytes.
  static std::vector<uint8_t> upload(const std::string &target, char mode, const std::vector<uint8_t> &items,
                                     int16_t d = 0) {
    ProtoWriter w;
    w.str("local.txt", true).str(target, true).i16(d).bytes(&mode, 1);
    std::vector<uint8_t> body = w.data();
    // The items go in as they are, without any check, so a test can also send lists that are too
    // long or broken.
    body.insert(body.end(), items.begin(), items.end());
    return body;
  }
  // The order of the names is the reverse of an upload's: the agent's file comes first, the
  // client's second.
  static std::vector<uint8_t> download(const std::string &source, char mode, int16_t d = 0) {
    ProtoWriter w;
    w.str(source, true).str("local.txt", true).i16(d).bytes(&mode, 1);
    return w.data();
  }
  // An item list: a chunk of the bytes.
  static std::vector<uint8_t> chunk(const std::string &bytes) {
    // The length comes first, high byte first: "x" becomes 00 01 78. An empty string becomes 00
    // 00, which is an empty line in text mode.
    ProtoWriter w;
    w.i16(int16_t(bytes.size())).bytes(bytes);
    return w.data();
  }
  static std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  // A bare marker such as -1 or -2, with no bytes behind it.
  static std::vector<uint8_t> item(int16_t v) { return ProtoWriter().i16(v).data(); }

  // One request and its one reply. EXPECT is used because a GoogleTest ASSERT cannot stand in a
  // function that returns a value; the caller's comparison of the body then fails as well.
  static std::vector<uint8_t> ask(ProtoClient &c, int16_t opcode, const std::vector<uint8_t> &payload = {}) {
    EXPECT_TRUE(c.sendRequest(opcode, payload));
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body)) << "no reply to opcode " << opcode;
    return body;
  }
  // The result code and the success flag of a reply: 0, 1 for success and, for example, 9277, 0
  // for a refused name.
  static std::vector<uint8_t> pair(int a, int b) { return ProtoWriter().i16(int16_t(a)).i16(int16_t(b)).data(); }
  // The same two values followed by one item, the form of a download reply that carries no data.
  static std::vector<uint8_t> triple(int a, int b, int c) {
    return ProtoWriter().i16(int16_t(a)).i16(int16_t(b)).i16(int16_t(c)).data();
  }

  // The files of a download: path -> contents, read reply by reply until -4.
  struct Received {
    std::vector<std::pair<std::string, std::string>> files;
    // Both hold the values of the latest reply, so after a full download they tell how it ended.
    int16_t result = 0, ok = 1;
    int replies = 0;
  };
  // Sends opcode 23 again and again and gathers the items by file. It expects that opcode 21 has
  // been answered already. It returns at -4, or early with what it has when a reply is cut short
  // or malformed.
  static Received receiveAll(ProtoClient &c, bool text) {
    Received got;
    // The limit keeps the test from running forever if -4 never comes.
    for (int guard = 0; guard < 1000; ++guard) {
      std::vector<uint8_t> body = ask(c, 23);
      ++got.replies;
      ProtoReader r(body);
      got.result = r.i16();
      got.ok = r.i16();
      for (;;) {
        int16_t it = r.i16();
        // This must come before the value is used: once the body is used up, what was read is no
        // item.
        if (!r.ok()) return got;
        if (it == -4) return got;
        // Nothing more is in this reply; the next round asks for another.
        if (it == -1 || it == -2) break;
        if (it == -3) {
          std::string path = r.str();
          if (!path.empty() && path.back() == '\0') path.pop_back();
          got.files.push_back({path, ""});
          continue;
        }
        EXPECT_GE(it, 0);
        // Bytes that come before any name belong to no file, and taking the last element of an
        // empty list would be undefined.
        if (it < 0 || got.files.empty()) return got;
        got.files.back().second += r.bytes(size_t(it));
        // In text mode a chunk is one line without its newline, so the newline is put back. A
        // chunk of length 0 gives an empty line.
        if (text) got.files.back().second += "\n";
      }
    }
    return got;
  }

  static int modeOf(const std::string &path) {
    // The result -1 for a path that cannot be examined also serves the tests as proof that a file
    // was not made.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  }
  // The names in a folder that begin with a dot (temporary upload files).
  static std::vector<std::string> hiddenFiles(const std::string &folder) {
    std::vector<std::string> names;
    DIR *d = ::opendir(folder.c_str());
    if (!d) return names;
    while (dirent *e = ::readdir(d))
      if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    ::closedir(d);
    return names;
  }

  std::string outside_;
};

TEST_F(AgentTransferTest, TextUploadWritesLinesWithMode0660) {
  auto c = start();
  expectSessionStarted(*c);
  // The item bytes are 00 01 61 (a line "a"), 00 00 (an empty line) and FF FE (-2, end of file),
  // which gives "a\n\n".
  EXPECT_EQ(ask(*c, 20, upload("up.txt", 'A', {0x00, 0x01, 0x61, 0x00, 0x00, 0xFF, 0xFE})), pair(0, 1));
  EXPECT_EQ(TempDir::read(db_ + "/up.txt"), "a\n\n");
  EXPECT_EQ(modeOf(db_ + "/up.txt"), 0660);
  EXPECT_TRUE(hiddenFiles(db_).empty());
  endSession(*c);
}

TEST_F(AgentTransferTest, BinaryUploadInTwoMessagesKeepsTheBytes) {
  std::string first, second;
  // As 7 and 256 have no common factor, the first 256 bytes already take every possible value.
  for (int i = 0; i < 3000; ++i) first += char(i * 7);
  for (int i = 0; i < 1500; ++i) second += char(255 - i % 256);
  // The explicit length keeps the zero byte, which would otherwise end the literal. The three
  // bytes show that binary mode neither changes nor trims anything at the end of a file.
  second += std::string("\0\n\r", 3);
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(ask(*c, 20, upload("bin.dat", 'B', cat({chunk(first), item(-1)}))), pair(0, 1));
  // Until its end the target does not exist: the bytes go to a temporary file.
  EXPECT_EQ(modeOf(db_ + "/bin.dat"), -1);
  // Opcode 22 carries on the open upload, and its -2 makes the file appear under its real name.
  EXPECT_EQ(ask(*c, 22, cat({chunk(second), item(-2)})), pair(0, 1));
  EXPECT_EQ(TempDir::read(db_ + "/bin.dat"), first + second);
  EXPECT_TRUE(hiddenFiles(db_).empty());
  endSession(*c);
}

TEST_F(AgentTransferTest, BinaryDownloadSendsOneChunkPerReply) {
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += char((i * 31) % 251);
  writeFile(db_ + "/big.bin", bytes);
  auto c = start();
  expectSessionStarted(*c);
  // The opening reply holds no data, only -1; the file begins with the first opcode 23.
  EXPECT_EQ(ask(*c, 21, download("big.bin", 'B')), triple(0, 1, -1));
  std::string got;
  // Three replies are the fewest possible. The result, flag, chunk length and -1 take 8 of the
  // 4000 bytes, so two replies could hold at most 7984 of the 10000.
  for (int reply = 0; reply < 3; ++reply) {
    std::vector<uint8_t> body = ask(*c, 23);
    ProtoReader r(body);
    EXPECT_EQ(r.i16(), 0);
    EXPECT_EQ(r.i16(), 1);
    int16_t it = r.i16();
    // The name comes once, before the first chunk, with its closing zero byte counted in the
    // length.
    if (reply == 0) {
      EXPECT_EQ(it, -3);
      EXPECT_EQ(r.str(), std::string("big.bin\0", 8));
      it = r.i16();
    }
    // This has to stop the test, because a negative item turned into a size would become a huge
    // number.
    ASSERT_GT(it, 0) << reply;
    got += r.bytes(size_t(it));
    EXPECT_EQ(r.i16(), -1) << reply;
    EXPECT_EQ(r.remaining(), 0u);
    // A reply holds at most 4000 bytes behind its length.
    EXPECT_LE(body.size(), 4000u);
  }
  EXPECT_EQ(got, bytes);
  // The end of the file and the end of the download each take a reply of their own.
  EXPECT_EQ(ask(*c, 23), triple(0, 1, -2));
  EXPECT_EQ(ask(*c, 23), triple(0, 1, -4));
  endSession(*c);
}

TEST_F(AgentTransferTest, FolderAndPatternDownloads) {
  ::mkdir((db_ + "/files").c_str(), 0770);
  ::mkdir((db_ + "/files/sub").c_str(), 0770);
  writeFile(db_ + "/files/one.txt", "alpha\nbeta\n");
  // The empty first line tests a chunk of length 0 on the way down.
  writeFile(db_ + "/files/two.txt", "\ngamma\n");
  writeFile(db_ + "/files/sub/deep.txt", "deep\n");
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(ask(*c, 21, download("files", 'A')), triple(0, 1, -1));
  Received got = receiveAll(*c, true);
  EXPECT_EQ(got.result, 0);
  using Files = std::vector<std::pair<std::string, std::string>>;
  // The file in the subfolder is not sent, the names keep the folder they were asked by, and the
  // order of the files counts in the comparison.
  EXPECT_EQ(got.files, (Files{{"files/one.txt", "alpha\nbeta\n"}, {"files/two.txt", "\ngamma\n"}}));

  EXPECT_EQ(ask(*c, 21, download("files/t*.txt", 'A')), triple(0, 1, -1));
  got = receiveAll(*c, true);
  EXPECT_EQ(got.files, (Files{{"files/two.txt", "\ngamma\n"}}));

  EXPECT_EQ(ask(*c, 21, download("files/*.none", 'A')), triple(0, 1, -1));
  // A pattern without a match is still accepted by opcode 21; the error comes with the first
  // opcode 23.
  EXPECT_EQ(ask(*c, 23), triple(9270, 0, -4));
  endSession(*c);
}

TEST_F(AgentTransferTest, TextLineLongerThan3984EndsTheDownloadWith8019) {
  writeFile(db_ + "/long.txt", "short\n" + std::string(3985, 'x') + "\n");
  // This is the longest line that passes; one more character, as in the other file, is too many.
  writeFile(db_ + "/edge.txt", std::string(3984, 'y') + "\n");
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(ask(*c, 21, download("edge.txt", 'A')), triple(0, 1, -1));
  Received edge = receiveAll(*c, true);
  ASSERT_EQ(edge.files.size(), 1u);
  EXPECT_EQ(edge.files[0].second, std::string(3984, 'y') + "\n");
  EXPECT_EQ(ask(*c, 21, download("long.txt", 'A')), triple(0, 1, -1));
  std::vector<uint8_t> body = ask(*c, 23);
  ProtoReader r(body);
  // The first data reply already reports the error, even though a short line stands before the
  // long one.
  EXPECT_EQ(r.i16(), 8019);
  EXPECT_EQ(r.i16(), 0);
  endSession(*c);
}

TEST_F(AgentTransferTest, NamesOutsideOrOfTheSystemAreRefused) {
  // The link lies inside the database but leads out of it, so its name alone looks harmless.
  ASSERT_EQ(::symlink((outside_ + "/secret").c_str(), (db_ + "/link").c_str()), 0);
  ::mkdir((db_ + "/servcomp").c_str(), 0770);
  writeFile(db_ + "/servcomp/alice", "compiled");
  // The contents are kept here to prove at the end that the refused uploads left these files as
  // they were.
  const std::string vak0014 = TempDir::read(db_ + "/vak0014");
  const std::string configDb = TempDir::read(db_ + "/config.db");
  auto c = start();
  expectSessionStarted(*c);
  for (const std::string name :
       {"../x", "a/../../x", "/etc/passwd", "#errors.vak", "link", "vak0014", "config.db", "vak0001.ws/p"}) {
    SCOPED_TRACE(name);
    // An upload is refused in its first reply, while a download below is opened normally and
    // refused at the first opcode 23.
    EXPECT_EQ(ask(*c, 20, upload(name, 'B', cat({chunk("evil"), item(-2)}))), pair(9277, 0));
    std::string text = lastErrorText(*c);
    EXPECT_NE(text.find("may not be transferred"), std::string::npos) << text;
  }
  for (const std::string name : {"../outside/secret", "a/../../x", "/etc/passwd", "#errors.vak", "link", "vak0001",
                                 "vaklock.vak", "servcomp/alice", "\"../outside/secret"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ask(*c, 21, download(name, 'B')), triple(0, 1, -1));
    EXPECT_EQ(ask(*c, 23), triple(9277, 0, -4));
    std::string text = lastErrorText(*c);
    EXPECT_NE(text.find("may not be transferred"), std::string::npos) << text;
  }
  // The whole database folder: the user's files, none of the system's.
  writeFile(db_ + "/mine.txt", "mine\n");
  // A lone quote asks for the database folder itself.
  EXPECT_EQ(ask(*c, 21, download("\"", 'B')), triple(0, 1, -1));
  Received got = receiveAll(*c, false);
  EXPECT_EQ(got.result, 0);
  std::set<std::string> names;
  for (const auto &f : got.files) names.insert(f.first);
  EXPECT_EQ(names, (std::set<std::string>{"./mine.txt"}));
  endSession(*c);
  EXPECT_EQ(TempDir::read(outside_ + "/secret"), "secret\n");
  EXPECT_EQ(modeOf(root_.path() + "/x"), -1);
  EXPECT_EQ(TempDir::read(db_ + "/vak0014"), vak0014);
  EXPECT_EQ(TempDir::read(db_ + "/config.db"), configDb);
  EXPECT_EQ(modeOf(db_ + "/vak0001.ws/p"), -1);
  EXPECT_TRUE(hiddenFiles(db_).empty());
}

// The directories of the installation home (the built-in services
// directory 32767, a line of dirs.vak written with '#') are shared by every
// database: no transfer reaches them and no reply names the home. The
// database's own directories are served.
TEST_F(AgentTransferTest, DirectoriesOfTheHomeAreRefusedAndNeverNamed) {
  ::mkdir((home_ + "/services").c_str(), 0770);
  ::mkdir((home_ + "/shared").c_str(), 0770);
  ::mkdir((db_ + "/own").c_str(), 0770);
  // The same file is put in all three folders, so a refusal for the home's folders cannot come
  // from a missing file.
  for (const std::string &folder : {home_ + "/services", home_ + "/shared", db_ + "/own"})
    writeFile(folder + "/notes.txt", "notes\n");
  // Number 20000 leads to a folder of the home because of the '#', number 20001 to one of the
  // database.
  writeFile(db_ + "/dirs.vak", "20000 0050 #shared\n20001 0051 own\n");
  auto c = start();
  expectSessionStarted(*c);
  for (int16_t d : {int16_t(32767), int16_t(32763), int16_t(20000)}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(ask(*c, 20, upload("new.txt", 'B', cat({chunk("evil"), item(-2)}), d)), pair(9277, 0));
    std::string text = lastErrorText(*c);
    EXPECT_NE(text.find("may not be transferred"), std::string::npos) << text;
    EXPECT_EQ(text.find(home_), std::string::npos) << text;
    // The empty name asks for the whole directory, which must be refused just like a single file.
    for (const std::string name : {"notes.txt", ""}) {
      EXPECT_EQ(ask(*c, 21, download(name, 'B', d)), triple(0, 1, -1));
      std::vector<uint8_t> body = ask(*c, 23);
      EXPECT_EQ(body, triple(9277, 0, -4));
      EXPECT_EQ(std::string(body.begin(), body.end()).find(home_), std::string::npos);
      text = lastErrorText(*c);
      EXPECT_EQ(text.find(home_), std::string::npos) << text;
    }
  }
  // The same kind of request succeeds for the database's own folder, so it was the directory that
  // caused the refusals above.
  EXPECT_EQ(ask(*c, 20, upload("new.txt", 'B', cat({chunk("own"), item(-2)}), 20001)), pair(0, 1));
  EXPECT_EQ(ask(*c, 21, download("notes.txt", 'B', 20001)), triple(0, 1, -1));
  Received got = receiveAll(*c, false);
  EXPECT_EQ(got.result, 0);
  ASSERT_EQ(got.files.size(), 1u);
  EXPECT_EQ(got.files[0].second, "notes\n");
  endSession(*c);
  EXPECT_EQ(modeOf(home_ + "/services/new.txt"), -1);
  EXPECT_EQ(modeOf(home_ + "/shared/new.txt"), -1);
  EXPECT_EQ(TempDir::read(db_ + "/own/new.txt"), "own");
}

// Files the agent loads as code or configuration are never uploaded, in
// any case of their names and in any of the database's folders; other
// files beside them are.
TEST_F(AgentTransferTest, FilesTheAgentLoadsAreNeverUploaded) {
  ::mkdir((db_ + "/sub").c_str(), 0770);
  auto c = start();
  expectSessionStarted(*c);
  // The folder "sub" exists, so the refusal of "sub/vak.SQL" is about its name and not the 9270 of
  // a missing folder.
  for (const std::string name :
       {"tarvosk.jar", "TARVOSK.JAR", "postgres.sql", "sub/vak.SQL", "vakalias.vak", "servprof", "ServBye"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ask(*c, 20, upload(name, 'B', cat({chunk("code"), item(-2)}))), pair(9277, 0));
    EXPECT_EQ(modeOf(db_ + "/" + name), -1);
  }
  // Names that only resemble the refused ones: another ending behind them, or "sql" without a name
  // and a dot before it.
  for (const std::string name : {"tarvosk.jar.txt", "sql", "servprof.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ask(*c, 20, upload(name, 'B', cat({chunk("data"), item(-2)}))), pair(0, 1));
    EXPECT_EQ(TempDir::read(db_ + "/" + name), "data");
  }
  EXPECT_TRUE(hiddenFiles(db_).empty());
  endSession(*c);
}

TEST_F(AgentTransferTest, FailuresNeverReadAsSuccess) {
  writeFile(db_ + "/old.txt", "old contents\n");
  auto c = start();
  expectSessionStarted(*c);
  // Requests that cannot be read.
  EXPECT_EQ(ask(*c, 20, ProtoWriter().str("local", true).i16(40).data()), pair(-9999, 0));
  EXPECT_EQ(ask(*c, 21, ProtoWriter().str("old.txt", true).data()), pair(-9999, 0));
  // No transfer is open at this point, so the two opcodes that continue one have nothing to work
  // on.
  EXPECT_EQ(ask(*c, 22, cat({chunk("x"), item(-2)})), pair(-9999, 0));
  EXPECT_EQ(ask(*c, 23), pair(-9999, 0));
  // A chunk above 3998 bytes.
  EXPECT_EQ(ask(*c, 20, upload("old.txt", 'B', cat({chunk(std::string(3999, 'z')), item(-2)}))), pair(-9999, 0));
  // The old file stays whole because a target is replaced only when its upload is complete.
  EXPECT_EQ(TempDir::read(db_ + "/old.txt"), "old contents\n");
  EXPECT_TRUE(hiddenFiles(db_).empty());
  // A missing folder.
  EXPECT_EQ(ask(*c, 20, upload("nofolder/x", 'B', cat({chunk("x"), item(-2)}))), pair(9270, 0));
  // An upload abandoned after its first message.
  EXPECT_EQ(ask(*c, 20, upload("old.txt", 'B', cat({chunk("new"), item(-1)}))), pair(0, 1));
  // The unfinished upload exists as one hidden file, which the end of the session must remove.
  EXPECT_EQ(hiddenFiles(db_).size(), 1u);
  endSession(*c);
  EXPECT_EQ(TempDir::read(db_ + "/old.txt"), "old contents\n");
  EXPECT_TRUE(hiddenFiles(db_).empty());
}

TEST_F(AgentTransferTest, AHangupDuringAnUploadKeepsTheOldFile) {
  writeFile(db_ + "/old.txt", "old contents\n");
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(ask(*c, 20, upload("old.txt", 'B', cat({chunk("new"), item(-1)}))), pair(0, 1));
  // The reply has been read by now, so the signal arrives while the upload is open and its
  // temporary file exists.
  ASSERT_EQ(::kill(c->child().pid(), SIGHUP), 0);
  // An exit status of 98 shows that the agent ended by itself after the signal and could still
  // clean up.
  EXPECT_EQ(exitStatus(*c), 98) << output();
  EXPECT_EQ(TempDir::read(db_ + "/old.txt"), "old contents\n");
  EXPECT_TRUE(hiddenFiles(db_).empty());
}

TEST_F(AgentTransferTest, SessionWithoutUserTransfersNothing) {
  // A users file without the start-up user: the session has group 255.
  writeFile(db_ + "/vak0014", AgentHeader());
  writeFile(db_ + "/there.txt", "there\n");
  auto c = start();
  expectSessionStarted(*c);
  // The request itself is well formed; 9979 comes from the session having no user.
  EXPECT_EQ(ask(*c, 20, upload("new.txt", 'A', cat({chunk("x"), item(-2)}))), pair(9979, 0));
  // The file exists, and still the download ends with 9979 at the first opcode 23.
  EXPECT_EQ(ask(*c, 21, download("there.txt", 'A')), triple(0, 1, -1));
  EXPECT_EQ(ask(*c, 23), triple(9979, 0, -4));
  endSession(*c);
  EXPECT_EQ(modeOf(db_ + "/new.txt"), -1);
}

}  // namespace
