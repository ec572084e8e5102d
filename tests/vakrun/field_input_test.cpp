// vakrun's field input loop on the forms harness in the interactive variant:
// the recording terminal of 80 x 24 reads scripted keys; the loop's start
// field, its key classes, movement with the required and validation
// checks, the transmit and entry-check fields, raw mode, the form exits
// with their system variables, and the capture file written and replayed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "compiler/nodes/node_access.h"
#include "form_harness.h"
#include "forms/capture/capture_file.h"
#include "forms/display/field_checks.h"
#include "forms/fields/runtime_start.h"
#include "interpreter/event_vars.h"
#include "interpreter/sys_vars.h"
#include "runtime/start/options.h"
#include "temp_dir.h"
#include "vakrun/forms/field_input.h"

namespace {

// Places of the fields in the vector from threeFields, which field() takes too. The numbers the
// form reports are one higher: AMOUNT is 2 here and has field number 3.
enum : int { NAME, CITY, AMOUNT };
// Ctrl-K closes most scripts because it ends the loop even while a required field is still empty,
// so a test can stop in the middle of its input.
constexpr int kCtrlK = KC_PANIC, kF5 = KCFunctionKey(5);
// Ids of system variable cells. The transmit key, form exit, required error and modified cells
// hold characters and are read with cellText; the field numbers, direction and subscript are read
// with EVCellInt16.
constexpr int kSysTransmitKey = 106, kSysFieldNum = 107, kSysFormExit = 145, kSysReqError = 146,
              kSysReqFieldNum = 148, kSysDirection = 119, kSysFormModified = 110, kSysSubscript = 118;
constexpr int kKeyProperty = 2;

// Copies exactly length bytes, blanks included, so expected texts must carry their padding, as
// "RETURN    " does for ten. The cell has to exist and hold at least that many bytes; neither is
// checked here.
std::string cellText(int id, int length) {
  const SysVarCell *c = EVSysCell(id);
  return std::string(reinterpret_cast<const char *>(c->data), size_t(length));
}

// Three fields: NAME (required) on row 2, CITY on row 3, AMOUNT (numeric)
// on row 4; each with its field number.
std::vector<HarnessField> threeFields() {
  // FieldAt takes row, column and length, the first two counted from 1. The grid counts from 0, so
  // the text of NAME at row 2, column 10 is found at terminalGrid()[1].substr(9).
  std::vector<HarnessField> f(AMOUNT + 1);
  f[NAME] = FieldAt(2, 10, 10);
  // NAME is the one required field. A script that tabs out of it or transmits from it must type
  // something first, which is why many scripts open with a letter or a name.
  f[NAME].flags1 = FM_DEF_REQUIRED;
  f[CITY] = FieldAt(3, 10, 8);
  f[AMOUNT] = FieldAt(4, 10, 6);
  f[AMOUNT].kind = MSK_KIND_NUMERIC;
  for (int i = NAME; i <= AMOUNT; ++i) f[size_t(i)].number = int16_t(i + 1);
  return f;
}

// Fixture that drives the loop without a real terminal: runLoop loads a script, the terminal hooks
// hand out its keys and note the modes asked for, and the tests then look at the live form state,
// the system cells and the grid. The hooks capture nothing, so their records sit in static
// functions and outlast a test; SetUp and scriptTerminal clear them. The suites FieldRoutines and
// FieldLoad are aliases of this class.
class FieldInputLoop : public FormHarness {
 protected:
  void SetUp() override {
    FormHarness::SetUp();
    FMInitRuntime(true);  // as vakrun's start of the run time: RETURN transmits
    // Notes the mode and returns it unchanged as the one now set.
    terminal.setTermMode = [](int mode) {
      modes().push_back(mode);
      return mode;
    };
    terminal.requestInputFlush = [] { ++flushes(); };
    modes().clear();
    flushes() = 0;
    // Which entry-check field was visited last survives the end of a loop. Without this call a
    // visit in an earlier test could keep such a field from ending input in the next one.
    FMForgetFieldVisit();
    // The option is shared by the whole process, so its value is kept for TearDown before it is
    // pointed at the temporary directory, where the capture file vfmkeys is then written.
    saved_ = CNFValue(OPT_WORK_PATH);
    CNFSetValue(OPT_WORK_PATH, work_.path().c_str());
  }
  // Capture and playback are switched off here as well, since a failed ASSERT can leave a test
  // with one of them still on. The work path goes back before work_ is destroyed.
  void TearDown() override {
    FMSetCapture(false);
    FMSetPlayback(false);
    CNFSetValue(OPT_WORK_PATH, saved_.c_str());
    FormHarness::TearDown();
  }
  static std::vector<int> &modes() {
    static std::vector<int> m;
    return m;
  }
  static int &flushes() {
    static int n = 0;
    return n;
  }
  // Runs the loop over the scripted keys; its exit type.
  // Runs the loop over the scripted keys; its exit type. A read past the
  // script gives the panic key, and fails the test.
  int runLoop(std::vector<int> keys, FMInputRequest request = {}) {
    scriptTerminal(std::move(keys));
    // Starts at a value that no test expects from runLoop, so a loop that returns without setting
    // the exit type is noticed.
    int exitType = -1;
    EXPECT_EQ(FMFieldInputLoop(request, &exitType), 0);
    // Checks for too many reads, not for too few: keys left in the script pass unnoticed here, and
    // a test that cares looks at scriptedKeys() itself.
    EXPECT_EQ(overruns(), 0) << "keys read past the script";
    return exitType;
  }
  // The terminal reads the scripted keys; a read past them counts.
  void scriptTerminal(std::vector<int> keys) {
    scriptKeys(std::move(keys));
    terminal.readKeyMode = [](int mode) {
      // The mode is noted before the script is looked at, so a read past its end appears in
      // readModes too.
      readModes().push_back(mode);
      if (scriptedKeys().empty()) {
        // An empty script must still give a key that ends the loop, or the test would hang. The
        // count tells this panic key from a scripted one.
        ++overruns();
        return int(KC_PANIC);
      }
      const int k = scriptedKeys().front();
      scriptedKeys().pop_front();
      return k;
    };
    // Cleared for each script, so a test that runs the loop twice compares the modes of the latest
    // run alone.
    readModes().clear();
    overruns() = 0;
  }
  static std::vector<int> &readModes() {
    static std::vector<int> m;
    return m;
  }
  static int &overruns() {
    static int n = 0;
    return n;
  }
  // The state keeps an index into its table, negative when no field is current. The result is the
  // table's own pointer, so tests compare it with the address of field(n).
  FieldInstance *current() const {
    FormRuntimeState *s = FMLive();
    return s->current >= 0 ? s->table[size_t(s->current)] : nullptr;
  }
  // The text is cut at displayLength, not at a terminator: a blanked field gives an empty string
  // although its buffer is full of blanks.
  std::string textOf(int n) const { return std::string(reinterpret_cast<char *>(field(n).displayText), size_t(field(n).displayLength)); }
  // The property belongs to the window, so call this after openForm. A failing ASSERT leaves this
  // helper but not the test that called it.
  void functionKeys(bool on) { ASSERT_EQ(WMSetWindowProperty(window_, kKeyProperty, on ? 1 : 0), 0); }

  TempDir work_;
  std::string saved_;
};

std::vector<int> keysOf(const std::string &text) { return std::vector<int>(text.begin(), text.end()); }
// Joins two scripts, so typed text can be followed by key codes. Both operands are std types, so
// the operator is found through this namespace and not through its arguments.
std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A FORM DISPLAY statement without input shows the form and reads no key;
// with input (and FORM IN) the loop takes over.
TEST_F(FieldInputLoop, AFormDisplayWithoutInputReadsNoKey) {
  // The least a FORM DISPLAY node needs, given to NDNew through size() and encode(). The bytes are
  // zeroed first; then the statement code, a null operand and the input handle are put in, and
  // ND_NULL as input means a display without input.
  struct DisplayNode {
    TreePoolHandle input;
    int size() const { return FormDisplayNode::kSize; }
    void encode(uint8_t *p) const {
      std::memset(p, 0, FormDisplayNode::kSize);
      BYTPut16LE(p, uint16_t(XS_FORM_DISPLAY));
      BYTPut16LE(p + FormDisplayNode::kOperand, uint16_t(ND_NULL));
      BYTPut16LE(p + FormDisplayNode::kInput, uint16_t(input));
    }
  };
  openForm(threeFields());
  // With an empty script a single read already counts as an overrun, so a count of 0 shows that
  // the loop was not entered.
  scriptTerminal({});
  EXPECT_EQ(FMFieldInputHook(NDNew(DisplayNode{ND_NULL}), XS_FORM_DISPLAY), 0);
  EXPECT_EQ(overruns(), 0) << "a display without input read a key";
}

TEST_F(FieldInputLoop, AnInstanceCountThatIsNotTheFieldCountGives3501) {
  openForm(threeFields());
  // Three instances against a count of two. The loop is called directly because runLoop expects a
  // result of 0; the exit type staying at -1 shows that the mismatch is found before any exit is
  // reported.
  buffer_->fieldCount = 2;
  int exitType = -1;
  EXPECT_EQ(FMFieldInputLoop(FMInputRequest{}, &exitType), FM_ERR_FIELD_COUNT);
  EXPECT_EQ(exitType, -1);
}

TEST_F(FieldInputLoop, EachExitHasItsTypeNameAndLastKey) {
  struct Case {
    const char *what;
    std::vector<int> keys;
    int exitType;
    const char *name;
    int lastKey;
  } cases[] = {
      {"Ctrl-K", {kCtrlK}, FM_EXIT_PANIC, "panicexit           ", -1},
      {"a pending break", {KC_BREAK}, FM_EXIT_BREAK, "breakexit           ", -1},
      {"the time-out", {KC_TIMEOUT}, FM_EXIT_TIMEOUT, "timeout             ", -1},
      {"RETURN after a name", keysOf("Ann") + std::vector<int>{KC_RETURN}, FM_EXIT_TRANSMIT_KEY,
       "transmitkey         ", KC_RETURN},
      {"an exit key", {KC_ESCAPE}, FM_EXIT_EXIT_KEY, "exitkey             ", KC_ESCAPE},
  };
  for (const Case &k : cases) {
    // A fresh form for each case, so neither text nor last key carries over. The exit keys are set
    // after it because they are part of the live form state.
    openForm(threeFields());
    const int16_t escape = KC_ESCAPE;
    FMChangeKeyList(&FMLive()->exitKeys, FM_KEY_MODE_REPLACE, &escape, 1);
    EXPECT_EQ(runLoop(k.keys), k.exitType) << k.what;
    EXPECT_EQ(cellText(kSysFormExit, FM_EXIT_NAME_WIDTH), k.name) << k.what;
    EXPECT_EQ(FMLive()->lastKey, k.lastKey) << k.what;
  }
}

TEST_F(FieldInputLoop, ReturnIsTheOnlyTransmitKeyAtStartAndItsNameIsReported) {
  openForm(threeFields());
  // RETURN is in the list because SetUp starts the run time with FMInitRuntime(true).
  ASSERT_EQ(FMLive()->transmit.count, 1);
  EXPECT_EQ(FMKeyClass(KC_RETURN), FM_CLASS_TRANSMIT);
  EXPECT_EQ(FMKeyClass('a'), FM_CLASS_OTHER);
  const int16_t f9 = int16_t(KCFunctionKey(9));
  // F9 goes into two lists on purpose: its class then shows which list wins.
  FMChangeKeyList(&FMLive()->exitKeys, FM_KEY_MODE_APPEND, &f9, 1);
  FMChangeKeyList(&FMLive()->ignoredKeys, FM_KEY_MODE_APPEND, &f9, 1);
  EXPECT_EQ(FMKeyClass(f9), FM_CLASS_IGNORED) << "the ignored list is searched first";
  EXPECT_EQ(runLoop(keysOf("Bo") + std::vector<int>{KC_RETURN}), FM_EXIT_TRANSMIT_KEY);
  EXPECT_EQ(cellText(kSysTransmitKey, 10), "RETURN    ");
  // NAME, the one required field, holds "Bo", so no required field is reported as empty.
  EXPECT_EQ(cellText(kSysReqError, 1), "0");
  EXPECT_EQ(EVCellInt16(kSysFieldNum), 1);
  EXPECT_EQ(EVCellInt16(kSysSubscript), 1) << "the first occurrence";
  EXPECT_EQ(textOf(NAME), "Bo");
  EXPECT_EQ(modes().front(), 2) << "each pass switches to screen mode";
}

TEST_F(FieldInputLoop, TabMovesForwardAndBackAndSetsTheDirection) {
  openForm(threeFields());
  // "Ann" lets the first tab leave the required NAME; "Ro" goes into CITY, the second tab reaches
  // AMOUNT and the back tab returns to CITY. The direction is that of the last move, hence -1.
  EXPECT_EQ(runLoop(keysOf("Ann") + std::vector<int>{KC_TABFORWARD, 'R', 'o', KC_TABFORWARD, KC_TABBACK, kCtrlK}),
            FM_EXIT_PANIC);
  EXPECT_EQ(current(), &field(CITY));
  EXPECT_EQ(textOf(NAME), "Ann");
  EXPECT_EQ(textOf(CITY), "Ro");
  EXPECT_EQ(EVCellInt16(kSysDirection), -1);
  EXPECT_EQ(cellText(kSysFormModified, 3), "YES");
}

TEST_F(FieldInputLoop, TabOnAnEmptyRequiredFieldShowsTheMessageAndTheFieldStays) {
  openForm(threeFields());
  // Ctrl-K is read after the message appeared and yet leaves it standing, so the grid can be
  // checked after the loop. In the second run the letter A blanks the row.
  EXPECT_EQ(runLoop({KC_TABFORWARD, kCtrlK}), FM_EXIT_PANIC);
  EXPECT_EQ(current(), &field(NAME));
  const std::vector<std::string> grid = terminalGrid();
  EXPECT_EQ(grid[23], "*** Error *** Missing value for required field.");
  // The message row is blanked by the next key.
  openForm(threeFields());
  runs.clear();
  EXPECT_EQ(runLoop({KC_TABFORWARD, 'A', kCtrlK}), FM_EXIT_PANIC);
  EXPECT_EQ(terminalGrid()[23], "");
}

TEST_F(FieldInputLoop, ReturnOnAnEmptyRequiredFieldKeepsInputGoing) {
  openForm(threeFields());
  // The first RETURN meets an empty NAME and does not transmit; after Z the second one does. Had
  // the first ended input, NAME would be empty below.
  EXPECT_EQ(runLoop({KC_RETURN, 'Z', KC_RETURN}), FM_EXIT_TRANSMIT_KEY);
  EXPECT_EQ(textOf(NAME), "Z");
}

TEST_F(FieldInputLoop, KeysNotTakenRingTheBell) {
  openForm(threeFields());
  const int16_t f9 = int16_t(KCFunctionKey(9));
  FMChangeKeyList(&FMLive()->ignoredKeys, FM_KEY_MODE_APPEND, &f9, 1);
  // The function keys are on for F9, so its bell comes from the ignored list and not from the
  // window property that stops F5. The letter is the counter-check that a key taken is silent.
  struct Case {
    const char *what;
    bool functionKeys;
    int key;
    int bells;
  } cases[] = {
      {"F5 with the function keys off", false, kF5, 1},
      {"an ignored key", true, f9, 1},
      {"a letter", true, 'x', 0},
  };
  for (const Case &k : cases) {
    openForm(threeFields());
    FMChangeKeyList(&FMLive()->ignoredKeys, FM_KEY_MODE_APPEND, &f9, 1);
    functionKeys(k.functionKeys);
    // Taken after the form is drawn and before the loop runs, so a difference could come only from
    // the key under test. It is compared just for refused keys, since a letter does change the
    // screen.
    const std::vector<std::string> before = terminalGrid();
    bells = 0;
    runLoop({k.key, kCtrlK});
    EXPECT_EQ(bells, k.bells) << k.what;
    if (k.bells) {
      EXPECT_EQ(terminalGrid(), before) << k.what << " changes nothing";
    }
  }
}

TEST_F(FieldInputLoop, TheInsertKeySwitchesInsertAndOvertype) {
  std::vector<HarnessField> f = threeFields();
  f[NAME].value = "abc";
  openForm(f);
  // The mode is set by hand because the key toggles it. The cursor is on the first character: from
  // overtype the key gives insert and X makes "Xabc"; from insert it gives overtype and X replaces
  // the a, making "Xbc".
  FMLive()->insertMode = FM_MODE_OVERTYPE;
  runLoop({KC_INSERT_MODE, 'X', kCtrlK});
  EXPECT_EQ(FMLive()->insertMode, FM_MODE_INSERT);
  EXPECT_EQ(textOf(NAME), "Xabc");
  openForm(f);
  FMLive()->insertMode = FM_MODE_INSERT;
  runLoop({KC_INSERT_MODE, 'X', kCtrlK});
  EXPECT_EQ(textOf(NAME), "Xbc");
}

TEST_F(FieldInputLoop, TheStartFieldComesFromTheStatement) {
  struct Case {
    const char *what;
    int positioning;
    // The members are row, column, field number and flush, with -1 for no field number. Number 3
    // is AMOUNT. Row 3, column 12 falls inside CITY, which covers columns 10 to 17.
    FMInputRequest request;
    int field;
  } cases[] = {
      {"the field number", FM_POSITION_LEAVE_AT_ENDS, {0, 0, 3, false}, AMOUNT},
      {"no field number: the first field", FM_POSITION_LEAVE_AT_ENDS, {0, 0, -1, false}, NAME},
      {"the row and column in positioning mode 1", FM_POSITION_ROAM, {3, 12, -1, false}, CITY},
  };
  for (const Case &k : cases) {
    openForm(threeFields());
    FMLive()->positioning = uint8_t(k.positioning);
    runLoop({kCtrlK}, k.request);
    EXPECT_EQ(current(), &field(k.field)) << k.what;
    // runLoop does not clear this count, so it stays 0 through the whole table and the last run
    // below has to bring it to exactly 1.
    EXPECT_EQ(flushes(), 0) << k.what;
  }
  openForm(threeFields());
  runLoop({kCtrlK}, FMInputRequest{0, 0, -1, true});
  EXPECT_EQ(flushes(), 1) << "asked for: the terminal flushes typed-ahead input";
}

TEST_F(FieldInputLoop, HomeAndEndInPositioningModeTwoGoToTheFirstAndLastField) {
  openForm(threeFields());
  FMLive()->positioning = FM_POSITION_LEAVE_AT_ENDS;
  // The A fills the required NAME before it is left. The second script first tabs from NAME over
  // CITY to AMOUNT, so that HOME has a way to go back.
  runLoop({'A', KC_END, kCtrlK});
  EXPECT_EQ(current(), &field(AMOUNT));
  openForm(threeFields());
  FMLive()->positioning = FM_POSITION_LEAVE_AT_ENDS;
  runLoop({'A', KC_TABFORWARD, KC_TABFORWARD, KC_HOME, kCtrlK});
  EXPECT_EQ(current(), &field(NAME));
}

TEST_F(FieldInputLoop, ATransmitFieldLeftWithAValueEndsInput) {
  std::vector<HarnessField> f = threeFields();
  f[CITY].flags1 = 0x02;  // transmit
  openForm(f);
  // No transmit key is in the script: leaving CITY with a value in it is what ends input, on the
  // second tab.
  EXPECT_EQ(runLoop(keysOf("Ann") + std::vector<int>{KC_TABFORWARD, 'R', KC_TABFORWARD}), FM_EXIT_TRANSMIT_FIELD);
  EXPECT_EQ(cellText(kSysFormExit, FM_EXIT_NAME_WIDTH), "transmitfield       ");
}

TEST_F(FieldInputLoop, RequiredFieldsLeftEmptyAreReported) {
  std::vector<HarnessField> f = threeFields();
  f[CITY].flags1 = 0x02;  // transmit
  openForm(f);
  // CITY is current by its number; NAME stays empty.
  EXPECT_EQ(runLoop({'R', KC_TABFORWARD}, FMInputRequest{0, 0, 2, false}), FM_EXIT_TRANSMIT_FIELD);
  // Field number 2 starts the loop in CITY, so NAME is never left and its check on leaving does
  // not stop the script. The transmit still goes through, and the empty field is reported in these
  // two cells: the error flag and field number 1.
  EXPECT_EQ(cellText(kSysReqError, 1), "1");
  EXPECT_EQ(EVCellInt16(kSysReqFieldNum), 1);
}

TEST_F(FieldInputLoop, AFieldWithTheEntryCheckFlagEndsInputWhenEntered) {
  std::vector<HarnessField> f = threeFields();
  f[CITY].flags1 = FM_DEF_ENTRY_CHECK;
  openForm(f);
  // The tab out of NAME enters CITY and ends the loop there, before the x is read.
  EXPECT_EQ(runLoop(keysOf("A") + std::vector<int>{KC_TABFORWARD, 'x'}), FM_EXIT_ENTER_FIELD);
  EXPECT_EQ(current(), &field(CITY));
  EXPECT_EQ(cellText(kSysFormExit, FM_EXIT_NAME_WIDTH), "enterfield          ");
  EXPECT_EQ(scriptedKeys().size(), 1u) << "no key was read in the field";
  // The same field visited again does not end input.
  EXPECT_EQ(runLoop({'x', kCtrlK}), FM_EXIT_PANIC);
  // The second loop went on in CITY, and the visit remembered from the first let it read keys.
  // FMForgetFieldVisit in SetUp keeps this memory from reaching other tests.
  EXPECT_EQ(textOf(CITY), "x");
}

TEST_F(FieldInputLoop, KeyZeroSwitchesToRawBytesAndBack) {
  openForm(threeFields());
  // In raw mode the byte 11 is a character, not the panic key.
  EXPECT_EQ(runLoop({FM_KEY_RAW_SWITCH, 'q', KC_TIMEOUT}), FM_EXIT_TIMEOUT);
  EXPECT_EQ(textOf(NAME), "q");
  // The switch key itself is still read in mode 2, then q and the time-out in mode 1. The time-out
  // ends this script because Ctrl-K would be taken as a character here.
  EXPECT_EQ(readModes(), (std::vector<int>{2, 1, 1}));
  openForm(threeFields());
  EXPECT_EQ(runLoop({FM_KEY_RAW_SWITCH, 'q', FM_KEY_RAW_SWITCH, kCtrlK}), FM_EXIT_PANIC);
  // The second switch key is read in mode 1 and only the read after it is back in mode 2, where
  // Ctrl-K is the panic key again.
  EXPECT_EQ(readModes(), (std::vector<int>{2, 1, 1, 2}));
}

TEST_F(FieldInputLoop, TheRedrawKeyRepaintsWithoutTouchingTheFields) {
  openForm(threeFields());
  runLoop({'A', FM_KEY_REDRAW, 'b', kCtrlK});
  // The b lands behind the A, so the redraw kept both the text and the cursor's place.
  EXPECT_EQ(textOf(NAME), "Ab");
  EXPECT_EQ(terminalGrid()[1].substr(9), "Ab");
}

TEST_F(FieldInputLoop, TheCaptureFileHoldsEveryKeyAndReplaysThem) {
  openForm(threeFields());
  FMSetCapture(true);
  ASSERT_TRUE(FMCapture().capture);
  const std::vector<int> keys = keysOf("Ann") + std::vector<int>{KC_TABFORWARD, 'R', KC_RETURN};
  EXPECT_EQ(runLoop(keys), FM_EXIT_TRANSMIT_KEY);
  // Capture is ended before the file is read, so that its full size can be compared.
  FMSetCapture(false);
  const std::string bytes = TempDir::read(work_.file("vfmkeys"));
  // Two bytes a key: the six keys A, n, n, tab, R and RETURN make 12 bytes. They are read back
  // below in the machine's own byte order.
  ASSERT_EQ(bytes.size(), keys.size() * 2);
  for (size_t i = 0; i < keys.size(); ++i) {
    int16_t k = 0;
    std::memcpy(&k, bytes.data() + 2 * i, 2);
    EXPECT_EQ(k, keys[i]) << i;
  }
  // Replayed into a fresh form, then a key from the terminal; an odd last
  // byte ends the replay as the end of the file does.
  work_.write("vfmkeys", bytes.substr(0, bytes.size() - 2) + "x");
  openForm(threeFields());
  FMSetPlayback(true);
  ASSERT_TRUE(FMCapture().playback);
  // The replay types "Ann", a tab and R; the o and the RETURN then come from the terminal, which
  // makes CITY "Ro".
  EXPECT_EQ(runLoop({'o', KC_RETURN}), FM_EXIT_TRANSMIT_KEY);
  EXPECT_FALSE(FMCapture().playback) << "the end of the file closes it";
  EXPECT_EQ(textOf(NAME), "Ann");
  EXPECT_EQ(textOf(CITY), "Ro");
}

}  // namespace

namespace {

// The form of the terminal tests (forms_session_test.cpp) drawn on the
// harness gives the grid the real terminal shows.
TEST_F(FieldInputLoop, TheTerminalTestsFormDrawsTheirGoldenGrid) {
  auto prompt = [](int row, const std::string &text) {
    // The field is as long as its text and starts in column 2, ahead of the input fields in column
    // 10.
    HarnessField p = FieldAt(row, 2, int(text.size()));
    p.prompt = text;
    p.value = text;  // what the harness loads it with
    return p;
  };
  HarnessField name = FieldAt(2, 10, 10), amount = FieldAt(3, 10, 6), due = FieldAt(4, 10, 10);
  amount.kind = MSK_KIND_NUMERIC;
  // The picture is six characters long, as the field is; the date picture below likewise fills its
  // ten.
  amount.picture = "ZZ9.99";
  due.kind = MSK_KIND_DATE;
  due.picture = "MM/DD/YYYY";
  openForm({prompt(2, "Name:"), name, prompt(3, "Amount:"), amount, prompt(4, "Due:"), due});
  std::vector<std::string> rows = terminalGrid();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // The golden file opens with this heading line. The empty rows at the bottom of the grid are
  // dropped above, so the comparison ends with the last drawn row.
  std::string text = "[virtual]\n";
  for (const std::string &r : rows) text += r + "\n";
  EXPECT_EQ(text, TempDir::read(std::string(VAK_TEST_SOURCE_DIR) + "/tests/vakrun/golden/form_in.txt"));
}

}  // namespace

namespace {

// The field routines on the same form.
using FieldRoutines = FieldInputLoop;

TEST_F(FieldRoutines, ResetBuffersGiveTheDefaultTextAndBlankGivesNothing) {
  std::vector<HarnessField> f = threeFields();
  f[CITY].value = "Rome";
  openForm(f);
  FieldInstance &city = field(CITY);
  FMBlankField(&city);
  EXPECT_EQ(city.displayLength, 0);
  // Read from the buffer itself: with a displayLength of 0, textOf would give an empty string
  // whatever the bytes were. The four blanks stand where "Rome" was.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(city.displayText), 4), "    ");
  // Without a default text the buffers become blanks of the maximum length.
  FMResetFieldBuffers(&city);
  EXPECT_EQ(city.displayLength, 0);
  // The value is blanked over the full maximum length of 8, not just over the four characters that
  // were in use.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(city.value), size_t(city.maxLength)), std::string(8, ' '));
}

TEST_F(FieldRoutines, ResetAllFieldsClearsAndRedrawsEveryField) {
  std::vector<HarnessField> f = threeFields();
  f[NAME].value = "Ann";
  f[CITY].value = "Rome";
  openForm(f);
  // Makes sure "Rome" was on the screen, as the empty rows checked at the end would otherwise
  // prove nothing.
  ASSERT_EQ(terminalGrid()[2].substr(9), "Rome");
  FMResetAllFields();
  EXPECT_EQ(textOf(NAME), "");
  EXPECT_EQ(textOf(CITY), "");
  EXPECT_EQ(terminalGrid()[1], "");
  EXPECT_EQ(terminalGrid()[2], "");
}

TEST_F(FieldRoutines, AProtectedFieldShowsItsWholeValueAnotherFromItsScrollOffset) {
  std::vector<HarnessField> f = threeFields();
  // Four columns on the screen for a value of up to ten characters, so "Amsterdam" does not fit
  // and the field can scroll.
  f[CITY] = FieldAt(3, 10, 4, 1, 10);
  f[CITY].value = "Amsterdam";
  openForm(f);
  FieldInstance &city = field(CITY);
  city.scroll = 3;
  FMShowFieldValue(&city);
  // Offset 3 skips "Ams" and leaves "terd" for the four columns; the scroll marks then take the
  // place of its first and last character.
  EXPECT_EQ(terminalGrid()[2].substr(9, 4), "<er>") << "\"terd\" between the scroll marks";
  FMSetOwnLevel(&city, FM_LEVEL_PROTECTED);
  // The same offset as before, so the different result comes from the protected level alone: the
  // value is shown from its first character.
  city.scroll = 3;
  FMShowFieldValue(&city);
  EXPECT_EQ(terminalGrid()[2].substr(9, 4), "Amst");
}

TEST_F(FieldRoutines, WithoutMultiLineListFieldsNoScrollFieldIsFound) {
  openForm(threeFields());
  FMLive()->lastKey = 'a';
  int number = -1;
  EXPECT_EQ(FMFindScrollField(&field(NAME), false, &number), 0);
  // When no field is found, the caller's number is left as it was.
  EXPECT_EQ(number, -1);
}

}  // namespace

namespace {

using FieldLoad = FieldInputLoop;

// Gives the value at its full maximum length with trailing blanks, "ANN   " for a field of six,
// where textOf gives the display text at its current length.
std::string valueOf(const FieldInstance &f) {
  return std::string(reinterpret_cast<const char *>(f.value), size_t(f.maxLength));
}

// NAME upper-cased, a prompt between NAME and CITY that a list passes over,
// CITY with a default text, AMOUNT numeric.
enum : int { L_NAME, L_PROMPT, L_CITY, L_AMOUNT };
std::vector<HarnessField> loadFields() {
  std::vector<HarnessField> f(L_AMOUNT + 1);
  f[L_NAME] = FieldAt(2, 10, 6);
  // One byte holds both the field type and the case conversion, so the two are or-ed together.
  f[L_NAME].kind = uint8_t(MSK_KIND_TEXT | int(FM_CASE_UPPER));
  f[L_PROMPT] = FieldAt(3, 1, 5);
  f[L_PROMPT].prompt = "City:";
  f[L_CITY] = FieldAt(3, 10, 6);
  f[L_AMOUNT] = FieldAt(4, 10, 6);
  f[L_AMOUNT].kind = MSK_KIND_NUMERIC;
  return f;
}

TEST_F(FieldLoad, AListGivesOneValuePerInputFieldInTableOrder) {
  openForm(loadFields());
  // Set on the definition once the form is open, so the "Oslo" checked below comes from the load
  // and not from the opening.
  field(L_CITY).definition->defaultText = FMText{"Oslo", 4};
  // The second entry is marked as holding no value. It still uses up CITY's turn, which then takes
  // its default, so "12" goes to AMOUNT; the prompt uses up no entry.
  const std::vector<FMListValue> values = {{true, "ann"}, {false, ""}, {true, "12"}};
  ASSERT_EQ(FMLoadFieldValue({FM_LOAD_LIST, values.data(), int(values.size()), false}), 0);
  struct Expect {
    int field;
    const char *value;
    uint8_t marker;
    const char *display;
  };
  for (const Expect &e : {Expect{L_NAME, "ANN   ", FM_MARK_VALUE, "ANN"},
                          Expect{L_CITY, "Oslo  ", FM_MARK_DEFAULT, "Oslo"},
                          Expect{L_AMOUNT, "12    ", FM_MARK_VALUE, "12"}}) {
    const FieldInstance &f = field(e.field);
    EXPECT_EQ(valueOf(f), e.value) << e.field;
    // The marker is the byte just before the value, so a value buffer needs one byte of room in
    // front of it.
    EXPECT_EQ(f.value[-1], e.marker) << e.field;
    EXPECT_EQ(shown(&f), e.display) << e.field;
    // A load changes the buffers and leaves the field waiting to be drawn; the start of the loop
    // does the drawing. The prompt checked below was not touched.
    EXPECT_EQ(f.screen, FM_SCREEN_AGAIN) << e.field;
  }
  EXPECT_EQ(field(L_PROMPT).screen, FM_SCREEN_NONE);
  EXPECT_TRUE(buffer_->valuesLoaded);
}

TEST_F(FieldLoad, WhileOpeningOnlyFieldsMarkedForDisplayTakeAValue) {
  std::vector<HarnessField> f = loadFields();
  f[L_NAME].value = "keep";
  openForm(f);
  // Marks CITY alone as a field to take a value during opening. NAME neither takes the one value
  // nor uses it up, so "Rome" goes to CITY.
  field(L_CITY).category = 3;
  const std::vector<FMListValue> values = {{true, "Rome"}};
  ASSERT_EQ(FMLoadFieldValue({FM_LOAD_LIST, values.data(), 1, true}), 0);
  EXPECT_EQ(valueOf(field(L_NAME)), "keep  ");
  EXPECT_EQ(valueOf(field(L_CITY)), "Rome  ");
}

TEST_F(FieldLoad, ModeThreeLoadsNothing) {
  std::vector<HarnessField> f = loadFields();
  f[L_NAME].value = "keep";
  openForm(f);
  const std::vector<FMListValue> values = {{true, "gone"}};
  ASSERT_EQ(FMLoadFieldValue({FM_LOAD_NONE, values.data(), 1, false}), 0);
  EXPECT_EQ(valueOf(field(L_NAME)), "keep  ");
  // A list is passed and yet ignored, and the buffer is not counted as loaded, which leaves a
  // later loop start free to load the variables.
  EXPECT_FALSE(buffer_->valuesLoaded);
}

TEST_F(FieldLoad, TheLoopStartShowsTheFieldsALoadLeftToBeShownAgain) {
  openForm(loadFields());
  const std::vector<FMListValue> values = {{true, "bob"}};
  ASSERT_EQ(FMLoadFieldValue({FM_LOAD_LIST, values.data(), 1, false}), 0);
  ASSERT_EQ(terminalGrid()[1], "") << "a load alone draws nothing";
  runLoop({kCtrlK});
  // Ctrl-K is the one key in the script, so this text was drawn by the start of the loop and not
  // by typing.
  EXPECT_EQ(terminalGrid()[1].substr(9), "BOB");
  EXPECT_EQ(field(L_NAME).screen, FM_SCREEN_SHOWN);
}

TEST_F(FieldLoad, TheLoopStartLoadsTheVariablesWhenTheFormHasNoValuesYet) {
  openForm(loadFields());
  // The same id is given to the variable node, through which the text is stored, and to the
  // definition of NAME, through which the loop start finds it.
  constexpr int32_t kSessionVariable = 2 << 16 | 64;
  VarRefNode v;
  v.kind = EK_VARIABLE;
  v.type = VAL_CHAR;
  v.length = 6;
  v.objectId = kSessionVariable;
  XSSetVariableFromText(NDNew(v), "zed");
  field(L_NAME).definition->variable = kSessionVariable;
  // The flag decides whether the loop start loads the variables, so it is cleared by hand. "zed"
  // then arrives upper-cased and padded to six, as NAME demands.
  buffer_->valuesLoaded = false;
  runLoop({kCtrlK});
  EXPECT_EQ(valueOf(field(L_NAME)), "ZED   ");
  EXPECT_EQ(field(L_NAME).value[-1], FM_MARK_VALUE);
  EXPECT_TRUE(buffer_->valuesLoaded);
}

TEST_F(FieldLoad, AnAddedInstanceTakesItsDefinitionsFlagsAndIsCountedWhenItTakesInput) {
  std::vector<HarnessField> f = loadFields();
  f[L_CITY].flags1 = FM_DEF_PROTECTED;
  f[L_CITY].flags3 = 1;  // the start field
  openForm(f);
  FormRuntimeState *s = FMLive();
  FieldDefinition *city = field(L_CITY).definition, *amount = field(L_AMOUNT).definition;
  city->defaultText = FMText{"Oslo", 4};
  // The value handed over starts at byte 1, which leaves byte 0 for the marker. It is "7" followed
  // by blanks.
  std::vector<uint8_t> room(16, ' ');
  std::memcpy(room.data() + 1, "7", 1);
  const int enterable = s->enterable, count = s->nextInstance;
  // Cleared after opening, since CITY is defined as the start field. A mark seen below must then
  // come from the instances added here.
  s->marked = -1;

  FieldInstance *a = FMAddFieldInstance(amount, 5, 1, 0, room.data() + 1, 6);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(s->nextInstance, count + 1);
  EXPECT_EQ(s->enterable, enterable + 1);
  // The definition is on row 4 and this is occurrence 5, counted from 1, so the row is 8.
  EXPECT_EQ(a->row, 4 + 5 - 1);
  EXPECT_EQ(a->screen, FM_SCREEN_SHOWN);
  EXPECT_FALSE(a->attributes.state & FM_STATE_HAS_DEFAULT);
  EXPECT_EQ(shown(a), "7") << "the display is built from the value";
  EXPECT_EQ(s->marked, -1);

  FieldInstance *c = FMAddFieldInstance(city, 1, 1, 0, room.data() + 1, 6);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(s->enterable, enterable + 1) << "a protected field is not counted";
  EXPECT_TRUE(c->attributes.state & FM_STATE_HAS_DEFAULT);
  // The mark is an index into the instances: the AMOUNT added first took count, so this one is
  // count + 1. Being protected kept it out of the enterable count but not from being marked.
  EXPECT_EQ(s->marked, count + 1) << "its definition makes it the start field";
}

TEST_F(FieldLoad, FreeingTheScratchLeavesNoInstance) {
  openForm(loadFields());
  FMFreeScratch();
  FormRuntimeState *s = FMLive();
  EXPECT_EQ(s->nextInstance, 0);
  EXPECT_EQ(s->current, -1);
  // A capacity of 0 shows that the memory was given back, not just that the lists were emptied.
  EXPECT_EQ(s->instances.capacity(), 0u);
  EXPECT_EQ(s->table.capacity(), 0u);
  int exitType = -1;
  // The buffer still counts its four fields while no instance is left, so the loop stops at its
  // count check and does not reach into the empty table.
  EXPECT_EQ(FMFieldInputLoop(FMInputRequest{}, &exitType), FM_ERR_FIELD_COUNT);
}

}  // namespace
