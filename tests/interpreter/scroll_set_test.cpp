// Code 14 on hand-built nodes over a named set of 5 members shown in 3
// rows: each move's answer (the members left or -1 at an end), where the
// current member stands when the nested chain runs, and the sets that
// make it do nothing.
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/dml/dml_handlers.h"
#include "compiler/nodes/session_nodes.h"
#include "interpreter/scroll_set.h"
#include "set_fixture.h"

namespace {

class ScrollSetTest : public xs_fixture::SetTest {
 protected:
  // Where the current member stood each time the nested chain ran.
  static std::vector<int32_t> &shown() {
    static std::vector<int32_t> list;
    return list;
  }
  void SetUp() override {
    SetTest::SetUp();
    shown().clear();
    // Code 54 does nothing: here it notes the current member of S.
    XSTestReplaceHandler(XS_RUN_EDITOR, [](TreePoolHandle, TreePoolHandle *) -> int16_t {
      int16_t rc = 0;
      SetEntry *e = XSSetFindName("S", &rc);
      shown().push_back(e ? e->currentMember : -99);
      return XS_GROUP1;
    });
  }
  void TearDown() override {
    XSTestReplaceHandler(XS_RUN_EDITOR, nullptr);
    SetTest::TearDown();
  }
  static void namedSet(const char *name, int32_t lastMember) {
    SetEntry s;
    s.kind = XS_ENTRY_SET;
    s.keyLength = uint8_t(std::string(name).size());
    std::memcpy(s.key, name, s.keyLength);
    s.lastMember = lastMember;
    int16_t rc = 0;
    ASSERT_NE(XSSetEnter(s, &rc), nullptr);
  }
  static int32_t current(const char *name) {
    int16_t rc = 0;
    SetEntry *e = XSSetFindName(name, &rc);
    return e ? e->currentMember : -99;
  }
  // Code 14 with the move (count for NEXT and PREVIOUS) over the set in
  // `rows` rows; the answer, or -99 without one.
  static int32_t scroll(int16_t code, const char *name, int16_t rows = 3, int32_t count = 1) {
    CursorNode move;
    move.code = code;
    move.count = NDNewConstant(EK_CONST, VAL_LONGINT, &count, 4, 0);
    move.name = name;
    const int16_t show[4] = {XS_RUN_EDITOR, int16_t(TR_NULL_HANDLE), 0, 0};
    uint8_t node[XS_SCROLL_NODE_BYTES];
    BYTPut16LE(node, 14);
    BYTPut16LE(node + 2, TR_NULL_HANDLE);
    BYTPut16LE(node + 4, NDNew(move));
    BYTPut16LE(node + 6, uint16_t(rows));
    BYTPut16LE(node + 8, TRAllocCopy(show, sizeof show));
    TreePoolHandle out = 0;
    XSExec(TRAllocCopy(node, XS_SCROLL_NODE_BYTES), &out);
    const uint8_t *p = NDPeek(out, XS_SCROLL_ANSWER_BYTES);
    return p ? int32_t(BYTGet32LE(p)) : -99;
  }
};

TEST_F(ScrollSetTest, MovesGiveTheMembersLeftOrTheEnd) {
  namedSet("S", 4);  // 5 members
  struct Step {
    int16_t code;
    int32_t count;
    int32_t answer, position;
  } steps[] = {
      {XS_TOP, 1, -1, 0},       // at the top already
      {XS_NEXT, 1, 4, 1},       // members 1 to 4 left
      {XS_NEXT, 1, 3, 2},       // 3 left: they fill the rows
      {XS_NEXT, 1, -1, 2},      // the end: held where 3 rows stay filled
      {XS_PREVIOUS, 1, 4, 1},
      {XS_PREVIOUS, 1, 5, 0},
      {XS_PREVIOUS, 1, -1, 0},  // at the top already
      {XS_BOTTOM, 1, 3, 2},     // 5 left before the move: no end, shown from 2
      {XS_BOTTOM, 1, -1, 2},
      {XS_NEXT, 0, 3, 2},       // NEXT 0 never reaches the end
      {XS_TOP, 1, 5, 0},
      {XS_NEXT, 9, 3, 2},
  };
  int i = 0;
  for (const Step &s : steps) {
    EXPECT_EQ(scroll(s.code, "S", 3, s.count), s.answer) << "step " << i;
    EXPECT_EQ(current("S"), s.position) << "step " << i;
    ++i;
  }
  // The nested chain ran once per move, after the set was positioned.
  std::vector<int32_t> positions;
  for (const Step &s : steps) positions.push_back(s.position);
  EXPECT_EQ(shown(), positions);
}

TEST_F(ScrollSetTest, FewerMembersThanRowsShowFromTheFirst) {
  namedSet("S", 1);  // 2 members in 3 rows
  EXPECT_EQ(scroll(XS_BOTTOM, "S"), -1);
  EXPECT_EQ(current("S"), 0);
  EXPECT_EQ(scroll(XS_NEXT, "S"), -1);
  EXPECT_EQ(current("S"), 0);
}

TEST_F(ScrollSetTest, MissingOrEmptySetDoesNothing) {
  namedSet("S", -1);
  EXPECT_EQ(scroll(XS_NEXT, "S"), -99);
  EXPECT_EQ(scroll(XS_NEXT, "Nope"), -99);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(ctx()->errorCode, 0);
}

}  // namespace
