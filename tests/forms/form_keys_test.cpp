// The form key table of statement 162 and the scroll steps of attached
// event code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "field_attributes_fixture.h"
#include "forms/cache/definition_cache.h"
#include "forms/keys/attached_code.h"
#include "forms/keys/key_table.h"
#include "forms/windows/window_input.h"
#include "runtime/memory/allocator.h"

namespace {

// Builds key table statements as raw nodes in the tree pool, so that FMBuildKeyTable can be tried
// without compiling any source. The tests then ask for a key's kind, the scroll step of a kind,
// and the attaching of event code to a cached form.
class FormKeysTest : public FieldAttributesTest {
 protected:
  // A statement 162 of the pairs {key code, action key name}, chained as
  // the compiler chains them (the newest first).
  static TreePoolHandle keyTable(const std::vector<std::pair<int, std::string>> &pairs) {
    // The first pair written ends the chain, so its previous link is null.
    TreePoolHandle chain = TR_NULL_HANDLE;
    for (const auto &[key, action] : pairs) {
      uint8_t item[KeyItemNode::kSize] = {};
      BYTPut16LE(item, XS_SCROLL_KEYS);
      BYTPut16LE(item + KeyItemNode::kPrevious, chain);
      BYTPut16LE(item + KeyItemNode::kOperand, CMPTextNode(action.c_str(), int(action.size())));
      BYTPut16LE(item + KeyItemNode::kKey, uint16_t(key));
      // The pool takes a copy, so the local buffer can be reused for the next pair. For pairs A
      // and B the end node leads to B, B to A, and A to null; the builder has to turn this round
      // to store the order written.
      chain = TRAllocCopy(item, KeyItemNode::kSize);
    }
    uint8_t end[KeyEndNode::kSize] = {};
    BYTPut16LE(end, XS_SCROLL_KEYS);
    BYTPut16LE(end + KeyEndNode::kChain, chain);
    return TRAllocCopy(end, KeyEndNode::kSize);
  }
};

TEST_F(FormKeysTest, ATableOfAHundredPairsIsAcceptedAndOneMoreKeepsTheHundred) {
  FMAllocFieldTable(1, false, false);
  std::vector<std::pair<int, std::string>> pairs;
  // Even positions get JUMPUP, kind 12, and odd ones PAGEDOWN, kind 7.
  for (int i = 0; i < FM_KEY_TABLE_SIZE; ++i) pairs.push_back({WMK_F11 + i, i % 2 ? "PAGEDOWN" : "JUMPUP"});
  EXPECT_EQ(FMBuildKeyTable(keyTable(pairs)), 0);
  // A reference into the live state, so it also shows what the second build leaves.
  const FormKeyTable &t = FMLive()->keyTable;
  ASSERT_EQ(t.count, FM_KEY_TABLE_SIZE);
  EXPECT_EQ(t.pairs[0].key, WMK_F11) << "in the order written";
  EXPECT_EQ(t.pairs[0].kind, 12);
  EXPECT_EQ(t.pairs[1].kind, 7);
  // Written last, this pair is the head of the chain and is met first, yet it is the one that has
  // to be dropped.
  pairs.push_back({WMK_F1, "HOME"});
  EXPECT_EQ(FMBuildKeyTable(keyTable(pairs)), FM_ERR_KEY_TABLE);
  EXPECT_EQ(t.count, FM_KEY_TABLE_SIZE);
  EXPECT_EQ(FMKeyCategory(WMK_F1), FM_SCROLL_FIRST) << "the 101st pair is not kept";
  EXPECT_EQ(FMKeyCategory(WMK_F11 + 1), 7);
}

TEST_F(FormKeysTest, EachActionKeyHasItsKindAndOtherKeysTheFirst) {
  FMAllocFieldTable(1, false, false);
  // TABFORWARD and F7 stand for names without a scroll movement of their own; both give kind 1.
  struct Case {
    const char *action;
    int kind;
  } cases[] = {{"LEFT", 2},   {"RIGHT", 3},     {"UP", 4},         {"DOWN", 5},        {"PAGEUP", 6},
               {"PAGEDOWN", 7}, {"HOME", 8},     {"END", 9},        {"JUMPLEFT", 10},   {"JUMPRIGHT", 11},
               {"JUMPUP", 12}, {"JUMPDOWN", 13}, {"TABFORWARD", 1}, {"F7", 1}};
  std::vector<std::pair<int, std::string>> pairs;
  // Consecutive key codes from WMK_F1 give each action a key of its own.
  for (size_t i = 0; i < std::size(cases); ++i) pairs.push_back({WMK_F1 + int(i), cases[i].action});
  ASSERT_EQ(FMBuildKeyTable(keyTable(pairs)), 0);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(FMKeyCategory(WMK_F1 + int(i)), cases[i].kind) << cases[i].action;
  EXPECT_EQ(FMKeyCategory(WMK_ENTER), FM_SCROLL_FIRST) << "a key not in the table";
  // The second argument is the answer for a key that is no scroll key: JUMPDOWN gives its own kind
  // 13 and ignores the 1, ENTER gives back the 99.
  EXPECT_EQ(FMScrollKind(WMK_JUMPDOWN, 1), 13);
  EXPECT_EQ(FMScrollKind(WMK_ENTER, 99), 99);
}

TEST_F(FormKeysTest, TheScrollStepOfEachKindFollowsTheComponentsLinesAndPage) {
  // Ten down by four across makes a page of 40.
  UICacheEntry e;
  e.down = 10;
  e.across = 4;
  e.layout = 'R';  // a line is the 4 across
  // In layout R kinds 4 and 5 move one line of 4, and 6 and 7 the page of 40. Kinds 10 and 11 move
  // a quarter page, 10, cut to whole lines of 4, so 8; kinds 12 and 13 move half a page, 20, which
  // is already five whole lines. Top, bottom and the kinds without a step carry amount 0.
  struct Case {
    int kind;
    int16_t direction;
    int amount;
  } cases[] = {
      {1, FM_MOVE_NEXT, 0},      {2, FM_MOVE_PREVIOUS, 1}, {3, FM_MOVE_NEXT, 1},      {4, FM_MOVE_PREVIOUS, 4},
      {5, FM_MOVE_NEXT, 4},      {6, FM_MOVE_PREVIOUS, 40}, {7, FM_MOVE_NEXT, 40},    {8, FM_MOVE_TOP, 0},
      {9, FM_MOVE_BOTTOM, 0},    {10, FM_MOVE_PREVIOUS, 8}, {11, FM_MOVE_NEXT, 8},    {12, FM_MOVE_PREVIOUS, 20},
      {13, FM_MOVE_NEXT, 20},    {0, FM_MOVE_NEXT, 0},
  };
  for (const Case &c : cases) {
    const ScrollStep s = FMScrollStep(e, c.kind);
    EXPECT_EQ(s.direction, c.direction) << c.kind;
    EXPECT_EQ(s.amount, c.amount) << c.kind;
  }
  // Layout "C" counts a line down: a quarter of 40 in lines of 10 is 10.
  e.layout = 'C';
  EXPECT_EQ(FMScrollStep(e, 11).amount, 10);
  EXPECT_EQ(FMScrollStep(e, 4).amount, 10);
}

TEST_F(FormKeysTest, AttachingNeedsTheFormOpenAtTheCurrentLevelAndTheCodeGoesWithTheEntry) {
  UICacheEntry *e = component(7, {AttrField{}}, 3);
  open({e});
  uint8_t n[FormFromSetNode::kSize] = {};
  BYTPut16LE(n, XS_FORM_FROM_SET);
  // Form 8 is not open, only 7 is, so the attach is refused and the entry stays without code.
  BYTPut32LE(n + FormFromSetNode::kForm, 8);
  BYTPut16LE(n + FormFromSetNode::kMove, TR_NULL_HANDLE);
  BYTPut16LE(n + FormFromSetNode::kChange, TR_NULL_HANDLE);
  EXPECT_EQ(FMAttachEventCode(TRAllocCopy(n, sizeof n)), FM_ERR_OUTSIDE);
  EXPECT_EQ(e->eventCode, nullptr);
  // Of form 7 the pages are kept (the move is missing here: nothing runs).
  BYTPut32LE(n + FormFromSetNode::kForm, 7);
  // The handle is kept because the attach writes into this node, and because the same statement is
  // attached twice.
  const TreePoolHandle statement = TRAllocCopy(n, sizeof n);
  EXPECT_EQ(FMAttachEventCode(statement), 0);
  ASSERT_NE(e->eventCode, nullptr);
  EXPECT_EQ(e->codeAttached, 1);
  // NDWord reads sixteen bits; only the low byte is compared.
  EXPECT_EQ(NDWord(statement, FormFromSetNode::kRows) & 0xff, 3) << "the occurrences go into the statement";
  // A second attach replaces the code; the release frees it (the leak
  // check of the sanitizer build sees to it).
  EXPECT_EQ(FMAttachEventCode(statement), 0);
  FMReleaseLevel(&buffer_, false);
  EXPECT_EQ(e->eventCode, nullptr);
  EXPECT_EQ(e->codeAttached, 0);
}

}  // namespace
