// Parameters of remote calls in this process: the chunked text of request
// 50, parameter blocks of request 54 built by hand (their bindings in the set
// table, the kind-4 name tree, the caller's settings, the refused fields),
// the results message byte for byte and in parts, and the tree-pool chain
// of a procedure compiled with parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "client_socket_fixture.h"
#include "vakdbagent/output_blocks.h"
#include "interpreter/output_settings.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/request_state.h"
#include "interpreter/sets/set_table.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/tree_pool.h"

namespace {

// One entry of a hand-built block: marker, value type, number, kind, name,
// then the raw bytes of its value record (and rows).
struct Entry {
  int16_t type;
  int32_t number;
  int16_t kind;
  std::string name;
  std::vector<uint8_t> value;
};

// A value list record: kind, key length, int32 number, int32 rows flag,
// element length, row count, type, decimals.
std::vector<uint8_t> valueList(int32_t number, bool rows, int16_t length, int16_t count, uint8_t type) {
  ProtoWriter w;
  uint8_t head[2] = {2, 4};
  w.bytes(head, 2).i32(number).i32(rows ? 1 : 0).i16(length).i16(count);
  uint8_t tail[2] = {type, 0};
  w.bytes(tail, 2);
  return w.data();
}

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A set record: kind 1, key length, 18 name bytes, item count, first block,
// first offset, last member, current position, signature A, storage place,
// signature B, saved read index, server marker, member size.
std::vector<uint8_t> setRecord(int16_t items, int32_t last, int16_t memberSize, int16_t offset = 0) {
  ProtoWriter w;
  uint8_t head[20] = {1, 2, 'S', '1'};
  w.bytes(head, 20).i16(items).i32(3).i16(offset).i32(last).i32(0).i32(77).i16(1).i32(0).i32(0).i16(0).i16(memberSize);
  return w.data();
}

class ParametersTest : public ClientSocketTest {
 protected:
  ParametersTest() {
    TRInitPool();
    reset();
  }
  ~ParametersTest() override { reset(); }
  static void reset() {
    XSSetTableClear();
    VSVParams().entries.clear();
    VSVParams().callKind = 0;
    VSVRestoreOwnSettings();
    SYMFreeTree(&VSVParams().kind4Names);
    VSVSetOutputMode(false);
    VSVCaptureTerminal(false);
    VSVResetRequest();
    XSSettings().headings = true;
  }

  static std::vector<uint8_t> block(int16_t callKind, const std::vector<Entry> &entries,
                                    const std::vector<uint8_t> &settings = {}) {
    ProtoWriter w;
    w.i16(callKind).i32(settings.empty() ? 0 : 344);
    w.bytes(settings.data(), settings.size());
    w.i16(int16_t(entries.size()));
    int16_t marker = 1;
    for (const Entry &e : entries) {
      w.i16(marker++).i16(e.type).i32(e.number).i16(e.kind).str(e.name);
      w.bytes(e.value.data(), e.value.size());
    }
    return w.data();
  }
  // The settings group: six int16, delimiter, headings, pause, 18 bytes null
  // text, 3 message switches, 7 switches, 18 + 2 + 5 bytes, 2 switch bytes.
  static std::vector<uint8_t> settings(int16_t pageLength, bool headings) {
    ProtoWriter w;
    w.i16(pageLength).i16(80).i16(0).i16(1).i16(256).i16(-1);
    uint8_t bytes[3 + 18 + 3 + 7 + 18 + 2 + 5 + 2] = {};
    bytes[0] = ',';
    bytes[1] = headings ? 1 : 0;
    for (int i = 21; i < 24; ++i) bytes[i] = 1;  // the message switches
    bytes[26] = bytes[29] = bytes[30] = 1;         // change hooks, required fields, escapes
    w.bytes(bytes, sizeof bytes);
    return w.data();
  }
  // Request 54 with the block, served by the loop, which the session's end
  // then leaves; the block's status reply.
  std::vector<uint8_t> parameters(const std::vector<uint8_t> &body) {
    sendRequest(OP_PARAMETERS, body);
    sendRequest(OP_END_SESSION);
    EXPECT_EQ(VSVDispatchRequests(), nullptr);
    return readMessage();
  }
  static std::vector<uint8_t> status(int code, int cls) {
    ProtoWriter w;
    w.i32(12).i16(int16_t(code)).i16(int16_t(cls)).i32(0);
    return w.data();
  }
};

TEST_F(ParametersTest, TextInThreeChunksThenBlockAndOneMessageMore) {
  ProtoWriter first;
  first.i16(OP_PARAM_CALL).i32(7).bytes("OUTPUT ").i32(2).bytes(" \"").i32(0);
  send(first.data());
  send(ProtoWriter().i32(2).bytes("x\"").i32(-1).data());
  send(ProtoWriter().i16(12345).i16(1).i32(0).i16(0).data());
  send(ProtoWriter().i16(77).data());
  const char *text = VSVDispatchRequests();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "OUTPUT  \"x\"");
  EXPECT_EQ(VSVParamTextLength(), 11);
  EXPECT_TRUE(VSVIsParameterMode());
  EXPECT_FALSE(VSVIsBatchedReply());
  EXPECT_TRUE(VSVIsTerminalCaptured());  // call kind 1
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0, 0, 0, 1}));  // once, for the 0
  EXPECT_EQ(readMessage(), status(0, 1));                     // the text is complete
  EXPECT_EQ(readMessage(), status(0, 1));                     // the block
  EXPECT_TRUE(nothingPending());
  EXPECT_TRUE(VSVParams().entries.empty());
}

TEST_F(ParametersTest, UnreadableTextAnswersMinus9999AndRunsNothing) {
  ProtoWriter w;
  w.i16(OP_PARAM_CALL).i32(50).bytes("short");
  send(w.data());
  sendRequest(OP_PARAM_CALL, ProtoWriter().i32(-7).data());
  // Handles that name no user file: a name with '/', one under 5 bytes.
  sendRequest(OP_PARAM_STORED, ProtoWriter().i32(6).bytes(std::string("a/\1\0\0\0", 6)).i32(-1).data());
  sendRequest(OP_PARAM_STORED, ProtoWriter().i32(4).bytes(std::string("a\1\0\0", 4)).i32(-1).data());
  sendRequest(OP_END_SESSION);
  EXPECT_EQ(VSVDispatchRequests(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(readMessage(), status(-9999, 0)) << i;
  EXPECT_TRUE(nothingPending());
}

TEST_F(ParametersTest, CallKindTwoCapturesNothingAndCompileRequestWithoutAreaIsRefused) {
  ProtoWriter w;
  w.i16(OP_PARAM_COMPILE).i32(1).bytes("x").i32(-1);
  send(w.data());
  send(cat(ProtoWriter().i16(0).data(), block(2, {{0, 32250, PAR_KIND_NUMBERED_LIST, "p1", {}}})));
  send(ProtoWriter().i16(0).data());
  sendRequest(OP_END_SESSION);
  int32_t counter = VSVRequestState().procedureCounter;
  EXPECT_EQ(VSVDispatchRequests(), nullptr);
  EXPECT_FALSE(VSVIsTerminalCaptured());
  EXPECT_EQ(VSVRequestState().procedureCounter, counter + 1);
  // A compile request names its kind-4 entries but binds nothing.
  NameTreeNode *node = nullptr;
  ASSERT_EQ(SYMFind("p1", VSVParams().kind4Names, &node), 0);
  EXPECT_EQ(node->value, 51u);
  EXPECT_EQ(readMessage(), status(0, 1));
  EXPECT_EQ(readMessage(), status(0, 1));
  // Without an open compile area nothing runs: a batched reply of -9999
  // with an empty handle.
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0xD8, 0xF1, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(nothingPending());
}

TEST_F(ParametersTest, KindFourNamesAndKeys) {
  std::vector<uint8_t> row = {1, 0, 0, 0, 9};
  std::vector<Entry> entries = {
      {4, 32250, PAR_KIND_NUMBERED_LIST, "a", cat(valueList(32250, true, 4, 1, 5), row)},
      {4, 32105, PAR_KIND_NUMBERED_LIST, "b", cat(valueList(32105, true, 4, 1, 5), row)},
  };
  for (int16_t callKind : {int16_t(3), int16_t(95)}) {
    SCOPED_TRACE(callKind);
    EXPECT_EQ(parameters(block(callKind, entries)), status(0, 1));
    NameTreeNode *node = nullptr;
    ASSERT_EQ(SYMFind("a", VSVParams().kind4Names, &node), 0);
    EXPECT_EQ(node->value, 51u);
    ASSERT_EQ(SYMFind("b", VSVParams().kind4Names, &node), 0);
    EXPECT_EQ(node->value, 6u);
    int32_t shift = callKind == 95 ? 100 : 0;
    int16_t rc = 0;
    SetEntry *e = XSSetFindNumber(XS_ENTRY_VARIABLE, 32250 - shift, &rc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 5);
    EXPECT_EQ(e->elementCount, 1);
    const uint8_t *slot = XSVarElement(e, 0);
    EXPECT_EQ(slot[0], 1);
    EXPECT_EQ(BYTGet32LE(slot + 1), 9u);
    EXPECT_NE(XSSetFindNumber(XS_ENTRY_VARIABLE, 32105 - shift, &rc), nullptr);
    XSSetTableClear();
  }
}

TEST_F(ParametersTest, BindingsOfEachKindAndRemoval) {
  // A set of that name exists: only its counts change.
  SetEntry s;
  s.kind = XS_ENTRY_SET;
  s.keyLength = 2;
  std::memcpy(s.key, "S1", 2);
  s.itemCount = 1;
  s.addressLengths[0] = 8;
  int16_t rc = 0;
  ASSERT_NE(XSSetEnter(s, &rc), nullptr);
  // Storage under number 5 goes when the caller sends no value for it.
  ASSERT_NE(XSVarStorageNew(5, 5, 4, 0, 1, &rc), nullptr);
  std::vector<uint8_t> text = {1, 0, 3, 'a', 'b', 'c', 2, 0, 0};
  std::vector<Entry> entries = {
      {1, 0, PAR_KIND_SET, "S1", setRecord(1, 4, 12)},
      {1, 0, PAR_KIND_SET, "S2", setRecord(2, -1, 0)},
      {4, 40, PAR_KIND_NUMBERED_LIST, "t", cat(valueList(40, true, 10, 2, 33), text)},
      {0, 5, PAR_KIND_NUMBERED_LIST, "gone", {}},
  };
  ASSERT_EQ(parameters(block(3, entries)), status(0, 1));
  SetEntry *one = XSSetFindName("S1", &rc);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->lastMember, 4);
  EXPECT_EQ(one->memberSize, 12);
  EXPECT_EQ(one->signatureA, 77);
  EXPECT_EQ(one->addressLengths[0], 8);  // never sent, kept
  EXPECT_EQ(one->received, 1);
  SetEntry *two = XSSetFindName("S2", &rc);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->itemCount, 2);
  EXPECT_EQ(two->lastMember, -1);
  EXPECT_EQ(two->firstBlock, 3);
  SetEntry *list = XSSetFindNumber(XS_ENTRY_VARIABLE, 40, &rc);
  ASSERT_NE(list, nullptr);
  const uint8_t *row = XSVarElement(list, 0);
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(BYTGet16LE(row + 1), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(row + 3), 3), "abc");
  EXPECT_EQ(XSVarElement(list, 1)[0], 2);
  EXPECT_EQ(XSSetFindNumber(XS_ENTRY_VARIABLE, 5, &rc), nullptr);
  EXPECT_EQ(VSVParams().entries.size(), 4u);
}

TEST_F(ParametersTest, RefusedFieldsGive9264AndBindNothing) {
  std::vector<uint8_t> intRow = {1, 0, 0, 0, 7};
  struct Case {
    const char *what;
    std::vector<uint8_t> body;
  };
  auto one = [](const Entry &e) { return block(3, {{4, 1, 4, "ok", cat(valueList(1, true, 4, 1, 5), {1, 0, 0, 0, 1})}, e}); };
  ProtoWriter negative;
  negative.i16(3).i32(0).i16(-1);
  const Case cases[] = {
      {"name of 21 bytes", one({4, 2, 4, std::string(21, 'n'), cat(valueList(2, true, 4, 1, 5), intRow)})},
      {"negative entry count", negative.data()},
      {"value type 5", one({5, 2, 4, "v", cat(valueList(2, true, 4, 1, 5), intRow)})},
      {"kind 0", one({0, 2, 0, "v", {}})},
      {"kind 5", one({0, 2, 5, "v", {}})},
      {"value type of another kind", one({3, 2, 4, "v", cat(valueList(2, true, 4, 1, 5), intRow)})},
      {"rows beyond the message", one({4, 2, 4, "v", cat(valueList(2, true, 4, 3, 5), intRow)})},
      {"counted row longer than its element", one({4, 2, 4, "v", cat(valueList(2, true, 2, 1, 33), {1, 0, 3, 'a', 'b', 'c'})})},
      {"int32 rows of 2 bytes", one({4, 2, 4, "v", cat(valueList(2, true, 2, 1, 5), intRow)})},
      {"negative row count", one({4, 2, 4, "v", valueList(2, false, 4, -1, 5)})},
      {"set member size beyond a block", one({1, 0, 1, "S9", setRecord(1, 0, 1025)})},
      {"set offset negative", one({1, 0, 1, "S9", setRecord(1, 0, 8, -8)})},
      {"block ends inside an entry", cat(one({4, 2, 4, "v", valueList(2, true, 4, 1, 5)}), {})},
      {"page length 0 in the settings", block(3, {}, settings(0, true))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parameters(c.body), status(9264, 1));
    EXPECT_EQ(XSSetTableCount(XS_ENTRY_VARIABLE), 0);
    EXPECT_EQ(XSSetTableCount(XS_ENTRY_SET), 0);
    EXPECT_TRUE(XSSettings().headings);
    EXPECT_FALSE(VSVParams().settingsReceived);
  }
}

TEST_F(ParametersTest, BlockGoesOnInTheNextMessageAfterMarkerMinusOne) {
  std::vector<uint8_t> row = {1, 0, 0, 0, 3};
  ProtoWriter w;
  w.i16(3).i32(0).i16(2).i16(1).i16(4).i32(11).i16(4).str("a");
  std::vector<uint8_t> body = cat(w.data(), cat(valueList(11, true, 4, 1, 5), row));
  body = cat(body, ProtoWriter().i16(-1).data());
  ProtoWriter rest;
  rest.i16(999).i16(2).i16(4).i32(12).i16(4).str("b");
  sendRequest(OP_PARAMETERS, body);
  send(cat(rest.data(), cat(valueList(12, true, 4, 1, 5), row)));
  sendRequest(OP_END_SESSION);
  EXPECT_EQ(VSVDispatchRequests(), nullptr);
  EXPECT_EQ(readMessage(), status(0, 1));  // the marker
  EXPECT_EQ(readMessage(), status(0, 1));  // the block
  int16_t rc = 0;
  EXPECT_NE(XSSetFindNumber(XS_ENTRY_VARIABLE, 11, &rc), nullptr);
  EXPECT_NE(XSSetFindNumber(XS_ENTRY_VARIABLE, 12, &rc), nullptr);
}

TEST_F(ParametersTest, CallersSettingsUntilTheResultsAndNeverAfterAFailedBlock) {
  ASSERT_EQ(parameters(block(3, {}, settings(40, false))), status(0, 1));
  EXPECT_FALSE(XSSettings().headings);
  EXPECT_EQ(XSSettings().pageLength, 40);
  EXPECT_EQ(XSSettings().delimiter, ',');
  EXPECT_EQ(VSVSendParamResults(0, 0), 0);
  readMessage();
  EXPECT_TRUE(XSSettings().headings);
  EXPECT_EQ(XSSettings().pageLength, 24);
  // Read, then the block fails further on: the agent's own come back.
  std::vector<uint8_t> failing = block(3, {{5, 1, 4, "x", {}}}, settings(40, false));
  EXPECT_EQ(parameters(failing), status(9264, 1));
  EXPECT_TRUE(XSSettings().headings);
  EXPECT_EQ(XSSettings().pageLength, 24);
}

TEST_F(ParametersTest, ResultsMessageBytes) {
  EVInitSysVars();
  EVSetCellInt32(SV_MEMBER_COUNT, 1);
  EVSetCellInt32(SV_SET_COUNT, 2);
  EVSetCellNull(SV_LOCATED);
  EVSetCellInt32(SV_LAST_ERR_CODE, 258);
  EVSetCellInt16(SV_LAST_ERR_LEVEL, 3);
  int16_t rc = 0;
  SetEntry *list = XSVarStorageNew(0x10005, 5, 4, 0, 1, &rc);
  ASSERT_NE(list, nullptr);
  uint8_t *slot = XSVarElement(list, 0);
  slot[0] = 1;
  BYTPut32LE(slot + 1, 8);
  SetEntry numbered;
  numbered.kind = XS_ENTRY_NUMBERED;
  numbered.keyLength = 4;
  XSSetNumberKey(7, numbered.key);
  numbered.numberedId = 0x10005;
  numbered.numberedValue = 42;
  ASSERT_NE(XSSetEnter(numbered, &rc), nullptr);
  SetEntry set;
  set.keyLength = 2;
  std::memcpy(set.key, "S1", 2);
  set.itemCount = 1;
  set.firstBlock = 1;
  set.lastMember = 1;
  set.memberSize = 12;
  ASSERT_NE(XSSetEnter(set, &rc), nullptr);
  auto entry = [](int16_t kind, int32_t value, int32_t number, const char *name) {
    ParamEntry e;
    e.kind = kind;
    e.value = value;
    e.number = number;
    e.nameLength = int16_t(std::strlen(name));
    std::strcpy(e.name, name);
    return e;
  };
  VSVParams().entries = {entry(2, 0x10005, 1, "v1"), entry(3, 0x10005, 7, "v1"), entry(1, 0, 0, "S1"),
                         entry(4, 99, 99, "none")};
  ASSERT_EQ(VSVSendResults(4, 2), 0);
  std::vector<uint8_t> expected = bytes({
      0, 0, 0, 0,                                   // length, filled below
      0, 4, 0, 2, 0, 53, 0, 0, 0, 4, 0, 0, 0, 4,    // code, class, 53, count twice
      0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 2, 0, 3,  // the five status values
      0, 0, 0, 1, 0, 2,                             // entry 1: kind 2
      2, 4, 0, 1, 0, 5, 0, 0, 0, 1, 0, 4, 0, 1, 5, 0,  // its value list
      0, 1, 1, 0, 0, 0, 8,                          // rows flag, the row
      0, 0, 0, 2, 0, 3, 3, 4, 0, 1, 0, 5, 0, 42,    // entry 2: kind 3
      0, 0, 0, 3, 0, 1, 1, 2, 'S', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // entry 3: the set
      0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12,
      0, 0, 0, 4, 0, 0,                             // entry 4: nothing under its key
  });
  BYTPut32BE(expected.data(), uint32_t(expected.size()));
  EXPECT_EQ(readMessage(), expected);
}

TEST_F(ParametersTest, ResultsPastTenThousandBytesGoInParts) {
  std::vector<ParamEntry> many(2000);
  for (ParamEntry &e : many) e.kind = PAR_KIND_VARIABLE;
  VSVParams().entries = many;
  // Each entry takes 6 bytes: the first part ends after the entry that took
  // it past 10,000 bytes.
  sendAnswer(0);
  ASSERT_EQ(VSVSendResults(0, 0), 0);
  std::vector<uint8_t> first = readMessage();
  int entriesFirst = (10000 - 36) / 6 + 1;
  ASSERT_EQ(first.size(), size_t(36 + 6 * entriesFirst + 4));
  EXPECT_EQ(BYTGet32BE(first.data() + first.size() - 4), 0xFFFFFFFFu);
  std::vector<uint8_t> second = readMessage();
  ASSERT_EQ(second.size(), size_t(4 + 6 * (2000 - entriesFirst)));
  EXPECT_EQ(BYTGet32BE(second.data() + 4), uint32_t(entriesFirst + 1));
  // An answer of 1 ends the results after the first part.
  sendAnswer(1);
  ASSERT_EQ(VSVSendResults(0, 0), 0);
  EXPECT_EQ(readMessage().size(), first.size());
  EXPECT_TRUE(nothingPending());
}

TEST_F(ParametersTest, ChainInTheTreePoolByteForByte) {
  ParamEntry a;
  a.kind = 2;
  a.value = 0x10005;
  a.number = 1;
  a.nameLength = 2;
  std::strcpy(a.name, "v1");
  ParamEntry b;
  b.kind = 4;
  b.value = b.number = 32250;
  b.nameLength = 0;
  VSVParams().entries = {a, b};
  ASSERT_EQ(VSVParamsToTreePool(), 0);
  TreePoolHandle first = TRCurrentContext()->paramChain;
  ASSERT_NE(first, TR_NULL_HANDLE);
  const uint8_t *r = static_cast<const uint8_t *>(TRHandleToPtr(first));
  TreePoolHandle second = TreePoolHandle(BYTGet16LE(r + 8));
  std::vector<uint8_t> one(r, r + 17);
  std::vector<uint8_t> expectedOne = bytes({5, 0, 1, 0, 1, 0, 0, 0, 0, 0, 2, 0, 2, 0, 'v', '1', 0});
  BYTPut16LE(expectedOne.data() + 8, second);
  EXPECT_EQ(one, expectedOne);
  const uint8_t *s = static_cast<const uint8_t *>(TRHandleToPtr(second));
  EXPECT_EQ(std::vector<uint8_t>(s, s + 15), bytes({0xFA, 0x7D, 0, 0, 0xFA, 0x7D, 0, 0, 0xFF, 1, 4, 0, 0, 0, 0}));
  // Read back against as many entries, and against one more or one less.
  VSVParams().entries.assign(2, ParamEntry{});
  ASSERT_EQ(VSVParamsFromTreePool(), 0);
  EXPECT_EQ(VSVParams().entries[0].value, 0x10005);
  EXPECT_STREQ(VSVParams().entries[0].name, "v1");
  EXPECT_EQ(VSVParams().entries[1].number, 32250);
  VSVParams().entries.assign(3, ParamEntry{});
  EXPECT_EQ(VSVParamsFromTreePool(), PAR_ERR_MISMATCH);
  VSVParams().entries.assign(1, ParamEntry{});
  EXPECT_EQ(VSVParamsFromTreePool(), PAR_ERR_MISMATCH);
}

TEST_F(ParametersTest, ChainInAFullPoolGives9265) {
  for (int size : {4000, 512, 64, 8})
    while (TRAlloc(1, size, &TRCurrentPool()->front1) != TR_NULL_HANDLE) {
    }
  ParamEntry a;
  a.kind = 1;
  VSVParams().entries = {a};
  EXPECT_EQ(VSVParamsToTreePool(), EC_NO_OUTPUT_MEMORY);
  TRInitPool();
}

}  // namespace
