// The buffers of the language windows (created on first use, each window's
// own, freed when the window closes) and the display and input statements
// of the interactive program on the recording terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/fields/field_table.h"
#include "forms/fields/twip_settings.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/set_option_nodes.h"
#include "forms/statements/form_exec.h"
#include "forms/statements/field_refs.h"
#include "compiler/builders/expr_builders.h"
#include "forms/cache/definition_cache.h"
#include "forms/values/field_values.h"
#include "forms/values/key_lists.h"
#include "runtime/memory/allocator.h"
#include "windows/paint/window_paint.h"
#include "forms_window_fixture.h"
#include "runtime/start/options.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"

namespace {

// A form reference of the kind over the object with its three expressions.
TreePoolHandle formRef(uint8_t kind, uint32_t object, TreePoolHandle a, TreePoolHandle b = TR_NULL_HANDLE,
                       TreePoolHandle c = TR_NULL_HANDLE, TreePoolHandle next = TR_NULL_HANDLE) {
  // The zeroed buffer covers the bytes not set below; absent expressions are still written
  // explicitly as null handles.
  uint8_t n[FormRefNode::kSize] = {};
  n[FormRefNode::kKind] = kind;
  BYTPut32LE(n + FormRefNode::kObject, object);
  BYTPut16LE(n + FormRefNode::kFirst, a);
  BYTPut16LE(n + FormRefNode::kSecond, b);
  BYTPut16LE(n + FormRefNode::kThird, c);
  // The three value slots start at -1, which is what a subscript without an expression still holds
  // after the check.
  for (int at : {FormRefNode::kMinus1, FormRefNode::kMinus2, FormRefNode::kMinus3}) BYTPut16LE(n + at, uint16_t(-1));
  // The link is fixed when the node is made, so a chain is built from its last reference to its
  // first.
  BYTPut16LE(n + FormRefNode::kLink, next);
  return TRAllocCopy(n, FormRefNode::kSize);
}

// Runs form statements as hand-built nodes against real buffers, with the window run time started
// underneath. Tests replace the input loop by countCall, which shows whether a display or input
// statement got as far as asking for keys.
class FormBuffersTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    // The tree pool has to be ready before a test makes its first node.
    ASSERT_EQ(TRInitPool(), 0);
    startRuntime();
    ASSERT_EQ(FMInitBuffers(), 0);
  }
  void TearDown() override {
    // The hook outlives the test, so it is removed here; otherwise countCall would stay installed
    // for whatever runs next.
    FMSetInputLoopHook(nullptr);
    FMFreeBuffers();
    FormsWindowTest::TearDown();
  }
  // A 12-byte form-in node or a 20-byte form-display node (with its field list).
  static TreePoolHandle node(int16_t code, TreePoolHandle fields = TR_NULL_HANDLE) {
    uint8_t n[20] = {};
    BYTPut16LE(n, uint16_t(code));
    BYTPut16LE(n + 2, TR_NULL_HANDLE);
    if (code == XS_FORM_DISPLAY) BYTPut16LE(n + FormDisplayNode::kOperand, fields);
    // Offset 14 lies beyond the 12 bytes copied for a form-in node, so this matters to the display
    // node alone. The local buffer has the larger size for both.
    BYTPut16LE(n + 14, TR_NULL_HANDLE);
    return TRAllocCopy(n, code == XS_FORM_IN ? 12 : 20);
  }
  // Static because the hook is a plain function without an object. It keeps its value between
  // tests, so each test that counts sets it to 0 first.
  static int calls;
  // Counts the call and answers 0, so the statement ends as if the input had gone well.
  static int16_t countCall(TreePoolHandle, int) { return ++calls, int16_t(0); }
};
int FormBuffersTest::calls = 0;

TEST_F(FormBuffersTest, EachWindowHasItsOwnBuffersAndTheyGoWithTheWindow) {
  const int w1 = open("W1", 501, 2, 2, 6, 20);
  ASSERT_GT(w1, 0);
  // FMBufferOf only looks a buffer up; the FMSelectBuffer below is what creates it.
  EXPECT_EQ(FMBufferOf(FM_TABLE_FORMS, w1), nullptr) << "created on first use";
  ASSERT_EQ(FMSelectBuffer(w1), 0);
  FormBuffer *forms1 = FMBufferOf(FM_TABLE_FORMS, w1);
  ASSERT_NE(forms1, nullptr);
  EXPECT_EQ(FMLive(), forms1->state);
  // The values 3 here and 7 for window 0 are markers: if the two windows shared a state, the later
  // one would overwrite the earlier.
  FMLive()->current = 3;
  // Changing the table keeps the selected window, so the menu buffer made here belongs to w1 too.
  ASSERT_EQ(FMSelectTable(FM_TABLE_MENUS), 0);
  FormBuffer *menus1 = FMBufferOf(FM_TABLE_MENUS, w1);
  ASSERT_NE(menus1, nullptr);
  EXPECT_TRUE(menus1->state->menu);
  ASSERT_EQ(FMSelectTable(FM_TABLE_FORMS), 0);
  ASSERT_EQ(FMSelectBuffer(0), 0);
  FormBuffer *forms0 = FMBufferOf(FM_TABLE_FORMS, 0);
  ASSERT_NE(forms0, forms1);
  FMLive()->current = 7;
  ASSERT_EQ(FMSelectBuffer(w1), 0);
  EXPECT_EQ(FMLive()->current, 3) << "each window keeps its current field";
  ASSERT_EQ(FMSelectBuffer(0), 0);
  EXPECT_EQ(FMLive()->current, 7);
  // The close of the window frees both its buffers.
  ASSERT_EQ(WMCloseWindow(w1), 0);
  EXPECT_EQ(FMBufferOf(FM_TABLE_FORMS, w1), nullptr);
  EXPECT_EQ(FMBufferOf(FM_TABLE_MENUS, w1), nullptr);
  // The other window's buffers have to survive the close.
  EXPECT_NE(FMBufferOf(FM_TABLE_FORMS, 0), nullptr);
}

TEST_F(FormBuffersTest, InteractiveDisplayNeedsAnOpenDisplayThatFitsTheScreen) {
  // The fixture starts as the agent, for which these statements never reach the input loop.
  WMSetProgram(WMProgram::Interactive);
  FMSetInputLoopHook(countCall);
  calls = 0;
  // The open flag and the extents are set by hand below, so no definition has to be loaded.
  FormBuffer *b = FMTables().live;
  ASSERT_NE(b, nullptr);
  // 24 by 80 is the largest size that fits. One row or one column more is refused, even when the
  // other extent is small, and the input loop is not entered.
  struct Case {
    bool open;
    int16_t rows, columns;
    int16_t code;
    int16_t result;
    int calls;
  } cases[] = {
      {false, 0, 0, XS_FORM_IN, FM_ERR_NO_FORM, 0},
      {false, 0, 0, XS_FORM_DISPLAY, FM_ERR_NO_FORM, 0},
      {true, 25, 10, XS_FORM_IN, FM_ERR_TOO_LARGE, 0},
      {true, 10, 81, XS_FORM_DISPLAY, FM_ERR_TOO_LARGE, 0},
      {true, 24, 80, XS_FORM_IN, 0, 1},
      {true, 24, 80, XS_FORM_DISPLAY, 0, 1},
  };
  for (const Case &c : cases) {
    calls = 0;
    b->open = c.open;
    b->extentRow = c.rows;
    b->extentColumn = c.columns;
    // Cleared in each round so that an error from the round before cannot pass for this one's.
    TRCurrentContext()->errorCode = 0;
    FMExecFormStatement(node(c.code));
    EXPECT_EQ(TRCurrentContext()->errorCode, c.result) << c.code << " " << c.rows << "x" << c.columns;
    EXPECT_EQ(calls, c.calls);
  }
  // A display's field list outside the open display: 3507, no display.
  calls = 0;
  // The last case left the display open at a size that fits, so only the field list can cause the
  // error here.
  TRCurrentContext()->errorCode = 0;
  FMExecFormStatement(node(XS_FORM_DISPLAY, formRef(1, 12, TR_NULL_HANDLE)));
  EXPECT_EQ(TRCurrentContext()->errorCode, FM_ERR_OUTSIDE);
  EXPECT_EQ(calls, 0);
  // Nothing was really loaded, so the flag is taken back before teardown.
  b->open = 0;
}

TEST_F(FormBuffersTest, TheAgentsDisplayAndInputOnlySelectTheBuffer) {
  // No display is open, yet the agent raises no error: the check for one belongs to the
  // interactive program. The hook is set only to prove that it is not called.
  FMSetInputLoopHook(countCall);
  calls = 0;
  TRCurrentContext()->errorCode = 0;
  FMExecFormStatement(node(XS_FORM_IN));
  FMExecFormStatement(node(XS_FORM_DISPLAY));
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
  EXPECT_EQ(calls, 0);
}

// A key-list node of kind and mode over the keys.
TreePoolHandle keyNode(int kind, int mode, const std::vector<int16_t> &keys) {
  // Two bytes for each key and two spare zero bytes, so that even an empty list gives the pool
  // something to copy.
  std::vector<uint8_t> list(keys.size() * 2 + 2);
  for (size_t i = 0; i < keys.size(); ++i) BYTPut16LE(list.data() + 2 * i, uint16_t(keys[i]));
  uint8_t n[KeyListNode::kSize] = {};
  BYTPut16LE(n, XS_FORM_KEYS);
  BYTPut16LE(n + 2, TR_NULL_HANDLE);
  BYTPut16LE(n + KeyListNode::kCount, uint16_t(keys.size()));
  BYTPut16LE(n + KeyListNode::kOperand, uint16_t(int16_t(mode)));
  BYTPut16LE(n + KeyListNode::kList, TRAllocCopy(list.data(), int32_t(list.size())));
  n[KeyListNode::kKind] = uint8_t(kind);
  return TRAllocCopy(n, KeyListNode::kSize);
}

// A forms SET option node with its value text.
TreePoolHandle setNode(int16_t option, const char *value) {
  SetOptionNode o;
  o.code = XS_FORM_SET;
  o.option = option;
  // The text is stored without a terminating zero; its length travels in the node.
  o.value = TRAllocCopy(value, int32_t(std::strlen(value)));
  o.length = int16_t(std::strlen(value));
  uint8_t n[SetOptionNode::kSize] = {};
  o.encode(n);
  return TRAllocCopy(n, SetOptionNode::kSize);
}

TEST_F(FormBuffersTest, KeyListStatementsChangeTheLiveBuffersLists) {
  FMExecFormStatement(keyNode(FM_KEY_LIST_EXIT, FM_KEY_MODE_REPLACE, {283, 300}));
  FMExecFormStatement(keyNode(FM_KEY_LIST_TRANSMIT, FM_KEY_MODE_APPEND, {290}));
  FMExecFormStatement(keyNode(6, FM_KEY_MODE_REPLACE, {1, 2}));  // another kind: nothing
  const FormRuntimeState *s = FMLive();
  EXPECT_EQ(std::vector<int16_t>(s->exitKeys.keys, s->exitKeys.keys + s->exitKeys.count),
            (std::vector<int16_t>{283, 300}));
  // The transmit list is not empty at the start: it already holds FM_KEY_TRANSMIT_FRESH, so an
  // append lands behind that key.
  EXPECT_EQ(std::vector<int16_t>(s->transmit.keys, s->transmit.keys + s->transmit.count),
            (std::vector<int16_t>{FM_KEY_TRANSMIT_FRESH, 290}));
  TRCurrentContext()->errorCode = 0;
  std::vector<int16_t> many(101, 7);
  // Gives 400 to 500, all different, so the list is too long by exactly one key.
  for (size_t i = 0; i < many.size(); ++i) many[i] = int16_t(400 + i);
  FMExecFormStatement(keyNode(FM_KEY_LIST_EXIT, FM_KEY_MODE_REPLACE, many));
  EXPECT_EQ(TRCurrentContext()->errorCode, FM_ERR_KEY_LIST_LONG);
  // The list is still replaced when the error is raised, cut to its first hundred keys.
  EXPECT_EQ(FMLive()->exitKeys.count, 100);
}

TEST_F(FormBuffersTest, TheListStatement168IsRefusedAndTheColourModeSet) {
  uint8_t n[24] = {};
  BYTPut16LE(n, XS_DYNAMIC_LIST);
  TRCurrentContext()->errorCode = 0;
  FMExecFormStatement(TRAllocCopy(n, sizeof n));
  EXPECT_EQ(TRCurrentContext()->errorCode, FM_ERR_STATEMENT);
  // The colour mode is shared with other tests, so the value found here is put back after both
  // settings.
  const bool before = WSColourMode();
  FMExecFormStatement(setNode(155, "1"));
  EXPECT_TRUE(WSColourMode());
  FMExecFormStatement(setNode(155, "0"));
  EXPECT_FALSE(WSColourMode());
  WSSetColourMode(before);
  FMExecFormStatement(setNode(154, "0"));
  EXPECT_FALSE(FMCursorShown());
  FMExecFormStatement(setNode(154, "1"));
  EXPECT_TRUE(FMCursorShown());
}

// An open that allocates twice (a fail count injected before it), and the
// number of opens run.
int opens = 0;
// The recovery point turns a failed allocation into a return code. The lambda can capture nothing,
// so the count is a global, and it is raised before the allocations so that a failed attempt
// counts too.
int16_t allocatingOpen(TreePoolHandle statement) {
  return FMUnderRecoveryPoint(statement, [](TreePoolHandle) {
    ++opens;
    for (int i = 0; i < 2; ++i) MEMFree(MEMAlloc(64));
    return int16_t(0);
  });
}

TEST_F(FormBuffersTest, AnOpenShortOfMemoryIsRetriedOnceAfterReleasingBothTables) {
  MEMSetRuntimeReady(1);
  // Cached definitions in window 0's form and menu buffers.
  auto cache = [](int table) {
    FMSelectTable(table);
    UICacheEntry *e = nullptr;
    // ASSERT leaves only this lambda, not the test around it.
    ASSERT_EQ(FMTakeSlot(FMTables().live, 11, 3, &e), 0);
    e->state = FM_STATE_CACHED;
  };
  // One injected failure ends the first open, and the retry succeeds: two opens, result 0. Two
  // failures end the first open and then the retry, each at its first allocation, and there is no
  // third attempt.
  struct Case {
    int failures;
    int16_t result;
    int opens;
  } cases[] = {{0, 0, 1}, {1, 0, 2}, {2, EC_FORMS_NO_MEMORY, 2}};
  for (const Case &c : cases) {
    // The menus are filled first so that the forms table is the current one when the open starts;
    // the check after it relies on that.
    cache(FM_TABLE_MENUS);
    cache(FM_TABLE_FORMS);
    opens = 0;
    MEMTestFailNext(c.failures);
    EXPECT_EQ(FMOpenWithRetry(TR_NULL_HANDLE, allocatingOpen), c.result) << c.failures;
    // Takes back any failures left over, so that they cannot hit the allocations of the checks and
    // the cleanup.
    MEMTestFailNext(0);
    EXPECT_EQ(opens, c.opens) << c.failures;
    const bool released = c.failures > 0;
    // lastUsed is the index of the last slot in use: 0 while the one cached definition is there,
    // -1 once the table is empty. Both tables are given up for the retry, not just the current
    // one.
    EXPECT_EQ(FMBufferOf(FM_TABLE_FORMS, 0)->lastUsed, released ? -1 : 0) << c.failures;
    EXPECT_EQ(FMBufferOf(FM_TABLE_MENUS, 0)->lastUsed, released ? -1 : 0) << c.failures;
    EXPECT_EQ(FMTables().current, FM_TABLE_FORMS) << "the table current before";
    // Empties both tables, so that the next round again finds its definition in slot 0.
    FMCacheRelease(0, FM_EVICT_UNPINNED, 0, 0);
    FMSelectTable(FM_TABLE_MENUS);
    FMCacheRelease(0, FM_EVICT_UNPINNED, 0, 0);
    FMSelectTable(FM_TABLE_FORMS);
  }
  MEMSetRuntimeReady(0);
}

TEST_F(FormBuffersTest, AVanishedDefinitionGives3516AndAChangedOneReleasesTheTable) {
  FormBuffer *b = FMTables().live;
  UICacheEntry *e = nullptr;
  b->currentDisplay = 11;
  ASSERT_EQ(FMTakeSlot(b, 11, 3, &e), 0);
  e->state = FM_STATE_CACHED;
  for (int16_t missing : {int16_t(7207), int16_t(7208)}) {
    // Static because the open is a plain function that cannot capture the loop variable; it is
    // assigned separately, since a static's initializer would run only in the first round.
    static int16_t answer;
    answer = missing;
    // The round before cleared the current display, so it is set again.
    b->currentDisplay = 11;
    EXPECT_EQ(FMOpenWithRetry(TR_NULL_HANDLE, [](TreePoolHandle) { return answer; }), FM_ERR_NOT_FOUND);
    EXPECT_EQ(b->currentDisplay, 0u);
    EXPECT_EQ(b->lastUsed, 0) << "the cache stays";
  }
  // The code is handed on unchanged, but the cached definitions are dropped, so a later open
  // cannot use the outdated ones.
  EXPECT_EQ(FMOpenWithRetry(TR_NULL_HANDLE, [](TreePoolHandle) { return int16_t(FM_ERR_FIELD_COUNT); }),
            FM_ERR_FIELD_COUNT);
  EXPECT_EQ(b->lastUsed, -1) << "every cached definition of the table is released";
}

TEST_F(FormBuffersTest, TwoFieldsShareABindingOrRaise3556) {
  // Entries, definitions and instances are plain locals linked by hand; the comparison needs no
  // open form.
  UICacheEntry one, other;
  FieldDefinition a, b;
  a.entry = b.entry = &one;
  a.variable = b.variable = 700;
  FieldInstance x, y;
  x.definition = &a;
  y.definition = &b;
  EXPECT_EQ(FMSameFieldBinding(&x, &y), 1);
  y.occurrence = 2;
  EXPECT_EQ(FMSameFieldBinding(&x, &y), 0) << "another occurrence of a bound field";
  EXPECT_EQ(FMSameFieldBinding(&x, nullptr), 0);
  // Menu items: a radio field of the same entry holds them, anything else raises.
  b.controlKind = 5;
  // The occurrences still differ from the check above, yet the answer is now 1: between a radio
  // field and a menu item the common entry decides.
  a.controlKind = 4;
  EXPECT_EQ(FMSameFieldBinding(&x, &y), 1);
  b.entry = &other;
  // The message takes both names from the menu item's definition, and the blanks that pad "Yes" to
  // length 5 do not appear in it.
  b.label = {"Yes  ", 5};
  b.text4 = {"No", 2};
  TRCurrentContext()->errorCode = 0;
  EXPECT_EQ(FMSameFieldBinding(&x, &y), 0);
  EXPECT_EQ(TRCurrentContext()->errorCode, FM_ERR_RADIO_BINDING);
  EXPECT_NE(std::string(ERRLastMessage()).find("The fields Yes and No of one group"), std::string::npos)
      << ERRLastMessage();
}

TEST_F(FormBuffersTest, AFramedWindowTakesTheDisplaysSizeInCellsOrTwips) {
  const FMTwips saved = FMTwipSettings();
  // With dimensions on, 1000 / 250 + 1 gives 5 rows and 3000 / 100 + 1 gives 31 columns. The
  // height is 5 either way, so the width tells which source was used: 20 for the cells, 31 for the
  // twips.
  struct Case {
    bool dimensions;
    int rows, columns;
    int32_t twipHeight, twipWidth;
    int height, width;
  } cases[] = {
      {false, 5, 20, 1000, 3000, 5, 20},           // the stored size
      {true, 5, 20, 1000, 3000, 5, 31},            // twips per row 250, per column 100, plus one
      {true, 5, 20, FM_TWIP_NONE, 3000, 5, 20},    // a twip value missing: the cells
      {false, 0, 20, 1000, 3000, 5, 31},           // no stored size: the twips
  };
  for (const Case &c : cases) {
    FMTwipSettings().dimensions = c.dimensions;
    // Neither size can be -1, so an output that was not written shows up.
    int height = -1, width = -1;
    FMDisplayWindowSize(c.rows, c.columns, c.twipHeight, c.twipWidth, &height, &width);
    EXPECT_EQ(height, c.height) << c.dimensions << " " << c.rows << " " << c.twipHeight;
    EXPECT_EQ(width, c.width) << c.dimensions << " " << c.rows << " " << c.twipHeight;
  }
  FMTwipSettings() = saved;
  const int w1 = open("W1", 501, 2, 2, 6, 20);
  ASSERT_GT(w1, 0);
  FMMarkWindowHolding(w1, FM_TABLE_FORMS, true);
  FMMarkWindowHolding(w1, FM_TABLE_MENUS, true);
  // Clearing the mark for forms has to leave the one for menus standing.
  FMMarkWindowHolding(w1, FM_TABLE_FORMS, false);
  EXPECT_FALSE(WMWindowAt(w1)->holdsForm);
  EXPECT_TRUE(WMWindowAt(w1)->holdsMenu);
  FMMarkWindowHolding(99, FM_TABLE_FORMS, true);  // no such window: nothing
}

// Reads the three evaluated subscripts back from the node, signed, so that an unset one compares
// as -1.
std::vector<int16_t> valuesOf(TreePoolHandle reference) {
  const uint8_t *p = NDFetch(reference, FormRefNode::kSize);
  return {int16_t(BYTGet16LE(p + FormRefNode::kMinus1)), int16_t(BYTGet16LE(p + FormRefNode::kMinus2)),
          int16_t(BYTGet16LE(p + FormRefNode::kMinus3))};
}

TEST_F(FormBuffersTest, ReferencesAreCheckedAndTheirSubscriptsEvaluated) {
  FormBuffer *b = FMTables().live;
  ASSERT_NE(b, nullptr);
  // Without an open display even an empty reference list is refused, so this check comes before
  // the list is looked at.
  EXPECT_EQ(FMCheckFieldRefs(TR_NULL_HANDLE), FM_ERR_NO_FORM);
  // Display 40 is open with its component 11 at the current level; 12 is
  // cached but not in use.
  b->currentDisplay = 40;
  UICacheEntry *e = nullptr;
  // Only 12 is marked as cached. Component 11, taken next into the same pointer, keeps the state
  // FMTakeSlot gave it and so counts as in use.
  ASSERT_EQ(FMTakeSlot(b, 12, 1, &e), 0);
  e->state = FM_STATE_CACHED;
  ASSERT_EQ(FMTakeSlot(b, 11, 1, &e), 0);
  b->open = 1;
  auto number = [](const char *text) { return CMPNumberNode(text, int(std::strlen(text))); };
  const TreePoolHandle none = TR_NULL_HANDLE;
  // Kind 3 is checked against the open display, 40, and kind 1 against the components in use. A
  // single bad reference further down the chain, 13 behind a valid 11, fails the whole list.
  struct Case {
    TreePoolHandle references;
    int16_t result;
  } cases[] = {
      {none, 0},
      {formRef(3, 40, none), 0},
      {formRef(1, 11, none), 0},
      {formRef(3, 41, none), FM_ERR_OUTSIDE},
      {formRef(1, 12, none), FM_ERR_OUTSIDE},               // cached, not loaded
      {formRef(1, 11, none, none, none, formRef(1, 13, none)), FM_ERR_OUTSIDE},
      {formRef(2, 99, none), 0},                            // a variable holding a form passes
  };
  for (const Case &c : cases) EXPECT_EQ(FMCheckFieldRefs(c.references), c.result);
  // The subscripts: the first of an object's reference, all three of one
  // given by expressions; the statement region is as before afterwards.
  const TreePoolHandle byExpressions = formRef(4, 0, number("2"), none, number("5"));
  const TreePoolHandle subscripted = formRef(1, 11, number("3"), none, none, byExpressions);
  // Evaluating the subscripts may use space in the statement region, so its front is noted here
  // and has to be the same after the check.
  const TreePoolHandle front = TRGetFront(1);
  EXPECT_EQ(FMCheckFieldRefs(subscripted), 0);
  EXPECT_EQ(TRGetFront(1), front);
  EXPECT_EQ(valuesOf(subscripted), (std::vector<int16_t>{3, -1, -1}));
  // The second expression is absent, so its slot keeps -1 between the evaluated 2 and 5.
  EXPECT_EQ(valuesOf(byExpressions), (std::vector<int16_t>{2, -1, 5}));
  // The query answers nothing for a reference outside the display.
  char text[256];
  // Filled with blanks so that a write by the refused query would show.
  std::memset(text, ' ', sizeof text);
  EXPECT_EQ(FMQueryFieldAttribute(formRef(1, 12, none), 1, text), 0);
  EXPECT_EQ(text[0], ' ');
  b->open = 0;
}

}  // namespace
