// The nodes of SET XML ROWELEMENT (130), SET and RESET CONNECTOR (the two
// 129 nodes), CREATE MEMORY SET (127), SET OUTPUT to a Document (40 with
// option 65 or 73) and SET SEQUENCENUMBER ALL (134) against hand-built
// bytes, and the object kinds and values they refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/values/bytes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "parser_fixture.h"

namespace {

// Each test runs statement text through the parser fixture, then checks the 16-bit words of the
// dispatched node and follows the words that hold handles into the tree pool.
class XmlSetNodesTest : public ParserTest {
 protected:
  // The statement's node as dispatched (its first 64 bytes).
  Dispatched only(const std::string &text) {
    // Cleared first so that the count below concerns this statement alone; ConnectorNodes calls
    // this twice.
    dispatched().clear();
    reports().clear();
    EXPECT_EQ(run({text}), PRS_PARSED) << text;
    EXPECT_EQ(dispatched().size(), 1u) << text;
    // EXPECT does not stop the function, so an empty list must yield a default node here instead
    // of being indexed.
    return dispatched().empty() ? Dispatched{} : dispatched()[0];
  }
  // The 257-byte text a node word points at.
  static std::string text257(TreePoolHandle h) {
    const uint8_t *p = NDPeek(h, 257);
    if (!p) return "<none>";
    for (int i = 0; i < 257; ++i)
      if (p[i] == 0) {
        // After the first zero byte the rest must be zero too: for "Sock", bytes 4 to 256. A
        // marker text comes back otherwise, so the caller's comparison fails and shows why.
        for (int j = i; j < 257; ++j)
          if (p[j] != 0) return "<not padded>";
        return std::string(reinterpret_cast<const char *>(p), size_t(i));
      }
    return "<no end>";
  }
  // The NUL-terminated text a node word points at.
  static std::string text(TreePoolHandle h) {
    // The length is not known beforehand, so the bytes left at the handle bound the search for the
    // NUL.
    int room = NDRoom(h);
    const uint8_t *p = room > 0 ? NDPeek(h, room) : nullptr;
    std::string out;
    if (!p || !NDGetText(p, room, 0, out)) return "<none>";
    return out;
  }
};

TEST_F(XmlSetNodesTest, RowElementNode) {
  Dispatched d = only("set xml rowelement \"emp\"");
  EXPECT_EQ(d.word(0), 130);
  EXPECT_EQ(d.word(1), 511);
  EXPECT_EQ(d.word(2), 0);
  // The value: a text constant "emp".
  ConstNode c;
  // Node words can read as negative, so handles are cast through uint16_t first; 40000 would
  // otherwise arrive as -25536.
  ASSERT_EQ(NDLoad(TreePoolHandle(uint16_t(d.word(3))), c), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(NDConstData(c)), size_t(c.length)), "emp");
}

TEST_F(XmlSetNodesTest, ConnectorNodes) {
  // Defined first so that the statement can resolve Sock. The first node carries its path, the
  // second its name.
  document("Sock", "sock.path");
  Dispatched set = only("set connector document Sock to \"x\"");
  EXPECT_EQ(set.word(0), 129);
  EXPECT_EQ(set.word(2), 0);
  EXPECT_EQ(text257(TreePoolHandle(uint16_t(set.word(3)))), "sock.path");
  // The length of "sock.path"; the second node likewise holds 4 for "Sock".
  EXPECT_EQ(set.word(4), 9);
  TreePoolHandle second = TreePoolHandle(uint16_t(set.word(1)));
  // Ten bytes are five words, at offsets 0, 2, 4, 6 and 8.
  const uint8_t *p = NDPeek(second, 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BYTGet16LE(p), 129);
  EXPECT_NE(BYTGetU16LE(p + 2), 511);  // the value "x"
  EXPECT_EQ(BYTGet16LE(p + 4), 0);
  EXPECT_EQ(text257(BYTGetU16LE(p + 6)), "Sock");
  EXPECT_EQ(BYTGet16LE(p + 8), 4);

  Dispatched reset = only("reset connector document Sock");
  EXPECT_EQ(reset.word(0), 129);
  // Word 2 tells the two statements apart: 0 for SET, 1 for RESET.
  EXPECT_EQ(reset.word(2), 1);
  p = NDPeek(TreePoolHandle(uint16_t(reset.word(1))), 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BYTGet16LE(p), 129);
  EXPECT_EQ(BYTGetU16LE(p + 2), 511);
}

TEST_F(XmlSetNodesTest, MemorySetNode) {
  document("MemDoc", "mem.xml");
  Dispatched d = only("create memory set from MemDoc");
  EXPECT_EQ(d.word(0), 127);
  EXPECT_EQ(d.word(1), 511);
  EXPECT_EQ(d.word(2), 0);
  EXPECT_EQ(text257(TreePoolHandle(uint16_t(d.word(3)))), "MemDoc");
  EXPECT_EQ(d.word(4), 6);
}

TEST_F(XmlSetNodesTest, ObjectsOfTheWrongKindAndWrongValues) {
  // The first pair spells out its type because the element type of the list cannot be deduced from
  // bare braces.
  for (auto [text, code] : {std::pair<const char *, int>{"set connector document Emp to \"x\"", 7505},
                            {"reset connector document Emp", 7505},
                            {"create memory set from Emp", 7507},
                            {"set output Emp", 7505},
                            {"set output Emp append", 7505},
                            {"set currentset Emp", 7507},
                            {"set currentset PB", 7507},
                            {"initialize peruser PB", 7502},
                            {"set sequencenumber PB 1", 4815},
                            {"set sequencenumber all \"x\"", 4814}}) {
    SCOPED_TRACE(text);
    dispatched().clear();
    reports().clear();
    // Not run through only(), which expects a parsed statement and one node.
    run({text});
    EXPECT_TRUE(dispatched().empty());
    EXPECT_EQ(reportedCodes(), std::vector<int>{code});
  }
}

TEST_F(XmlSetNodesTest, OutputToDocumentNodes) {
  // APPEND adds 8 to the option: 65 + 8 = 73.
  for (auto [statement, option] : {std::pair<const char *, int>{"set output PB", 65}, {"set output PB append", 73}}) {
    SCOPED_TRACE(statement);
    Dispatched d = only(statement);
    EXPECT_EQ(d.word(0), 40);
    EXPECT_EQ(d.word(1), 511);
    EXPECT_EQ(d.word(2), option);
    EXPECT_EQ(text(TreePoolHandle(uint16_t(d.word(3)))), "\"pb.vak");
    EXPECT_EQ(d.word(4), 1);  // the root directory
  }
}

TEST_F(XmlSetNodesTest, SequenceNumberOfAllSlots) {
  Dispatched d = only("set sequencenumber all 5");
  EXPECT_EQ(d.word(0), 134);
  EXPECT_EQ(d.word(1), 511);
  EXPECT_EQ(d.word(2), -1);
  EXPECT_NE(uint16_t(d.word(3)), 511);  // the value 5
  EXPECT_EQ(d.word(4), 0);
}

TEST_F(XmlSetNodesTest, SessionWithoutGroupWritesNoDocument) {
  // Set before the run: the same statement is accepted in OutputToDocumentNodes and is refused
  // here because of the group.
  TRCurrentContext()->group = 255;
  dispatched().clear();
  reports().clear();
  run({"set output PB"});
  EXPECT_TRUE(dispatched().empty());
  EXPECT_EQ(reportedCodes(), std::vector<int>{9979});
}

}  // namespace
