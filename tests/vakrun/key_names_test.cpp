// The key-name table: both programs' views row by row, the cursor-movement
// flags and the lookup.
#include "runtime/terminal/key_names.h"

#include "interpreter/event_vars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the key-name table against lists written out by hand. The helpers build the rows expected
// of each view, expectView compares them with what KEYNames returns, and the tests then look keys
// up by name and by code. The agent's list is derived from vakrun's, so a row both views share is
// stated once and checked twice. The last test also switches the program view, a setting that
// outlives a test.
struct Expected {
  std::string name;
  int code;
};

// vakrun's 131 rows in name order, written out from the key list: the named
// keys, and F n = 385 + n - 1 for n up to 10, 501 + n above.
std::vector<Expected> vakrunRows() {
  std::vector<Expected> rows = {{"BUTTON1", 442}, {"BUTTON2", 444}, {"BUTTON3", 443}, {"BUTTON4", 445},
                                {"BUTTON5", 447}, {"BUTTON6", 446}, {"DOWN", 425},    {"END", 424},
                                {"ENTER", 423},   {"ESCAPE", 283}};
  // "F1", "F10", "F100", "F11" ... "F19", "F2", "F20" ...: byte order.
  std::vector<std::string> fNames;
  for (int n = 1; n <= 100; ++n) fNames.push_back("F" + std::to_string(n));
  // Strings sort by bytes, so "F10" comes before "F2"; rows left in the loop's number order would
  // fail the order check in expectView.
  std::sort(fNames.begin(), fNames.end());
  for (const std::string &f : fNames) {
    int n = std::stoi(f.substr(1));
    // The codes run in two ranges: F1 to F10 give 385 to 394, F11 to F100 give 512 to 601.
    rows.push_back({f, n <= 10 ? 384 + n : 501 + n});
  }
  // These 21 rows complete the count: 10 before the function keys, 100 function keys and 21 here
  // make 131.
  const std::vector<Expected> tail = {
      {"HOME", 416},      {"JUMPDOWN", 441}, {"JUMPLEFT", 436},   {"JUMPRIGHT", 438},  {"JUMPUP", 433},
      {"LEFT", 420},      {"PAGEDOWN", 426}, {"PAGEUP", 418},     {"RETURN", 286},     {"RIGHT", 422},
      {"TABBACK", 384},   {"TABFORWARD", 265}, {"UP", 417},       {"WNCLOSE", 448},    {"WNHSCROLL", 454},
      {"WNMAXIMIZE", 450}, {"WNMINIMIZE", 449}, {"WNMOVE", 451},  {"WNRESIZE", 453},   {"WNRESTORE", 452},
      {"WNVSCROLL", 455}};
  rows.insert(rows.end(), tail.begin(), tail.end());
  return rows;
}

// The agent's: the same without the WN rows, with CTLTAB and CTLTABBACK
// after BUTTON6.
std::vector<Expected> agentRows() {
  std::vector<Expected> rows;
  for (const Expected &e : vakrunRows()) {
    // A match at position 0 only, so this is a prefix test. It drops eight rows, and the two added
    // below bring 131 to 125.
    if (e.name.rfind("WN", 0) == 0) continue;
    rows.push_back(e);
    // Inserting here keeps byte order, since both names sort after BUTTON6 and before DOWN.
    if (e.name == "BUTTON6") {
      rows.push_back({"CTLTAB", 287});
      rows.push_back({"CTLTABBACK", 288});
    }
  }
  return rows;
}

const std::set<std::string> kCursorKeys = {"DOWN",     "END",    "HOME",  "JUMPDOWN", "JUMPLEFT", "JUMPRIGHT",
                                           "JUMPUP",   "LEFT",   "PAGEDOWN", "PAGEUP", "RIGHT",  "UP"};

void expectView(KeyNameView view, const std::vector<Expected> &expected) {
  const KeyNameRow *rows = KEYNames(view);
  // Fatal on purpose: with a wrong count the loop below could index past the end of the view.
  ASSERT_EQ(KEYNameCount(view), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    // Must stop here on a null name, because strlen and strcmp below would read through it.
    ASSERT_NE(rows[i].name, nullptr);
    EXPECT_STREQ(rows[i].name, expected[i].name.c_str());
    EXPECT_EQ(rows[i].code, expected[i].code);
    EXPECT_EQ(rows[i].cursorMovement, kCursorKeys.count(expected[i].name) ? 1 : 0);
    EXPECT_LE(std::strlen(rows[i].name), size_t(KEY_NAME_MAX));
    if (i > 0) {
      // Strictly less, so a duplicate name fails too. A search by halving depends on this order.
      EXPECT_LT(std::strcmp(rows[i - 1].name, rows[i].name), 0) << "not in byte order";
    }
  }
  // The end row.
  EXPECT_EQ(rows[expected.size()].code, 0);
  // The tests below walk a view until code 0, so this row is what ends their loops.
  EXPECT_EQ(rows[expected.size()].name, nullptr);
}

TEST(KeyNames, VakrunViewHas131RowsInByteOrderEndedByCodeZero) {
  EXPECT_EQ(KEY_NAMES_VAKRUN, 131);
  expectView(KEY_VIEW_VAKRUN, vakrunRows());
}

TEST(KeyNames, AgentViewHas125RowsWithTheControlTabsAfterButton6) {
  EXPECT_EQ(KEY_NAMES_AGENT, 125);
  expectView(KEY_VIEW_AGENT, agentRows());
  const KeyNameRow *rows = KEYNames(KEY_VIEW_AGENT);
  EXPECT_STREQ(rows[5].name, "BUTTON6");
  EXPECT_STREQ(rows[6].name, "CTLTAB");
  EXPECT_STREQ(rows[7].name, "CTLTABBACK");
}

TEST(KeyNames, CursorMovementFlagOnExactlyTheTwelveKeys) {
  for (KeyNameView view : {KEY_VIEW_AGENT, KEY_VIEW_VAKRUN}) {
    std::set<std::string> flagged;
    for (const KeyNameRow *r = KEYNames(view); r->code != 0; ++r)
      if (r->cursorMovement) flagged.insert(r->name);
    // Comparing whole sets catches a missing flag as well as an extra one.
    EXPECT_EQ(flagged, kCursorKeys);
  }
}

TEST(KeyNames, RowsOfOneProgramAreMarked) {
  std::vector<std::string> vakrunOnly, agentOnly;
  for (const KeyNameRow *r = KEYNames(KEY_VIEW_VAKRUN); r->code != 0; ++r)
    if (r->views == KEY_IN_VAKRUN) vakrunOnly.push_back(r->name);
  for (const KeyNameRow *r = KEYNames(KEY_VIEW_AGENT); r->code != 0; ++r)
    if (r->views == KEY_IN_AGENT) agentOnly.push_back(r->name);
  // Equality with a single mark picks the rows of one program alone; the vectors also fix their
  // table order.
  EXPECT_EQ(vakrunOnly, (std::vector<std::string>{"WNCLOSE", "WNHSCROLL", "WNMAXIMIZE", "WNMINIMIZE", "WNMOVE",
                                                  "WNRESIZE", "WNRESTORE", "WNVSCROLL"}));
  EXPECT_EQ(agentOnly, (std::vector<std::string>{"CTLTAB", "CTLTABBACK"}));
}

TEST(KeyNames, LookupUpperCasesAndFindsEveryRowByHalving) {
  struct Case {
    KeyNameView view;
    const char *name;
    int code;  // 0: not found
  } cases[] = {
      {KEY_VIEW_VAKRUN, "f50", 551},        {KEY_VIEW_VAKRUN, "Enter", 423},     {KEY_VIEW_VAKRUN, "ENTER", 423},
      {KEY_VIEW_VAKRUN, "tabforward", 265}, {KEY_VIEW_VAKRUN, "WnVScroll", 455}, {KEY_VIEW_VAKRUN, "ctltab", 0},
      {KEY_VIEW_AGENT, "CtlTabBack", 288},  {KEY_VIEW_AGENT, "wnclose", 0},      {KEY_VIEW_AGENT, "f100", 601},
      {KEY_VIEW_AGENT, "F101", 0},          {KEY_VIEW_AGENT, "", 0},             {KEY_VIEW_AGENT, "BUTTON", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int row = KEYLookupName(c.view, c.name, std::strlen(c.name));
    if (c.code == 0) {
      // An unknown name gives the row count, which is the index of the end row, not -1. The name
      // is kept as typed: "ctltab" comes back in lower case.
      EXPECT_EQ(row, KEYNameCount(c.view));
      EXPECT_STREQ(KEYUnknownName(), c.name);
    } else {
      ASSERT_LT(row, KEYNameCount(c.view));
      EXPECT_EQ(KEYNames(c.view)[row].code, c.code);
    }
  }
  // Every row is found at its own number.
  for (KeyNameView view : {KEY_VIEW_AGENT, KEY_VIEW_VAKRUN}) {
    const KeyNameRow *rows = KEYNames(view);
    // Trying every row includes the first and the last, where a halving search most easily goes
    // wrong at its bounds.
    for (int i = 0; rows[i].code != 0; ++i) EXPECT_EQ(KEYLookupName(view, rows[i].name, std::strlen(rows[i].name)), i);
  }
}

TEST(KeyNames, LookupRefusesANameOfThirteenCharacters) {
  // "TABFORWARDXY" has twelve characters and is simply unknown; a thirteenth
  // is refused before the search, even where a prefix would match.
  EXPECT_EQ(KEYLookupName(KEY_VIEW_VAKRUN, "TABFORWARDXY", 12), KEY_NAMES_VAKRUN);
  const char *thirteen = "TABFORWARDXYZ";
  EXPECT_EQ(KEYLookupName(KEY_VIEW_VAKRUN, thirteen, 13), KEY_NAMES_VAKRUN);
  // The refused name is still kept in full, with its thirteenth character.
  EXPECT_STREQ(KEYUnknownName(), thirteen);
  // Only length bytes of the name count.
  EXPECT_EQ(KEYNames(KEY_VIEW_VAKRUN)[KEYLookupName(KEY_VIEW_VAKRUN, "UPPER", 2)].code, 417);
}

// A code known only to the other program gives null, as do 0, the end row's code, and 65, which no
// row has. F10 is 384 + 10 = 394.
TEST(KeyNames, NameOfCodeFollowsTheView) {
  EXPECT_STREQ(KEYNameOfCode(KEY_VIEW_VAKRUN, 448), "WNCLOSE");
  EXPECT_EQ(KEYNameOfCode(KEY_VIEW_AGENT, 448), nullptr);
  EXPECT_STREQ(KEYNameOfCode(KEY_VIEW_AGENT, 287), "CTLTAB");
  EXPECT_EQ(KEYNameOfCode(KEY_VIEW_VAKRUN, 287), nullptr);
  EXPECT_STREQ(KEYNameOfCode(KEY_VIEW_AGENT, 394), "F10");
  EXPECT_EQ(KEYNameOfCode(KEY_VIEW_AGENT, 0), nullptr);
  EXPECT_EQ(KEYNameOfCode(KEY_VIEW_AGENT, 65), nullptr);
}

// $TransmitKey takes its names from the running program's view.
TEST(KeyNames, TransmitKeyNamesEveryKeyAsTheTable) {
  for (KeyNameView view : {KEY_VIEW_AGENT, KEY_VIEW_VAKRUN}) {
    KEYSetProgramView(view);
    int named = 0;
    for (int code = 1; code < 700; ++code)
      if (XSTransmitKeyName(code)) ++named;
    // The range up to 699 covers the highest code, 601. Together with the loop below, an equal
    // count shows that no two rows share a code and that no code outside the table gets a name.
    EXPECT_EQ(named, KEYNameCount(view));
    for (const KeyNameRow *r = KEYNames(view); r->code != 0; ++r) EXPECT_STREQ(XSTransmitKeyName(r->code), r->name);
  }
  // The view set in the loop would otherwise stay vakrun's for whatever test runs next in this
  // process.
  KEYSetProgramView(KEY_VIEW_AGENT);
}

}  // namespace
