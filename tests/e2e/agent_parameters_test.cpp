// Remote calls with parameters through the real vakdbagent on a database
// made by vakinit ("multiuser create" yes): every request built by hand,
// big-endian. The chunked text of request 50, parameter blocks with the
// variable v1 (longint) of the fixture writer and the set Emp of the data
// fixture, the results message with the parameters' new contents and the
// five status values, the caller's settings in force only for the call,
// request 54 alone, results that come in two messages, and procedures
// compiled with parameters (request 55) run by their handles (request 56).
#include "data_fixture.h"

namespace {

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a call gave: its output lines, and its results message (the bytes
// behind the length of each part, the marker of a continued part cut).
struct CallResult {
  std::vector<std::string> lines;
  std::vector<uint8_t> results;
  int parts = 0;
  int code = -1, cls = -1;
  int32_t count = -1;
  int32_t status[5] = {-1, -1, -1, -1, -1};
};

class AgentParametersTest : public DataAgentTest {
 protected:
  void SetUp() override {
    DataAgentTest::SetUp();
    enter([this] {
      DictObject *v1 = nullptr;
      ASSERT_EQ(DWVariable("v1", "longint ", 0, DIRRootObject(), &v1), 0);
      v1Id_ = v1->id;
    });
  }

  // A parameter entry: marker, value type, number, kind, name; for kinds 2
  // and 3 the resolution of an object of the kind in a directory; then the
  // value bytes.
  static std::vector<uint8_t> entry(int16_t marker, int16_t type, int32_t number, int16_t kind,
                                    const std::string &name, const std::vector<uint8_t> &value,
                                    const std::string &directory = "VAK", uint8_t objectKind = 13) {
    ProtoWriter w;
    w.i16(marker).i16(type).i32(number).i16(kind).str(name);
    if (kind == 2 || kind == 3) {
      uint8_t head[2] = {objectKind, 3};
      w.bytes(head, 2).str(name).str(directory).i16(0);
    }
    w.bytes(value.data(), value.size());
    return w.data();
  }
  // A value list of one int32 row, and a variable record.
  static std::vector<uint8_t> intList(int32_t number, int32_t row) {
    ProtoWriter w;
    uint8_t head[2] = {2, 4}, tail[2] = {5, 0}, presence = 1;
    w.bytes(head, 2).i32(number).i32(1).i16(4).i16(1).bytes(tail, 2).bytes(&presence, 1).i32(row);
    return w.data();
  }
  static std::vector<uint8_t> variable(int16_t value) {
    ProtoWriter w;
    uint8_t head[2] = {3, 4};
    w.bytes(head, 2).i32(0).i16(value);
    return w.data();
  }
  // A block: call kind, settings flag (and settings), entry count, entries.
  static std::vector<uint8_t> block(int16_t callKind, int16_t count, const std::vector<uint8_t> &entries,
                                    const std::vector<uint8_t> &settings = {}) {
    ProtoWriter w;
    w.i16(callKind).i32(settings.empty() ? 0 : 344).bytes(settings.data(), settings.size()).i16(count);
    return cat(w.data(), entries);
  }
  // The settings group with the headings byte given and the defaults else.
  static std::vector<uint8_t> settings(bool headings) {
    ProtoWriter w;
    w.i16(24).i16(80).i16(0).i16(1).i16(256).i16(-1);
    uint8_t bytes[3 + 18 + 3 + 7 + 18 + 2 + 5 + 2] = {};
    bytes[0] = ' ';
    bytes[1] = headings ? 1 : 0;
    bytes[21] = bytes[22] = bytes[23] = 1;
    bytes[26] = bytes[29] = bytes[30] = 1;
    return cat(w.data(), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
  }

  static void expectReply(ProtoClient &c, const std::vector<uint8_t> &expected, const char *what) {
    std::vector<uint8_t> body;
    ASSERT_TRUE(c.readReply(&body)) << what;
    EXPECT_EQ(body, expected) << what;
  }
  // Request 50, 55 or 56 with the text (or handle) in one chunk, the
  // block in a message of its own and the message the agent discards; true
  // when both status replies came as (0, 1), else the failing block's reply
  // is in *refused.
  static bool sendWithBlock(ProtoClient &c, int16_t opcode, const std::string &text,
                            const std::vector<uint8_t> &blockBody, std::vector<uint8_t> *refused = nullptr) {
    ProtoWriter w;
    w.i32(int32_t(text.size())).bytes(text).i32(-1);
    EXPECT_TRUE(c.sendRequest(opcode, w.data()));
    expectReply(c, status(0, 1), "text");
    EXPECT_TRUE(c.sendRequest(0, blockBody));
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    if (body != status(0, 1)) {
      if (refused) *refused = body;
      return false;
    }
    EXPECT_TRUE(c.sendRequest(0));
    return true;
  }
  static bool sendCall(ProtoClient &c, const std::string &text, const std::vector<uint8_t> &blockBody,
                       std::vector<uint8_t> *refused = nullptr) {
    return sendWithBlock(c, 50, text, blockBody, refused);
  }
  // Reads output blocks (answering 51) and the results, answering each
  // continued part with goOn.
  static CallResult results(ProtoClient &c, int16_t goOn = 0) {
    CallResult r;
    for (;;) {
      std::vector<uint8_t> body;
      if (!c.readReply(&body)) return r;
      ProtoReader h(body);
      int16_t first = h.i16(), second = h.i16(), third = h.i16();
      if (body.size() >= 8 && second == 1 && third == 52 && (first == 0 || first == 9276)) {
        int16_t lines = h.i16();
        for (int i = 0; i < lines; ++i) {
          h.i16();
          r.lines.push_back(h.str());
        }
        EXPECT_TRUE(c.sendMessage(ProtoWriter().i16(51).data()));
        continue;
      }
      if (r.parts == 0) {
        r.code = first;
        r.cls = second;
        EXPECT_EQ(third, 53);
        r.count = h.i32();
        EXPECT_EQ(h.i32(), r.count);
        for (int i = 0; i < 4; ++i) r.status[i] = h.i32();
        r.status[4] = h.i16();
        body.erase(body.begin(), body.begin() + 32);
      }
      ++r.parts;
      // A part that ends with -1 is continued once the client says so.
      bool continued = body.size() >= 4 && BYTGet32BE(body.data() + body.size() - 4) == -1 &&
                       r.parts < 10;
      if (continued) body.resize(body.size() - 4);
      r.results.insert(r.results.end(), body.begin(), body.end());
      if (!continued) return r;
      EXPECT_TRUE(c.sendMessage(ProtoWriter().i16(goOn).data()));
      if (goOn != 0) return r;
    }
  }
  CallResult call(ProtoClient &c, const std::string &text, const std::vector<uint8_t> &blockBody) {
    if (!sendCall(c, text, blockBody)) return {};
    return results(c);
  }
  // The results of one entry: index, kind and the value record, as bytes.
  std::vector<uint8_t> listResult(int32_t index, int32_t id, int32_t row) const {
    ProtoWriter w;
    uint8_t head[2] = {2, 4}, tail[2] = {5, 0}, presence = 1;
    w.i32(index).i16(2).bytes(head, 2).i32(id).i32(1).i16(4).i16(1).bytes(tail, 2).i16(1).bytes(&presence, 1).i32(row);
    return w.data();
  }

  // Opcode 11 for the name: its reply.
  static std::vector<uint8_t> openArea(ProtoClient &c, const std::string &name) {
    EXPECT_TRUE(c.sendRequest(11, ProtoWriter().i32(int32_t(name.size())).bytes(name).data()));
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    return body;
  }
  // Request 55: the handle of its batched reply, which must carry code 0.
  static std::vector<uint8_t> compileCall(ProtoClient &c, const std::string &text,
                                          const std::vector<uint8_t> &blockBody) {
    EXPECT_TRUE(sendWithBlock(c, 55, text, blockBody));
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    ProtoReader r(body);
    EXPECT_EQ(r.i16(), 0) << "code";
    r.i16();
    int32_t size = r.i32();
    std::string handle = r.bytes(size_t(size > 0 ? size : 0));
    EXPECT_TRUE(r.ok() && r.remaining() == 0);
    return std::vector<uint8_t>(handle.begin(), handle.end());
  }
  // Request 56 with the handle as its text.
  static bool sendStored(ProtoClient &c, const std::vector<uint8_t> &handle, const std::vector<uint8_t> &blockBody,
                         std::vector<uint8_t> *refused = nullptr) {
    return sendWithBlock(c, 56, std::string(handle.begin(), handle.end()), blockBody, refused);
  }
  // An entry of request 56, which names no objects: marker, value type,
  // number, kind, name and the value bytes.
  static std::vector<uint8_t> storedEntry(int16_t marker, int16_t type, int32_t number, int16_t kind,
                                          const std::string &name, const std::vector<uint8_t> &value) {
    ProtoWriter w;
    w.i16(marker).i16(type).i32(number).i16(kind).str(name).bytes(value.data(), value.size());
    return w.data();
  }

  int32_t v1Id_ = 0;
};

TEST_F(AgentParametersTest, TextInThreeChunksThenTheOutputAndTheResults) {
  auto c = start();
  expectSessionStarted(*c);
  for (int16_t callKind : {int16_t(1), int16_t(2)}) {
    SCOPED_TRACE(callKind);
    ProtoWriter first;
    first.i32(5).bytes("OUTPU").i32(3).bytes("T \"").i32(0);
    ASSERT_TRUE(c->sendRequest(50, first.data()));
    expectReply(*c, {0, 0, 0, 1}, "continue");
    ASSERT_TRUE(c->sendMessage(ProtoWriter().i32(2).bytes("x\"").i32(-1).data()));
    expectReply(*c, status(0, 1), "text");
    ASSERT_TRUE(c->sendRequest(31000, block(callKind, 0, {})));
    expectReply(*c, status(0, 1), "block");
    ASSERT_TRUE(c->sendRequest(12));  // read and discarded: no compile request
    CallResult r = results(*c);
    EXPECT_EQ(r.lines, callKind == 1 ? std::vector<std::string>{"x"} : std::vector<std::string>{});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.cls, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.parts, 1);
    EXPECT_TRUE(r.results.empty());
  }
  endSession(*c);
}

TEST_F(AgentParametersTest, EachKindComesBackWithItsNewContents) {
  auto c = start();
  expectSessionStarted(*c);
  CallResult r = call(*c, "LET v1 = v1 + 1", block(3, 1, entry(1, 2, 1, 2, "v1", intList(0, 7))));
  EXPECT_EQ(r.code, 0) << serverLog();
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.results, listResult(1, v1Id_, 8));

  r = call(*c, "OUTPUT \"y\"", block(3, 1, entry(1, 3, 9, 3, "v1", variable(42))));
  ProtoWriter w;
  uint8_t head[2] = {3, 4};
  w.i32(1).i16(3).bytes(head, 2).i32(v1Id_).i16(42);
  EXPECT_EQ(r.results, w.data());

  r = call(*c, "FIND Emp WHERE dept = \"A\" -> S1", block(3, 1, entry(1, 0, 0, 1, "S1", {})));
  ProtoReader set(r.results);
  EXPECT_EQ(set.i32(), 1);
  EXPECT_EQ(set.i16(), 1);
  EXPECT_EQ(set.bytes(4), std::string("\x01\x02S1", 4));
  set.bytes(16 + 2 + 4 + 2);
  EXPECT_EQ(set.i32(), 1);  // the last member index of two members
  EXPECT_EQ(r.status[1], 2);

  // An entry without a value takes v1's storage away: nothing comes back.
  ASSERT_EQ(run(*c, "LET v1 = 5").code, 0);
  r = call(*c, "OUTPUT \"z\"", block(3, 1, entry(1, 0, 1, 2, "v1", {})));
  EXPECT_EQ(r.results, cat(ProtoWriter().i32(1).data(), {0, 0}));
  EXPECT_EQ(run(*c, "OUTPUT v1").lines, (std::vector<std::string>{""}));
  endSession(*c);
}

TEST_F(AgentParametersTest, MissingDirectoryOrObjectRefusesTheBlockAndRunsNothing) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    const char *what;
    std::vector<uint8_t> entry;
    std::string message;
  } cases[] = {
      {"directory", entry(1, 2, 1, 2, "v1", intList(0, 7), "NoDir"), "The dictionary has no object named NoDir."},
      {"object of another kind", entry(1, 2, 1, 2, "v1", intList(0, 7), "VAK", 4),
       "The dictionary has no object named v1."},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> refused;
    EXPECT_FALSE(sendCall(*c, "LET v1 = 99", block(1, 1, k.entry), &refused));
    EXPECT_EQ(refused, status(3003, 1));
    EXPECT_EQ(lastErrorText(*c), k.message);
  }
  // Nothing ran and nothing was bound: v1 never got a value.
  EXPECT_EQ(run(*c, "OUTPUT v1").lines, (std::vector<std::string>{""}));
  endSession(*c);
}

TEST_F(AgentParametersTest, CallersSettingsHoldForTheCallOnly) {
  auto c = start();
  expectSessionStarted(*c);
  std::vector<std::string> withHeadings = {"", "name", "", "Ann", "Bob", "Cid"};
  ASSERT_EQ(run(*c, "LIST ALL Emp FORMAT name").lines, withHeadings);
  CallResult r = call(*c, "LIST ALL Emp FORMAT name", block(1, 0, {}, settings(false)));
  EXPECT_EQ(r.lines, (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name").lines, withHeadings);
  // A block that fails once the settings were read leaves them out of force.
  std::vector<uint8_t> refused;
  EXPECT_FALSE(sendCall(*c, "OUTPUT 1", block(1, 1, entry(1, 9, 1, 4, "p", {}), settings(false)), &refused));
  EXPECT_EQ(refused, status(9264, 1));
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name").lines, withHeadings);
  endSession(*c);
}

TEST_F(AgentParametersTest, BlockAloneBindsForTheCommandsAfterIt) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(c->sendRequest(54, block(3, 1, entry(1, 2, 1, 2, "v1", intList(0, 7)))));
  expectReply(*c, status(0, 1), "block");
  EXPECT_EQ(run(*c, "OUTPUT v1").lines, (std::vector<std::string>{right("7", 12)}));
  endSession(*c);
}

// A call of 70 bytes (opcode 50: the text, then a block with a numbered
// value list of 32767 rows of 2048 bytes that carries none of them, then the
// message the agent discards) makes the one null row its list holds and gets
// back only that row, not 67 MB of declared ones: the agent's peak memory
// stays within a few MB of where it was.
TEST_F(AgentParametersTest, AListDeclaringRowsItDoesNotCarryHoldsAndReturnsOnlyItsOwn) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "OUTPUT 1").lines, (std::vector<std::string>{right("1", 17)}));
  long before = ProcStatusKb(c->child().pid(), "VmHWM:");
  ASSERT_GT(before, 0);
  uint8_t head[2] = {2, 4}, tail[2] = {1, 0};
  ProtoWriter list;
  list.bytes(head, 2).i32(32101).i32(0).i16(2048).i16(32767).bytes(tail, 2);
  CallResult r = call(*c, "OUTPUT 1", block(3, 1, entry(1, 4, 32101, 4, "", list.data())));
  long growth = ProcStatusKb(c->child().pid(), "VmHWM:") - before;
  EXPECT_LT(growth, 8 * 1024) << "peak memory grew by " << growth << " kB";
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.count, 1);
  ProtoWriter w;
  uint8_t nullRow = 2;
  w.i32(1).i16(4).bytes(head, 2).i32(32101).i32(1).i16(2048).i16(1).bytes(tail, 2).i16(1).bytes(&nullRow, 1);
  std::vector<uint8_t> expected = cat(w.data(), std::vector<uint8_t>(2048, 0));
  EXPECT_EQ(r.results.size(), expected.size());
  EXPECT_EQ(r.results, expected);
  endSession(*c);
}

TEST_F(AgentParametersTest, EightHundredEntriesInTwoMessagesComeBackInTwoParts) {
  auto c = start();
  expectSessionStarted(*c);
  for (int16_t goOn : {int16_t(0), int16_t(1)}) {
    SCOPED_TRACE(goOn);
    std::vector<uint8_t> firstHalf, secondHalf;
    for (int i = 1; i <= 800; ++i) {
      std::vector<uint8_t> e = entry(int16_t(i), 3, i, 3, "v1", variable(int16_t(i)));
      (i <= 400 ? firstHalf : secondHalf) = cat(i <= 400 ? firstHalf : secondHalf, e);
    }
    ProtoWriter text;
    text.i32(8).bytes("OUTPUT 1").i32(-1);
    ASSERT_TRUE(c->sendRequest(50, text.data()));
    expectReply(*c, status(0, 1), "text");
    ASSERT_TRUE(c->sendRequest(0, cat(block(3, 800, firstHalf), ProtoWriter().i16(-1).data())));
    expectReply(*c, status(0, 1), "marker");
    ASSERT_TRUE(c->sendRequest(4444, secondHalf));
    expectReply(*c, status(0, 1), "block");
    ASSERT_TRUE(c->sendRequest(0));
    CallResult r = results(*c, goOn);
    EXPECT_EQ(r.count, 800);
    EXPECT_EQ(r.parts, goOn == 0 ? 2 : 1);
    // 14 bytes an entry; the first part ends behind the entry that took it
    // past 10,000 bytes.
    size_t firstEntries = (10000 - 36) / 14 + 1;
    size_t expected = goOn == 0 ? 800 : firstEntries;
    ASSERT_EQ(r.results.size(), expected * 14);
    ProtoReader rr(r.results);
    for (size_t i = 0; i < expected; ++i) {
      ASSERT_EQ(rr.i32(), int32_t(i + 1));
      ASSERT_EQ(rr.i16(), 3);
      rr.bytes(2);
      ASSERT_EQ(rr.i32(), v1Id_);
      ASSERT_EQ(rr.i16(), int16_t(i + 1));
    }
  }
  // The session goes on after results that the client ended early.
  EXPECT_EQ(run(*c, "OUTPUT \"on\"").lines, (std::vector<std::string>{"on"}));
  endSession(*c);
}

TEST_F(AgentParametersTest, StatusValuesAfterFind) {
  auto c = start();
  expectSessionStarted(*c);
  // The values the language shows after the same FIND, with the null
  // $Located sent as 0: FIND counts its members in $MemberCount too.
  ASSERT_EQ(run(*c, "FIND Emp WHERE dept = \"A\"").code, 0);
  EXPECT_EQ(run(*c, "OUTPUT $MemberCount, $SetCount, $Located, $LastErrCode, $LastErrLevel").lines,
            (std::vector<std::string>{right("2", 12) + " " + right("2", 12) + std::string(13, ' ') + right("0", 13) +
                                      right("0", 9)}));
  CallResult r = call(*c, "FIND Emp WHERE dept = \"A\"", block(3, 0, {}));
  EXPECT_EQ(std::vector<int32_t>(r.status, r.status + 5), (std::vector<int32_t>{2, 2, 0, 0, 0}));
  // Lines of the text are separated by NULs; the error of the first is the
  // last error when the second has run.
  r = call(*c, std::string("LET v1 = 3000000000\0OUTPUT 1", 28), block(1, 0, {}));
  EXPECT_EQ(r.lines, (std::vector<std::string>{right("1", 17)}));
  EXPECT_EQ(r.status[3], 5506);
  endSession(*c);
}

TEST_F(AgentParametersTest, ProcedureCompiledWithParametersRunsWithTheirNewValues) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(openArea(*c, "caller"), (std::vector<uint8_t>{0, 0, 0, 0}));
  std::vector<uint8_t> handle = compileCall(*c, "LET v1 = v1 + 1", block(3, 1, entry(1, 2, 1, 2, "v1", intList(0, 1))));
  EXPECT_EQ(handle, (std::vector<uint8_t>{'c', 'a', 'l', 'l', 'e', 'r', 1, 0, 0, 0}));
  // Compiling ran nothing and bound nothing.
  EXPECT_EQ(run(*c, "OUTPUT v1").lines, (std::vector<std::string>{""}));

  // The handle carries the parameter chain: v1 comes back as 8.
  ASSERT_TRUE(sendStored(*c, handle, block(3, 1, storedEntry(1, 2, 1, 2, "v1", intList(0, 7)))));
  CallResult r = results(*c);
  EXPECT_EQ(r.code, 0) << serverLog();
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.results, listResult(1, v1Id_, 8));

  // A block of one entry more, or of another kind, runs nothing: 8005.
  ASSERT_EQ(run(*c, "LET v1 = 100").code, 0);
  std::vector<uint8_t> two = cat(storedEntry(1, 2, 1, 2, "v1", intList(0, 7)), storedEntry(2, 2, 2, 2, "v2", intList(0, 7)));
  const std::vector<std::vector<uint8_t>> mismatches = {block(3, 2, two),
                                                        block(3, 1, storedEntry(1, 3, 1, 3, "v1", variable(7)))};
  for (const std::vector<uint8_t> &b : mismatches) {
    std::vector<uint8_t> refused;
    EXPECT_FALSE(sendStored(*c, handle, b, &refused));
    EXPECT_EQ(refused, status(8005, 1));
  }
  EXPECT_EQ(run(*c, "OUTPUT v1").lines, (std::vector<std::string>{right("100", 12)}));

  // A number never saved answers the block with 2502 and runs nothing;
  // a handle that names no user file is refused with the text.
  std::vector<uint8_t> refused;
  std::vector<uint8_t> missing = {'c', 'a', 'l', 'l', 'e', 'r', 9, 0, 0, 0};
  EXPECT_FALSE(sendStored(*c, missing, block(3, 1, storedEntry(1, 2, 1, 2, "v1", intList(0, 7))), &refused));
  EXPECT_EQ(refused, status(2502, 1));
  ASSERT_TRUE(c->sendRequest(56, ProtoWriter().i32(6).bytes("a/b", 3).bytes(std::string(3, '\0')).i32(-1).data()));
  expectReply(*c, status(-9999, 0), "a/b");
  EXPECT_EQ(run(*c, "OUTPUT v1").lines, (std::vector<std::string>{right("100", 12)}));
  endSession(*c);
}

TEST_F(AgentParametersTest, ProcedureOfSeveralStatementsRunsThemAllInOrder) {
  auto c = start();
  expectSessionStarted(*c);
  const std::string text("OUTPUT \"a\"\0LET v1 = 41\0OUTPUT (v1 + 1)\0OUTPUT \"b\"", 49);
  // What the text gives when it runs at once.
  std::vector<std::string> lines = {"a", right("42", 17), "b"};
  ASSERT_EQ(call(*c, text, block(1, 0, {})).lines, lines);
  ASSERT_EQ(run(*c, "LET v1 = 0").code, 0);

  ASSERT_EQ(openArea(*c, "multi"), (std::vector<uint8_t>{0, 0, 0, 0}));
  std::vector<uint8_t> handle = compileCall(*c, text, block(1, 0, {}));
  ASSERT_EQ(handle.size(), 9u);
  EXPECT_EQ(run(*c, "OUTPUT v1").lines, (std::vector<std::string>{right("0", 12)}));
  ASSERT_TRUE(sendStored(*c, handle, block(1, 0, {})));
  CallResult r = results(*c);
  EXPECT_EQ(r.lines, lines);
  EXPECT_EQ(r.code, 0);

  // Run by opcode 26, without parameters, the same statements in order.
  ProtoWriter w;
  w.i32(1).i32(-int32_t(handle.size())).bytes(handle.data(), handle.size()).i16(0);
  ASSERT_TRUE(c->sendRequest(26, w.data()));
  Outcome o = outcome(*c);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.lines, lines);
  endSession(*c);
}

}  // namespace
