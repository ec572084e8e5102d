// The event variables over a hand-filled EventInformation, row by row of
// what each source becomes (cells of the event system variables and the
// fields of the four event records), the transmit-key names, the
// Accelerator swap, and the moves between variables and texts.
#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/form_builders.h"
#include "interpreter/event_vars.h"
#include "interpreter/interpreter_hooks.h"
#include "set_fixture.h"
#include "interpreter/sys_vars.h"
#include "runtime/terminal/key_names.h"
#include "variable_refs.h"

namespace {

class EventVarsTest : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    ASSERT_EQ(EVInitSysVars(), 0);
  }
  // A cell's text of n bytes, "<null>" or "<none>".
  static std::string cell(int id, int n) {
    const SysVarCell *c = EVSysCell(id);
    if (c->state == SV_NULL) return "<null>";
    if (c->state != SV_VALUE) return "<none>";
    return std::string(reinterpret_cast<const char *>(c->data), size_t(n));
  }
  static std::string cellNumber(int id) {
    const SysVarCell *c = EVSysCell(id);
    if (c->state != SV_VALUE) return c->state == SV_NULL ? "<null>" : "<none>";
    return std::to_string(EVCellInt16(id));
  }
  static std::string field(int number, int n) {
    const uint8_t *f = EVEventField(number);
    if (!f) return "<no field>";
    if (f[0] != SV_VALUE) return f[0] == SV_NULL ? "<null>" : "<none>";
    return std::string(reinterpret_cast<const char *>(f + SV_EVENT_FIELD_DATA), size_t(n));
  }
  static std::string fieldNumber(int number) {
    const uint8_t *f = EVEventField(number);
    if (!f || f[0] != SV_VALUE) return "<null>";
    return std::to_string(int16_t(BYTGet16LE(f + SV_EVENT_FIELD_DATA)));
  }
  static std::string pad(const std::string &s, size_t n) { return s + std::string(n - s.size(), ' '); }
  static TreePoolHandle reference(int32_t id, uint8_t type, int16_t length) { return variableRef(id, type, length); }

  static EventInformation sample() {
    EventInformation e;
    e.windowTag = "Win";
    e.eventType = XS_EVENT_FORM_FIELD;
    e.eventName = 4;  // Click
    e.eventTag = "Ev";
    e.fieldTag = "Fld";
    e.formTag = "Frm";
    e.menuTag = "Mn";
    e.menuItemTag = "It";
    e.formNumber = 3;
    e.fieldNumber = 7;
    e.occurrence = 2;
    e.menuNumber = 4;
    e.menuItemNumber = 5;
    e.state = 0x01 | 0x04 | 0x10 | 0x80;  // form and field changed, Alt, scrolling key
    e.state2 = 0x01;
    e.keyCharacter = 'q';
    e.direction = 1;
    e.cursorRow = 5;
    e.cursorColumn = 9;
    e.exitName = "done";
    e.transmitKey = 286;
    return e;
  }
};

TEST_F(EventVarsTest, EverySourceReachesItsVariableAndFields) {
  // The form's screen position, which the form run time keeps in 935 and 936.
  for (int f : {935, 936}) {
    uint8_t *p = EVEventField(f);
    ASSERT_NE(p, nullptr);
    p[0] = SV_VALUE;
    BYTPut16LE(p + SV_EVENT_FIELD_DATA, uint16_t(f == 935 ? 10 : 20));
  }
  EXPECT_EQ(XSSetEventVariables(sample()), XS_EVENT_FORM_FIELD);
  struct Text {
    int id;  // 0: no variable
    std::vector<int> fields;
    int bound;
    std::string value;
  } texts[] = {
      {0, {904}, 18, "Win"},          {181, {902, 926}, 20, "FormField"}, {180, {901, 925}, 20, "Click"},
      {191, {903, 927}, 18, "Ev"},    {192, {906, 945}, 18, "Fld"},       {197, {905, 942}, 18, "Frm"},
      {199, {907, 971}, 18, "Mn"},    {193, {908, 974}, 18, "It"},        {116, {944}, 1, "1"},
      {201, {948}, 1, "1"},           {182, {973}, 1, "0"},               {202, {}, 1, "0"},
      {124, {910, 929}, 1, "1"},      {185, {915, 934}, 1, "1"},          {184, {914, 933}, 1, "0"},
      {186, {913, 932}, 1, "0"},      {152, {912, 931}, 1, "1"},          {183, {911, 930}, 1, "q"},
      {146, {949}, 1, "0"},           {195, {950}, 18, ""},               {187, {954}, 1, "0"},
      {110, {}, 3, "YES"},            {145, {}, 20, "done"},              {106, {909, 928}, 10, "RETURN"},
  };
  for (const Text &t : texts) {
    if (t.id) {
      EXPECT_EQ(cell(t.id, t.bound), pad(t.value, size_t(t.bound))) << t.id;
    }
    for (int f : t.fields) EXPECT_EQ(field(f, t.bound), pad(t.value, size_t(t.bound))) << f;
  }
  struct Number {
    int id;
    std::vector<int> fields;
    int value;
  } numbers[] = {
      {117, {943}, 3},  {107, {946}, 7},  {118, {947}, 2},  {177, {972}, 4},  {178, {975}, 5},
      {147, {951}, -1}, {148, {952}, -1}, {149, {953}, 0},  {188, {956}, -1}, {189, {957}, -1},
      {190, {958}, 0},  {119, {}, 1},     {108, {}, 5},     {109, {}, 9},
      {136, {}, 5 + 20 - 1}, {137, {}, 9 + 10 - 1},
  };
  for (const Number &n : numbers) {
    EXPECT_EQ(cellNumber(n.id), std::to_string(n.value)) << n.id;
    for (int f : n.fields) EXPECT_EQ(fieldNumber(f), std::to_string(n.value)) << f;
  }
  // Without mouse data the mouse variables are null.
  for (int id = 153; id <= 161; ++id) EXPECT_EQ(EVSysCell(id)->state, SV_NULL) << id;
  // Numbers without an information field read as null.
  for (int f : {916, 920, 939, 940, 959, 970}) EXPECT_EQ(EVEventField(f), nullptr) << f;
}

TEST_F(EventVarsTest, KeyCharacterRequiredFieldAndFormModified) {
  EventInformation e = sample();
  e.keyCharacter = 13;
  e.state = 0;
  e.required = FailedField{true, "Req", 2, 6, 0};
  e.mouse = true;
  e.mouseWindow = "MW";
  e.mouseRow = 3;
  XSSetEventVariables(e);
  EXPECT_EQ(EVSysCell(183)->state, SV_NULL);
  EXPECT_EQ(field(911, 1), "<null>");
  EXPECT_EQ(cell(110, 3), "NO ");
  EXPECT_EQ(cell(146, 1), "1");
  EXPECT_EQ(cell(195, 18), pad("Req", 18));
  EXPECT_EQ(cellNumber(147), "2");
  EXPECT_EQ(cellNumber(148), "6");
  EXPECT_EQ(cellNumber(149), "1");  // occurrence + 1
  EXPECT_EQ(cell(153, 18), pad("MW", 18));
  EXPECT_EQ(cellNumber(157), "3");
  // A FormField event's own event name stands for the event.
  e.fieldEventName = "MyEvent";
  XSSetEventVariables(e);
  EXPECT_EQ(cell(180, 20), pad("MyEvent", 20));
}

TEST_F(EventVarsTest, TransmitKeyNames) {
  struct Case {
    int code;
    const char *text;
  } cases[] = {{65, "A"}, {-1, ""}, {442, "BUTTON1"}, {444, "BUTTON2"}, {443, "BUTTON3"}, {394, "F10"},
               {385, "F1"}, {512, "F11"}, {600, "F99"}, {601, "F100"}, {286, "RETURN"}, {265, "TABFORWARD"},
               {287, "CTLTAB"}, {288, "CTLTABBACK"}, {417, "UP"}, {457, ""}};
  for (const Case &c : cases) {
    EventInformation e;
    e.transmitKey = int16_t(c.code);
    XSSetEventVariables(e);
    EXPECT_EQ(cell(106, 10), pad(c.text, 10)) << c.code;
  }
  // 125 names, each with one code.
  int named = 0;
  for (int code = 256; code < 700; ++code)
    if (XSTransmitKeyName(code)) ++named;
  EXPECT_EQ(named, 125);
}

// The event variables name every key as the compiler's key lists read it:
// one table for both.
TEST_F(EventVarsTest, TransmitKeyNamesEveryKeyAsTheCompilerDoes) {
  const KeyNameRow *rows = KEYNames(KEY_VIEW_AGENT);
  for (int i = 0; i < KEYNameCount(KEY_VIEW_AGENT); ++i) {
    ASSERT_NE(XSTransmitKeyName(rows[i].code), nullptr) << rows[i].name;
    EXPECT_STREQ(XSTransmitKeyName(rows[i].code), rows[i].name);
    EXPECT_EQ(CMPKeyLookup(rows[i].name), i) << rows[i].name;
    EventInformation e;
    e.transmitKey = int16_t(rows[i].code);
    XSSetEventVariables(e);
    EXPECT_EQ(cell(106, 10), pad(std::string(rows[i].name).substr(0, 10), 10)) << rows[i].name;
  }
}

TEST_F(EventVarsTest, AcceleratorSwapsEventAndKeyNames) {
  EventInformation e;
  e.eventType = XS_EVENT_ACCELERATOR;
  e.eventName = 12;  // TransmitKey
  e.transmitKey = 394;
  EXPECT_EQ(XSSetEventVariables(e), XS_EVENT_ACCELERATOR);
  EXPECT_EQ(field(901, 20), pad("F10", 20));
  EXPECT_EQ(field(925, 20), pad("F10", 20));
  EXPECT_EQ(field(909, 10), "TransmitKe");
  EXPECT_EQ(field(928, 10), "TransmitKe");
  // The variables keep their own values.
  EXPECT_EQ(cell(180, 20), pad("TransmitKey", 20));
  EXPECT_EQ(cell(106, 10), pad("F10", 10));
}

TEST_F(EventVarsTest, VariablesToTextsAndBack) {
  auto var = [](uint8_t type, int16_t length, int32_t id) { return reference((2 << 16) | id, type, length); };
  char room[40];
  char *buffer = room + 1;
  int16_t length = -1;
  TreePoolHandle text = var(VAL_CHAR, 10, 1);
  XSVariableToText(text, buffer, 30, &length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(room[0], VAL_STATE_NULL);
  XSSetVariableFromText(text, "ab  ");
  XSVariableToText(text, buffer, 30, &length);
  EXPECT_EQ(room[0], VAL_STATE_VALUE);
  EXPECT_EQ(std::string(buffer, size_t(length)), "ab");
  XSSetVariableFromText(text, "");
  XSVariableToText(text, buffer, 30, &length);
  EXPECT_EQ(room[0], VAL_STATE_NULL);

  TreePoolHandle date = var(VAL_DATE, 8, 2);
  XSSetVariableFromText(date, "20200229");
  XSVariableToText(date, buffer, 30, &length);
  EXPECT_EQ(std::string(buffer, size_t(length)), "20200229");

  TreePoolHandle object = var(VAL_OBJECT, 4, 3);
  XSSetVariableFromText(object, "1234");
  ValueDescriptor v{};
  alignas(8) uint8_t scratch[EV_SCRATCH];
  v.data = scratch;
  EVEvalNode(object, &v);
  ASSERT_EQ(v.state, VAL_STATE_VALUE);
  EXPECT_EQ(BYTGet32LE(v.data), 1234);
  XSSetVariableFromText(object, nullptr);
  v.data = scratch;
  EVEvalNode(object, &v);
  EXPECT_EQ(v.state, VAL_STATE_NULL);
}

// An object number is stored with form input marked active, unless it
// already was; the mark is taken back afterwards.
TEST_F(EventVarsTest, AnObjectNumberIsStoredUnderTheFormInputMark) {
  static bool active;
  static std::vector<bool> calls;
  calls.clear();
  XSHooks().formInputActive = [] { return active; };
  XSHooks().setFormInput = [](bool on) { calls.push_back(on); active = on; };
  TreePoolHandle object = reference((2 << 16) | 3, VAL_OBJECT, 4);
  active = false;
  XSSetVariableFromText(object, "77");
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(active);
  calls.clear();
  active = true;
  XSSetVariableFromText(object, "78");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(active);
  ValueDescriptor v{};
  alignas(8) uint8_t scratch[EV_SCRATCH];
  v.data = scratch;
  EVEvalNode(object, &v);
  ASSERT_EQ(v.state, VAL_STATE_VALUE);
  EXPECT_EQ(BYTGet32LE(v.data), 78);
  XSHooks().formInputActive = nullptr;
  XSHooks().setFormInput = nullptr;
}

TEST_F(EventVarsTest, EventVariablesReadTheFieldsOfTheirNumbers) {
  // A reference of high half 1: the event variable of the number.
  auto read = [](int number, uint8_t type, int16_t length) {
    TreePoolHandle node = reference((1 << 16) | number, type, length);
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{VAL_CHAR, VAL_STATE_VALUE, 0, 0, scratch};
    EVEvalNode(node, &v);
    if (v.state != VAL_STATE_VALUE) return std::string("<null>");
    if (type == VAL_INT) return std::to_string(int16_t(BYTGet16LE(v.data)));
    return std::string(reinterpret_cast<const char *>(v.data), size_t(v.length));
  };
  // Before any event every field is null.
  EXPECT_EQ(read(903, VAL_ALPHA, 18), "<null>");
  XSSetEventVariables(sample());
  struct Case {
    int number;
    uint8_t type;
    int16_t length;
    std::string value;
  } cases[] = {
      {901, VAL_ALPHA, 20, pad("Click", 20)}, {903, VAL_ALPHA, 18, pad("Ev", 18)}, {904, VAL_ALPHA, 18, pad("Win", 18)},
      {909, VAL_ALPHA, 10, pad("RETURN", 10)}, {943, VAL_INT, 2, "3"},           {975, VAL_INT, 2, "5"},
      {948, VAL_ALPHA, 1, "1"},               {953, VAL_INT, 2, "0"},
      // Numbers that name no field.
      {916, VAL_ALPHA, 1, "<null>"}, {920, VAL_INT, 2, "<null>"}, {939, VAL_INT, 2, "<null>"},
      {940, VAL_INT, 2, "<null>"},  {959, VAL_ALPHA, 1, "<null>"}, {970, VAL_INT, 2, "<null>"},
      // A reference longer than a field reads no further than its room.
      {902, VAL_ALPHA, 40, pad("FormField", 20) + std::string(4, '\0')},
  };
  for (const Case &c : cases) EXPECT_EQ(read(c.number, c.type, c.length), c.value) << c.number;
  // Of high half 2 the same numbers are ordinary variables.
  TreePoolHandle node = reference((2 << 16) | 903, VAL_ALPHA, 18);
  XSSetVariableFromText(node, "mine");
  char room[24];
  int16_t length = 0;
  XSVariableToText(node, room + 1, 22, &length);
  EXPECT_EQ(std::string(room + 1, size_t(length)), "mine");
  EXPECT_EQ(field(903, 18), pad("Ev", 18));
}

// A supplied window value is written at the first evaluation of its
// reference in a statement: read again, the reference keeps it.
TEST_F(EventVarsTest, AWindowValueReadTwiceInAStatementIsNotRefreshed) {
  static int16_t columns = 80;
  XSHooks().screenSize = [](int16_t *r, int16_t *c) {
    *r = 24;
    *c = columns;
  };
  auto screenWidth = [] { return reference(139, VAL_INT, 2); };
  auto width = [](TreePoolHandle node) {
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{VAL_CHAR, VAL_STATE_VALUE, 0, 0, scratch};
    EVEvalNode(node, &v);
    return v.state == VAL_STATE_VALUE ? int(int16_t(BYTGet16LE(v.data))) : -1;
  };
  TreePoolHandle node = screenWidth();
  EXPECT_EQ(width(node), 80);
  columns = 132;
  EXPECT_EQ(width(node), 80);
  // A reference bound afresh reads the screen as it is now.
  EXPECT_EQ(width(screenWidth()), 132);
  XSHooks().screenSize = nullptr;
}

// An assignment writes the state byte before the value: a cell or an
// event field that was null holds the value afterwards, and a null makes
// it null again.
TEST_F(EventVarsTest, AssignedCellsAndEventFieldsKeepTheirState) {
  struct Case {
    int32_t id;
    uint8_t type;
    int16_t length;
  } cases[] = {{117, VAL_INT, 2}, {197, VAL_ALPHA, 18}, {(1 << 16) | 943, VAL_INT, 2}, {(1 << 16) | 903, VAL_ALPHA, 18}};
  for (const Case &c : cases) {
    TreePoolHandle node = reference(c.id, c.type, c.length);
    char room[24];
    int16_t length = 0;
    XSVariableToText(node, room + 1, 22, &length);
    EXPECT_EQ(room[0], VAL_STATE_NULL) << c.id;
    XSSetVariableFromText(node, "42");
    XSVariableToText(node, room + 1, 22, &length);
    EXPECT_EQ(room[0], VAL_STATE_VALUE) << c.id;
    std::string text(room + 1, size_t(length));
    EXPECT_EQ(text.substr(text.find_first_not_of(' ')), "42") << c.id;
    XSSetVariableFromText(node, "");
    XSVariableToText(node, room + 1, 22, &length);
    EXPECT_EQ(room[0], VAL_STATE_NULL) << c.id;
  }
}

}  // namespace
